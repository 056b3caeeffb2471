#!/usr/bin/env python3
"""The README's examples that correct photographs on this machine, run as a reader follows them: in
the README's order, each from the repository's folder, over a folder of photographs in a home of
its own. Each must end with status 0, and every picture they write must be a correction of an
original (a byte-for-byte copy of lmv-correct's own correction of it), and every photograph they
hand to lmv-correct an original, never one of their own outputs. The examples for other hosts (the
stage at /opt/lumivant) are not run.
Exit 1, naming what failed, otherwise.
Usage: check_readme_examples.py --build BUILD [README]"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PICTURES = (".jpg", ".jpeg", ".png", ".tif", ".tiff")
# The photographs of the home, by where they lie below ~/Pictures, and the sample each copies.
ALBUM = {
    "IMG_0042.jpg": "rocket.jpg",
    "trip/rocket.jpg": "rocket.jpg",
    "trip/chelsea.jpg": "chelsea_orient6.jpg",
}


def code_blocks(text):
    """The README's indented code blocks, in order, each as its lines without the indent."""
    blocks, block, blank = [], [], True
    for line in text.splitlines():
        if line.startswith("    ") and (block or blank):
            block.append(line[4:])
        else:
            if block:
                blocks.append("\n".join(block))
            block = []
        blank = line.strip() == ""
    if block:
        blocks.append("\n".join(block))
    return blocks


def examples(text):
    """The blocks that correct with the stage of this machine's build."""
    return [b for b in code_blocks(text) if "build/stage/bin/lmv-correct" in b and "/opt/lumivant" not in b]


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def pictures(*folders):
    found = {}
    for folder in folders:
        for path in folder.rglob("*"):
            if path.is_file() and path.suffix.lower() in PICTURES:
                found[path] = (path.stat().st_mtime_ns, digest(path))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("readme", nargs="?", default=str(ROOT / "README.md"))
    a = ap.parse_args()
    build = Path(a.build).resolve()
    correct = build / "stage/bin/lmv-correct"
    if not correct.exists():
        print("%s is not built" % correct)
        return 1
    blocks = examples(Path(a.readme).read_text(encoding="utf-8"))
    if not blocks:
        print("%s: no example corrects with build/stage/bin/lmv-correct" % a.readme)
        return 1
    if any("parallel " in b for b in blocks) and not shutil.which("parallel"):
        print("GNU parallel is not installed (scripts/install-deps.sh installs it)")
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as top:
        top = Path(top)
        # The repository as the reader has it, without what the examples could leave behind in the
        # real one. Its lmv-correct notes the folder and the command line of each call, then is the
        # built one (which finds its libraries beside its own bin/).
        repo, home, refs = top / "repo", top / "home", top / "refs"
        calls = top / "calls"
        (repo / "build/stage/bin").mkdir(parents=True)
        noting = repo / "build/stage/bin/lmv-correct"
        noting.write_text('#!/bin/sh\n{ printf "%%s\\0" "$PWD" "$@"; printf "\\n"; } >>"%s"\nexec "%s" "$@"\n'
                          % (calls, correct))
        noting.chmod(0o755)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=str(home), TMPDIR=str(top), QT_QPA_PLATFORM="offscreen")
        samples = ROOT / "testdata/photos"
        originals = {}
        for place, sample in ALBUM.items():
            path = home / "Pictures" / place
            path.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(samples / sample, path)
            originals[path] = digest(path)
        # What a correction of each original is; a correction of a correction is none of these.
        refs.mkdir()
        corrections = {}
        for path in originals:
            out = refs / ("%d%s" % (len(corrections), path.suffix))
            done = subprocess.run([str(correct), "--platform", str(path), str(out)], env=env,
                                  capture_output=True, text=True)
            if done.returncode != 0:
                print("lmv-correct could not correct %s: %s" % (path, done.stderr.strip()))
                return 1
            corrections[digest(out)] = path
        (home / ".parallel").mkdir()
        (home / ".parallel/will-cite").touch()  # GNU parallel's notice is no part of the example
        before = pictures(home, repo)
        for n, block in enumerate(blocks, 1):
            first = block.splitlines()[0]
            done = subprocess.run(["bash", "-c", block], cwd=repo, env=env, capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL)
            if done.returncode != 0:
                failures.append("example %d (%s) ended with status %d: %s" %
                                (n, first, done.returncode, done.stderr.strip()[-400:]))
            after = pictures(home, repo)
            written = {p: s for p, s in after.items() if before.get(p) != s}
            if not written:
                failures.append("example %d (%s) wrote no picture" % (n, first))
            for path, (_, sha) in sorted(written.items()):
                if path in originals:
                    failures.append("example %d (%s) changed the original %s" % (n, first, path))
                elif sha not in corrections:
                    failures.append("example %d (%s) wrote %s, which is no correction of an original (a "
                                    "correction of a correction?)" % (n, first, path.relative_to(top)))
            before = after
        for path, sha in originals.items():
            if digest(path) != sha:
                failures.append("the original %s changed" % path.relative_to(top))
        # Each call's photograph (the one before its output) is an original.
        for record in (calls.read_bytes().split(b"\n") if calls.exists() else []):
            if not record:
                continue
            cwd, *args = [os.fsdecode(x) for x in record.split(b"\0")[:-1]]
            given = Path(cwd, args[-2]).resolve() if len(args) >= 2 else None
            if given not in originals:
                failures.append("lmv-correct was given %s, which is no original (%s)" % (given, " ".join(args)))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
