#!/usr/bin/env python3
"""The README's first screen (its first 40 lines) gives a newcomer what to type: both set-up commands, how
to correct a photograph and a folder of one's own (the command, where the copies go, that the originals are
kept), and how to open the application. Exit 1, naming what is missing, otherwise.
Usage: check_readme_first_screen.py [README]"""
import re
import sys
from pathlib import Path

SCREEN = 40


def missing(lines):
    commands = [l.strip() for l in lines if l.startswith("    ")]
    text = " ".join(l.strip() for l in lines if not l.startswith("    "))
    wanted = {
        "the set-up command scripts/sample.sh": any(c.startswith("bash scripts/sample.sh") for c in commands),
        "the set-up command scripts/test.sh": any(c.startswith("bash scripts/test.sh") for c in commands),
        # A photograph outside the repository's own samples, and a folder of them.
        "a correction of one's own photograph": any(
            re.search(r"lmv-correct\b.*\s~?/\S+\s+~?/\S+", c) and "testdata" not in c and not c.startswith("for ")
            for c in commands),
        "a correction of one's own folder": any(c.startswith("for ") and "lmv-correct" in c for c in commands),
        "how to open the application": any(re.search(r"(^|/)LumivantOmnis(\s|$)", c) for c in commands),
        "where the corrected copies go": re.search(r"corrected copy goes|copies|writes each corrected", text) is not None,
        "whether the original is kept or replaced": re.search(r"original(s)? (is|are) kept", text) is not None,
    }
    return [what for what, found in wanted.items() if not found]


def main():
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "README.md"
    lines = path.read_text(encoding="utf-8").splitlines()[:SCREEN]
    gaps = missing(lines)
    for what in gaps:
        print(f"{path}: the first {SCREEN} lines lack {what}")
    return 1 if gaps else 0


if __name__ == "__main__":
    sys.exit(main())
