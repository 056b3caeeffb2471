#!/usr/bin/env python3
"""Writes the correction window's authored pictures and style sheet into resources/Style.

Usage: gen_main_window_style.py <repository root> [--check]
With --check nothing is written; the exit code tells whether the files equal what would be written.

The view buttons, zoom toggles, clipping warning, quick-correction toggle and the undo and redo
buttons get small flat SVG pictures: grey (#9B9B9B) when off or disabled, the accent (#4ED2F0) when
on or enabled; the dark dialogs' spin boxes get light (#E0E0E0) up and down arrows. The style
sheet holds the rules the windows rely on: the two message-box sizes by object name (the large
box's texts at least 400 wide with 25 pixels beside them, so that a box with a short text still has
room for its title; their buttons dark like the boxes, their check boxes light like their labels),
the progress boxes dark like the message boxes, group headers by the "isGroup" property, preset
buttons by "presetButton", the scene-category highlight (#F95A00) by "categoryMatches", the menus
that open from the dark panel headers ("presetMenu", "rawMenu") dark like the headers, and the film
strip ("filmStrip") grey like its tiles where no tile is. Text on the dark header rows ("isGroup")
and the strength bar is light (#E0E0E0), grey when disabled; the panels' disabled captions on
their light ground are dimmed to #505050: the style's own disabled grey left them at 1.5:1, and
its black left the header switches at 1.5:1 on #2B2B2B (readable only while the RAW editor
disabled the window).
"""
import os
import sys

GREY = "#9B9B9B"
ACCENT = "#4ED2F0"
HIGHLIGHT = "#F95A00"
LIGHT = "#E0E0E0"
# Disabled text on the panels' light ground (#ECECEC): dimmer than black, still 4.5:1.
DIMMED = "#505050"
# The progress bar's filled part: dark enough that its white figure reads 4.5:1 on it, as on the trough.
BAR = "#2A7A9B"


def svg(body, colour, size=20):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 20 20">\n'
            '  <g fill="none" stroke="%s" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">%s</g>\n'
            '</svg>\n') % (size, size, colour, body)


SHAPES = {
    "view-single": '<rect x="3" y="4" width="14" height="12" rx="1"/>',
    "view-dual": '<rect x="2" y="4" width="7" height="12" rx="1"/><rect x="11" y="4" width="7" height="12" rx="1"/>',
    "view-6up": ''.join('<rect x="%d" y="%d" width="4" height="5" rx="0.5"/>' % (2 + 6 * c, 4 + 7 * r)
                        for r in range(2) for c in range(3)),
    "zoom-lock": '<circle cx="8" cy="8" r="5"/><path d="M12 12 L17 17"/><rect x="6" y="7" width="4" height="3"/>'
                 '<path d="M7 7 V6 a1 1 0 0 1 2 0 V7"/>',
    "zoom-fill": '<rect x="2" y="4" width="16" height="12"/><path d="M5 7 L2 4 M15 7 L18 4 M5 13 L2 16 M15 13 L18 16"/>',
    "warning": '<path d="M10 2 L18 17 H2 Z"/><path d="M10 8 V12"/><circle cx="10" cy="14.5" r="0.5"/>',
    "quick-correct": '<path d="M4 16 L12 8"/><path d="M13 3 L14 6 L17 7 L14 8 L13 11 L12 8 L9 7 L12 6 Z"/>',
    "undo": '<path d="M7 5 L3 9 L7 13"/><path d="M3 9 H12 a5 5 0 0 1 0 10 H9"/>',
    "redo": '<path d="M13 5 L17 9 L13 13"/><path d="M17 9 H8 a5 5 0 0 0 0 10 H11"/>',
    "spin-up": '<path d="M4 13 L10 6 L16 13"/>',
    "spin-down": '<path d="M4 7 L10 14 L16 7"/>',
}

# (file name, shape, colour)
PICTURES = [("view-single", "view-single", GREY), ("view-dual", "view-dual", GREY), ("view-6up", "view-6up", GREY),
            ("zoom-lock", "zoom-lock", GREY), ("zoom-lock-on", "zoom-lock", ACCENT),
            ("zoom-fill", "zoom-fill", GREY), ("zoom-fill-on", "zoom-fill", ACCENT),
            ("warning", "warning", GREY),
            ("quick-correct", "quick-correct", GREY), ("quick-correct-on", "quick-correct", ACCENT),
            ("undo-enabled", "undo", ACCENT), ("undo-disabled", "undo", GREY),
            ("redo-enabled", "redo", ACCENT), ("redo-disabled", "redo", GREY),
            ("spin-up", "spin-up", LIGHT), ("spin-down", "spin-down", LIGHT)]

STYLESHEET = """/* The correction window's style sheet: authored by tools/gen_main_window_style. */
QMessageBox#largeMessageBox { min-width: 520px; font-size: 13px; }
QMessageBox#smallMessageBox { min-width: 320px; font-size: 12px; }
QMessageBox#largeMessageBox QLabel, QMessageBox#smallMessageBox QLabel { color: #E0E0E0; }
QMessageBox#largeMessageBox QCheckBox, QMessageBox#smallMessageBox QCheckBox { color: #E0E0E0; }
QMessageBox#largeMessageBox QLabel#qt_msgbox_label, QMessageBox#largeMessageBox QLabel#qt_msgbox_informativelabel { min-width: 400px; padding-left: 25px; padding-right: 25px; }
QMessageBox#largeMessageBox, QMessageBox#smallMessageBox { background-color: #323232; }
QFrame[isGroup="true"] { background-color: #2B2B2B; border-bottom: 1px solid #3C3C3C; }
QToolButton[presetButton="true"] { background-color: #1E1E1E; border: 1px solid #3C3C3C; color: #E0E0E0; }
QToolButton[presetButton="true"]:disabled { color: #9B9B9B; }
QToolButton[presetButton="true"]:checked, QToolButton[presetButton="true"]:hover { border: 1px solid %(accent)s; color: %(accent)s; }
QPushButton[categoryMatches="true"] { border: 1px solid %(highlight)s; color: %(highlight)s; }
QMessageBox#largeMessageBox QPushButton, QMessageBox#smallMessageBox QPushButton { background-color: #3D3D3D; color: #E0E0E0; border: 1px solid #5A5A5A; border-radius: 3px; padding: 3px 12px; min-width: 64px; }
QMessageBox#largeMessageBox QPushButton:hover, QMessageBox#smallMessageBox QPushButton:hover { border: 1px solid #FFFFFF; }
QProgressDialog { background-color: #323232; }
QProgressDialog QLabel { color: #E0E0E0; }
QProgressDialog QPushButton { background-color: #3D3D3D; color: #E0E0E0; border: 1px solid #5A5A5A; border-radius: 3px; padding: 3px 12px; min-width: 64px; }
QProgressDialog QPushButton:hover { border: 1px solid #FFFFFF; }
QProgressDialog QProgressBar { background-color: #1E1E1E; color: #FFFFFF; border: 1px solid #5A5A5A; border-radius: 3px; text-align: center; }
QProgressDialog QProgressBar::chunk { background-color: %(bar)s; }
QMenu#presetMenu, QMenu#rawMenu { background-color: #2B2B2B; color: #E0E0E0; border: 1px solid #3C3C3C; }
QMenu#presetMenu::item, QMenu#rawMenu::item { padding: 4px 20px 4px 20px; }
QMenu#presetMenu::item:selected, QMenu#rawMenu::item:selected { background-color: %(accent)s; color: #1E1E1E; }
QListView#filmStrip { background-color: #3D3D3D; border: none; }
QFrame[isGroup="true"] QRadioButton, QFrame[isGroup="true"] QLabel, StrengthWidget QLabel, StrengthWidget QAbstractSpinBox { color: %(light)s; }
QFrame[isGroup="true"] QRadioButton:disabled, QFrame[isGroup="true"] QLabel:disabled, StrengthWidget QLabel:disabled, StrengthWidget QAbstractSpinBox:disabled { color: %(grey)s; }
GenericToolWidget QLabel:disabled, GenericToolWidget QCheckBox:disabled, GenericToolWidget QRadioButton:disabled, GenericToolWidget QPushButton:disabled, GenericToolWidget QComboBox:disabled, GenericToolWidget QAbstractSpinBox:disabled { color: %(dimmed)s; }
""" % {"accent": ACCENT, "highlight": HIGHLIGHT, "light": LIGHT, "grey": GREY, "dimmed": DIMMED, "bar": BAR}


def outputs():
    files = {}
    for name, shape, colour in PICTURES:
        files["Style/Images/%s.svg" % name] = svg(SHAPES[shape], colour)
    files["Style/stylesheet.css"] = STYLESHEET
    entries = "".join("    <file>Images/%s.svg</file>\n" % name for name, _, _ in PICTURES)
    files["Style/main-window.qrc"] = (
        "<!-- Written by tools/gen_main_window_style; do not edit. -->\n<RCC>\n  <qresource prefix=\"/Style\">\n"
        + entries + "    <file>stylesheet.css</file>\n  </qresource>\n</RCC>\n")
    return files


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = os.path.join(sys.argv[1], "resources")
    check = "--check" in sys.argv[2:]
    differ = []
    for rel, text in sorted(outputs().items()):
        path = os.path.join(root, rel)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        differ.append(rel)
            except OSError:
                differ.append(rel)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    for rel in differ:
        print("differs: " + rel)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
