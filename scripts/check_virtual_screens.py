#!/usr/bin/env python3
"""Every virtual X server a test or a tool starts takes its display number itself (-displayfd).

Tests that probed /tmp/.X11-unix for a free number and started Xvfb on it raced each other under a
parallel run: two took one number, one server failed, and its test ran its program on the other
test's display, which went away with that test. So:
- C and C++ sources start Xvfb only through rawlib/testsupport/VirtualScreen.h, and only that file
  probes the X sockets' folder;
- a shell or Python line that runs Xvfb passes -displayfd, and none runs xvfb-run (it probes);
- a shell script that probes the sockets' folder looks for a display no server takes (a number
  from 59536 up, above the range a server finding its own number tries).
Exits 1 naming each line that breaks a rule."""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELPER = os.path.join("rawlib", "testsupport", "VirtualScreen.h")
SKIPPED = {".git", "node_modules"}
C_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp")
SCRIPT_SUFFIXES = (".sh", ".bash", ".py")
FIRST_FREE = 59536  # 65536 minus the X server's TCP base port


def skipped_dir(name):
    return name in SKIPPED or name.startswith("build")


def code_of(line, suffix):
    """The line without its comment (roughly: enough for these rules)."""
    if suffix in C_SUFFIXES:
        return line.split("//", 1)[0]
    stripped = line.lstrip()
    return "" if stripped.startswith("#") else line


def check_file(rel, text):
    faults = []
    suffix = os.path.splitext(rel)[1]
    is_helper = rel == HELPER
    last_n = None
    for number, line in enumerate(text.splitlines(), 1):
        code = code_of(line, suffix)
        where = f"{rel}:{number}"
        if suffix in C_SUFFIXES:
            if is_helper:
                continue
            if re.search(r'"Xvfb"', code):
                faults.append(f"{where}: starts Xvfb itself; use lmvtest::VirtualScreen or startVirtualScreen")
            if "/tmp/.X11-unix" in code or re.search(r'"/tmp/\.X[^"]*-lock', code):
                faults.append(f"{where}: probes the X sockets' folder; use lmvtest::VirtualScreen or unreachableDisplay")
            continue
        if rel == os.path.join("scripts", "check_virtual_screens.py") or \
                rel == os.path.join("scripts", "tests", "check_virtual_screens_test.py"):
            continue
        m = re.search(r"\bn=(\d+)\b", code)
        if m:
            last_n = int(m.group(1))
        if re.search(r"\bxvfb-run\b", code):
            faults.append(f"{where}: runs xvfb-run, which probes for a free display; run Xvfb -displayfd")
        runs = re.search(r"(^\s*|[;&|(`]\s*|\bexec\s+)Xvfb\b", code) or re.search(r"[\"']Xvfb[\"']", code)
        if runs and "-displayfd" not in code:
            faults.append(f"{where}: runs Xvfb without -displayfd")
        if "/tmp/.X11-unix" in code and (last_n is None or last_n < FIRST_FREE):
            faults.append(f"{where}: probes the X sockets' folder below display {FIRST_FREE}, where a server may take it")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=ROOT)
    args = parser.parse_args()
    faults = []
    for folder, dirs, files in os.walk(args.root):
        dirs[:] = sorted(d for d in dirs if not skipped_dir(d))
        for name in sorted(files):
            if not name.endswith(C_SUFFIXES + SCRIPT_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, args.root)
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError as e:
                faults.append(f"{rel}: cannot be read: {e}")
                continue
            if "Xvfb" in text or "xvfb-run" in text or "/tmp/.X" in text:
                faults.extend(check_file(rel, text))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
