#!/usr/bin/env python3
"""Fails when an option-list call passes its option id as a bare number.

Ids are named in rawlib/src/Options/OptionIds.h (processing options) and
rawlib/src/Metadata/ExifIds.h (metadata tags); both are generated from the tables.

A call counts when it names one of the option list's id-taking member functions below (through
`.`, `->`, a class name or none), has one of that function's numbers of arguments, and the
argument in an id position is an integer literal (decimal or hex, any sign or suffix):

  setInt setDouble setBool setString setVariant        (id, owner, value[, markAbsent])
  getInt getDouble getBool getString getVariant
  getType getDescription                               (id, owner, found)
  contains add clear getName getDisplayName getGroup
  layered global isVariableSize getMetaName getMetaType
  getMetaItem lookUp                                   (id, owner)
  copyOption                                           (source, id, owner)
  resetToDefaults                                      (first, last, owner)
  appendMetaString                                     (id, owner, index, entries, prefix, label)
  appendMetaDate appendMetaInteger appendMetaRational  (id, owner, index, entries, prefix)

Built-in options have owner 0, so a call counts only when its owner (the argument after the ids)
is the literal 0 or a name ending in "owner"/"Owner" (kOwner, kspOptionOwner); any other owner
is a plug-in's group, whose option ids its plug-in numbers. The arity keeps other classes'
members of the same name out (an image's clear(r, g, b), a rectangle's contains(x, y, proper)).
Comments and string literals are not read. A call on a line that carries the comment
"// no such row" passes on purpose a number that no table declares (a gap, an empty range), and
files that build a table of their own (EXEMPT) are not read: their numbers are their table's.

Usage: check_literal_ids.py [ROOT] [PATH...]   (ROOT: the source tree, by default this one;
PATHs: the folders under ROOT to read, by default rawlib platform app tools bench)
"""
import os
import re
import sys

# name -> (numbers of arguments, positions of ids); the owner follows the last id
CALLS = {}
for n in ("setInt", "setDouble", "setBool", "setString", "setVariant"):
    CALLS[n] = ((3, 4), (0,))
for n in ("getInt", "getDouble", "getBool", "getString", "getVariant", "getType", "getDescription"):
    CALLS[n] = ((3,), (0,))
for n in ("contains", "add", "clear", "getName", "getDisplayName", "getGroup", "layered", "global",
          "isVariableSize", "getMetaName", "getMetaType", "getMetaItem", "lookUp"):
    CALLS[n] = ((2,), (0,))
CALLS["copyOption"] = ((3,), (1,))
CALLS["resetToDefaults"] = ((3,), (0, 1))
CALLS["appendMetaString"] = ((6,), (0,))
for n in ("appendMetaDate", "appendMetaInteger", "appendMetaRational"):
    CALLS[n] = ((5,), (0,))

CALL = re.compile(r"(?<![\w])(" + "|".join(sorted(CALLS)) + r")\s*\(")
OWNER_NAME = re.compile(r"(?:^|\W)\w*[oO]wner$")
NO_ROW = "// no such row"
LITERAL = re.compile(r"^[-+]?\s*(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*$")
EXEMPT = {
    # Tests of the table and list machinery over small tables of their own.
    "rawlib/src/Options/tests/option_list_test.cpp",
    "rawlib/src/Options/tests/option_table_test.cpp",
}
DEFAULT_PATHS = ["rawlib", "platform", "app", "tools", "bench"]
SKIP_DIRS = {"build", ".git"}
EXTENSIONS = (".cpp", ".h", ".inc", ".cc", ".hpp")


def masked(text):
    """The text with comments and string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            j = text.find(")" + delim + '"', k)
            j = n if j < 0 else j + len(delim) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """The argument texts of the call whose '(' is at start, or None when it does not close."""
    depth, args, begin = 0, [], start + 1
    for i in range(start, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[begin:i])
                return [a.strip() for a in args] if args != [""] else []
        elif c == "," and depth == 1:
            args.append(text[begin:i])
            begin = i + 1
    return None


def literal_calls(text):
    """(line, call text) of every counted call in the source text."""
    plain = masked(text)
    source_lines = text.split("\n")
    found = []
    for m in CALL.finditer(plain):
        arities, ids = CALLS[m.group(1)]
        args = arguments(plain, m.end() - 1)
        if args is None or len(args) not in arities:
            continue
        owner = args[ids[-1] + 1]
        if owner != "0" and not OWNER_NAME.search(owner):
            continue  # a plug-in's own option: its plug-in numbers it
        line = plain.count("\n", 0, m.start()) + 1
        if NO_ROW in source_lines[line - 1]:
            continue
        if any(LITERAL.match(args[p]) for p in ids):
            found.append((line, re.sub(r"\s+", " ", "%s(%s)" % (m.group(1), ", ".join(args)))))
    return found


def scan(root, paths):
    hits = []
    for top in paths:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                if os.path.relpath(path, root) in EXEMPT:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line, call in literal_calls(text):
                    hits.append("%s:%d: %s" % (os.path.relpath(path, root), line, call))
    return hits


def main():
    args = sys.argv[1:]
    root = args[0] if args else os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    paths = args[1:] or DEFAULT_PATHS
    hits = scan(root, paths)
    for hit in hits:
        print(hit)
    if hits:
        sys.exit("%d option-list call(s) pass a bare number as the option id; use the names of "
                 "Options/OptionIds.h or Metadata/ExifIds.h" % len(hits))


if __name__ == "__main__":
    main()
