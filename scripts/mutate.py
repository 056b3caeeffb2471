#!/usr/bin/env python3
"""Plants one change (a patch file) in a temporary worktree and runs the tests that cover it.

    python3 scripts/mutate.py FAULT.patch [--build-dir build] [--tests REGEX] [--keep] [-j N]

The patch is applied with `git apply` to a detached worktree of HEAD made under the build folder;
the tests that cover each patched file are found in the build graph of an existing build folder
(the objects compiled from the file or including it, then every target that depends on them,
directly or through order-only dependencies such as staged libraries a test loads at run time),
and matched against the test commands CTest knows. Those targets are built in the worktree
(ccache makes it cheap: run with CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1 as the normal build), the
tests run, and the last line says KILLED (a test failed), SURVIVED (all passed), NOT BUILT (the
planted change does not compile) or NO TESTS. The worktree is removed afterwards unless --keep.
Exit status: 0 killed, 1 survived, 2 usage or setup error, 3 not built, 4 no tests.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("patch")
    ap.add_argument("--build-dir", default=None, help="an existing build folder of this tree (default: build)")
    ap.add_argument("--tests", default=None, help="run the CTest tests matching this regex instead of finding them")
    ap.add_argument("--keep", action="store_true", help="keep the worktree and its build")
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

    # A short path: the export helper's tests put a local socket below their build folder, and a
    # socket's path has at most 107 bytes.
    tree = tempfile.mkdtemp(prefix="m", dir=ref_build)
    os.rmdir(tree)
    if run(["git", "-C", root, "worktree", "add", "--detach", "--quiet", tree, "HEAD"]).returncode != 0:
        die("git worktree add failed")
    status = 2
    try:
        if run(["git", "-C", tree, "apply", patch]).returncode != 0:
            die("the patch does not apply to HEAD")
        print(f"mutate: planted {os.path.basename(patch)} in {', '.join(files)}")
        build = os.path.join(tree, "b")
        env = dict(os.environ)
        env.setdefault("CCACHE_BASEDIR", "/work")
        env.setdefault("CCACHE_NOHASHDIR", "1")
        env.setdefault("CCACHE_MAXSIZE", "40G")
        cfg = run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                  env=env, capture_output=True)
        if cfg.returncode != 0:
            print(cfg.stdout[-3000:], cfg.stderr[-3000:])
            die("cmake failed in the worktree")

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
        env["QT_QPA_PLATFORM"] = "offscreen"
        listing = os.path.join(build, "mutant-tests.txt")
        with open(listing, "w") as f:
            f.write("\n".join(chosen) + "\n")
        # The tests by their numbers in the worktree's own listing: a pattern of every name passes
        # CTest's limit on regular expressions for a few hundred tests, and then matches none.
        own = run(["ctest", "--show-only=json-v1"], cwd=build, env=env, capture_output=True)
        if own.returncode != 0:
            die("CTest's listing of the worktree's build failed: " + (own.stderr or "").strip()[:200])
        wanted = set(chosen)
        numbers = [i for i, t in enumerate(json.loads(own.stdout).get("tests", []), 1) if t["name"] in wanted]
        if not numbers:
            print("NO TESTS")
            return 4
        r = run(["ctest", "-j", str(args.j), "--timeout", "300", "--output-on-failure",
                 "-I", "0,0,0," + ",".join(map(str, numbers))],
                cwd=build, env=env, capture_output=True)
        failed = [l.strip() for l in r.stdout.splitlines()
                  if re.search(r"\d+/\d+ Test", l) and re.search(r"\*\*\*(Failed|Exception|Timeout)|Not Run", l)]
        summary = [l for l in r.stdout.splitlines() if "tests passed" in l]
        print("\n".join(summary))
        if r.returncode != 0:
            for l in failed[:15]:
                print("  " + l)
            print("KILLED")
            status = 0
        else:
            print("SURVIVED")
            status = 1
    finally:
        if args.keep:
            print(f"mutate: kept {tree}")
        else:
            run(["git", "-C", root, "worktree", "remove", "--force", tree])
            shutil.rmtree(tree, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
