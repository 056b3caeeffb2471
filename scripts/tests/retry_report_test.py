#!/usr/bin/env python3
"""retry_report.py against a real ctest run of a small fake project: the cases that failed once
(a crash, an abort, a time-out, a test's failure, a sanitizer's report) are each named with how
and why; a case that passes, and one that fails every try, are not."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CTEST = os.environ.get("CTEST_COMMAND", "ctest")
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "retry_report.py")

# Each flaky case fails at its first run (it leaves a mark) and passes at its second.
CASES = {
    "Steady.Passes": "echo fine",
    "Flaky.CrashesOnce": "echo before the crash; kill -SEGV $$",
    "Flaky.AbortsOnce": "kill -ABRT $$",
    "Flaky.HangsOnce": "sleep 20",
    "Flaky.FailsOnce": "echo '[ RUN      ] Flaky.FailsOnce'; echo 'x_test.cpp:12: Failure'; "
                       "echo 'Expected equality of these values:'; exit 1",
    "Flaky.SanitizerOnce": "echo '==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x1'; "
                           "echo 'SUMMARY: AddressSanitizer: heap-use-after-free t.cpp:3'; exit 1",
    "Broken.AlwaysFails": None,
}


class RetryReport(unittest.TestCase):
    def test_names_each_case_a_retry_hid(self):
        with tempfile.TemporaryDirectory() as d:
            lists = ["cmake_minimum_required(VERSION 3.16)", "project(fake NONE)", "enable_testing()"]
            for name, body in CASES.items():
                if body is None:
                    cmd = "echo 'y_test.cpp:3: Failure'; exit 1"
                elif name == "Steady.Passes":
                    cmd = body
                else:
                    mark = os.path.join(d, name + ".mark")
                    cmd = "if [ -f %s ]; then echo ok; else touch %s; %s; fi" % (mark, mark, body)
                lists.append('add_test(NAME %s COMMAND sh -c "%s")' % (name, cmd.replace('"', '\\"')))
            lists.append("set_tests_properties(Flaky.HangsOnce PROPERTIES TIMEOUT 2)")
            with open(os.path.join(d, "CMakeLists.txt"), "w") as f:
                f.write("\n".join(lists) + "\n")
            build = os.path.join(d, "b")
            subprocess.run([CMAKE, "-S", d, "-B", build], check=True, capture_output=True)
            ran = subprocess.run([CTEST, "--output-on-failure", "-j2", "--repeat", "until-pass:2"], cwd=build,
                                 capture_output=True, text=True)
            self.assertNotEqual(ran.returncode, 0)  # the case that always fails
            log = os.path.join(d, "console.log")
            with open(log, "w") as f:
                f.write(ran.stdout)
            report = subprocess.run([sys.executable, SCRIPT, "--title", "main run", log], capture_output=True,
                                    text=True)
            # A sanitizer stage's run: each case must pass at its first try.
            strict = subprocess.run([sys.executable, SCRIPT, "--fail", "--title", "tsan stage", log],
                                    capture_output=True, text=True)
        self.assertEqual(report.returncode, 0, report.stderr)
        self.assertEqual(strict.returncode, 1, strict.stderr)
        self.assertEqual(strict.stdout.splitlines()[0], "tsan stage: 5 cases failed and then passed on a retry "
                         "(each is a fault to find; the run fails):")
        self.assertEqual(strict.stdout.splitlines()[1:], report.stdout.splitlines()[1:])
        lines = report.stdout.splitlines()
        self.assertEqual(lines[0], "main run: 5 cases failed and then passed on a retry (each is a fault to find):",
                         report.stdout)
        expected = {
            "Flaky.CrashesOnce": "crashed (SegFault): last output: before the crash",
            "Flaky.AbortsOnce": "aborted (SIGABRT): no output",
            "Flaky.HangsOnce": "timed out: no output",
            "Flaky.FailsOnce": "failed: x_test.cpp:12: Failure Expected equality of these values:",
            "Flaky.SanitizerOnce": "failed: ==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x1",
        }
        named = {}
        for line in lines[1:]:
            name, rest = line.strip().split(": ", 1)
            named[name] = rest
        self.assertEqual(named, expected)

    def test_says_nothing_when_no_retry_hid_a_failure(self):
        with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False) as f:
            f.write("    Start 1: A.B\n1/1 Test #1: A.B ....   Passed    0.01 sec\n\n100% tests passed, 0 tests failed\n")
        try:
            report = subprocess.run([sys.executable, SCRIPT, f.name], capture_output=True, text=True)
            strict = subprocess.run([sys.executable, SCRIPT, "--fail", f.name], capture_output=True, text=True)
        finally:
            os.remove(f.name)
        self.assertEqual((report.returncode, report.stdout), (0, ""))
        self.assertEqual((strict.returncode, strict.stdout), (0, ""))

    def test_a_log_that_cannot_be_read_is_an_error(self):
        report = subprocess.run([sys.executable, SCRIPT, "/nonexistent/console.log"], capture_output=True, text=True)
        self.assertEqual(report.returncode, 2)
        self.assertIn("/nonexistent/console.log", report.stderr)


if __name__ == "__main__":
    unittest.main()
