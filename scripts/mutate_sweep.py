#!/usr/bin/env python3
"""Draws one-line faults from the code itself and runs each against the tests that cover it.

    python3 scripts/mutate_sweep.py draw --seed S [--since REV] [--per-area N] [-o LIST] AREA...
    python3 scripts/mutate_sweep.py draw --changed-since REV [--per-line K] [--limit N] [-o LIST] AREA...
    python3 scripts/mutate_sweep.py run LIST [--workers W] [-j J] [--near] [--only STATUS] [--fresh] [--areas A...]
    python3 scripts/mutate_sweep.py report LIST

draw: AREA is a folder (engine, rawlib/src/Asset, ...), or NAME=DIR,DIR for one area drawn from a few
folders (tools=tools/lmv-develop,tools/lmv-import: NAME should be their common parent). S is a number or
a commit (its full hash read as a number: a round seeds its draw with the commit it starts from, a
seed nobody picks). From its non-test C++ sources it draws N mutants (default 20) with the seed, each
one line changed by one fault, and only from the lines that decide: conditions (negated, one clause
of && or || dropped, && and || swapped), checks that lead to an exit deleted (the if made false),
comparisons flipped, loosened or tightened, bounds moved by one (the right side of <, <=, >, >=),
answers of calls that decide taken as true (the call still made) and boolean returns answered true,
true and false swapped, constants and + - * / in a check, and statements that change state dropped
(a call statement, an assignment, a step). The five kinds a hidden sample finds most (drop-check,
drop-clause, bound, answer-true, drop-update) are drawn twice as often as each other kind. Lines of
an error path (an exit on a failure and the check that leads to it) are drawn --error-weight times
as often (default 5); with --since REV the lines changed from REV to HEAD are drawn --weight times as
often (default 50; --since last-sweep: from the commit the newest committed sweep list was drawn at,
the round before's start). The list (default scripts/mutants/sweep-<seed>.tsv) keeps, a mutant a
line: id, area, file, line, operator, the original line, the mutated line, status, note, first
status, and "error" for a line of an error path.

draw --changed-since REV is no sample: it takes every deciding line the diff from REV to HEAD adds or
changes in the areas' sources and headers, K faults of different kinds of each (default 1), the
lines of error paths first and the areas in turn, and past --limit N lines leaves the rest out
(default sweep-changed-<REV>.tsv; REV seeds the draw unless --seed is given).

run: plants each mutant that has no final status yet (or those with --only STATUS) alone, in one of W
worktrees of HEAD kept for the whole run (build/s0, s1, ...; --keep: for the next run too; one build
folder each, so a mutant rebuilds only what it touches; ccache as in mutate.py), builds the test
programs that reach the file in the build graph of build/ (--near: only those whose own test sources
lie beside the mutant, in its folder of the area, else in the area), runs their tests as the test
command does (mutate.py's: a private HOME, TMPDIR and XDG_RUNTIME_DIR, no display, a failed test once
more), and writes killed / survived / not-built / no-tests back into the list. A line marked
"equivalent" (with its reason in the note) is never run again.

report: per area, planted, killed, survived, equivalent, not built, no tests, the first-run figures of
changed lines, older lines, error paths and each fault kind, and the survivors.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutate  # noqa: E402  (the build-graph readers)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# "first": the status of the mutant's first run, before any test was written for it (kept when a
# later run or verdict changes "status")
# "path": "error" for a line of an error path (drawn --error-weight times as often)
FIELDS = ["id", "area", "file", "line", "op", "before", "after", "status", "note", "first", "path"]
FINAL = {"killed", "equivalent"}

# (name, pattern, replacement); a pattern is tried on the code part of a line (no comment, no string)
OPERATORS = [
    ("cmp-flip", r" < ", " >= "), ("cmp-flip", r" >= ", " < "), ("cmp-flip", r" > ", " <= "),
    ("cmp-flip", r" <= ", " > "), ("cmp-flip", r" == ", " != "), ("cmp-flip", r" != ", " == "),
    ("cmp-loosen", r" < ", " <= "), ("cmp-loosen", r" > ", " >= "),
    ("cmp-tighten", r" <= ", " < "), ("cmp-tighten", r" >= ", " > "),
    ("and-or", r" && ", " || "), ("and-or", r" \|\| ", " && "),
    ("bool", r"\btrue\b", "false"), ("bool", r"\bfalse\b", "true"),
    ("arith", r" \+ ", " - "), ("arith", r" - ", " + "), ("arith", r" \* ", " / "), ("arith", r" / ", " * "),
]
# The slips a hidden sample finds most (a check deleted, one clause of a condition dropped, a bound
# one off, an answer taken as true, a statement that changes state dropped) are drawn twice as often
# as each older kind.
KIND_WEIGHT = {"drop-check": 2, "drop-clause": 2, "bound": 2, "answer-true": 2, "drop-update": 2}
STRINGY = re.compile(r"[\"']|QString|QLatin1|QByteArray|std::string")
CONST = re.compile(r"(?<![\w.])(\d+)(?![\w.])")
IF_COND = re.compile(r"^(\s*(?:\}\s*else\s+)?(?:if|while)\s*\()(.*)(\)\s*\{?\s*)$")
# an if whose controlled statement is on the same line: "if (c) return x;"
IF_INLINE = re.compile(r"^(\s*(?:\}\s*else\s+)?if\s*\()(.*?)(\)\s*(?:return\b|continue;|break;|throw\b|goto\b).*)$")
CALL_STMT = re.compile(r"^\s*[A-Za-z_][\w:]*(?:(?:\.|->)[A-Za-z_]\w*)*\s*\(.*\)\s*;\s*$")
SKIP_LINE = re.compile(r"^\s*(#|//|\*|/\*|static_assert|Q_|template|using|typedef|namespace|case\b|default:)")
# a statement that changes state: an lvalue (no type before it) given a value, or stepped
UPDATE_STMT = re.compile(r"^\s*(?:\*\s*)?[A-Za-z_][\w:]*(?:\s*(?:\.|->)\s*[A-Za-z_]\w*|\[[^\]]*\]|\(\))*\s*"
                         r"(?:[-+*/|&^%]|<<|>>)?=(?!=)\s*[^;]+;\s*$|^\s*(?:\+\+|--)[A-Za-z_][\w.\->\[\]]*\s*;\s*$"
                         r"|^\s*[A-Za-z_][\w.\->\[\]]*(?:\+\+|--)\s*;\s*$")
# an exit taken when something failed: the lines of an error path
ERROR_EXIT = re.compile(r"\breturn\s+(?:false|nullptr|NULL|-\s*\d+|0|\{\}|QString\(\)|[A-Za-z_:]*(?:Error|Fail|Refus)\w*"
                        r"(?:\(.*\))?)\s*;|\bthrow\b|\brefuse\w*\s*\(|\bfail\w*\s*\(|\berror\w*\s*=|\bqWarning\b|"
                        r"\bqCritical\b|\bcatch\s*\(|\bok\s*=\s*false\b|\bfailed\s*=\s*true\b")
CHECK = re.compile(r"^\s*(?:\}\s*else\s+)?(?:if|while|for)\s*\(|\?|\s(?:<|>|<=|>=|==|!=)\s|&&|\|\||\breturn\b")
EXITS = re.compile(r"^\s*(?:return\b|continue;|break;|throw\b|goto\b)|\brefuse\w*\s*\(|\bfail\w*\s*\(")
CMP_OPS = (" < ", " <= ", " > ", " >= ")


def code_part(line):
    """The line without its trailing comment, and with string and char literals blanked."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("__")
                i += 2
                continue
            out.append("_" if c != quote else c)
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def head_text(src):
    """A file as HEAD has it: the run plants in worktrees of HEAD, so the draw reads the same lines."""
    r = subprocess.run(["git", "-C", ROOT, "show", f"HEAD:{src}"], capture_output=True)
    return r.stdout.decode("utf-8", errors="replace") if r.returncode == 0 else None


def split_top(text, seps):
    """The parts of `text` between the separators that stand outside any bracket, with the
    separator each part follows ("" for the first); None when a bracket does not close."""
    parts, depth, i, last, sep = [], 0, 0, 0, ""
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return None
        elif depth == 0:
            hit = next((x for x in seps if text.startswith(x, i)), None)
            if hit:
                parts.append((sep, text[last:i]))
                sep, i = hit, i + len(hit)
                last = i
                continue
        i += 1
    if depth != 0:
        return None
    parts.append((sep, text[last:]))
    return parts


def operand_end(text, start):
    """Where the right operand of a comparison that ends at `start` ends: the first && || ? : ;
    , or closing bracket outside the brackets it opens."""
    depth, i = 0, start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and (text.startswith(("&&", "||"), i) or c in "?:;,"):
            break
        i += 1
    while i > start and text[i - 1] == " ":
        i -= 1
    return i


def clause_drops(cond):
    """Each condition with one of its top-level clauses left out (|| before &&: the clauses of the
    operator that binds last)."""
    for op in (" || ", " && "):
        parts = split_top(cond, (op,))
        if parts and len(parts) > 1:
            texts = [t for _, t in parts]
            return [op.join(texts[:k] + texts[k + 1:]) for k in range(len(texts))]
    return []


def is_call(expr):
    """A single call, its answer the whole expression: f(x), a.f(x), a->b.f(x), ns::f(x)."""
    m = re.match(r"^[A-Za-z_][\w:]*(?:(?:\.|->)[A-Za-z_]\w*)*\s*\(", expr)
    if not m:
        return False
    depth = 0
    for i, c in enumerate(expr[m.end() - 1:]):
        depth += c == "("
        depth -= c == ")"
        if depth == 0:
            return m.end() + i == len(expr)
    return False


def error_lines(lines):
    """Line numbers of the error paths: an exit taken on a failure, and the lines above it up to the
    check that leads there (an if, else or catch at most four lines up)."""
    opens = re.compile(r"^(?:\}\s*)?(?:else\b|if\b|catch\b)")
    found = set()
    for n, line in enumerate(lines, 1):
        if not ERROR_EXIT.search(code_part(line)):
            continue
        found.add(n)
        for k in range(n - 1, max(0, n - 5), -1):
            if opens.match(code_part(lines[k - 1]).strip()):
                found.update(range(k, n))
                break
    return found


def candidates(src):
    """Every (line number, operator, mutated line) of one file of HEAD, drawn only from the lines
    that decide: conditions and their clauses, bounds, early exits, answers of calls that are used,
    constants and arithmetic in a check, and the statements that change state."""
    lines = head_text(src).split("\n")
    found, in_block, last = [], False, ""
    # the lines of a condition that goes on over several lines
    open_cond = 0
    for n, line in enumerate(lines, 1):
        s = line.strip()
        if in_block:
            in_block = "*/" not in s
            continue
        if s.startswith("/*") and "*/" not in s:
            in_block = True
            continue
        if not s or SKIP_LINE.match(line) or len(line) > 200:
            continue
        code = code_part(line)
        prev, last = last, code.strip()
        in_cond = open_cond > 0
        if re.match(r"^\s*(?:\}\s*else\s+)?(?:if|while|for)\s*\(", code) or in_cond:
            open_cond = max(0, open_cond + code.count("(") - code.count(")"))
        else:
            open_cond = 0
        checks = bool(CHECK.search(code)) or in_cond
        update = bool(UPDATE_STMT.match(code)) and not re.match(r"^\s*(?:return|for|if|while|else)\b", code) \
            and not prev.endswith(("&&", "||", ",", "(", "=", "?", ":", "+", "-", "*", "/", "<<", "!"))
        if not checks and not update and not CALL_STMT.match(code):
            continue
        for name, pat, rep in OPERATORS:
            if name == "arith" and (STRINGY.search(code) or not checks):
                continue  # "a" - b on strings does not compile: a wasted draw; sums outside a check decide nothing
            if name == "bool" and not (checks or update):
                continue
            for m in re.finditer(pat, code):
                found.append((n, name, line[: m.start()] + rep + line[m.end():]))
        m = IF_COND.match(code)
        whole = m and code.count("(") == code.count(")")
        if whole:
            head, cond, tail = m.group(1), line[len(m.group(1)): len(code) - len(m.group(3))], line[len(code) - len(m.group(3)):]
            declares = re.search(r"(?<![=!<>])=(?!=)|;|\b(?:const|auto)\s", cond)
            # (a condition that declares is no expression: "!(const char* p = f())" does not compile)
            if not declares:
                found.append((n, "negate", head + "!(" + cond + ")" + tail))
            for dropped in clause_drops(cond):
                found.append((n, "drop-clause", head + dropped + tail))
            # the check deleted: an if whose block is an exit (on the next line, or the block it opens)
            if head.lstrip().startswith(("if", "}")) and not declares:
                body = [code_part(l) for l in lines[n: n + 4]]
                if tail.strip().startswith(")") and EXITS.search(body[0] if body else "") or \
                        tail.rstrip().endswith("{") and any(EXITS.search(b) for b in body[:3]):
                    found.append((n, "drop-check", head + "false" + tail))
            # a call whose answer decides: answered true, the call still made
            bare = cond.strip()
            neg = bare.startswith("!") and is_call(bare[1:].strip())
            if not declares and (neg or is_call(bare)):
                call = bare[1:].strip() if neg else bare
                found.append((n, "answer-true", head + ("!" if neg else "") + "((void)(" + call + "), true)" + tail))
        mi = IF_INLINE.match(code)
        if mi and not whole and split_top(mi.group(2), ()) is not None and not re.search(r"(?<![=!<>])=(?!=)|;", mi.group(2)):
            head, cond = mi.group(1), mi.group(2)
            found.append((n, "drop-check", head + "false" + line[len(head) + len(cond):]))
            for dropped in clause_drops(cond):
                found.append((n, "drop-clause", head + dropped + line[len(head) + len(cond):]))
        # a boolean answer given as true
        mr = re.match(r"^(\s*return\s+)(.+);\s*$", code)
        if mr and mr.group(2).strip() not in ("true", "false") and (
                re.search(r"\s(?:<|>|<=|>=|==|!=)\s|&&|\|\|", mr.group(2)) or mr.group(2).strip().startswith("!")):
            found.append((n, "answer-true", mr.group(1) + "true;"))
            for dropped in clause_drops(line[len(mr.group(1)): len(mr.group(1)) + len(mr.group(2))]):
                found.append((n, "drop-clause", mr.group(1) + dropped + ";"))
        # a bound moved by one: the right side of an ordering comparison
        if checks and not STRINGY.search(code):
            for op in CMP_OPS:
                for m in re.finditer(re.escape(op), code):
                    end = operand_end(code, m.end())
                    # (a number moved by one is the constant kind's)
                    if end > m.end() and not re.fullmatch(r"[\d.]+[fuUlL]*", code[m.end():end].strip()):
                        for step in (" + 1", " - 1"):
                            found.append((n, "bound", line[:end] + step + line[end:]))
        # (not the last line of an expression that began above: "a &&\n f(x);" would not compile)
        if (CALL_STMT.match(code) and not s.startswith(("return", "delete", "throw")) and "=" not in code.split("(")[0]
                and not prev.endswith(("&&", "||", ",", "(", "=", "?", ":", "+", "-", "*", "/", "<<", "!"))):
            found.append((n, "drop-call", line[: len(line) - len(line.lstrip())] + ";"))
        if update:
            found.append((n, "drop-update", line[: len(line) - len(line.lstrip())] + ";"))
        if checks:
            for m in CONST.finditer(code):
                digits = m.group(1)
                if len(digits) >= 10:
                    continue
                if len(digits) > 1 and digits[0] == "0":  # octal: 0666 + 1 is 0667, not decimal 667
                    if "8" in digits or "9" in digits:
                        continue
                    changed = "0" + format(int(digits, 8) + 1, "o")
                else:
                    changed = str(int(digits) + 1)
                found.append((n, "const", line[: m.start()] + changed + line[m.end():]))
    return found


def sources(area, headers=False):
    """The non-test C++ sources of an area that HEAD holds (an untracked file is no one's code yet);
    with `headers`, its headers too (a changed header's inline code decides as a source's does)."""
    r = subprocess.run(["git", "-C", ROOT, "ls-tree", "-r", "--name-only", "HEAD", "--", area + "/"],
                       capture_output=True, text=True)
    kinds = (".cpp", ".cc", ".c") + ((".h", ".hpp") if headers else ())
    for path in sorted(r.stdout.split("\n")):
        parts = path.split("/")[:-1]
        if path.endswith(kinds) and not any(
                x in ("tests", "testsupport", "bench", "fuzz") or x.startswith(".") for x in parts):
            yield path


def read_list(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.rstrip("\n").split("\t")
            rows.append(dict(zip(FIELDS, parts + [""] * (len(FIELDS) - len(parts)))))
    return rows


def write_list(path, rows, header):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(header)
        for r in rows:
            f.write("\t".join(str(r.get(k, "")).replace("\t", " ") for k in FIELDS) + "\n")
    os.replace(tmp, path)


def seed_of(text):
    """A number as it is; anything else is a commit whose full hash is the seed."""
    if re.fullmatch(r"\d+", text):
        return int(text), text
    r = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", text + "^{commit}"], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"draw: {text} is neither a number nor a commit")
    full = r.stdout.strip()
    return int(full, 16), full


def changed_lines(since, dirs):
    """{file: set of line numbers of HEAD} changed from `since` to HEAD in these folders."""
    r = subprocess.run(["git", "-C", ROOT, "diff", "-U0", "--no-color", "--no-renames", since, "HEAD", "--"] +
                       [d + "/" for d in dirs], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"draw: git diff from {since} failed: {r.stderr.strip()}")
    changed, current = {}, None
    for line in r.stdout.splitlines():
        if line.startswith("+++ "):
            current = line[6:] if line.startswith("+++ b/") else None
        elif line.startswith("@@") and current:
            m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
            if m:
                start, count = int(m.group(1)), int(m.group(2) if m.group(2) is not None else 1)
                changed.setdefault(current, set()).update(range(start, start + count))
    return changed


def last_sweep_commit():
    """The commit the newest committed sweep list was drawn at: where the round before began its draw."""
    r = subprocess.run(["git", "-C", ROOT, "log", "-1", "--diff-filter=A", "--name-only", "--format=",
                        "--", "scripts/mutants/sweep-*.tsv"], capture_output=True, text=True)
    for name in r.stdout.split():
        text = head_text(name) or ""
        m = re.search(r"^# drawn at (\w+)", text, re.M)
        if m:
            return m.group(1)
    sys.exit("draw: no committed sweep list says where it was drawn")


def weight_of(c, changed, errors, args):
    """How many times as often a candidate (src, line, ...) is drawn as a plain one."""
    w = 1.0
    if c[1] in changed.get(c[0], ()):
        w *= args.weight
    if c[1] in errors.get(c[0], ()):
        w *= args.error_weight
    return w


def changed_draw(args, rng):
    """Every deciding line changed from --changed-since to HEAD, --per-line faults of each (of
    different kinds, the kinds drawn as the weighted draw does), the lines of error paths first;
    past --limit lines the rest are left out, the areas taken in turn so that a cut falls on each."""
    per_area = []
    for spec in args.areas:
        area, _, dirs = spec.rstrip("/").partition("=")
        folders = [d.rstrip("/") for d in (dirs.split(",") if dirs else [area])]
        changed = changed_lines(args.changed_since, folders)
        lines = {}
        for src in (s for d in folders for s in sources(d, headers=True) if s in changed):
            errors = error_lines(head_text(src).split("\n"))
            for n, op, after in candidates(src):
                if n in changed[src]:
                    lines.setdefault((src, n), {"error": n in errors, "faults": []})["faults"].append((op, after))
        if not lines:
            print(f"draw: {area}: no changed deciding lines", file=sys.stderr)
            continue
        keys = sorted(lines)
        rng.shuffle(keys)
        # error paths first, the rest in the drawn order
        keys.sort(key=lambda k: not lines[k]["error"])
        per_area.append((area, [(k, lines[k]) for k in keys]))
    # the areas in turn: all error paths of every area before any other line, then the others
    order = []
    for error in (True, False):
        queues = [[x for x in xs if x[1]["error"] == error] for _, xs in per_area]
        names = [a for a, _ in per_area]
        while any(queues):
            for name, q in zip(names, queues):
                if q:
                    order.append((name, q.pop(0)))
    total = len(order)
    if args.limit and total > args.limit:
        order = order[:args.limit]
    picked = []
    for area, ((src, n), line) in order:
        faults = list(line["faults"])
        kinds = []
        while faults and len(kinds) < args.per_line:
            ops = sorted({op for op, _ in faults})
            op = rng.choices(ops, weights=[KIND_WEIGHT.get(k, 1) for k in ops])[0]
            mine = [f for f in faults if f[0] == op]
            choice = mine[rng.randrange(len(mine))]
            kinds.append(choice)
            faults = [f for f in faults if f[0] != op]
        for op, after in kinds:
            picked.append((area, src, n, op, after, line["error"]))
    # the list by area, and in each by file and line
    rank = {a: i for i, (a, _) in enumerate(per_area)}
    picked.sort(key=lambda p: (rank[p[0]], p[1], p[2]))
    print(f"draw: {len(order)} of {total} changed deciding lines", file=sys.stderr)
    return picked


def cmd_draw(args):
    if not args.seed and not args.changed_since:
        sys.exit("draw: --seed is needed (or --changed-since, whose commit then seeds the draw)")
    seed, seed_text = seed_of(args.seed or args.changed_since)
    rng = random.Random(seed)
    if args.since == "last-sweep":
        args.since = last_sweep_commit()
    rows = []
    if args.changed_since:
        with_lines = {}
        for area, src, n, op, after, error in changed_draw(args, rng):
            if src not in with_lines:
                with_lines[src] = head_text(src).split("\n")
            rows.append({"id": f"{area}#{len(rows) + 1}", "area": area, "file": src, "line": n, "op": op,
                         "before": with_lines[src][n - 1].strip(), "after": after.strip(), "status": "",
                         "note": "changed since the last round", "path": "error" if error else ""})
    for spec in ([] if args.changed_since else args.areas):
        # "NAME=DIR,DIR": one area drawn from a few folders of a top folder (the programs of tools/ that
        # users' photographs go through, not its build-time generators)
        area, _, dirs = spec.rstrip("/").partition("=")
        pool, errors = [], {}
        folders = [d.rstrip("/") for d in (dirs.split(",") if dirs else [area])]
        for src in (s for d in folders for s in sources(d)):
            pool.extend((src,) + c for c in candidates(src))
            errors[src] = error_lines(head_text(src).split("\n"))
        if not pool:
            print(f"draw: {area}: no candidate lines", file=sys.stderr)
            continue
        changed = changed_lines(args.since, folders) if args.since else {}
        # the operator first, so that constants (on most lines) do not take the whole sample, and a few
        # per file at most, so that one big file does not either
        by_op = {}
        for c in pool:
            by_op.setdefault(c[2], []).append(c)
        for op in sorted(by_op):
            cs = by_op[op]
            rng.shuffle(cs)
            # a weighted order (each key u ** (1 / weight), the largest drawn first: the list is taken
            # from its end): the round's changed lines and the error paths more often
            keys = {id(c): rng.random() ** (1.0 / weight_of(c, changed, errors, args)) for c in cs}
            cs.sort(key=lambda c: keys[id(c)])
        # (an area of few files gets a higher cap, or it could not give N)
        cap = max(3, -(-args.per_area // len({c[0] for c in pool})))
        per_file, picked = {}, []
        while len(picked) < args.per_area and any(by_op.values()):
            ops = sorted(k for k, v in by_op.items() if v)
            op = rng.choices(ops, weights=[KIND_WEIGHT.get(k, 1) for k in ops])[0]
            c = by_op[op].pop()
            if per_file.get(c[0], 0) < cap and not any(p[0] == c[0] and p[1] == c[1] for p in picked):
                picked.append(c)
                per_file[c[0]] = per_file.get(c[0], 0) + 1
        with_lines = {}
        for src, n, op, after in picked:
            if src not in with_lines:
                with_lines[src] = head_text(src).split("\n")
            rows.append({"id": f"{area}#{len(rows) + 1}", "area": area, "file": src, "line": n, "op": op,
                         "before": with_lines[src][n - 1].strip(), "after": after.strip(), "status": "",
                         "note": "changed since the last round" if n in changed.get(src, ()) else "",
                         "path": "error" if n in errors.get(src, ()) else ""})
    name = seed_text if re.fullmatch(r"\d+", seed_text) else seed_text[:8]
    if args.changed_since:
        rev = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short=8", args.changed_since],
                             capture_output=True, text=True).stdout.strip()
        out = args.o or os.path.join(ROOT, "scripts/mutants", f"sweep-changed-{rev}.tsv")
        how = (f"--seed {seed_text} --changed-since {args.changed_since} --per-line {args.per_line}"
               + (f" --limit {args.limit}" if args.limit else ""))
    else:
        out = args.o or os.path.join(ROOT, "scripts/mutants", f"sweep-{name}.tsv")
        since = f" --since {args.since} --weight {args.weight:g}" if args.since else ""
        how = f"--seed {seed_text}{since} --error-weight {args.error_weight:g} --per-area {args.per_area}"
    header = (f"# mutate_sweep.py draw {how} {' '.join(args.areas)}\n"
              f"# drawn at {subprocess.run(['git', '-C', ROOT, 'rev-parse', '--short', 'HEAD'], capture_output=True, text=True).stdout.strip()}\n"
              "# " + "\t".join(FIELDS) + "\n")
    write_list(out, rows, header)
    print(f"draw: {len(rows)} mutants in {out}")


class Worker:
    """One worktree of HEAD with its own build folder, reused mutant after mutant."""

    def __init__(self, n, ref_build, env, rev="HEAD"):
        self.tree = os.path.join(ref_build, f"s{n}")
        self.build = os.path.join(self.tree, "b")
        self.env = env
        head = mutate.run(["git", "-C", ROOT, "rev-parse", rev], capture_output=True).stdout.strip()
        # a kept worktree is moved to today's HEAD (new tests) and cleaned of a mutant an interrupted run left
        if not mutate.prepare_tree(self.tree, head, env):
            raise SystemExit(f"run: worktree {self.tree} could not be made or configured")

    def plant(self, row):
        path = os.path.join(self.tree, row["file"])
        if not os.path.isfile(path):
            return None
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        n = int(row["line"])
        if n > len(lines) or lines[n - 1].strip() != row["before"]:
            # HEAD moved since the draw: the same line, nearest to where it was, if it is still there
            same = [i + 1 for i, l in enumerate(lines) if l.strip() == row["before"]]
            if not same:
                return None
            n = min(same, key=lambda i: abs(i - n))
            row["line"] = n
        original = list(lines)
        indent = lines[n - 1][: len(lines[n - 1]) - len(lines[n - 1].lstrip())]
        lines[n - 1] = indent + row["after"]
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        return original

    def test_numbers(self, programs):
        """The numbers of this build's tests that run one of the programs (paths relative to build/)."""
        show = mutate.run(["ctest", "--show-only=json-v1"], cwd=self.build, env=self.env, capture_output=True)
        try:
            tests = json.loads(show.stdout).get("tests", [])
        except ValueError:
            # the listing itself failed (a program that cannot be run): a fault of the run, not "no tests"
            raise RuntimeError("ctest listing failed: " + (show.stderr or "").strip().replace("\n", " ")[:60])
        wanted = {os.path.join(self.build, p) for p in programs}
        return [i for i, t in enumerate(tests, 1)
                # a program may be run through a wrapper (a shell script, cmake -E env): any word counts
                if any(os.path.normpath(c) in wanted for c in (t.get("command") or []))]

    def has_target(self, target):
        if not hasattr(self, "_targets"):
            listed = mutate.run(["ninja", "-C", self.build, "-t", "targets", "all"], capture_output=True).stdout
            self._targets = {line.split(":", 1)[0] for line in listed.splitlines()}
        return target in self._targets

    def restore(self, row, original):
        with open(os.path.join(self.tree, row["file"]), "w", encoding="utf-8") as f:
            f.write("\n".join(original))


def cmd_run(args):
    rows = read_list(args.list)
    with open(args.list, encoding="utf-8") as f:
        header = "".join(l for l in f if l.startswith("#"))
    ref_build = os.path.join(ROOT, "build")
    env = dict(os.environ, CCACHE_BASEDIR="/work", CCACHE_NOHASHDIR="1", QT_QPA_PLATFORM="offscreen")
    env.setdefault("CCACHE_MAXSIZE", "40G")
    readers = mutate.parse_build_graph(ref_build)
    show = mutate.run(["ctest", "--show-only=json-v1"], cwd=ref_build, env=env, capture_output=True)
    tests = json.loads(show.stdout).get("tests", [])
    progs = {}
    for t in tests:
        for c in t.get("command") or []:
            if c.startswith(ref_build):
                progs.setdefault(os.path.relpath(os.path.normpath(c), ref_build), []).append(t["name"])
    # the sources of each program's own objects (CMakeFiles/<target>.dir/<path>.o)
    own = {}
    with open(os.path.join(ref_build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        for line in f.read().replace("$\n", "").splitlines():
            m = re.match(r"build (tests/\S+|\S+/bin/\S+|\S+_test): ", line)
            # every test program the graph links, not only those the listing showed: the reference
            # build is shared, and a program being relinked by someone else drops out of its listing
            if m and (m.group(1) in progs or "_EXECUTABLE_LINKER_" in line[len(m.group(0)):].split(" ", 1)[0]):
                progs.setdefault(m.group(1), [])
                own[m.group(1)] = [re.sub(r"^(.*?)/CMakeFiles/[^/]+\.dir/(.*)\.o$", r"\1/\2", o)
                                   for o in mutate.split_ninja(line[len(m.group(0)):])[1:] if o.endswith(".o")]
    cache = {}
    # every object that compiles or includes a file, from the deps log of the last build
    including, current = {}, None
    for line in mutate.run(["ninja", "-C", ref_build, "-t", "deps"], capture_output=True).stdout.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
        elif current and line.strip():
            including.setdefault(os.path.normpath(os.path.join(ref_build, line.strip())), set()).add(current)

    def tests_for(row):
        key = (row["file"], args.near and row["area"])
        if key in cache:
            return cache[key]
        absolute = os.path.normpath(os.path.join(ROOT, row["file"]))
        start = set(including.get(absolute, ()))
        start.update(readers.get(os.path.relpath(absolute, ref_build), ()))
        start.update(readers.get(absolute, ()))
        reached, todo = set(start), list(start)
        while todo:
            for nxt in readers.get(todo.pop(), ()):
                if nxt not in reached:
                    reached.add(nxt)
                    todo.append(nxt)
        chosen = [p for p in progs if p in reached]
        if args.near:
            # the programs whose own test sources lie beside the mutant: in its folder below the
            # area (shims/imaging of the area shims), else anywhere in the area; a helper source
            # every program compiles in does not make a program near
            def near_to(prefix):
                return [p for p in chosen if any(s.startswith(prefix) and "/tests/" in s for s in own.get(p, []))]
            below = row["file"][len(row["area"]) + 1:].split("/")
            near = near_to(row["area"] + "/" + below[0] + "/") if len(below) > 1 else []
            chosen = near or near_to(row["area"] + "/")
        # a program or library the tests start or load from the stage (not linked into them) holds the
        # mutant too: it is built with them (the near programs name theirs as dependencies)
        staged = [] if args.near else sorted(o for o in reached if o.startswith("stage/") and not o.endswith(".o"))
        cache[key] = (chosen, staged)
        return cache[key]

    todo = [r for r in rows if (r["status"] == args.only if args.only else r["status"] not in FINAL)]
    if args.fresh:
        todo = [r for r in todo if not r["status"]]
    if args.ids:
        todo = [r for r in rows if r["id"] in set(args.ids)]
    if args.per_area:
        # the first K of each area still to run, the areas taken in turn (a partial run still measures
        # every area a little)
        by_area = {}
        for r in todo:
            by_area.setdefault(r["area"], []).append(r)
        todo = [r for k in range(args.per_area) for rs in by_area.values() if k < len(rs) for r in [rs[k]]]
    if args.areas:
        # only these areas, in this order (the others keep what they have)
        rank = {a: i for i, a in enumerate(args.areas)}
        todo = sorted((r for r in todo if r["area"] in rank), key=lambda r: rank[r["area"]])
    lock = threading.Lock()
    workers = [Worker(args.first_tree + i, ref_build, env, args.rev) for i in range(args.workers)]
    free = list(workers)

    def one(row):
        with lock:
            w = free.pop()
        try:
            # a worktree held at an older commit lacks the test programs added since
            progs_of_row, staged = tests_for(row)
            chosen = [t for t in progs_of_row if w.has_target(t)]
            if not chosen:
                return "no-tests", ""
            original = w.plant(row)
            if original is None:
                return "stale", "the line is no longer the one drawn"
            try:
                b = mutate.run(["cmake", "--build", w.build, f"-j{args.j}", "--target"] + sorted(chosen) +
                               [t for t in staged if w.has_target(t)],
                               env=env, capture_output=True)
                if b.returncode != 0:
                    return "not-built", ""
                # the tests by number, as the worktree's own CTest lists them: a name pattern of a few
                # hundred tests passes CTest's regular-expression limit, and HEAD may hold tests the
                # reference build does not
                numbers = w.test_numbers(chosen)
                if not numbers:
                    return "no-tests", "the worktree lists no test of " + " ".join(os.path.basename(p) for p in chosen)[:60]
                # as the test command runs them: a private HOME, TMPDIR and XDG_RUNTIME_DIR, no
                # display, and a failed test once more before it counts
                tenv, home = mutate.test_env(env)
                try:
                    r = mutate.run(["ctest", "-j", str(args.j), "--timeout", str(args.timeout), "--stop-on-failure"]
                                   + mutate.RETRY + ["-I", "0,0,0," + ",".join(map(str, numbers))],
                                   cwd=w.build, env=tenv, capture_output=True)
                finally:
                    shutil.rmtree(home, ignore_errors=True)
                # a test's last outcome (its retry's, if it had one); a test "Not Run" (its program
                # missing) is a fault of the run, not of the mutant. --stop-on-failure can end the run
                # before CTest prints its list of failures: the progress lines still say
                outcomes = mutate.test_outcomes(r.stdout)
                failed = [n for n, o in outcomes.items() if o != "Passed" and "Not Run" not in o]
                if failed:
                    return "killed", failed[0]
                if r.returncode != 0:
                    # CTest itself failed (a program whose listing crashed, a bad argument): say so
                    tail = (r.stderr or r.stdout).strip().splitlines()[-1:] or [""]
                    return "error", f"ctest {r.returncode}: {tail[0][:70]}"
                ran = re.search(r"tests passed, 0 tests failed out of (\d+)", r.stdout)
                return "survived", f"{ran.group(1) if ran else '?'} tests"
            finally:
                w.restore(row, original)
        finally:
            with lock:
                free.append(w)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.workers) as pool:
        futures = {pool.submit(one, r): r for r in todo}
        for fut in concurrent.futures.as_completed(futures):
            r = futures[fut]
            try:
                r["status"], note = fut.result()
            except Exception as e:  # a worker's failure must not lose the results so far
                r["status"], note = "error", str(e)[:80]
            if note:
                marker = "changed since the last round"
                r["note"] = (marker + "; " if r["note"].startswith(marker) else "") + note
            if not r.get("first") and r["status"] in ("killed", "survived"):
                r["first"] = r["status"]
            print(f"{r['status']:>10}  {r['file']}:{r['line']}  {r['op']}", flush=True)
            with lock:
                write_list(args.list, rows, header)
    if not args.keep:
        for w in workers:
            mutate.run(["git", "-C", ROOT, "worktree", "remove", "--force", w.tree])
            shutil.rmtree(w.tree, ignore_errors=True)
    cmd_report(args)


def first_figure(rs):
    """The first-run figure of these rows: killed of those not judged equivalent since (a fault
    that survived its first run and was then found equivalent measures nothing)."""
    ran = [r for r in rs if r.get("first") and r["status"] != "equivalent"]
    killed = sum(1 for r in ran if r["first"] == "killed")
    return killed, len(ran)


def fmt_first(killed, ran):
    return f"{killed}/{ran} {100 * killed / ran:5.1f}" if ran else "-"


def cmd_report(args):
    rows = read_list(args.list)
    areas = {}
    for r in rows:
        areas.setdefault(r["area"], []).append(r)
    # first: the kill figure of the first runs (before tests were written for them), of the faults
    # not judged equivalent; kill%: now
    print(f"{'area':32} planted killed survived equiv notbuilt notests  {'first':12}  kill%")
    totals = {s: 0 for s in ("planted", "killed", "survived", "equivalent", "not-built", "no-tests")}
    for area, rs in areas.items():
        c = {s: sum(1 for r in rs if r["status"] == s) for s in
             ("killed", "survived", "equivalent", "not-built", "no-tests")}
        totals["planted"] += len(rs)
        for s in c:
            totals[s] += c[s]
        live = c["killed"] + c["survived"]
        pct = f"{100 * c['killed'] / live:5.1f}" if live else "    -"
        print(f"{area:32} {len(rs):7} {c['killed']:6} {c['survived']:8} {c['equivalent']:5} {c['not-built']:8}"
              f" {c['no-tests']:7}  {fmt_first(*first_figure(rs)):12}  {pct}")
    live = totals["killed"] + totals["survived"]
    pct = f"{100 * totals['killed'] / live:5.1f}" if live else "    -"
    print(f"{'all':32} {totals['planted']:7} {totals['killed']:6} {totals['survived']:8} {totals['equivalent']:5}"
          f" {totals['not-built']:8} {totals['no-tests']:7}  {fmt_first(*first_figure(rows)):12}  {pct}")
    # the draw marks the lines changed since its --since revision in the note
    changed = [r for r in rows if r.get("note", "").startswith("changed since")]
    older = [r for r in rows if not r.get("note", "").startswith("changed since")]
    print(f"first run, changed lines: {fmt_first(*first_figure(changed))}; older lines: {fmt_first(*first_figure(older))}")
    if any(r.get("path") for r in rows):
        errors = [r for r in rows if r.get("path") == "error"]
        print(f"first run, error paths: {fmt_first(*first_figure(errors))}")
    # per fault kind, a kind the tests see least shows where they are thin
    kinds = {}
    for r in rows:
        kinds.setdefault(r["op"], []).append(r)
    print("first run by kind: " + "; ".join(f"{k} {fmt_first(*first_figure(v))}" for k, v in sorted(kinds.items())
                                            if first_figure(v)[1]))
    surv = [r for r in rows if r["status"] == "survived"]
    if surv:
        print("survivors:")
        for r in surv:
            print(f"  {r['file']}:{r['line']}  {r['op']}: {r['after']}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    d = sub.add_parser("draw")
    d.add_argument("--seed", help="a number, or a commit whose hash is the seed")
    d.add_argument("--changed-since", help="not a weighted sample: every deciding line changed from this "
                                           "commit to HEAD, headers too, error paths first")
    d.add_argument("--per-line", type=int, default=1, help="with --changed-since: faults of each line (default 1)")
    d.add_argument("--limit", type=int, default=0, help="with --changed-since: at most this many lines")
    d.add_argument("--since", help="weigh the lines changed from this commit to HEAD (last-sweep: from where "
                                   "the newest committed sweep list was drawn)")
    d.add_argument("--weight", type=float, default=50.0, help="how many times as often a changed line is drawn")
    d.add_argument("--error-weight", type=float, default=5.0,
                   help="how many times as often a line of an error path is drawn")
    d.add_argument("--per-area", type=int, default=20)
    d.add_argument("-o")
    d.add_argument("areas", nargs="+")
    r = sub.add_parser("run")
    r.add_argument("list")
    r.add_argument("--workers", type=int, default=2)
    r.add_argument("-j", type=int, default=6)
    r.add_argument("--near", action="store_true")
    r.add_argument("--only")
    r.add_argument("--keep", action="store_true")
    # a second run beside one still going takes other worktrees (s<N>...)
    r.add_argument("--first-tree", type=int, default=0, help="number of the first worktree (default 0)")
    # the mutants a run could not finish are measured where the round began, before its new tests
    r.add_argument("--rev", default="HEAD", help="the commit the worktrees hold (default HEAD)")
    r.add_argument("--fresh", action="store_true", help="only the mutants not run yet")
    r.add_argument("--areas", nargs="+", help="only these areas, run in the order given")
    r.add_argument("--ids", nargs="+", help="only these rows (area#n), whatever their status")
    r.add_argument("--per-area", type=int, default=0, help="only the first K mutants still to run of each area")
    # a mutant that makes a test wait for ever costs this much; the slowest tests take some 15 s
    r.add_argument("--timeout", type=int, default=90, help="seconds a test may take (default 90)")
    p = sub.add_parser("report")
    p.add_argument("list")
    args = ap.parse_args()
    {"draw": cmd_draw, "run": cmd_run, "report": cmd_report}[args.cmd](args)


if __name__ == "__main__":
    main()
