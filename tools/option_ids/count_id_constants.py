#!/usr/bin/env python3
"""Lists named constants of the form `kName = <number>` that an option-list call passes as its id.

A measure, not a check: a constant counts when its name (bare or qualified by a namespace
other than OptionId/ExifId) is the id argument of one of the calls that check_literal_ids.py
reads, in the same file or, qualified, anywhere in the tree. Prints one `file name` per line
and the totals on standard error.

Usage: count_id_constants.py [ROOT]   (ROOT: a source tree, by default this one)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_literal_ids as check  # noqa: E402

DEFINITION = re.compile(r"\b(k[A-Z]\w*)\s*=\s*(?:0[xX][0-9a-fA-F]+|\d+)\b(?!\.)")
ID_ARGUMENT = re.compile(r"(?:int\()?(?:(\w+)::)?(k[A-Z]\w*)\)?")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    definitions, local, qualified = [], set(), set()
    for top in check.DEFAULT_PATHS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in check.SKIP_DIRS and not d.startswith("build"))
            for name in sorted(files):
                if not name.endswith(check.EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = check.masked(f.read())
                definitions += [(rel, m.group(1)) for m in DEFINITION.finditer(text)]
                for m in check.CALL.finditer(text):
                    arities, ids = check.CALLS[m.group(1)]
                    args = check.arguments(text, m.end() - 1)
                    if not args or len(args) not in arities:
                        continue
                    for p in ids:
                        a = ID_ARGUMENT.fullmatch(args[p])
                        if not a or a.group(1) in ("OptionId", "ExifId"):
                            continue
                        if a.group(1):
                            qualified.add(a.group(2))
                        else:
                            local.add((rel, a.group(2)))
    hits = [(f, n) for f, n in definitions if (f, n) in local or n in qualified]
    for f, n in hits:
        print(f, n)
    print("%d id constants in %d files" % (len(hits), len({f for f, _ in hits})), file=sys.stderr)


if __name__ == "__main__":
    main()
