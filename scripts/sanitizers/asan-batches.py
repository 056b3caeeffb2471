#!/usr/bin/env python3
"""The whole test suite under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, in batches.

Each sanitized test program carries the whole static raw library (~265 MB: the sanitizer keeps every
global alive, so unused sections are not dropped); all of them at once need over 100 GB. So the
libraries and programs are built first, then test programs a batch at a time: built, their tests run,
deleted. Reports and failures are kept in build-asan/asan-logs/.

  scripts/sanitizers/asan-batches.py [--batch N] [--jobs J] [--only REGEX] [--keep]

--only picks test programs by target name (e.g. 'rawlib_import'; --others adds the tests outside test programs);
--keep leaves the programs built.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FLAGS = "-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer"


def sanitizer_env():
    env = dict(os.environ)
    # intercept_tls_get_addr=0 and verify_asan_link_order=0: see asan.sh for their reasons.
    env["ASAN_OPTIONS"] = "detect_leaks=1:fast_unwind_on_malloc=0:allocator_may_return_null=1:intercept_tls_get_addr=0:verify_asan_link_order=0"
    env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(ROOT, "scripts/sanitizers/lsan.supp")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def run(cmd, **kw):
    print("+", " ".join(shlex.quote(c) for c in cmd), flush=True)
    return subprocess.run(cmd, **kw)


def ninja_targets(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], capture_output=True, text=True,
                         check=True).stdout
    tests = []
    for line in out.splitlines():
        m = re.match(r"^tests/([^:/]+): CXX_EXECUTABLE_LINKER", line)
        if m:
            tests.append(m.group(1))
    return sorted(set(tests))


def default_inputs(build, programs):
    """What `all` builds, without the test programs (each folder's `all` opened in turn)."""
    todo, found = ["all"], []
    while todo:
        out = subprocess.run(["ninja", "-C", build, "-t", "query", todo.pop()], capture_output=True, text=True,
                             check=True).stdout
        reading = False
        for line in out.splitlines():
            if line.strip().startswith("input:"):
                reading = True
            elif line.strip().startswith("outputs:"):
                break
            elif reading and line.startswith("    "):
                name = line.strip()
                if name == "all" or name.endswith("/all"):
                    todo.append(name)
                elif name[len("tests/"):] not in programs:
                    found.append(name)
    return sorted(set(found))


def listed_tests(build, env):
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, env=env, capture_output=True,
                         text=True).stdout
    return json.loads(out)["tests"]


def run_tests(build, env, numbers, log, jobs):
    """Runs the given ctest numbers; answers the names of those that failed."""
    if not numbers:
        return []
    failed_file = os.path.join(build, "Testing/Temporary/LastTestsFailed.log")
    if os.path.exists(failed_file):
        os.remove(failed_file)
    spec = "0,0,0," + ",".join(str(n) for n in numbers)
    with open(log, "w") as f:
        run(["nice", "-n", "19", "ctest", "-I", spec, "-j", str(jobs), "--timeout", "900",
             "--output-on-failure"], cwd=build, env=env, stdout=f, stderr=subprocess.STDOUT)
    failed = []
    if os.path.exists(failed_file):
        with open(failed_file) as f:
            failed = [line.strip().split(":", 1)[1] for line in f if ":" in line]
    return failed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--batch", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("LMV_JOBS", "4")))
    ap.add_argument("--only", default="")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--others", action="store_true", help="also the tests that are not in a test program")
    ap.add_argument("--skip-libraries", action="store_true", help="the libraries and programs are built")
    a = ap.parse_args()
    build = os.environ.get("LMV_ASAN_DIR", os.path.join(ROOT, "build-asan"))
    logs = os.path.join(build, "asan-logs")
    os.makedirs(logs, exist_ok=True)
    env = sanitizer_env()
    if not os.path.exists(os.path.join(build, "build.ninja")):
        run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
             "-DLMV_BUILD_BENCHMARKS=OFF", "-DCMAKE_C_FLAGS=" + FLAGS, "-DCMAKE_CXX_FLAGS=" + FLAGS,
             "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined",
             "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"], check=True)
    ninja = ["nice", "-n", "19", "ninja", "-C", build, "-j", str(a.jobs), "-k", "0"]
    every = ninja_targets(build)
    programs = [t for t in every if re.search(a.only, t)]
    tests_dir = os.path.join(build, "tests")
    failures = []

    if not a.skip_libraries:
        run(ninja + default_inputs(build, set(every)))
    if not a.only or a.others:
        # Tests whose command is not a test program (generators' checks, staged programs).
        listed = listed_tests(build, env)
        own = [i + 1 for i, t in enumerate(listed)
               if t.get("command") and not t["command"][0].startswith(tests_dir + "/")]
        failures += run_tests(build, env, own, os.path.join(logs, "batch-00-other.log"), a.jobs)

    for k in range(0, len(programs), a.batch):
        batch = programs[k:k + a.batch]
        index = k // a.batch + 1
        started = time.time()
        run(ninja + ["tests/" + p for p in batch])
        paths = {os.path.join(tests_dir, p) for p in batch}
        listed = listed_tests(build, env)
        numbers = [i + 1 for i, t in enumerate(listed) if t.get("command") and t["command"][0] in paths]
        missing = [p for p in batch if not os.path.exists(os.path.join(tests_dir, p))]
        failures += ["%s (not built)" % p for p in missing]
        log = os.path.join(logs, "batch-%02d-%s.log" % (index, batch[0]))
        failed = run_tests(build, env, numbers, log, a.jobs)
        failures += failed
        print("batch %d: %d programs, %d tests, %d failed, %.0f s" % (
            index, len(batch), len(numbers), len(failed), time.time() - started), flush=True)
        if not a.keep:
            for p in paths:
                if os.path.exists(p):
                    os.remove(p)
    with open(os.path.join(logs, "failures.txt"), "a") as f:
        f.write("".join(x + "\n" for x in failures))
    print("%d failures (%s)" % (len(failures), os.path.join(logs, "failures.txt")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
