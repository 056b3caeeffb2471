#!/usr/bin/env python3
"""Fails on a chained QString::arg call in production code: .arg(a).arg(b), also split over lines.

  scripts/check_chained_arg.py [--root DIR] [--list FILE] [--show]

A chained arg fills its pattern one value at a time, so a "%1" or "%2" inside text filled by an
earlier call (a file name, a path, a preset name, text read from a file) is taken as a placeholder
by the next call and replaced. Text that can come from outside is filled in one call: the
multi-argument arg(QString, QString, ...) with QString::number for numbers.

A pattern joined from outside text and a literal with a placeholder, then filled, has the same
fault: in (name + " %1").arg(n), or in a variable so joined and filled later, a "%1" of the name
is replaced. Outside text is joined to the filled literal, never filled in with it. A joined
pattern whose parts are all the program's own may stay on the same list.

The same holds wherever the text filled first goes before it is filled again: through a
conditional or a constructor, (c ? a.arg(x) : b.arg(x)).arg(y) and QString(a.arg(x)).arg(y); across
statements, t = a.arg(x); ... t.arg(y); and through a call, when a literal pattern is filled with
fewer values than it has placeholders, f(QStringLiteral("%1: %2").arg(x)), so that some other code
fills the rest.

A chain whose values are all numbers cannot meet a placeholder in them; such a chain may stay if
the list (scripts/chained_arg_allowed.txt) names it, with its file, the chain's text without
blanks, and why. An entry that no chain matches any more fails the check as well, so the list
only shrinks. Files in tests and testsupport folders are not checked. --show lists every chain
found, allowed or not.
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_EXT = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".hh", ".inc", ".mm")
TEST_FOLDERS = {"tests", "testsupport"}
ARG = re.compile(r"\.\s*arg\s*\(")
NUMBER_BEFORE = re.compile(r"(?<![A-Za-z0-9_'])[0-9][0-9A-Za-z_']*$")
RAW_PREFIX = re.compile(r"(?<![A-Za-z0-9_])(?:u8|u|U|L)?R$")


LITERAL, COMMENT = "\x01", "\x02"


def blank_literals(text):
    """The text with the insides of string and character literals and the comments masked
    (newlines kept), so that offsets and line numbers stay those of the source."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b, mark=LITERAL):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = mark

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j, COMMENT)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j, COMMENT)
            i = j
        elif c == '"' and RAW_PREFIX.search(text, max(0, i - 4), i):
            m = re.match(r'"([^()\\\s]{0,16})\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            blank(i + 1, end - 1)
            i = end
        elif c in "\"'":
            if c == "'" and NUMBER_BEFORE.search(text, max(0, i - 64), i):
                i += 1  # a digit separator, 1'000'000
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def call_end(code, start):
    """The offset after the parenthesis that closes the one opened just before start."""
    depth = 1
    i = start
    while i < len(code) and depth:
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
        i += 1
    return i


def squeeze(text, code, a, b):
    """The source between a and b without comments and without blanks outside literals."""
    return "".join(t for t, c in zip(text[a:b], code[a:b])
                   if c == LITERAL or (c != COMMENT and not t.isspace()))


def chains(text):
    """(line, chain text without blanks) for each chain of two or more .arg calls."""
    code = blank_literals(text)
    found = []
    pos = 0
    while True:
        m = ARG.search(code, pos)
        if not m:
            break
        end = call_end(code, m.end())
        calls = 1
        while True:
            rest = code[end:]
            nxt = ARG.match(code, end + len(rest) - len(rest.lstrip(" \t\r\n\f\v" + COMMENT)))
            if not nxt:
                break
            end = call_end(code, nxt.end())
            calls += 1
        if calls > 1:
            line = text.count("\n", 0, m.start()) + 1
            found.append((line, squeeze(text, code, m.start(), end)))
        pos = end
    return found



# What may stand before the parenthesis of a group that is no call's own: a keyword or an operator.
KEYWORDS_BEFORE_GROUP = {"return", "co_return", "throw", "case", "else", "do", "and", "or", "not"}
# Calls that hand back the text they are given, so that an arg inside one goes on through it.
PASS_THROUGH_CALLS = {"QString", "std::move", "qMove"}
IDENT_BEFORE = re.compile(r"([A-Za-z_][A-Za-z0-9_:]*)\s*$")


def opening_of(code, close):
    """The offset of the parenthesis that the one at close closes, or -1."""
    depth, j = 0, close
    while j >= 0:
        if code[j] == ")":
            depth += 1
        elif code[j] == "(":
            depth -= 1
            if depth == 0:
                return j
        j -= 1
    return -1


def receiver_group(code, arg_start):
    """(open, close) of the parenthesis right before an .arg call, or None."""
    i = arg_start - 1
    while i >= 0 and (code[i].isspace() or code[i] == COMMENT):
        i -= 1
    if i < 0 or code[i] != ")":
        return None
    j = opening_of(code, i)
    return (j, i) if j >= 0 else None


def name_before(code, offset):
    """The name (with its scopes) that ends just before offset, or ''."""
    m = IDENT_BEFORE.search(code, max(0, offset - 200), offset)
    return m.group(1) if m else ""


def top_level_arg_calls(code, a, b):
    """The offsets of the .arg calls between a and b that are not inside a parenthesis there."""
    found, depth, i = [], 0, a
    while i < b:
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "." and depth == 0:
            m = ARG.match(code, i)
            if m and m.end() <= b:
                found.append(i)
        i += 1
    return found


def hidden_chains(text):
    """(line, text without blanks) for each arg call whose receiver is a group or a pass-through
    call holding an arg call of its own: a chain through a conditional or a constructor."""
    code = blank_literals(text)
    found = []
    for m in ARG.finditer(code):
        group = receiver_group(code, m.start())
        if not group:
            continue
        j, i = group
        name = name_before(code, j)
        if name and name not in KEYWORDS_BEFORE_GROUP and name not in PASS_THROUGH_CALLS:
            continue  # a call's own parentheses: what it hands back is its own text
        if top_level_arg_calls(code, j + 1, i):
            start = j - len(name) if name in PASS_THROUGH_CALLS else j
            found.append((text.count("\n", 0, start) + 1, squeeze(text, code, start, call_end(code, m.end()))))
    return found


def statement_end(code, start):
    """The offset of the ; that ends the statement going on at start (at its own depth)."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
        elif c == ";" and depth == 0:
            return i
        i += 1
    return i


def block_end(code, offset):
    """The offset of the brace that closes the block holding offset (the end of the text at the
    top level)."""
    depth, i = 0, offset
    while i >= 0:
        c = code[i]
        if c == "}":
            depth += 1
        elif c == "{":
            if depth == 0:
                break
            depth -= 1
        i -= 1
    if i < 0:
        return len(code)
    depth = 0
    while i < len(code):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return len(code)


def fills_across_statements(text):
    """(line, text without blanks) for each variable given text that an arg call filled, and
    filled again by an arg call of its own later in the same block."""
    code = blank_literals(text)
    found = []
    starts = [(m.group(1), m.start(), m.end()) for m in ASSIGNED.finditer(code)]
    # QString t(a.arg(x)); and QString t{a.arg(x)};
    for m in re.finditer(r"\bQString\s+([A-Za-z_][A-Za-z0-9_]*)\s*[({]", code):
        starts.append((m.group(1), m.start(1), m.end()))
    for name, first, begin in starts:
        end = statement_end(code, begin)
        # Only text that leaves the statement filled: an arg call at the statement's own depth,
        # not one inside the arguments of another call.
        if not top_level_arg_calls(code, begin, end):
            continue
        use = re.compile(r"(?<![A-Za-z0-9_.>])" + re.escape(name) + r"\s*\.\s*arg\s*\(")
        if use.search(code, end, block_end(code, first)):
            found.append((text.count("\n", 0, first) + 1, squeeze(text, code, first, end)))
    return found


# Calls that make a text of the literal they are given; for translate the text is the second one.
PATTERN_CALLS = {"QStringLiteral": 0, "tr": 0, "QObject::tr": 0, "QLatin1String": 0, "QString": 0,
                 "QString::fromLatin1": 0, "QString::fromUtf8": 0, "QCoreApplication::translate": 1,
                 "QApplication::translate": 1, "translate": 1}
MARKER = re.compile(r"%L?([0-9]{1,2})")


def top_level_arguments(code, a, b):
    """The spans of the comma-separated arguments between a and b."""
    spans, depth, start = [], 0, a
    for i in range(a, b):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            spans.append((start, i))
            start = i + 1
    if code[start:b].strip():
        spans.append((start, b))
    return spans


def partial_fills(text):
    """(line, text without blanks) for each literal pattern that one arg call fills with fewer
    values than it has placeholders, leaving the rest to a later call."""
    code = blank_literals(text)
    found = []
    for m in ARG.finditer(code):
        group = receiver_group(code, m.start())
        if not group:
            continue
        j, i = group
        name = name_before(code, j)
        if name not in PATTERN_CALLS:
            continue
        parts = top_level_arguments(code, j + 1, i)
        which = PATTERN_CALLS[name]
        if len(parts) <= which:
            continue
        x, y = parts[which]
        if LITERAL not in code[x:y]:
            continue
        literal = "".join(t for t, c in zip(text[x:y], code[x:y]) if c == LITERAL)
        markers = set(MARKER.findall(literal))
        end = call_end(code, m.end())
        values = len(top_level_arguments(code, m.end(), end - 1))
        if 0 < values < len(markers):
            # A chain that fills the rest at once is reported as a chain.
            rest = code[end:]
            if ARG.match(code, end + len(rest) - len(rest.lstrip(" \t\r\n\f\v" + COMMENT))):
                continue
            start = j - len(name)
            found.append((text.count("\n", 0, start) + 1, squeeze(text, code, start, end)))
    return found


PLACEHOLDER = re.compile(r"%L?[0-9]")
# Wrappers of a literal: an operand made of these and literals alone is no outside text.
LITERAL_WRAPPERS = re.compile(r"\b(?:QStringLiteral|QLatin1String|QLatin1Char|QChar|QString::fromLatin1|QString::fromUtf8|"
                              r"QByteArrayLiteral|QCoreApplication::translate|QObject::tr|tr|QString)\b")
ASSIGNED = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*(?<![=!<>+\-*/])=(?!=)")


def top_level_operands(code, a, b):
    """The spans of the operands of the top-level + between a and b; one span when there is none."""
    spans, depth, start = [], 0, a
    for i in range(a, b):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "+" and depth == 0 and code[i + 1:i + 2] not in ("+", "=") and code[i - 1:i] != "+":
            spans.append((start, i))
            start = i + 1
    spans.append((start, b))
    return spans


def joins_outside_text_to_placeholder(text, code, a, b):
    """Whether the expression between a and b joins an operand that is no literal to a literal
    holding a placeholder that no arg call of its own fills."""
    spans = top_level_operands(code, a, b)
    if len(spans) < 2:
        return False
    outside = placeholder = False
    for x, y in spans:
        op = code[x:y]
        if ARG.search(op):
            continue  # filled where it stands
        if PLACEHOLDER.search(text[x:y]) and LITERAL in op:
            placeholder = True
        rest = LITERAL_WRAPPERS.sub("", op.replace(LITERAL, "").replace(COMMENT, ""))
        if re.search(r"[A-Za-z0-9_]", re.sub(r"[()\s]", "", rest)):
            outside = True
    return outside and placeholder


def joined_patterns(text):
    """(line, pattern text without blanks) for each joined pattern that an arg call fills."""
    code = blank_literals(text)
    found = []
    # (outside + "%1").arg(...)
    for m in ARG.finditer(code):
        i = m.start() - 1
        while i >= 0 and (code[i].isspace() or code[i] == COMMENT):
            i -= 1
        if i < 0 or code[i] != ")":
            continue
        depth, j = 0, i
        while j >= 0:
            if code[j] == ")":
                depth += 1
            elif code[j] == "(":
                depth -= 1
                if depth == 0:
                    break
            j -= 1
        if j > 0 and re.match(r"[A-Za-z0-9_]", code[j - 1]):
            continue  # a call's own parentheses: QStringLiteral("..."), tr("..."), f(x)
        if j >= 0 and joins_outside_text_to_placeholder(text, code, j + 1, i):
            found.append((text.count("\n", 0, j) + 1, squeeze(text, code, j, call_end(code, m.end()))))
    # name = outside + "%1"; ... name.arg(...)
    for m in ASSIGNED.finditer(code):
        end = code.find(";", m.end())
        if end < 0 or not joins_outside_text_to_placeholder(text, code, m.end(), end):
            continue
        use = re.compile(r"\b" + re.escape(m.group(1)) + r"\s*\.\s*arg\s*\(")
        if use.search(code, end):
            found.append((text.count("\n", 0, m.start()) + 1, squeeze(text, code, m.start(), end)))
    return found


def source_files(root):
    try:
        # Tracked files and new ones not yet added, without what .gitignore leaves out (builds).
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, check=True)
        names = [n for n in out.stdout.decode("utf-8", "surrogateescape").split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for base, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            names += [os.path.relpath(os.path.join(base, f), root) for f in files]
    for name in sorted(names):
        parts = name.split("/")
        if name.endswith(SOURCE_EXT) and not TEST_FOLDERS.intersection(parts[:-1]):
            if os.path.isfile(os.path.join(root, name)):
                yield name


def read_list(path, what="chain", counts=None):
    """{(file, WHAT): reason}; errors as texts. A line: file | WHAT | reason. `counts`, when given,
    receives how many lines name each (file, WHAT)."""
    allowed, errors = {}, []
    if not os.path.exists(path):
        return allowed, errors
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        head, _, rest = line.partition(" | ")
        item, _, why = rest.rpartition(" | ")
        fields = [head.strip(), item.strip(), why.strip()]
        if not all(fields):
            errors.append("%s:%d: an entry is: file | %s without blanks | why it may stay" % (path, number, what))
            continue
        allowed[(fields[0], fields[1])] = fields[2]
        if counts is not None:
            counts[(fields[0], fields[1])] = counts.get((fields[0], fields[1]), 0) + 1
    return allowed, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--list", default=None)
    parser.add_argument("--show", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    list_path = args.list or os.path.join(root, "scripts", "chained_arg_allowed.txt")
    allowed, errors = read_list(list_path)
    used = set()
    for name in source_files(root):
        with open(os.path.join(root, name), encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        for line, chain in chains(text):
            key = (name, chain)
            if args.show:
                print("%s:%d: %s%s" % (name, line, chain, "  (allowed)" if key in allowed else ""))
            if key in allowed:
                used.add(key)
            else:
                errors.append("%s:%d: chained arg %s: fill the pattern in one call "
                              "(arg(a, b, ...) with QString::number for numbers)" % (name, line, chain))
        for line, joined in joined_patterns(text):
            key = (name, joined)
            if args.show:
                print("%s:%d: %s%s" % (name, line, joined, "  (allowed)" if key in allowed else ""))
            if key in allowed:
                used.add(key)
                continue
            errors.append("%s:%d: outside text joined to a pattern that is then filled: %s: join it to the "
                          "filled text instead" % (name, line, joined))
        for finder, what in ((hidden_chains, "chained arg through a conditional or a constructor"),
                             (fills_across_statements, "text filled by an arg call and filled again later"),
                             (partial_fills, "a pattern filled partly, its other placeholders left to a later call")):
            for line, shape in finder(text):
                key = (name, shape)
                if args.show:
                    print("%s:%d: %s%s" % (name, line, shape, "  (allowed)" if key in allowed else ""))
                if key in allowed:
                    used.add(key)
                    continue
                errors.append("%s:%d: %s: %s: fill the pattern in one call (arg(a, b, ...) with "
                              "QString::number for numbers)" % (name, line, what, shape))
    for key in sorted(set(allowed) - used):
        errors.append("%s: the entry %s | %s matches no chain any more: take it off the list"
                      % (list_path, key[0], key[1]))
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
