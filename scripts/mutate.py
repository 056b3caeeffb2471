#!/usr/bin/env python3
"""Plants one change (a patch file) in a kept worktree and runs the tests that cover it.

    python3 scripts/mutate.py FAULT.patch [--build-dir build] [--tests REGEX] [--keep] [-j N]

The patch is applied with `git apply` to a worktree of HEAD kept under the build folder (build/mt0;
a second run at the same time takes mt1, and so on), whose own build folder (mt0/b) is kept from run
to run: a fault rebuilds only what it touches, the rest is the last run's build or a compiler-cache
hit (ccache, with CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1 as the normal build). The tests that
cover each patched file are found in the build graph of an existing build folder (the objects
compiled from the file or including it, then every target that depends on them, directly or
through order-only dependencies such as staged libraries a test loads at run time), and matched
against the test commands CTest knows. The tests run as the test command runs them: no display
(QT_QPA_PLATFORM=offscreen), a HOME, TMPDIR and XDG_RUNTIME_DIR of the run's own, and a failed test
run once more before it counts. The last line says KILLED (a test failed twice), SURVIVED (all
passed), NOT BUILT (the planted change does not compile) or NO TESTS. The worktree is put back to
HEAD afterwards, unless --keep leaves the fault planted.
Exit status: 0 killed, 1 survived, 2 usage or setup error, 3 not built, 4 no tests.
"""
import argparse
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A failed test runs once more before it counts, as in the test command.
RETRY = ["--repeat", "until-pass:2"]


def run(cmd, **kw):
    return subprocess.run(cmd, check=False, text=True, **kw)


def die(message, status=2):
    print(f"mutate: {message}", file=sys.stderr)
    sys.exit(status)


def patched_files(patch):
    names = []
    for line in open(patch, encoding="utf-8", errors="replace"):
        m = re.match(r"^\+\+\+ (?:b/)?(\S+)", line)
        if m and m.group(1) != "/dev/null":
            names.append(m.group(1))
    return names


def split_ninja(text):
    """Splits a ninja path list on unescaped spaces and unescapes it."""
    out, cur, i = [], [], 0
    while i < len(text):
        c = text[i]
        if c == "$" and i + 1 < len(text):
            cur.append(text[i + 1])
            i += 2
            continue
        if c == " ":
            if cur:
                out.append("".join(cur))
                cur = []
        else:
            cur.append(c)
        i += 1
    if cur:
        out.append("".join(cur))
    return out


def parse_build_graph(build_dir):
    """Maps every node of build.ninja to the outputs of the edges that read it (any kind of input)."""
    readers = {}
    with open(os.path.join(build_dir, "build.ninja"), encoding="utf-8", errors="replace") as f:
        text = f.read().replace("$\n", "")
    for line in text.splitlines():
        if not line.startswith("build "):
            continue
        # "build OUT [| IMPLICIT_OUT]: RULE IN [| IMPLICIT] [|| ORDER_ONLY]"; a ':' inside a path is escaped as "$:"
        body = line[len("build "):]
        m = re.search(r"(?<!\$):", body)
        if not m:
            continue
        outs = [o for o in split_ninja(body[: m.start()]) if o != "|"]
        ins = split_ninja(body[m.end():])[1:]  # the first word is the rule
        for node in ins:
            if node in ("|", "||", "|@"):
                continue
            readers.setdefault(node, set()).update(outs)
    return readers


def objects_including(build_dir, files):
    """Objects whose recorded dependencies (the deps log of an earlier build) name one of the files."""
    result = run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True)
    objects, current = set(), None
    for line in result.stdout.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":")[0]
        elif current and line.strip():
            dep = os.path.normpath(os.path.join(build_dir, line.strip()))
            if dep in files:
                objects.add(current)
    return objects


def test_env(env):
    """The test command's surroundings for one run: its own HOME, TMPDIR and XDG_RUNTIME_DIR, no
    display. Returns the environment and the folder to remove afterwards. (Only for the tests: the
    compiler cache is found through the user's HOME.)"""
    # a short path: a local socket's path has at most 107 bytes
    home = tempfile.mkdtemp(prefix="lmvt", dir="/tmp")
    tmp, runtime = os.path.join(home, "tmp"), os.path.join(home, "run")
    os.mkdir(tmp)
    os.mkdir(runtime, 0o700)
    e = dict(env, HOME=home, TMPDIR=tmp, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen")
    for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY"):
        e.pop(k, None)
    return e, home


def test_outcomes(output):
    """{test name: its last outcome} from CTest's progress lines: with the retry a test that failed
    once and then passed shows both, and only the last counts. An outcome is "Passed", or what CTest
    says instead ("***Failed", "Subprocess aborted***Exception:", "***Timeout", "***Not Run"). A
    name may hold spaces (a parameter's value): the outcome is what follows the name's dots."""
    last, names = {}, {}
    for m in re.finditer(r"^[ \t]*(?:\d+/\d+ )?Test[ \t]+#(\d+): (.+?) \.*[ \t]*(Passed|[A-Za-z ]*\*{3}[^\n]*?)"
                         r"[ \t]+[\d.]+ sec[ \t]*$", output, re.M):
        names[m.group(1)] = m.group(2)
        last[m.group(1)] = m.group(3).strip()
    return {names[k]: v for k, v in last.items()}


def prepare_tree(tree, head, env):
    """A worktree at `head` with its build folder tree/b, made once and kept: a kept one is moved to
    `head` and cleaned of what an earlier fault left (its build folder kept)."""
    if os.path.isdir(tree) and not is_own_worktree(tree):
        # what a removal cut short left (its build folder, say) is no worktree: git run in it would
        # act on the tree around it, the user's own, and force its checkout over their changes
        run(["git", "-C", ROOT, "worktree", "prune"])
        shutil.rmtree(tree, ignore_errors=True)
        if os.path.isdir(tree):
            return False
    if not os.path.isdir(tree):
        if run(["git", "-C", ROOT, "worktree", "add", "--detach", "--quiet", tree, head]).returncode != 0:
            return False
    else:
        restore_tree(tree, head)
    build = os.path.join(tree, "b")
    # a link cut short by an interrupted run leaves a program without its execute bit, which ninja
    # takes as built and which breaks CTest's listing of every test of this build
    for top, _, names in os.walk(build):
        for name in names:
            path = os.path.join(top, name)
            if name.endswith("_test") and os.path.isfile(path) and not os.access(path, os.X_OK):
                os.remove(path)
    # the flags of the normal build (scripts/build.sh): other flags would miss the compiler cache and
    # compile the whole suite again in every worktree
    flags = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo"] + [f"-D{k}={v}" for k, v in BUILD_FLAGS.items()]
    if not os.path.isfile(os.path.join(build, "build.ninja")) or not has_flags(build):
        cfg = run(["cmake", "-S", tree, "-B", build, "-G", "Ninja"] + flags, env=env, capture_output=True)
        if cfg.returncode != 0:
            print(cfg.stdout[-3000:], cfg.stderr[-3000:])
            return False
    else:
        # a test file added since this build was configured is a program of its own, unknown to
        # the build until its globs are checked again: without this its tests are never chosen
        run(["ninja", "-C", build, "build.ninja"], env=env, capture_output=True)
    return True


# As scripts/build.sh configures the normal build (line tables only).
BUILD_FLAGS = {"CMAKE_C_FLAGS_RELWITHDEBINFO": "-O2 -g1 -DNDEBUG", "CMAKE_CXX_FLAGS_RELWITHDEBINFO": "-O2 -g1 -DNDEBUG"}


def has_flags(build):
    """Whether a configured build folder holds the normal build's flags."""
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
            cache = f.read()
    except OSError:
        return False
    return all(re.search(rf"^{k}:\w+={re.escape(v)}$", cache, re.M) for k, v in BUILD_FLAGS.items())


def is_own_worktree(tree):
    """Whether `tree` is the top of a git worktree of its own (not a folder inside another one)."""
    top = run(["git", "-C", tree, "rev-parse", "--show-toplevel"], capture_output=True)
    return top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(tree)


def restore_tree(tree, head):
    """Puts a worktree back to `head`: the planted files as they were, a file a fault added gone."""
    if not is_own_worktree(tree):
        die(f"{tree} is no worktree of its own: nothing there is put back")
    run(["git", "-C", tree, "checkout", "--quiet", "--force", "--detach", head])
    run(["git", "-C", tree, "clean", "-fdq", "-e", "/b"])


def build_env():
    env = dict(os.environ)
    env.setdefault("CCACHE_BASEDIR", "/work")
    env.setdefault("CCACHE_NOHASHDIR", "1")
    env.setdefault("CCACHE_MAXSIZE", "40G")
    return env


def take_tree(ref_build):
    """The first kept worktree no other run holds (build/mt0, mt1, ...), and its held lock."""
    for n in range(16):
        tree = os.path.join(ref_build, f"mt{n}")
        lock = open(tree + ".lock", "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        return tree, lock
    die("every kept worktree is held by another run")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("patch")
    ap.add_argument("--build-dir", default=None, help="an existing build folder of this tree (default: build)")
    ap.add_argument("--tests", default=None, help="run the CTest tests matching this regex instead of finding them")
    ap.add_argument("--keep", action="store_true", help="leave the fault planted in the kept worktree")
    ap.add_argument("-j", type=int, default=min(10, os.cpu_count() or 1))
    args = ap.parse_args()

    root = run(["git", "rev-parse", "--show-toplevel"], capture_output=True,
               cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
    if not root:
        die("not inside a git tree")
    patch = os.path.abspath(args.patch)
    if not os.path.isfile(patch):
        die(f"no patch file {args.patch}")
    ref_build = os.path.abspath(args.build_dir or os.path.join(root, "build"))
    if not os.path.isfile(os.path.join(ref_build, "build.ninja")):
        die(f"{ref_build} is no configured build folder (the tests are found in its build graph)")
    files = patched_files(patch)
    if not files:
        die("the patch names no file")

    tree, lock = take_tree(ref_build)
    head = run(["git", "-C", root, "rev-parse", "HEAD"], capture_output=True).stdout.strip()
    env = build_env()
    status = 2
    home = None
    try:
        if not prepare_tree(tree, head, env):
            die("the kept worktree could not be made or configured")
        if run(["git", "-C", tree, "apply", patch]).returncode != 0:
            die("the patch does not apply to HEAD")
        print(f"mutate: planted {os.path.basename(patch)} in {', '.join(files)}")
        build = os.path.join(tree, "b")

        # The tests CTest knows, and the program each runs (and any program in its arguments).
        # the test discovery starts widget programs: they need a platform plug-in with no display
        show = run(["ctest", "--show-only=json-v1"], cwd=ref_build, capture_output=True,
                   env=dict(env, QT_QPA_PLATFORM="offscreen"))
        if show.returncode != 0:
            # a program that cannot be listed (one being linked by another build, say): not "no tests"
            die("CTest's listing of the reference build failed: " + (show.stderr or "").strip()[:200])
        tests = json.loads(show.stdout).get("tests", [])

        def programs_of(test):
            cmd = test.get("command") or []
            return [os.path.normpath(c) for c in cmd if c.startswith(ref_build)]

        if args.tests:
            chosen = [t["name"] for t in tests if re.search(args.tests, t["name"])]
            wanted_targets = set()
            for t in tests:
                if t["name"] in chosen:
                    wanted_targets.update(os.path.relpath(p, ref_build) for p in programs_of(t))
        else:
            readers = parse_build_graph(ref_build)
            absolute = {os.path.normpath(os.path.join(root, f)) for f in files}
            start = set(objects_including(ref_build, absolute))
            for f in absolute:
                start.update(readers.get(os.path.relpath(f, ref_build), ()))
                start.update(readers.get(f, ()))
            if not start:
                die("nothing in the build graph reads the patched files (is the reference build built?)", 4)
            reached, todo = set(start), list(start)
            while todo:
                for nxt in readers.get(todo.pop(), ()):
                    if nxt not in reached:
                        reached.add(nxt)
                        todo.append(nxt)
            chosen, wanted_targets = [], set()
            for t in tests:
                progs = [os.path.relpath(p, ref_build) for p in programs_of(t)]
                hit = [p for p in progs if p in reached]
                if hit:
                    chosen.append(t["name"])
                    wanted_targets.update(hit)
        if not chosen:
            print("NO TESTS")
            return 4
        print(f"mutate: {len(chosen)} tests in {len(wanted_targets)} programs: "
              + " ".join(sorted(os.path.basename(p) for p in wanted_targets)))
        b = run(["cmake", "--build", build, f"-j{args.j}", "--target"] + sorted(wanted_targets), env=env,
                capture_output=True)
        if b.returncode != 0:
            tail = [l for l in b.stdout.splitlines() if "error" in l][:20]
            print("\n".join(tail))
            print("NOT BUILT")
            return 3
        tenv, home = test_env(env)
        # The tests by their numbers in the worktree's own listing: a pattern of every name passes
        # CTest's limit on regular expressions for a few hundred tests, and then matches none.
        own = run(["ctest", "--show-only=json-v1"], cwd=build, env=tenv, capture_output=True)
        if own.returncode != 0:
            die("CTest's listing of the worktree's build failed: " + (own.stderr or "").strip()[:200])
        wanted = set(chosen)
        numbers = [i for i, t in enumerate(json.loads(own.stdout).get("tests", []), 1) if t["name"] in wanted]
        if not numbers:
            print("NO TESTS")
            return 4
        r = run(["ctest", "-j", str(args.j), "--timeout", "300", "--output-on-failure"] + RETRY +
                ["-I", "0,0,0," + ",".join(map(str, numbers))],
                cwd=build, env=tenv, capture_output=True)
        outcomes = test_outcomes(r.stdout)
        failed = sorted(n for n, o in outcomes.items() if o != "Passed")
        retried = sorted(n for n in outcomes if outcomes[n] == "Passed" and
                         re.search(r"Test\s+#\d+: " + re.escape(n) + r" \.*[^\n]*\*{3}", r.stdout))
        summary = [l for l in r.stdout.splitlines() if "tests passed" in l]
        print("\n".join(summary))
        for n in retried:
            print(f"  passed on its retry: {n}")
        if r.returncode != 0:
            for n in failed[:15]:
                print(f"  {n} ({outcomes[n]})")
            print("KILLED")
            status = 0
        else:
            print("SURVIVED")
            status = 1
    finally:
        if home:
            shutil.rmtree(home, ignore_errors=True)
        if args.keep:
            print(f"mutate: kept {tree} with the fault planted (the next run puts it back)")
        else:
            restore_tree(tree, head)
        lock.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
