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

The same holds for every other place where text from outside the program becomes a number: a
queue or print-format file, a preset, a sidecar or XMP packet, a command line, the environment.
Each conversion in production code (toInt, toUInt, toLong, toLongLong, toShort, toFloat, toDouble
and their unsigned forms, strtod, strtol, atoi, stoi and their kin, sscanf, QVariant::value<T>
and qvariant_cast<T> of a number, and every call of the XMP toolkit that hands back a number
through a pointer, as its headers declare it) goes through the bounded reads of the same header
(lmv::wholeFrom, realFrom, ...), or is listed in scripts/number_conversions_allowed.txt with its
file, the conversion's text without blanks (its receiver and call) and why: once for each time
the file holds it. A conversion the list does not cover fails the check, and so does an entry no
conversion matches any more. --show-conversions lists every conversion found.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_chained_arg import blank_literals as blank_text, call_end, read_list, squeeze, source_files  # noqa: E402
import functools  # noqa: E402

# Each file is masked once, for every pass over it.
blank_literals = functools.lru_cache(maxsize=None)(blank_text)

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

CONVERSIONS_LIST = os.path.join("scripts", "number_conversions_allowed.txt")
# Not product code: the benchmarks.
CONVERSIONS_SKIPPED = ("bench/",)
NUMBER_TYPES = (r"(?:(?:unsigned|signed|long|short)\s+)*(?:int|long|short|char|float|double|bool|unsigned|"
                r"u?int(?:8|16|32|64)_t|q(?:u?int(?:8|16|32|64)|longlong|ulonglong|real)|uint|ulong|ushort|size_t)")
MEMBER_CONVERSION = re.compile(r"(?:\.|->)\s*(?:to(?:U?Int|U?Long|U?LongLong|U?Short|Float|Double))\s*\(")
FUNCTION_CONVERSION = re.compile(r"(?<![A-Za-z0-9_.>])(?:(?:std)?\s*::\s*)?(?:strto(?:d|f|ld|l|ul|ll|ull|imax|umax)|"
                                 r"ato(?:i|l|ll|f)|sto(?:i|l|ll|ul|ull|f|d|ld)|sscanf)\s*\(")
VARIANT_CONVERSION = re.compile(r"(?:(?:\.|->)\s*value|\bqvariant_cast)\s*<\s*" + NUMBER_TYPES + r"\s*>\s*\(")
# The XMP toolkit's own converters: every call of the toolkit that hands back a number through a
# pointer (GetProperty_Int and its kin, whatever their names), found by its parameters in the
# toolkit's headers. Their callers outside the toolkit hold what they read.
TOOLKIT = "shims/xmp/"
TOOLKIT_HEADERS = TOOLKIT + "include/"
NUMBER_OUT = re.compile(r"\b(?:XMP_(?:Int|Uns)(?:8|16|32|64)|XMP_Index|(?:(?:unsigned|signed|long|short)\s+)*"
                        r"(?:int|long|short|unsigned|float|double)|u?int(?:8|16|32|64)_t|q(?:u?int(?:8|16|32|64)|"
                        r"longlong|ulonglong|real))\s*\*")
DECLARATION = re.compile(r"\b(" + IDENT + r")\s*\(([^()]*)\)\s*(?:const\s*)?(?:\{|;)")


def toolkit_getters(files):
    """Names of the toolkit's calls with a number as an out-parameter, from its headers."""
    names = set()
    for name, text in files.items():
        if not name.startswith(TOOLKIT_HEADERS):
            continue
        for m in DECLARATION.finditer(blank_literals(text)):
            if NUMBER_OUT.search(m.group(2)):
                names.add(m.group(1))
    return names


def getter_pattern(getters):
    if not getters:
        return None
    return re.compile(r"(?:(?:\.|->|::)\s*|(?<![A-Za-z0-9_.>:]))(?:" + "|".join(sorted(map(re.escape, getters)))
                      + r")\s*\(")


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


def receiver_start(code, end):
    """Where the expression that ends just before offset `end` begins: names joined by '.', '->'
    or '::', each with its calls and subscripts."""
    i = end
    while True:
        j = i
        while j > 0 and code[j - 1] in " \t\r\n":
            j -= 1
        if j > 0 and code[j - 1] in ")]":
            close, open_ = code[j - 1], "(" if code[j - 1] == ")" else "["
            depth, k = 0, j - 1
            while k >= 0:
                if code[k] == close:
                    depth += 1
                elif code[k] == open_:
                    depth -= 1
                    if depth == 0:
                        break
                k -= 1
            j = max(k, 0)
        k = j
        while k > 0 and (code[k - 1].isalnum() or code[k - 1] == "_"):
            k -= 1
        if k == j and code[j:j + 1] not in ("(", "["):
            return i
        i = k
        m = re.search(r"(?:\.|->|::)\s*$", code[max(0, i - 8):i])
        if not m:
            return i
        i -= len(m.group(0))


def conversions(text, getters=None):
    """(line, conversion text without blanks) for each conversion of text to a number; `getters`,
    the pattern of the toolkit's number getters."""
    code = blank_literals(text)
    found = []
    patterns = [(MEMBER_CONVERSION, True), (FUNCTION_CONVERSION, False), (VARIANT_CONVERSION, True)]
    if getters is not None:
        patterns.append((getters, True))
    for pattern, with_receiver in patterns:
        for m in pattern.finditer(code):
            start = receiver_start(code, m.start()) if with_receiver else m.start()
            end = call_end(code, m.end())
            found.append((text.count("\n", 0, m.start()) + 1, squeeze(text, code, start, end)))
    return sorted(found)


def check_conversions(files, list_path, show):
    allowed = {}
    errors = read_list(list_path, "conversion without blanks", allowed)[1]
    seen = {}
    getters = getter_pattern(toolkit_getters(files))
    for name, text in sorted(files.items()):
        if name.startswith(CONVERSIONS_SKIPPED):
            continue
        for line, call in conversions(text, None if name.startswith(TOOLKIT) else getters):
            key = (name, call)
            seen[key] = seen.get(key, 0) + 1
            listed = seen[key] <= allowed.get(key, 0)
            if show:
                print("%s:%d: %s%s" % (name, line, call, "  (listed)" if listed else ""))
            if not listed:
                errors.append("%s:%d: %s makes a number of outside text as it stands: read it with lmv::wholeFrom, "
                              "realFrom, ... (include/lmv/BoundedSetting.h), which hold it to its range, or list it "
                              "with why in %s" % (name, line, call, CONVERSIONS_LIST))
    for key in sorted(allowed):
        if allowed[key] > seen.get(key, 0):
            errors.append("%s: the entry %s | %s is listed %d times and found %d: take the extra off the list"
                          % (list_path, key[0], key[1], allowed[key], seen.get(key, 0)))
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--list", default=None)
    parser.add_argument("--show", action="store_true")
    parser.add_argument("--conversions", default=None, help="the list of conversions that may stay")
    parser.add_argument("--show-conversions", action="store_true")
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
    errors += check_conversions(files, args.conversions or os.path.join(root, CONVERSIONS_LIST),
                                args.show_conversions)
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
