#!/usr/bin/env python3
"""Rewrites includes of raw library headers to their path under rawlib/src, the library's one
include root ("Pipe/StackTile.h" instead of "StackTile.h").

  scripts/qualify_includes.py [--check]

Runs over the raw library and every other folder of the tree that includes its headers; it is
idempotent, so a branch written against bare names can be merged and the script run again.
--check changes nothing and exits 1 when an include would be rewritten.
Relative includes ("../tests/Fixture.h"), headers of a tests folder included from that folder,
and headers that are not the raw library's are left as they stand.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "rawlib", "src")
HEADER_EXT = (".h", ".hpp", ".inc")
SOURCE_EXT = (".h", ".hpp", ".inc", ".cpp", ".c", ".cc", ".mm")
SCAN = ["rawlib", "app", "platform", "tools", "bench", "engine", "lrhelper", "photoshop", "standalone", "shims", "include", "AppTrack"]
INCLUDE = re.compile(r'^(\s*#\s*include\s*)"([^"]+)"', re.M)
# Designer forms name the headers of their custom widgets, which the generated ui_*.h includes.
UI_HEADER = re.compile(r'(<header>)([^<]+)(</header>)')


def library_headers():
    """Relative path under rawlib/src of every header outside tests folders, by base name."""
    by_name = {}
    for d, dirs, files in os.walk(SRC):
        dirs[:] = sorted(x for x in dirs if x != "tests")
        for f in sorted(files):
            if f.endswith(HEADER_EXT):
                rel = os.path.relpath(os.path.join(d, f), SRC)
                by_name.setdefault(f, []).append(rel)
    return by_name


def other_headers():
    """Base names of headers elsewhere in the tree, which an outside file may mean instead."""
    names = set()
    for top in SCAN:
        base = os.path.join(ROOT, top)
        for d, dirs, files in os.walk(base):
            if os.path.abspath(d).startswith(SRC):
                dirs[:] = []
                continue
            dirs[:] = [x for x in dirs if x not in ("build",) and not x.startswith("build-")]
            for f in files:
                if f.endswith(HEADER_EXT):
                    names.add(f)
    return names


def resolve(path, inc, by_name, outside_names):
    """The qualified form of an include, or None to leave it."""
    if inc.startswith(".") or inc.startswith("ui_") or inc.startswith("moc_"):
        return None
    here = os.path.dirname(path)
    in_lib = os.path.abspath(path).startswith(SRC + os.sep)
    local = os.path.normpath(os.path.join(here, inc))
    if os.path.isfile(local):
        if not in_lib or not os.path.abspath(local).startswith(SRC + os.sep):
            return None
        rel = os.path.relpath(local, SRC)
        if "/tests/" in "/" + rel or rel.startswith("tests/"):
            return None
        return rel if rel != inc else None
    if os.path.isfile(os.path.join(SRC, inc)):
        return None
    name = os.path.basename(inc)
    if not in_lib and name in outside_names:
        return None
    candidates = [c for c in by_name.get(name, []) if c.endswith("/" + inc) or c == inc]
    if not candidates:
        return None
    if len(candidates) > 1:
        raise SystemExit("%s: %s matches %s" % (path, inc, ", ".join(candidates)))
    return candidates[0]


def main():
    check = "--check" in sys.argv[1:]
    by_name = library_headers()
    outside_names = other_headers()
    changed = 0
    for top in SCAN:
        base = os.path.join(ROOT, top)
        for d, dirs, files in os.walk(base):
            dirs[:] = [x for x in dirs if x != "build" and not x.startswith("build-")]
            for f in files:
                if not f.endswith(SOURCE_EXT + (".ui",)):
                    continue
                path = os.path.join(d, f)
                with open(path, encoding="utf-8", errors="surrogateescape") as fh:
                    text = fh.read()

                def sub(m):
                    q = resolve(path, m.group(2), by_name, outside_names)
                    return m.group(0) if q is None else '%s"%s"' % (m.group(1), q)

                if f.endswith(".ui"):
                    def sub_ui(m):
                        q = resolve(path, m.group(2), by_name, outside_names)
                        return m.group(0) if q is None else m.group(1) + q + m.group(3)
                    new = UI_HEADER.sub(sub_ui, text)
                else:
                    new = INCLUDE.sub(sub, text)
                if new != text:
                    changed += 1
                    if check:
                        print(os.path.relpath(path, ROOT))
                    else:
                        with open(path, "w", encoding="utf-8", errors="surrogateescape") as fh:
                            fh.write(new)
    if check and changed:
        print("%d files include raw library headers by a bare name" % changed)
        return 1
    if not check:
        print("%d files rewritten" % changed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
