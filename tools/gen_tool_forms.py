#!/usr/bin/env python3
"""Writes the designer files of the raw library's develop tool panels into
rawlib/resources/tools, and the table of the option groups each covers into
rawlib/src/UI/Settings/tests/tool_groups.txt (run from the repository root:
python3 tools/gen_tool_forms.py; with a folder argument both go there instead).

Each panel is a SettingsWidget whose controls are named after the processing option they edit
(the option name, "_", then the kind: slider, edit, check, combo, well, tabs, label), so the tool
window binds them by name. A panel covers every option of the option groups listed for it, except
the derived ones the library computes itself. Panels that are one widget of the library (presets,
keywords, metadata set, keyword sets, lens correction, plug-in hub, input profile) hold only that
widget. The curves and selective colour panels are written by hand beside these (Curves.ui,
SelectiveColor/SelectiveColorWidget.ui) and are not touched here.
"""
import os
import sys
from xml.sax.saxutils import escape

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rawlib", "resources", "tools")

# Control rows: (option, kind, label, extra). Kinds: int (slider + spin box), real (slider in
# hundredths + double spin box), check, combo (items), text, well, font, tabs (pages).
EXPOSURE = [
    ("autolevel", "check", "Auto Levels", None),
    ("shadowval", "real", "Shadow Clip", (0, 5)),
    ("highlightval", "real", "Highlight Clip", (0, 5)),
    ("exposureval", "real", "Exposure", (-4, 4)),
    ("cont", "int", "Contrast", (-100, 100)),
    ("highlightrecval", "int", "Highlight Recovery", (0, 100)),
    ("highlightrange", "int", "Recovery Range", (0, 100)),
    ("blackPoint", "real", "Black Point", (0, 10)),
    ("fillamount", "real", "Fill Light", (0, 1)),
    ("fillrange", "real", "Fill Range", (0, 1)),
]
LOCAL_CONTRAST = [
    ("lc_enabled", "check", "Local Contrast", None),
    ("lc_radius", "int", "Radius", (0, 100)),
    ("lc_strength", "int", "Strength", (0, 100)),
    ("lc_debug", "check", "Debug Image", None),
]
WHITE_TYPES = ["Preset 0", "Preset 1", "Preset 2", "Preset 3", "Preset 4", "Preset 5", "Last", "Custom",
               "As Shot", "None"]
WHITE = [
    ("whiteauto", "check", "Alternate White Balance", None),
    ("whitetype", "combo", "Preset", WHITE_TYPES),
    ("kelvin", "int", "Temperature", (2000, 50000)),
    ("tint", "int", "Tint", (-150, 150)),
]
COLOR_BALANCE = [
    ("red", "int", "Red", (-100, 100)),
    ("green", "int", "Green", (-100, 100)),
    ("blue", "int", "Blue", (-100, 100)),
    ("hue", "int", "Hue", (-180, 180)),
    ("sat", "int", "Saturation", (-100, 100)),
    ("vibe", "int", "Vibrance", (-100, 100)),
    ("useHSL", "check", "HSL", None),
    ("useHSV", "check", "HSV", None),
]
COLOR_MANAGEMENT = [
    ("colormode", "combo", "Mode", ["None", "ICC Profiled"]),
    ("workingspace", "combo", "Working Space", ["sRGB", "Adobe RGB (1998)", "ProPhoto RGB", "Wide Gamut RGB"]),
    ("enableInputProfile", "check", "Custom Input Profile", None),
    ("inputProfile", "text", "Input Profile", None),
]
SHARPEN = [
    ("sharpenon", "check", "Sharpen", None),
    ("newsharpen", "int", "Amount", (0, 500)),
    ("sharpensense", "int", "Sensitivity", (0, 20)),
]
RAW_NOISE = [
    ("rn_enabled", "check", "RAW Noise Removal", None),
    ("rn_smooth_enabled", "check", "Smoothing", None),
    ("rn_threshold", "int", "Threshold", (0, 100)),
    ("rn_limit", "int", "Blend Limit", (0, 100)),
]
LUMIVANT_NOISE = [
    ("LVNOn", "check", "Noise Removal", None),
    ("LVNPreset", "combo", "Preset", ["Standard", "Strong", "Light", "Custom"]),
    ("LVNStrength", "int", "Strength", (0, 100)),
    ("LVNDetail", "int", "Detail", (0, 100)),
]
MIRROR = [
    ("bMirrorOn", "check", "Mirror", None),
    ("bInvertOn", "check", "Invert", None),
]
LUMIVANT = [
    ("lvenabled", "check", "Lumivant", None),
    ("lvtintmeta", "int", "Tint Correction", (0, 4)),
]
BASIC = [
    ("exposureval", "real", "Exposure", (-4, 4)),
    ("cont", "int", "Contrast", (-100, 100)),
    ("sat", "int", "Saturation", (-100, 100)),
    ("kelvin", "int", "Temperature", (2000, 50000)),
    ("tint", "int", "Tint", (-150, 150)),
]
PROFILING = [
    ("enableRawExposure", "check", "RAW Exposure", None),
    ("rawExposure", "real", "Compensation", (-4, 4)),
]
WATERMARK = [
    ("watermark_enabled", "check", "Watermark", None),
    ("watermark_mode", "tabs", "Mode", ["Image", "Text"]),
    ("watermark_imageFilename", "text", "Image", None),
    ("watermark_text", "text", "Text", None),
    ("watermark_fontName", "font", "Font", None),
    ("watermark_fontColor", "well", "Color", None),
    ("watermark_fontItalic", "check", "Italic", None),
    ("watermark_fontUnderline", "check", "Underline", None),
    ("watermark_fontBold", "check", "Bold", None),
    ("watermark_fontStrikeout", "check", "Strike Out", None),
    ("watermark_alignment", "combo", "Position", ["Bottom Left", "Bottom Right", "Top Right", "Top Left", "Center"]),
    ("watermark_basesize", "combo", "Size Reference", ["Width", "Height", "Long Side", "Short Side"]),
    ("watermark_size", "int", "Size", (1, 100)),
    ("watermark_rotation", "int", "Rotation", (-180, 180)),
    ("watermark_hpos", "int", "Horizontal", (0, 100)),
    ("watermark_vpos", "int", "Vertical", (0, 100)),
    ("watermark_opacity", "int", "Opacity", (0, 100)),
    ("watermark_hskew", "int", "H-Skew", (-100, 100)),
    ("watermark_vskew", "int", "V-Skew", (-100, 100)),
    ("watermark_hproject", "int", "H-Project", (-100, 100)),
    ("watermark_vproject", "int", "V-Project", (-100, 100)),
    ("watermark_hstretch", "int", "H-Stretch", (1, 200)),
    ("watermark_vstretch", "int", "V-Stretch", (1, 200)),
]
NOISE_PROFILE = [
    ("bnn_enabled", "check", "Noise Reduction", None),
    ("bnn_auto", "check", "Auto Profile", None),
    ("bnn_profile", "text", "Profile", None),
    ("bnn_turbo", "check", "Turbo", None),
    ("bnn_coarse", "check", "Coarse Noise", None),
    ("bnn_lstrength", "real", "Luma Strength", (0, 100)),
    ("bnn_lsmooth", "real", "Luma Smoothness", (0, 100)),
    ("bnn_lcontrast", "real", "Luma Contrast", (0, 100)),
    ("bnn_cstrength", "real", "Chroma Strength", (0, 100)),
    ("bnn_csmooth", "real", "Chroma Smoothness", (0, 100)),
    ("bnn_ccontrast", "real", "Chroma Contrast", (0, 100)),
    ("bnn_usmamount", "real", "Sharpen Amount", (0, 100)),
    ("bnn_usmradius", "real", "Sharpen Radius", (0, 5)),
]

# file: (title, option groups covered, rows, single widget (class, base), extra XML, connections)
WATERMARK_EXTRA = [
    ("watermark_recent_combo", "QComboBox", "Saved", '<property name="editable"><bool>true</bool></property>'),
    ("watermark_addWatermark_button", "QToolButton", None, '<property name="text"><string>Save</string></property>'),
    ("watermark_reset_button", "QToolButton", None, '<property name="text"><string>Reset</string></property>'),
    ("watermark_preset_button", "QToolButton", None, '<property name="text"><string>Preset</string></property>'),
]
WATERMARK_CONNECTIONS = [
    ("watermark_recent_combo", "activated(QString)", "switchWatermarkTo(QString)"),
    ("watermark_addWatermark_button", "clicked()", "addNewWatermark()"),
    ("watermark_reset_button", "clicked()", "resetWatermark()"),
    ("watermark_preset_button", "clicked()", "createWatermarkPreset()"),
]
NOISE_EXTRA = [
    ("bnnBrowse_button", "QPushButton", None, '<property name="text"><string>Browse...</string></property>'),
]
NOISE_CONNECTIONS = [("bnnBrowse_button", "clicked()", "slotBrowseForNinjaProfile()")]

PANELS = {
    "Histogram.ui": ("Histogram", [], [], ("HistogramWidget", "QWidget"), [], []),
    "BasicTools.ui": ("Basic", ["Lumivant"], BASIC + LUMIVANT, None, [], []),
    "Presets.ui": ("Presets", [], [], ("CPresetsWidget", "QWidget"), [], []),
    "ColorBalance.ui": ("Color Balance", ["Color Balance"], COLOR_BALANCE, None, [], []),
    "Advanced/WhiteBalance.ui": ("White Balance", ["White Balance"], WHITE, None, [], []),
    "Advanced/ColorManagement.ui": ("Color Management", ["Color Management"], COLOR_MANAGEMENT, None, [], []),
    "Advanced/Exposure.ui": ("Exposure", ["Exposure", "Local Contrast"], EXPOSURE + LOCAL_CONTRAST, None, [], []),
    "Advanced/Sharpen.ui": ("Sharpening", ["Sharpening"], SHARPEN, None, [], []),
    "Advanced/RAWNoise.ui": ("RAW Noise", ["RAW Noise"], RAW_NOISE, None, [], []),
    "LumivantNoise.ui": ("Noise Removal", ["Lumivant Noise Removal"], LUMIVANT_NOISE, None, [], []),
    "Advanced/LensCorrectionWrapper.ui": ("Lens Correction", ["Lens Correction"], [], ("LensCorrectionWidget", "root"), [], []),
    "MirrorInvert.ui": ("Mirror and Invert", ["Mirror"], MIRROR, None, [], []),
    "Metadata.ui": ("Metadata", [], [], ("CMetadataWidget", "QWidget"), [], []),
    "Keywords.ui": ("Keywords", [], [], ("KeywordSettingsWidget", "QWidget"), [], []),
    "Keywords/KeywordSets.ui": ("Keyword Sets", [], [], ("CKeywordSetsWidget", "QWidget"), [], []),
    "Watermark.ui": ("Watermark", ["Watermark"], WATERMARK, None, WATERMARK_EXTRA, WATERMARK_CONNECTIONS),
    "CameraProfiles.ui": ("Camera Profiles", ["Color Profiling"], PROFILING, ("InputProfileWidget", "QWidget"), [], []),
    "PluginManager.ui": ("Plug-ins", [], [], ("PluginHubWidget", "QWidget"), [], []),
    "LensProfiles.ui": ("Lens Profiles", [], [], ("LensProfilesWidget", "QWidget"), [], []),
    "ImagePresetsManager.ui": ("Image Presets", [], [], ("ImagePresetsManagerWidget", "QWidget"), [], []),
    "NoiseProfile.ui": ("Noise Profile", ["Noise Ninja"], NOISE_PROFILE, None, NOISE_EXTRA, NOISE_CONNECTIONS),
}

# Groups each panel covers, for the test that every option of them has a control.
def groups_table():
    return {name: groups for name, (_, groups, _, _, _, _) in PANELS.items()}


def prop(name, body):
    return '<property name="%s">%s</property>' % (name, body)


def number(v):
    return "<number>%d</number>" % v


def double(v):
    return "<double>%g</double>" % v


def widget(cls, name, props="", children=""):
    return '<widget class="%s" name="%s">%s%s</widget>' % (cls, name, props, children)


def item(row, col, inner, colspan=1):
    span = ' colspan="%d"' % colspan if colspan > 1 else ""
    return '<item row="%d" column="%d"%s>%s</item>' % (row, col, span, inner)


def label(option, text):
    return widget("QLabel", option + "_label", prop("text", "<string>%s</string>" % escape(text)))


def rows_xml(rows):
    out = []
    for r, (option, kind, text, extra) in enumerate(rows):
        if kind == "check":
            out.append(item(r, 0, widget("QCheckBox", option + "_check", prop("text", "<string>%s</string>" % escape(text))), 3))
            continue
        out.append(item(r, 0, label(option, text)))
        if kind == "int":
            lo, hi = extra
            rng = prop("minimum", number(lo)) + prop("maximum", number(hi))
            out.append(item(r, 1, widget("QSlider", option + "_slider", rng + prop("orientation", "<enum>Qt::Horizontal</enum>"))))
            out.append(item(r, 2, widget("QSpinBox", option + "_edit", rng + prop("buttonSymbols", "<enum>QAbstractSpinBox::NoButtons</enum>"))))
        elif kind == "real":
            lo, hi = extra
            srng = prop("minimum", number(lo * 100)) + prop("maximum", number(hi * 100))
            out.append(item(r, 1, widget("QSlider", option + "_slider", srng + prop("orientation", "<enum>Qt::Horizontal</enum>"))))
            drng = prop("minimum", double(lo)) + prop("maximum", double(hi)) + prop("decimals", number(2)) + \
                prop("singleStep", double(0.1)) + prop("buttonSymbols", "<enum>QAbstractSpinBox::NoButtons</enum>")
            out.append(item(r, 2, widget("QDoubleSpinBox", option + "_edit", drng)))
        elif kind == "combo":
            items = "".join("<item>%s</item>" % prop("text", "<string>%s</string>" % escape(t)) for t in extra)
            out.append(item(r, 1, widget("QComboBox", option + "_combo", "", items), 2))
        elif kind == "text":
            out.append(item(r, 1, widget("QLineEdit", option + "_edit"), 2))
        elif kind == "well":
            out.append(item(r, 1, widget("CColorWell", option + "_well")))
        elif kind == "font":
            out.append(item(r, 1, widget("QFontComboBox", option + "_combo"), 2))
        elif kind == "tabs":
            pages = "".join(widget("QWidget", "%sTab" % t.lower(), "", '<attribute name="title"><string>%s</string></attribute>' % t)
                            for t in extra)
            out.append(item(r, 1, widget("QTabWidget", option + "_tabs", prop("maximumSize", "<size><width>16777215</width><height>26</height></size>"), pages), 2))
    return out


def extras_xml(extras, first_row):
    """Labelled extras take a row each; the unlabelled ones (buttons) share one row after them."""
    out = []
    row = first_row
    buttons = []
    for name, cls, text, props in extras:
        if text:
            out.append(item(row, 0, widget("QLabel", name.rsplit("_", 1)[0] + "Label", prop("text", "<string>%s</string>" % text))))
            out.append(item(row, 1, widget(cls, name, props), 2))
            row += 1
        else:
            buttons.append("<item>%s</item>" % widget(cls, name, props))
    if buttons:
        spacer = ('<item><spacer name="buttonSpacer"><property name="orientation"><enum>Qt::Horizontal</enum></property>'
                  '<property name="sizeHint" stdset="0"><size><width>4</width><height>10</height></size></property></spacer></item>')
        out.append(item(row, 1, '<layout class="QHBoxLayout" name="buttonLayout">%s%s</layout>' % ("".join(buttons), spacer), 2))
    return out


CUSTOM = {
    "SettingsWidget": "QWidget",
    "HistogramWidget": "QWidget",
    "CColorWell": "QToolButton",
}


def panel(path, title, rows, single, extras, connections):
    root_name = os.path.splitext(os.path.basename(path))[0]
    classes = {"SettingsWidget"}
    margins = "".join(prop(m, number(4)) for m in ("leftMargin", "topMargin", "rightMargin", "bottomMargin"))
    root_class = "SettingsWidget"
    body = ""
    if single and single[1] == "root":
        root_class = single[0]
        classes = {single[0]}
        CUSTOM.setdefault(single[0], "QWidget")
    else:
        parts = []
        if single:
            classes.add(single[0])
            CUSTOM.setdefault(single[0], single[1])
            extra = ""
            if single[0] == "HistogramWidget":
                # The picture is a passive curves widget (grid and histogram of the hot version);
                # the marker is its child, so the marker's parent is as wide as the histogram.
                classes.add("CurvesWidget")
                line = widget("QFrame", "line", prop("geometry", "<rect><x>0</x><y>0</y><width>2</width><height>90</height></rect>") +
                              prop("frameShape", "<enum>QFrame::VLine</enum>"))
                curves = widget("CurvesWidget", "histogramCurves",
                                prop("m_edit", "<bool>false</bool>") +
                                prop("sizePolicy", '<sizepolicy hsizetype="Expanding" vsizetype="Fixed"><horstretch>0</horstretch>'
                                     '<verstretch>0</verstretch></sizepolicy>') +
                                prop("minimumSize", "<size><width>256</width><height>90</height></size>") +
                                prop("maximumSize", "<size><width>16777215</width><height>90</height></size>"), line)
                extra = prop("minimumSize", "<size><width>256</width><height>90</height></size>")
                extra += '<layout class="QVBoxLayout" name="histogramLayout">%s%s<item>%s</item></layout>' % (
                    prop("spacing", number(0)),
                    "".join(prop(m, number(0)) for m in ("leftMargin", "topMargin", "rightMargin", "bottomMargin")), curves)
            parts.append("<item>%s</item>" % widget(single[0], root_name[0].lower() + root_name[1:] + "Widget", extra))
        grid = rows_xml(rows) + extras_xml(extras, len(rows))
        if any(k == "well" for _, k, _, _ in rows):
            classes.add("CColorWell")
        if grid:
            parts.append('<item><layout class="QGridLayout" name="gridLayout">%s%s</layout></item>' %
                         (prop("spacing", number(2)), "".join(grid)))
        body = '<layout class="QVBoxLayout" name="verticalLayout">%s%s%s</layout>' % (
            prop("spacing", number(4)), margins, "".join(parts))
    custom = "".join(
        "<customwidget><class>%s</class><extends>%s</extends><header>%s.h</header>%s</customwidget>" % (
            c, CUSTOM.get(c, "QWidget"), c, "<container>1</container>" if c == "SettingsWidget" else "")
        for c in sorted(classes))
    conns = "".join(
        "<connection><sender>%s</sender><signal>%s</signal><receiver>%s</receiver><slot>%s</slot></connection>" % (
            s, sig, root_name, slot) for s, sig, slot in connections)
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0">\n <class>%s</class>\n %s\n <customwidgets>%s</customwidgets>\n'
           ' <connections>%s</connections>\n</ui>\n') % (
        root_name, widget(root_class, root_name, prop("windowTitle", "<string>%s</string>" % escape(title)), body), custom, conns)
    return xml


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    for path, (title, _groups, rows, single, extras, connections) in sorted(PANELS.items()):
        target = os.path.join(out, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write(panel(path, title, rows, single, extras, connections))
    # The table of covered groups goes beside the tests that read it (beside the files when written elsewhere).
    tests = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rawlib", "src", "UI", "Settings", "tests")
    with open(os.path.join(tests if len(sys.argv) <= 1 else out, "tool_groups.txt"), "w", encoding="utf-8") as f:
        f.write("# Designer file, then the option groups whose every option it has a control for.\n")
        for path, groups in sorted(groups_table().items()):
            f.write("%s,%s\n" % (path, ";".join(groups)))
        f.write("Advanced/Curves.ui,Curves\n")
        f.write("SelectiveColor/SelectiveColorWidget.ui,Selective Color\n")


if __name__ == "__main__":
    main()
