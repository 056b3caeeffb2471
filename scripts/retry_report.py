#!/usr/bin/env python3
"""Names the test cases that failed and then passed on a retry, from ctest's console output.

    retry_report.py [--title TITLE] [--fail] LOG...

Each LOG is what a `ctest --output-on-failure --repeat until-pass:N` run printed. A case that
failed once and passed on its retry leaves the run green, so its failure would go unseen: each
is printed with the way it failed (the signal, a time-out) and the first line of its output that
says why (a test's failure line, a sanitizer's report). Cases that failed every try are named by
ctest itself. Prints nothing else and exits 0 when no case was hidden by a retry; otherwise 0 as
well (the retry policy decides whether the run passes), or 1 with --fail: a run whose cases must
each pass at their first try (a sanitizer stage, where a race or a leak shows in one run of two).
2 on a log that cannot be read.
"""
import argparse
import re
import sys

# "  3/12 Test  #7: Name ......***Exception: SegFault  0.01 sec" (a retry has no "3/12").
RESULT = re.compile(r"^\s*(?:\d+/\d+\s+)?Test\s+#\s*\d+:\s+(\S+)\s+\.*\s*(.*?)\s+[\d.]+\s+sec\s*$")
START = re.compile(r"^\s*Start\s+\d+:\s")
SUMMARY = re.compile(r"^\d+% tests passed|^The following tests FAILED:|^Total Test time")
# The lines that say why a case failed, best first.
WHY = [
    re.compile(r"(ERROR|WARNING): (Address|Thread|Memory|Leak|UndefinedBehavior)Sanitizer: .*"),
    re.compile(r"SUMMARY: \w+Sanitizer: .*"),
    re.compile(r".*runtime error: .*"),
    re.compile(r".*:\d+: Failure$"),
    re.compile(r".*\b(Failure|FAILED|[Ee]rror|[Ff]ailed|[Aa]ssertion)\b.*"),
]


def parse(lines):
    """The runs in the order printed: (name, status, output lines of a failed run)."""
    runs = []
    current = None
    for line in lines:
        line = line.rstrip("\n")
        m = RESULT.match(line)
        if m:
            current = [m.group(1), m.group(2).strip(), []]
            runs.append(current)
            continue
        if START.match(line) or SUMMARY.match(line):
            current = None
            continue
        if current is not None and not current[1].endswith("Passed"):
            current[2].append(line)
    return runs


def how(status):
    """The way a run failed, in words."""
    s = status.replace("***", " ").strip()
    if "Exception:" in s:
        kind = s.split("Exception:", 1)[1].strip()
        if kind:
            return "crashed (%s)" % kind
        return "aborted (SIGABRT)" if "aborted" in s else "crashed"
    if s.startswith("Subprocess aborted"):
        return "aborted (SIGABRT)"
    if "Timeout" in s:
        return "timed out"
    return s.lower() if s else "failed"


def why(output):
    text = [l.strip() for l in output if l.strip()]
    for pattern in WHY:
        for i, line in enumerate(text):
            if pattern.search(line):
                if line.endswith(": Failure") and i + 1 < len(text):
                    return "%s %s" % (line, text[i + 1])
                return line
    return ("last output: " + text[-1]) if text else "no output"


def hidden(runs):
    """Cases with a failed run followed by a passed one: name, [(how, why)...] in order."""
    seen = {}
    order = []
    for name, status, output in runs:
        if name not in seen:
            seen[name] = []
            order.append(name)
        seen[name].append((status, output))
    found = []
    for name in order:
        tries = seen[name]
        failures = [(how(s), why(o)) for s, o in tries if not s.endswith("Passed")]
        if failures and tries[-1][0].endswith("Passed"):
            found.append((name, failures))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--title", default="")
    ap.add_argument("--fail", action="store_true", help="exit 1 when a case passed only on a retry")
    ap.add_argument("logs", nargs="+")
    a = ap.parse_args()
    runs = []
    for path in a.logs:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                runs += parse(f)
        except OSError as e:
            print("retry_report: %s: %s" % (path, e.strerror), file=sys.stderr)
            return 2
    found = hidden(runs)
    if not found:
        return 0
    title = (a.title + ": ") if a.title else ""
    print("%s%d case%s failed and then passed on a retry (each is a fault to find%s):" %
          (title, len(found), "" if len(found) == 1 else "s", "; the run fails" if a.fail else ""))
    for name, failures in found:
        for kind, reason in failures:
            print("  %s: %s: %s" % (name, kind, reason))
    sys.stdout.flush()
    return 1 if a.fail else 0


if __name__ == "__main__":
    sys.exit(main())
