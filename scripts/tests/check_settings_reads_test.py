#!/usr/bin/env python3
"""check_settings_reads.py over small source trees: which reads of a settings store it takes as
direct, which it leaves, the folders it skips, and how the list of allowed reads is read."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_settings_reads.py")


def run(files, allowed=None, conversions=None):
    """(exit status, error output) of the check over a tree holding files {path: text}, with the
    lists of reads and of conversions that may stay."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        listed = os.path.join(root, "allowed.txt")
        with open(listed, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(allowed or ""))
        converted = os.path.join(root, "conversions.txt")
        with open(converted, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(conversions or ""))
        done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--list", listed, "--conversions", converted],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


class DirectReads(unittest.TestCase):
    def test_every_way_to_a_store_is_found(self):
        cases = {
            "a local store": "QSettings settings;\nint n = settings.value(\"n\", 3).toInt();\n",
            "a temporary": "bool b = QSettings().value(\"b\", true).toBool();\n",
            "the library's store": "int n = globals->settings.value(QStringLiteral(\"n\")).toInt();\n",
            "a reference to it": "QSettings& s = globals->settings;\nint n = s.value(\"n\").toInt();\n",
            "a pointer to it": "auto* s = &globals->settings;\nint n = s->value(\"n\").toInt();\n",
            "a parameter": "void f(const QSettings& store) { int n = store.value(\"n\").toInt(); }\n",
            "a store of its own file": "BSettings2 store(Product::LibraryType);\nauto e = store.value(\"e\");\n",
            "inside the globals' methods": "void Globals::lateInit() { hovertime = settings.value(\"h\").toInt(); }\n",
            "split over lines": "QSettings s;\nint n = s\n    . value (\"n\", 1)\n    .toInt();\n",
            "what a function hands back": "QSettings* store();\nvoid f() { int n = store()->value(\"n\").toInt(); }\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                status, err = run({"lib/a.cpp": text})
                self.assertEqual(status, 1, err)
                self.assertIn("lib/a.cpp:", err)
                self.assertIn("reads a setting as it stands", err)

    def test_a_store_named_in_the_files_header_or_returned_elsewhere(self):
        status, err = run({"lib/a.h": "class A { QSettings* m_store; };\n",
                           "lib/a.cpp": "void A::f() { int n = m_store->value(\"n\").toInt(); }\n"})
        self.assertEqual(status, 1, err)
        self.assertIn("lib/a.cpp:1:", err)
        status, err = run({"lib/s.h": "QSettings& settingsStore();\n",
                           "lib/b.cpp": "bool r = settingsStore().value(\"r\", false).toBool();\n"})
        self.assertEqual(status, 1, err)
        self.assertIn("lib/b.cpp:1:", err)

    def test_bounded_reads_and_look_alikes_pass(self):
        text = '''
            QSettings settings;
            int n = lmv::readWhole(settings, "n", 3, 0, 10);
            QHash<QString, int> counts; int c = counts.value("c");
            QVariant v; QColor k = v.value<QColor>();
            int w = ui->spinBox->value();
            QString t = QStringLiteral("settings.value(x)");   // a text: settings.value(x)
            /* QSettings().value("old") */
            Settings* image = version->settings(); auto o = image->options.value("x");
        '''
        status, err = run({"app/b.cpp": text})
        self.assertEqual((status, err), (0, ""))

    def test_tests_folders_and_the_reader_are_not_checked(self):
        status, err = run({"app/tests/x_test.cpp": "int n = QSettings().value(\"n\").toInt();\n",
                           "include/lmv/BoundedSetting.h": "inline QVariant r(const QSettings& s) { return s.value(k); }\n",
                           "app/testing.cpp": "int n = QSettings().value(\"n\").toInt();\n"})
        self.assertEqual(status, 1)
        self.assertIn("app/testing.cpp:1:", err)
        self.assertNotIn("tests/", err)
        self.assertNotIn("include/lmv/BoundedSetting.h:", err)

    def test_the_list_is_kept_honest(self):
        text = "bool b = QSettings().value(\"b\", false).toBool();\n"
        allowed = "a.cpp | QSettings().value(\"b\",false) | a flag\n"
        self.assertEqual(run({"a.cpp": text}, allowed), (0, ""))
        cases = {
            "an entry that matches nothing": ("a.cpp | QSettings().value(\"c\") | a flag\n", "matches no read"),
            "an entry without its reason": ("a.cpp | QSettings().value(\"b\",false)\n", "why it may stay"),
        }
        for name, (listed, expected) in cases.items():
            with self.subTest(name):
                status, err = run({"a.cpp": text}, listed)
                self.assertEqual(status, 1, err)
                self.assertIn(expected, err)


class Conversions(unittest.TestCase):
    def test_every_kind_of_conversion_outside_the_reader_fails(self):
        cases = {
            "a text's toInt": "int n = line.mid(3).toInt(&ok);\n",
            "a pointer's toDouble": "double d = item->text().toDouble();\n",
            "an unsigned one": "quint64 id = v.toULongLong();\n",
            "toFloat split over lines": "float f = parts.at(1)\n    . toFloat ();\n",
            "strtod": "double k = std::strtod(getenv(\"K\"), nullptr);\n",
            "strtol without std": "long n = strtol(text, &end, 10);\n",
            "atoi": "int n = atoi(argv[1]);\n",
            "stoi": "int n = std::stoi(s);\n",
            "sscanf": "sscanf(line, \"%d\", &n);\n",
            "a QVariant's value<int>": "int n = variant.value<int>();\n",
            "qvariant_cast of a number": "double d = qvariant_cast<double>(v);\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                status, err = run({"lib/a.cpp": text})
                self.assertEqual(status, 1, err)
                self.assertIn("lib/a.cpp:", err)
                self.assertIn("makes a number of outside text as it stands", err)

    def test_the_reader_tests_benchmarks_and_look_alikes_pass(self):
        files = {
            "include/lmv/BoundedSetting.h": "inline int w(const QString& t) { return t.toInt(); }\n",
            "lib/tests/a_test.cpp": "int n = text.toInt();\n",
            "bench/b.cpp": "int n = std::atoi(argv[1]);\n",
            "lib/b.cpp": ("int n = lmv::wholeFrom(text, \"k\", 1, 0, 9);\n"
                          "QString t = QString::number(n); auto c = color.toRgb(); auto l = v.toList();\n"
                          "QString s = QStringLiteral(\"x.toInt()\"); // strtod(x)\n"
                          "QColor k = v.value<QColor>(); int m = my_atoi_table[2];\n"),
        }
        self.assertEqual(run(files), (0, ""))

    def test_the_toolkits_number_getters_are_conversions_by_their_parameters(self):
        toolkit = {"shims/xmp/include/Toolkit.h": (
            "class Meta {\n"
            "    bool GetProperty_Int(XMP_StringPtr ns, XMP_StringPtr p, XMP_Int32* value, XMP_OptionBits* o) const\n"
            "    { return get(ns, p, value, o); }\n"
            "    bool ReadCount(XMP_StringPtr p, long long* n) const;\n"
            "    bool GetRatio(const char* p, double *r);\n"
            "    bool GetProperty_Bool(XMP_StringPtr ns, XMP_StringPtr p, bool* value, XMP_OptionBits* o) const;\n"
            "    bool GetProperty(XMP_StringPtr ns, XMP_StringPtr p, tStringObj* value, XMP_OptionBits* o) const;\n"
            "    XMP_Index CountArrayItems(XMP_StringPtr ns, XMP_StringPtr name) const;\n"
            "};\n"),
            "shims/xmp/src/Toolkit.cpp": "bool f(const Meta& m) { XMP_Int32 n; return m.GetProperty_Int(a, b, &n, 0); }\n"}
        cases = {
            "an int": "if (meta.GetProperty_Int(ns, \"k\", &n, nullptr)) x = n;\n",
            "through a pointer": "packet->GetProperty_Int(ns, path.constData(), &n, nullptr);\n",
            "any name with a number out": "ok = meta.ReadCount(\"c\", &count);\n",
            "a double": "ok = meta.GetRatio(\"r\", &ratio);\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                status, err = run(dict(toolkit, **{"lib/a.cpp": text}))
                self.assertEqual(status, 1, err)
                self.assertIn("lib/a.cpp:1:", err)
                self.assertIn("makes a number of outside text as it stands", err)
        passing = ("meta.GetProperty_Bool(ns, \"b\", &on, nullptr); meta.GetProperty(ns, \"t\", &text, nullptr);\n"
                   "int n = meta.CountArrayItems(ns, \"a\"); bool GetProperty_Intx(int* v);\n")
        self.assertEqual(run(dict(toolkit, **{"lib/b.cpp": passing})), (0, ""))
        listed = "lib/a.cpp | meta.GetProperty_Int(ns,\"k\",&n,nullptr) | held to its range right after\n"
        self.assertEqual(run(dict(toolkit, **{"lib/a.cpp": cases["an int"]}), conversions=listed), (0, ""))

    def test_a_listed_conversion_passes_once_for_each_entry(self):
        text = "int a = text.toInt(&ok);\nint b = text.toInt(&ok);\n"
        entry = "lib/a.cpp | text.toInt(&ok) | a count its caller holds\n"
        self.assertEqual(run({"lib/a.cpp": text}, conversions=entry * 2), (0, ""))
        status, err = run({"lib/a.cpp": text}, conversions=entry)
        self.assertEqual(status, 1, err)
        self.assertIn("lib/a.cpp:2: text.toInt(&ok) makes a number", err)
        status, err = run({"lib/a.cpp": text}, conversions=entry * 3)
        self.assertEqual(status, 1, err)
        self.assertIn("listed 3 times and found 2", err)
        status, err = run({"lib/a.cpp": text}, conversions="lib/a.cpp | text.toInt(&ok)\n" + entry * 2)
        self.assertEqual(status, 1, err)
        self.assertIn("why it may stay", err)


if __name__ == "__main__":
    unittest.main()
