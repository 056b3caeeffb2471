#!/usr/bin/env python3
"""Checks the raw library's layers: every include in rawlib/src production code, mapped from the
including file's folder to the included header's folder (the top folder under rawlib/src; files
directly in rawlib/src are the folder "(root)"; all of UI/ is one folder "UI"), must go to a lower
layer or stay in its own layer, unless rawlib/allowed_edges.txt lists the edge as an exception.

  scripts/check_layers.py [--counts] [--list FILE] [--src DIR]

Fails (exit 1) on an include that crosses to a higher layer without an exception, on a folder
that no layer names, on an exception that no include uses any more (so the list only shrinks),
and on an include of a library header by a bare name (scripts/qualify_includes.py --check).
--counts prints the measured figures: upward includes from the bottom layer, includes from
non-UI folders into UI headers, and the folder-to-folder edges allowed.
Files in tests folders are not checked for edges (see the list's header); their includes are
still checked for bare names.
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
UI_HEADER = re.compile(r'<header>([^<]+)</header>')
SOURCE_EXT = (".h", ".hpp", ".inc", ".cpp", ".c", ".cc")


def folder_of(rel):
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 else "(root)"


def read_list(path):
    """(layers from the bottom as lists of folders, {(from, to): reason}); errors as texts."""
    layers, exceptions, errors = [], {}, []
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        why = raw.split("#", 1)[1].strip() if "#" in raw else ""
        if not line:
            continue
        m = re.match(r"^layer\s+(.+)$", line)
        if m:
            layers.append(m.group(1).split())
            continue
        m = re.match(r"^(\S+)\s*->\s*(\S+)$", line)
        if m:
            if not why:
                errors.append("%s:%d: the exception %s says not why it is allowed" % (path, number, line))
            exceptions[(m.group(1), m.group(2))] = why
            continue
        errors.append("%s:%d: not a layer or an edge: %s" % (path, number, raw.rstrip()))
    return layers, exceptions, errors


def includes(src):
    """(including file, included header) for every production file, both relative to src."""
    found = []
    for d, dirs, files in os.walk(src):
        dirs[:] = sorted(x for x in dirs if x != "tests")
        for f in sorted(files):
            if not f.endswith(SOURCE_EXT + (".ui",)):
                continue
            path = os.path.join(d, f)
            rel = os.path.relpath(path, src)
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = fh.read()
            names = UI_HEADER.findall(text) if f.endswith(".ui") else INCLUDE.findall(text)
            for inc in names:
                inc = inc.strip()
                local = os.path.normpath(os.path.join(d, inc))
                if os.path.isfile(local) and os.path.abspath(local).startswith(os.path.abspath(src) + os.sep):
                    target = os.path.relpath(local, src)
                elif os.path.isfile(os.path.join(src, inc)):
                    target = os.path.normpath(inc)
                else:
                    continue  # a system, Qt, generated or outside header
                found.append((rel, target))
    return found


def main(argv):
    counts = "--counts" in argv
    list_path = os.path.join(ROOT, "rawlib", "allowed_edges.txt")
    src = os.path.join(ROOT, "rawlib", "src")
    if "--list" in argv:
        list_path = argv[argv.index("--list") + 1]
    if "--src" in argv:
        src = argv[argv.index("--src") + 1]
    layers, exceptions, errors = read_list(list_path)
    level = {}
    for i, names in enumerate(layers):
        for name in names:
            level[name] = i
    bottom = set(layers[0]) if layers else set()

    edges = collections.defaultdict(list)
    for rel, target in includes(src):
        a, b = folder_of(rel), folder_of(target)
        if a != b:
            edges[(a, b)].append((rel, target))

    folders = set()
    for d, dirs, files in os.walk(src):
        dirs[:] = [x for x in dirs if x != "tests"]
        folders.update(folder_of(os.path.relpath(os.path.join(d, f), src)) for f in files if f.endswith(SOURCE_EXT))
    for name in sorted(folders):
        if name not in level:
            errors.append("the folder %s is in no layer of %s" % (name, list_path))
    for (a, b), uses in sorted(edges.items()):
        if a not in level or b not in level:
            continue
        if level[a] < level[b] and (a, b) not in exceptions:
            for rel, target in uses:
                errors.append("%s includes %s: %s -> %s goes up a layer and is not an allowed edge"
                              % (rel, target, a, b))
    for (a, b) in sorted(exceptions):
        if (a, b) not in edges:
            errors.append("the allowed edge %s -> %s is used by no include any more: take it out of the list"
                          % (a, b))
        elif a in level and b in level and level[a] >= level[b]:
            errors.append("the allowed edge %s -> %s does not go up a layer: take it out of the list" % (a, b))

    qualify = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "qualify_includes.py"), "--check"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if qualify.returncode != 0:
        errors.append("bare-name includes of library headers (run scripts/qualify_includes.py):\n"
                      + qualify.stdout.rstrip())

    if counts:
        upward = sum(len(u) for (a, b), u in edges.items() if a in bottom and b not in bottom)
        upward_files = len({rel for (a, b), u in edges.items() if a in bottom and b not in bottom for rel, _ in u})
        to_ui = sum(len(u) for (a, b), u in edges.items() if b == "UI")
        upward_edges = sum(1 for (a, b) in edges if a in level and b in level and level[a] < level[b])
        print("upward includes from %s: %d (in %d files)" % (" and ".join(sorted(bottom)), upward, upward_files))
        print("includes from non-UI folders into UI headers: %d" % to_ui)
        print("folder-to-folder edges: %d, going up a layer: %d, allowed exceptions listed: %d"
              % (len(edges), upward_edges, len(exceptions)))
        print("layers: %d, folders: %d" % (len(layers), len(level)))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
