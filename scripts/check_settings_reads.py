#!/usr/bin/env python3
"""Fails on a value read from a settings store that does not go through the bounded reader.

  scripts/check_settings_reads.py [--root DIR] [--list FILE] [--show]

A settings file may hold anything under a key (-1 as a count, 0 as a speed, "nan", a word), and a
value taken from it as it stands has crashed and hung the programs. Every value read from a
QSettings store in production code goes through the reads of include/lmv/BoundedSetting.h
(lmv::readWhole, readReal, readFlag, readText, readChoice, readList, readBytes, readColour), which
hold it to the range the caller names. A direct QSettings::value call is an error: on a store
object or reference (declared as QSettings or BSettings2, or bound to globals->settings), on the
library's store globals->settings itself, on a temporary QSettings(), or on what a function that
returns a store hands back.

A read that may stay is listed in scripts/settings_reads_allowed.txt with its file, the call's text
without blanks and why; an entry that no read matches any more fails the check, so the list only
shrinks. Files in tests and testsupport folders are not checked, nor the reader itself. --show
lists every read found, allowed or not.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_chained_arg import blank_literals, call_end, read_list, squeeze, source_files  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
READER = "include/lmv/BoundedSetting.h"
STORE_TYPES = r"(?:QSettings|BSettings2)"
IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
# QSettings s; QSettings& s = ...; const QSettings* s; f(QSettings& store, ...); QSettings s(path, ...)
DECLARED = re.compile(r"\b" + STORE_TYPES + r"\b\s*(?:const\s*)?(?:[*&]\s*)*(?:const\s+)?(" + IDENT + r")\s*[;=({,)\[]")
# auto& s = globals->settings; auto* s = &globals->settings; QSettings& s = *store();
BOUND = re.compile(r"\bauto\s*(?:const\s*)?[*&]?\s*(" + IDENT + r")\s*=\s*&?\s*(?:globals\s*->\s*settings|"
                   r"(" + IDENT + r")\s*\(\s*\))")
# Functions that hand back a store: QSettings& store(); static QSettings* settings();
RETURNS_STORE = re.compile(r"\b" + STORE_TYPES + r"(?:\s*[*&]\s*|\s+)(?:" + IDENT + r"\s*::\s*)?(" + IDENT + r")\s*\(")
VALUE = re.compile(r"\s*(?:\.|->)\s*value\s*\(")


def store_functions(files):
    """Names of the functions that return a store, over the whole tree."""
    names = set()
    for text in files.values():
        code = blank_literals(text)
        names.update(m.group(1) for m in RETURNS_STORE.finditer(code))
    return names - {"operator"}


def reads(text, functions, header=""):
    """(line, call text without blanks) for each direct value() call on a store; `header` is the
    text of the file's own header, whose members the file may use."""
    code = blank_literals(text)
    names = {m.group(1) for m in DECLARED.finditer(code)}
    names.update(m.group(1) for m in DECLARED.finditer(blank_literals(header)))
    for m in BOUND.finditer(code):
        if m.group(2) is None or m.group(2) in functions:
            names.add(m.group(1))
    names.discard("const")
    receivers = []
    if names:
        receivers.append(r"(?<![A-Za-z0-9_.>])(?:" + "|".join(sorted(map(re.escape, names))) + r")")
    receivers.append(r"\bglobals\s*->\s*settings\b")
    # The Globals object's own member, inside its methods.
    receivers.append(r"(?<![A-Za-z0-9_.>])settings(?=\s*\.\s*value\s*\()")
    receivers.append(r"\b" + STORE_TYPES + r"\s*\(\s*\)")
    if functions:
        receivers.append(r"(?<![A-Za-z0-9_.>])(?:" + "|".join(sorted(map(re.escape, functions))) + r")\s*\(\s*\)")
    pattern = re.compile(r"(?:" + "|".join(receivers) + r")" + VALUE.pattern)
    found = []
    for m in pattern.finditer(code):
        end = call_end(code, m.end())
        found.append((text.count("\n", 0, m.start()) + 1, squeeze(text, code, m.start(), end)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--list", default=None)
    parser.add_argument("--show", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    list_path = args.list or os.path.join(root, "scripts", "settings_reads_allowed.txt")
    allowed, errors = read_list(list_path, "call")
    files = {}
    for name in source_files(root):
        if name == READER:
            continue
        with open(os.path.join(root, name), encoding="utf-8", errors="surrogateescape") as f:
            files[name] = f.read()
    functions = store_functions(files)
    used = set()
    for name, text in files.items():
        stem, ext = os.path.splitext(name)
        header = files.get(stem + ".h", "") if ext != ".h" else ""
        for line, call in reads(text, functions, header):
            key = (name, call)
            if args.show:
                print("%s:%d: %s%s" % (name, line, call, "  (allowed)" if key in allowed else ""))
            if key in allowed:
                used.add(key)
                continue
            errors.append("%s:%d: %s reads a setting as it stands: read it with lmv::readWhole, readReal, "
                          "readFlag, readText, ... (include/lmv/BoundedSetting.h), which hold it to its range"
                          % (name, line, call))
    for key in sorted(set(allowed) - used):
        errors.append("%s: the entry %s | %s matches no read any more: take it off the list"
                      % (list_path, key[0], key[1]))
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
