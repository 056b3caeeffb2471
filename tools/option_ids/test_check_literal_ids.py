#!/usr/bin/env python3
"""Which calls the literal-id check counts: a table of snippets and whether each is counted."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_literal_ids as check  # noqa: E402

CASES = [
    # (snippet, counted)
    ("options->setBool(1, 0, false, false);", True),
    ("list.getInt(46, 0, found);", True),
    ("exif->exifList->getString(0x30, kOwner, found);", True),
    ("setString(1106, kspOptionOwner, value, false);", True),
    ("wrapper.setString(1, 0, QStringLiteral(\"model\"));", True),
    ("if (!layer->options->contains(210, 0)) return;", True),
    ("target->copyOption(source, 104, 0);", True),
    ("l.resetToDefaults(OptionId::kWatermarkEnabled, 1220, 0);", True),
    ("options->getMetaName(\n    171,\n    0);", True),
    ("BaseOptionList::setInt(48, 0, 100, false);", True),
    ("options->setBool(OptionId::kHasSettings, 0, false, false);", False),
    ("exif->getInt(ExifId::kIso, 0, found);", False),
    ("list->getInt(int(ExifId::kIso), 0, found);", False),
    ("list.getInt(id, 0, found);", False),
    ("alpha->clear(0, 0, 0);", False),                    # an image's clear(r, g, b)
    ("rect.contains(10, 10, true);", False),
    ("list.proxy()->getInt(1, 2, found);", False),        # a plug-in's own option
    ("options.setInt(1, groupId(), 9, false);", False),   # a plug-in group's option
    ("options.setInt(1, group, 8);", False),
    ("// options->setBool(1, 0, false, false);", False),
    ("/* options->setBool(1, 0, false, false); */", False),
    ("qDebug() << \"options->setBool(1, 0, false, false)\";", False),
    ("marks.resetToDefaults(5, 5, 0); // no such row: an empty range", False),
    ("list.setInt(\"exposureval\", 0, 1);", False),
]


class LiteralCalls(unittest.TestCase):
    def test_table(self):
        for snippet, counted in CASES:
            with self.subTest(snippet=snippet):
                self.assertEqual(bool(check.literal_calls("void f() {\n" + snippet + "\n}\n")), counted)

    def test_line_of_a_hit(self):
        hits = check.literal_calls("// head\nint a;\n  o->getDouble(46, 0, ok);\n")
        self.assertEqual(hits, [(3, "getDouble(46, 0, ok)")])

    def test_scan_reports_a_planted_literal_and_skips_exempt_files(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "rawlib", "src", "Options", "tests"))
            with open(os.path.join(root, "rawlib", "src", "A.cpp"), "w") as f:
                f.write("void f(OptionList* o) { o->setInt(46, 0, 1, false); }\n")
            exempt = os.path.join(root, *"rawlib/src/Options/tests/option_list_test.cpp".split("/"))
            with open(exempt, "w") as f:
                f.write("void g(OptionList* o) { o->setInt(33, 0, 1, false); }\n")
            self.assertEqual(check.scan(root, ["rawlib"]), ["rawlib/src/A.cpp:1: setInt(46, 0, 1, false)"])


if __name__ == "__main__":
    unittest.main()
