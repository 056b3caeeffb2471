#!/usr/bin/env python3
"""check_chained_arg.py over small source trees: which shapes it takes for a chain, which it
leaves, the folders it skips, and how the list of allowed chains is read."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_chained_arg.py")


def run(files, allowed=None):
    """(exit status, error output) of the check over a tree holding files {path: text}."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        listed = os.path.join(root, "allowed.txt")
        with open(listed, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(allowed or ""))
        done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--list", listed],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


class ChainedArg(unittest.TestCase):
    def test_chains_are_found_in_every_shape(self):
        cases = {
            "one line": 'QString s = QStringLiteral("%1_%2").arg(stem).arg(n);\n',
            "split over lines": 'QString s = tr("%1 of %2")\n    .arg(a)\n    .arg(b);\n',
            "a comment between": 'QString s = p.arg(a) // first\n  /* then */ .arg(b);\n',
            "blanks before the call": 'QString s = p.arg(a) . arg (b);\n',
            "after a two-value call": 'QString s = p.arg(a, b).arg(c);\n',
            "nested in a call": 'f(p.arg(g(x, ")"), y).arg(z));\n',
            "in a header": None,
        }
        for name, text in cases.items():
            with self.subTest(name):
                path = "lib/src/a.h" if text is None else "lib/src/a.cpp"
                status, err = run({path: text or 'inline QString f() { return p.arg(a).arg(b); }\n'})
                self.assertEqual(status, 1, err)
                self.assertIn(path + ":", err)

    def test_one_call_fillings_and_look_alikes_pass(self):
        text = '''
            QString a = QStringLiteral("%1_%2%3").arg(stem, QString::number(n), ext);
            QString b = QStringLiteral("%1:%2").arg(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), m);
            QString c = QStringLiteral(".arg(x).arg(y)");   // a text: .arg(x).arg(y)
            /* .arg(x)
               .arg(y) */
            QString d = p.arg(a) + q.arg(b);
            QString e = R"(.arg(")).arg(y))";
            char f = '"'; QString g = p.arg(f);
            int h = 1'000'000; QString i = p.arg(h);
            QString j = p.arg(a) /* .arg( */;
        '''
        status, err = run({"app/b.cpp": text})
        self.assertEqual((status, err), (0, ""))

    def test_tests_folders_are_not_checked(self):
        status, err = run({"app/tests/x_test.cpp": "auto s = p.arg(a).arg(b);\n",
                           "lib/testsupport/Fixture.h": "auto s = p.arg(a).arg(b);\n",
                           "app/testing.cpp": "auto s = p.arg(a).arg(b);\n"})
        self.assertEqual(status, 1)
        self.assertIn("app/testing.cpp:1:", err)
        self.assertNotIn("tests/", err)
        self.assertNotIn("testsupport", err)

    def test_a_listed_chain_passes_and_only_the_listed_one(self):
        text = 'auto t = p.arg(h, 2, 10, QLatin1Char(\' \')).arg(m);\nauto u = p.arg(m).arg(h);\n'
        allowed = "# numbers only\na.cpp | .arg(h,2,10,QLatin1Char(' ')).arg(m) | hours and minutes\n"
        status, err = run({"a.cpp": text}, allowed)
        self.assertEqual(status, 1)
        self.assertIn("a.cpp:2:", err)
        self.assertNotIn("a.cpp:1:", err)
        self.assertEqual(run({"a.cpp": text.splitlines(True)[0]}, allowed), (0, ""))

    def test_the_list_is_kept_honest(self):
        cases = {
            "an entry that matches nothing": ("a.cpp | .arg(x).arg(y) | numbers\n", "matches no chain"),
            "an entry of another file": ("b.cpp | .arg(h).arg(m) | numbers\n", "a.cpp:1:"),
            "an entry without its reason": ("a.cpp | .arg(h).arg(m)\n", "why it may stay"),
        }
        for name, (allowed, expected) in cases.items():
            with self.subTest(name):
                status, err = run({"a.cpp": "auto t = p.arg(h).arg(m);\n"}, allowed)
                self.assertEqual(status, 1, err)
                self.assertIn(expected, err)


class HiddenChain(unittest.TestCase):
    def test_a_fill_that_goes_on_elsewhere_is_found(self):
        cases = {
            "through a conditional": ('QString s = (c ? tr("%1 a").arg(x) : tr("%1 b").arg(x)).arg(y);\n',
                                      "through a conditional"),
            "through a returned group": ('QString f() { return (p.arg(x)).arg(y); }\n', "through a conditional"),
            "through a constructor": ('QString s = QString(tr("%1 and %2").arg(x)).arg(y);\n',
                                      "through a conditional or a constructor"),
            "across statements": ('QString t = tr("%1 and %2").arg(x, 2);\nint k = 0;\nu = t.arg(y);\n',
                                  "filled again later"),
            "across statements, assigned": ('t = p.arg(x);\nf(t . arg (y));\n', "filled again later"),
            "across statements, constructed": ('QString t(p.arg(x));\nf(t.arg(y));\n', "filled again later"),
            "a pattern left for a call": ('b->setTextFormat(QStringLiteral("%1: %2").arg(tr("S")));\n',
                                          "filled partly"),
            "a translated pattern left": ('f(tr("%1 of %2", "pages").arg(n));\n', "filled partly"),
            "a member filled later": ('const QString p = QStringLiteral("%1,%2").arg(iso);\nq = p.arg(name);\n',
                                      "filled again later"),
        }
        for name, (text, expected) in cases.items():
            with self.subTest(name):
                status, err = run({"lib/a.cpp": text})
                self.assertEqual(status, 1, err)
                self.assertIn("lib/a.cpp:1: ", err)
                self.assertIn(expected, err)

    def test_fills_in_one_place_pass(self):
        text = '''
            QString a = (c ? tr("%1 a") : tr("%1 b")).arg(x);
            QString b = f(p.arg(x)).arg(y, z);
            QString c = QString("%1 and %2").arg(x, y);
            QString d = QStringLiteral("%1: %2").arg(QStringLiteral("%1").arg(n), m);
            QString e = QStringLiteral("%1,%2").arg(iso, value);
            b->setTextFormat(QStringLiteral("%1: %2"), tr("S"));
            void g() { QString t = p.arg(x); use(t); }
            void h() { u = t.arg(y); }
            QString k = tr("%n files", nullptr, n);
            QString m = QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0'));
        '''
        status, err = run({"app/b.cpp": text})
        self.assertEqual((status, err), (0, ""))

    def test_a_listed_shape_passes(self):
        text = 'f(QStringLiteral("%1 %2").arg(n));\n'
        allowed = 'a.cpp | QStringLiteral("%1 %2").arg(n) | a number first, the rest by the caller\n'
        self.assertEqual(run({"a.cpp": text}, allowed), (0, ""))


class JoinedPattern(unittest.TestCase):
    def test_outside_text_joined_to_a_pattern_then_filled_is_found(self):
        cases = {
            "in parentheses": 'QString s = (name + QStringLiteral(" %1")).arg(n);\n',
            "a variable filled later": 'const QString p = home + base + QStringLiteral("%1.xmp");\nf(p.arg(x));\n',
            "a conditional name": 'QString p = (g ? g->name() : QString()) + QStringLiteral(" %1");\nq = p.arg(n);\n',
            "the literal first": 'QString p = QStringLiteral("/images/%1") + dir;\nq = p . arg (n);\n',
            "a translated pattern": 'QString s = (tr("Copy %1 of ") + name).arg(n);\n',
            "a numbered placeholder": 'QString p = x + QStringLiteral("%L2");\nq = p.arg(a, b);\n',
        }
        for name, text in cases.items():
            with self.subTest(name):
                status, err = run({"lib/a.cpp": text})
                self.assertEqual(status, 1, err)
                self.assertIn("lib/a.cpp:1: outside text joined", err)

    def test_joins_to_filled_text_and_literal_patterns_pass(self):
        text = '''
            QString a = name + QStringLiteral(" %1").arg(n);
            QString b = QStringLiteral("%1%2 %3") + QLatin1Char('"') + QStringLiteral(" %4");
            QString c = b.arg(w, x, y, z);
            QString d = name + QStringLiteral(" 1");
            QString e = home + QStringLiteral("/%1");
            QString f = (tr("%1 of %2")).arg(a, b);
            QString g = QStringLiteral("%1_%2").arg(stem, QString::number(n)) + ext;
            int h = i + 1; QString k = p.arg(h);
        '''
        status, err = run({"app/b.cpp": text})
        self.assertEqual((status, err), (0, ""))

    def test_a_listed_joined_pattern_passes(self):
        text = 'QString p = QStringLiteral("%1 (") + kColumns;\nq = p.arg(t);\n'
        allowed = 'a.cpp | p=QStringLiteral("%1 (")+kColumns | a constant\n'
        self.assertEqual(run({"a.cpp": text}, allowed), (0, ""))
        status, err = run({"a.cpp": text})
        self.assertEqual(status, 1)
        self.assertIn("a.cpp:1:", err)


if __name__ == "__main__":
    unittest.main()
