#!/usr/bin/env python3
"""Every compile or link of a build folder that said a warning, with what it said: the launcher
cmake/keep_warnings.sh keeps each beside its output until the output is made again without one.
Exit 1 when there is any, so that a new warning fails the test command.
Usage: check_build_warnings.py BUILD_FOLDER"""
import os
import sys


def kept_warnings(build):
    """(output, text) for each output of the build that was made with a warning."""
    found = []
    for folder, _, names in os.walk(build):
        for name in names:
            if not name.endswith(".warnings"):
                continue
            path = os.path.join(folder, name)
            output = path[: -len(".warnings")]
            # An output that is gone (a program a sanitizer stage deletes after its run) is made
            # again, and judged again, by the next build that needs it.
            if not os.path.exists(output):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                found.append((os.path.relpath(output, build), f.read()))
    return sorted(found)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = sys.argv[1]
    found = kept_warnings(build)
    for output, text in found:
        print("%s was built with a warning:" % output)
        print(text.rstrip("\n"))
    if found:
        print("%s: %d compiles or links gave warnings; the build must give none" % (build, len(found)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
