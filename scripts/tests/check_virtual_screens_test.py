#!/usr/bin/env python3
"""check_virtual_screens.py over small source trees: which starts of a virtual X server and which
probes of the X sockets' folder it refuses, and which it leaves."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_virtual_screens.py")
HELPER = "rawlib/testsupport/VirtualScreen.h"


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


class Refused(unittest.TestCase):
    def test_each_way_to_pick_a_display_by_hand(self):
        cases = {
            "a C++ start": ("t/a_test.cpp", 'server.start(QStandardPaths::findExecutable("Xvfb"), {":5"});\n'),
            "a C++ probe": ("t/a_test.cpp", 'while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) ++n;\n'),
            "a C++ lock probe": ("t/b.h", 'bool taken = QFile::exists("/tmp/.X%1-lock");\n'),
            "a shell start": ("t/a_test.sh", 'Xvfb ":$n" -screen 0 640x480x24 &\n'),
            "a shell start after exec": ("t/a_test.sh", 'exec Xvfb :7\n'),
            "a start in a subshell": ("t/a_test.sh", '( Xvfb :7 & )\n'),
            "a Python start": ("t/a.py", 'subprocess.Popen(["Xvfb", ":9"])\n'),
            "xvfb-run": ("t/a_test.sh", 'xvfb-run -a ./program\n'),
            "a shell probe low down": ("t/a_test.sh", 'n=90\nwhile [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done\n'),
        }
        for label, (path, text) in cases.items():
            with self.subTest(label):
                status, said = run({path: text})
                self.assertEqual(status, 1, said)
                self.assertIn(path + ":", said)


class Left(unittest.TestCase):
    def test_what_goes_through_the_server_or_the_helper(self):
        cases = {
            "the helper itself": (HELPER, 'execv("Xvfb"); access("/tmp/.X11-unix/X1", F_OK);\n'),
            "a shell start that takes its own number": ("t/a.sh", 'Xvfb -displayfd 3 -screen 0 1x1x24 3>out &\n'),
            "a Python start that does": ("t/a.py", 'subprocess.Popen(["Xvfb", "-displayfd", "3"])\n'),
            "a word in a list": ("t/a.sh", 'for tool in Xvfb xdotool; do command -v "$tool"; done\n'),
            "comments": ("t/a.cpp", '// run under xvfb-run or Xvfb; /tmp/.X11-unix\n'),
            "a shell comment": ("t/a.sh", '# xvfb-run -a, or Xvfb :1\n'),
            "a shell probe above the servers' range": ("t/a.sh", 'n=61000\nwhile [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n+1)); done\n'),
        }
        for label, (path, text) in cases.items():
            with self.subTest(label):
                status, said = run({path: text})
                self.assertEqual(status, 0, said)

    def test_build_folders_are_not_read(self):
        status, said = run({"build-x/t/a_test.cpp": 'start("Xvfb");\n'})
        self.assertEqual(status, 0, said)


if __name__ == "__main__":
    unittest.main()
