#!/usr/bin/env python3
"""The sweep's draw: faults of each kind come from the lines that decide (a deleted check, one
clause of a condition dropped, a bound moved by one, an answer given as true, a dropped statement
that changes state), none from a line that decides nothing, and the lines of an error path are
found and weighed."""
import os
import sys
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

    def test_a_condition_that_declares_is_not_deleted(self):
        found = {op for _, op, _ in drawn("    if (const auto k = find(x)) {\n        return k;\n    }\n")}
        self.assertNotIn("drop-check", found)
        self.assertNotIn("answer-true", found)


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


if __name__ == "__main__":
    unittest.main()
