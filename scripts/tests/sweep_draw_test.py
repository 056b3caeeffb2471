#!/usr/bin/env python3
"""The sweep's draw: faults of each kind come from the lines that decide (a deleted check, one
clause of a condition dropped, a bound moved by one, an answer given as true, a dropped statement
that changes state), none from a line that decides nothing, and the lines of an error path are
found and weighed; the draw of every changed line takes each deciding line a diff adds or changes
and nothing else, the error paths first."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import mutate_sweep  # noqa: E402

SAMPLE = """\
bool take(Rec* out, const Rec* in, int n, QString& error)
{
    if (!out || !in)
        return false;
    const int size = n * 4 + 2;
    for (int x = 0; x < n; ++x)
        out->v[x] = in->v[x] * 2;
    if (!read(out, error)) {
        qWarning() << "not read";
        return false;
    }
    if (n > limit) return true;
    m_done = true;
    ++m_count;
    keep(out, 3, true);
    return n >= 0 && size < m_top;
}
"""


def drawn(text):
    saved = mutate_sweep.head_text
    mutate_sweep.head_text = lambda src: text
    try:
        return mutate_sweep.candidates("x.cpp")
    finally:
        mutate_sweep.head_text = saved


class Kinds(unittest.TestCase):
    def setUp(self):
        self.found = {(n, op, after.strip()) for n, op, after in drawn(SAMPLE)}

    def test_each_kind_where_it_belongs(self):
        cases = [
            (3, "drop-check", "if (false)"),
            (3, "drop-clause", "if (!in)"),
            (3, "drop-clause", "if (!out)"),
            (6, "bound", "for (int x = 0; x < n + 1; ++x)"),
            (6, "bound", "for (int x = 0; x < n - 1; ++x)"),
            (7, "drop-update", ";"),
            (8, "drop-check", "if (false) {"),
            (8, "answer-true", "if (!((void)(read(out, error)), true)) {"),
            (12, "drop-check", "if (false) return true;"),
            (12, "bound", "if (n > limit + 1) return true;"),
            (13, "drop-update", ";"),
            (14, "drop-update", ";"),
            (15, "drop-call", ";"),
            (16, "answer-true", "return true;"),
            (16, "drop-clause", "return size < m_top;"),
            (16, "drop-clause", "return n >= 0;"),
            (16, "bound", "return n >= 0 && size < m_top - 1;"),
        ]
        for n, op, after in cases:
            with self.subTest(line=n, op=op, after=after):
                self.assertIn((n, op, after), self.found)

    def test_lines_that_decide_nothing_give_no_sum_or_constant(self):
        # a declaration's sum and a call's arguments are no check
        for n, op, after in self.found:
            with self.subTest(line=n, op=op):
                self.assertFalse(n == 5, f"{op}: {after}")
                self.assertFalse(n == 15 and op in ("const", "bool"), f"{op}: {after}")

    def test_a_number_as_a_bound_is_left_to_the_constant_kind(self):
        found = {(op, after.strip()) for _, op, after in drawn("    if (n < 10)\n        return;\n")}
        self.assertIn(("const", "if (n < 11)"), found)
        self.assertFalse(any(op == "bound" for op, _ in found))

    def test_a_condition_that_declares_is_neither_deleted_nor_negated(self):
        for text in ("    if (const auto k = find(x)) {\n        return k;\n    }\n",
                     "    if (const char* own = std::getenv(\"X\"))\n        use(own);\n"):
            found = {op for _, op, _ in drawn(text)}
            with self.subTest(text=text.split("\n")[0]):
                self.assertNotIn("drop-check", found)
                self.assertNotIn("answer-true", found)
                self.assertNotIn("negate", found)


class ErrorPaths(unittest.TestCase):
    def test_exits_on_failure_and_the_checks_that_lead_there(self):
        lines = SAMPLE.split("\n")
        self.assertEqual(sorted(mutate_sweep.error_lines(lines)), [3, 4, 8, 9, 10])

    def test_weights_multiply(self):
        args = types.SimpleNamespace(weight=50.0, error_weight=5.0)
        changed, errors = {"a.cpp": {3, 4}}, {"a.cpp": {4, 9}}
        cases = [(3, 50.0), (4, 250.0), (9, 5.0), (7, 1.0)]
        for n, w in cases:
            with self.subTest(line=n):
                self.assertEqual(mutate_sweep.weight_of(("a.cpp", n, "bool", ""), changed, errors, args), w)


BEFORE = """\
int pick(int n, int m)
{
    int k = n;
    if (n < 0)
        return -1;
    k += m;
    return k;
}
"""

# lines 3-4 (a declaration and a comment) decide nothing; 5-6, 8 and 10 decide; 7 and 12 are the
# old lines, unchanged
AFTER = """\
int pick(int n, int m)
{
    int k = n * 2;
    // a negative count is refused
    if (n < 0 || m < 0)
        return -1;
    k += m;
    m_total = k;
    return k;
    if (k > m) keep(k);
}
"""

HEADER_BEFORE = "inline bool ok(int n)\n{\n    return true;\n}\n"
HEADER_AFTER = "inline bool ok(int n)\n{\n    return n > 0 && n < 9;\n}\n"
OTHER_BEFORE = "bool go(int n)\n{\n    run(n);\n}\n"
OTHER_AFTER = "bool go(int n)\n{\n    if (!run(n))\n        return false;\n    m_n = n;\n    done(n);\n}\n"


class ChangedLines(unittest.TestCase):
    """A small repository whose second commit changes a source, a header, a test and another area."""

    def setUp(self):
        self.repo = tempfile.mkdtemp()
        self.saved = mutate_sweep.ROOT
        mutate_sweep.ROOT = self.repo
        self.write({"a/pick.cpp": BEFORE, "a/ok.h": HEADER_BEFORE, "a/tests/pick_test.cpp": BEFORE,
                    "b/go.cpp": OTHER_BEFORE})
        self.git("init", "-q")
        self.git("add", "-A")
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "one")
        self.base = self.git("rev-parse", "HEAD").strip()
        self.write({"a/pick.cpp": AFTER, "a/ok.h": HEADER_AFTER, "a/tests/pick_test.cpp": AFTER,
                    "b/go.cpp": OTHER_AFTER})
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qam", "two")

    def tearDown(self):
        mutate_sweep.ROOT = self.saved
        shutil.rmtree(self.repo, ignore_errors=True)

    def write(self, files):
        for name, text in files.items():
            os.makedirs(os.path.join(self.repo, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(self.repo, name), "w") as f:
                f.write(text)

    def git(self, *argv):
        return subprocess.run(["git", "-C", self.repo] + list(argv), check=True, capture_output=True,
                              text=True).stdout

    def draw(self, areas, limit=0, per_line=1, seed=7):
        args = types.SimpleNamespace(areas=areas, changed_since=self.base, limit=limit, per_line=per_line)
        return mutate_sweep.changed_draw(args, random.Random(seed))

    def test_every_changed_deciding_line_and_no_other(self):
        for seed in range(5):
            with self.subTest(seed=seed):
                got = {(src, n) for _, src, n, _, _, _ in self.draw(["a"], seed=seed)}
                # the header's changed return is drawn; the test's lines, the unchanged lines
                # (7, 9) and the changed lines that decide nothing (3, 4) are not
                self.assertEqual(got, {("a/pick.cpp", 5), ("a/pick.cpp", 8), ("a/pick.cpp", 10), ("a/ok.h", 3)})

    def test_one_fault_of_the_line_itself(self):
        for area, src, n, op, after, _ in self.draw(["a", "b"]):
            with self.subTest(src=src, line=n):
                lines = (AFTER if src == "a/pick.cpp" else HEADER_AFTER if src == "a/ok.h" else OTHER_AFTER).split("\n")
                self.assertNotEqual(after.strip(), lines[n - 1].strip())
                self.assertEqual(area, src.split("/")[0])

    def test_more_faults_a_line_are_of_different_kinds(self):
        faults = {}
        for _, src, n, op, _, _ in self.draw(["a"], per_line=3):
            faults.setdefault((src, n), []).append(op)
        self.assertEqual(len(faults[("a/pick.cpp", 5)]), 3)
        for key, ops in faults.items():
            with self.subTest(line=key):
                self.assertEqual(len(ops), len(set(ops)))

    def test_past_the_limit_the_error_paths_come_first(self):
        # b's error path (lines 3-4) and a's (line 5) before any other line, and the cut takes a
        # line of each area before a second of either
        errors = {("a/pick.cpp", 5), ("b/go.cpp", 3), ("b/go.cpp", 4)}
        for limit in (2, 3):
            for seed in range(5):
                with self.subTest(limit=limit, seed=seed):
                    got = self.draw(["a", "b"], limit=limit, seed=seed)
                    lines = {(src, n) for _, src, n, _, _, _ in got}
                    self.assertEqual(len(lines), limit)
                    self.assertLessEqual(lines, errors)
                    self.assertIn(("a/pick.cpp", 5), lines)
                    self.assertTrue(all(error for *_, error in got))
        got = self.draw(["a", "b"], limit=5)
        self.assertEqual(len(got), 5)
        self.assertEqual({src.split("/")[0] for _, src, n, _, _, error in got if not error}, {"a", "b"})


if __name__ == "__main__":
    unittest.main()
