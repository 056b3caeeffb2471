#!/usr/bin/env python3
"""The sweep report's first-run figure: a fault judged equivalent after its first run measures
nothing, one killed only after a test was written still counts as a first-run survivor, and the
lines the draw marked as changed are counted apart from the older ones."""
import contextlib
import io
import os
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import mutate_sweep  # noqa: E402


def row(n, status, first, changed=False):
    note = ("changed since the last round; " if changed else "") + "why"
    return {"id": f"a#{n}", "area": "a", "file": "a/x.cpp", "line": str(n), "op": "bool",
            "before": "x", "after": "y", "status": status, "note": note, "first": first}


class FirstFigure(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (rows, killed, ran)
            ([row(1, "killed", "killed"), row(2, "killed", "survived")], 1, 2),
            ([row(1, "killed", "killed"), row(2, "equivalent", "survived")], 1, 1),
            ([row(1, "not-built", ""), row(2, "killed", "killed")], 1, 1),
            ([row(1, "survived", "survived")], 0, 1),
            ([row(1, "equivalent", "")], 0, 0),
        ]
        for rows, killed, ran in cases:
            with self.subTest(rows=[(r["status"], r["first"]) for r in rows]):
                self.assertEqual(mutate_sweep.first_figure(rows), (killed, ran))

    def test_report_splits_changed_from_older_lines(self):
        rows = [row(1, "killed", "killed", changed=True), row(2, "killed", "survived", changed=True),
                row(3, "equivalent", "survived", changed=True), row(4, "survived", "survived")]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "list.tsv")
            with open(path, "w") as f:
                f.write("# " + "\t".join(mutate_sweep.FIELDS) + "\n")
                for r in rows:
                    f.write("\t".join(r.get(k, "") for k in mutate_sweep.FIELDS) + "\n")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                mutate_sweep.cmd_report(types.SimpleNamespace(list=path))
        text = out.getvalue()
        self.assertIn("changed lines: 1/2  50.0; older lines: 0/1   0.0", text)
        self.assertRegex(text, r"\nall +4 +2 +1 +1 +0 +0  1/3  33.3")


if __name__ == "__main__":
    unittest.main()
