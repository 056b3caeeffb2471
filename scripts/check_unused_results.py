#!/usr/bin/env python3
"""Fails on a product call site that drops the answer of a call that can fail.

  scripts/check_unused_results.py [--build DIR] [--jobs N] [--files REGEX] [--root DIR]

The compiler sees the project's own fallible calls ([[nodiscard]], -Werror=unused-result) but not
a virtual call, and Qt 5 and the C library mark none of theirs. This runs clang-tidy's
bugprone-unused-return-value over every product translation unit of the build's compile
database (CMAKE_EXPORT_COMPILE_COMMANDS), given the calls below, together with clang's own
unused-result warning (which also sees a [[nodiscard]] call through a virtual one). Test and
benchmark sources, and files the build generates, are not checked.

A drop that is meant is written (void)call(...) with a comment saying why; clang-tidy takes the
cast for a use. Every site found is listed as file:line:col with its source line, and any site
fails the check. A translation unit clang cannot read fails it as well: its sites are unseen.

A translation unit costs clang-tidy about 3 s of one processor; what it found is kept in a cache
(--cache, default ~/.cache/lmv-unused-results) under a key made of the tool's version, the checks,
the compile command and the contents of the source, together with the contents of every header
the compiler reads for it as it was read (asked of the compiler itself, -M, not of the last
build's dependency log, which misses a header a unit newly includes until it is built): a kept
result stands only while each of them is as it was.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The calls of Qt and the C library whose answer says whether a file, a folder, a statement or an
# image reached its place. (QSettings::sync answers nothing: its status() is read after it.)
CHECKED = [
    # files: open, write, flush, commit, rename, remove, copy
    "::QIODevice::open", "::QFile::open", "::QFileDevice::open", "::QSaveFile::open",
    "::QTemporaryFile::open", "::QIODevice::write", "::QIODevice::putChar",
    "::QFileDevice::flush", "::QSaveFile::commit", "::QFile::rename", "::QFile::remove",
    "::QFile::copy", "::QFile::link", "::QFile::moveToTrash", "::QFileDevice::resize",
    "::QFile::resize", "::QFileDevice::setPermissions", "::QFile::setPermissions",
    "::QLockFile::lock", "::QLockFile::tryLock",
    # folders: make and remove
    "::QDir::mkdir", "::QDir::mkpath", "::QDir::rmdir", "::QDir::rmpath",
    "::QDir::removeRecursively", "::QDir::remove", "::QDir::rename",
    # the C library
    "::fopen", "::fwrite", "::fclose", "::fsync", "::fdatasync",
    "::write", "::pwrite", "::ftruncate", "::rename", "::renameat", "::remove", "::unlink",
    "::mkdir", "::rmdir", "::link", "::linkat", "::symlink",
    "::std::fopen", "::std::fwrite", "::std::fclose",
    "::std::rename", "::std::remove", "::close",
    # statements
    "::QSqlQuery::exec", "::QSqlQuery::execBatch", "::QSqlDatabase::open",
    "::QSqlDatabase::transaction", "::QSqlDatabase::commit", "::QSqlDatabase::rollback",
    # SQLite's own interface (the usage store): a step, an exec or an open that failed stored nothing
    "::sqlite3_open", "::sqlite3_open_v2", "::sqlite3_exec", "::sqlite3_step", "::sqlite3_prepare_v2",
    "::sqlite3_prepare_v3", "::sqlite3_close", "::sqlite3_close_v2", "::sqlite3_bind_text",
    "::sqlite3_bind_int", "::sqlite3_bind_int64", "::sqlite3_bind_blob", "::sqlite3_bind_double",
    "::sqlite3_busy_timeout", "::sqlite3_wal_checkpoint_v2",
    # outside programs: a wait that timed out left the program running, its output unread
    "::QProcess::waitForFinished",
    # images
    "::QImage::save", "::QPixmap::save", "::QImageWriter::write", "::QPicture::save",
    # a TIFF tag libtiff refused is missing from the written file
    "::TIFFSetField",
    # the raw library's settings files (Qt's own QSettings::sync answers nothing)
    "::BSettings::sync",
]

CHECKS = "-*,bugprone-unused-return-value,clang-diagnostic-unused-result"
# Where a dropped answer is seen: the project's sources, headers too, never what the build makes,
# the benchmarks or the test helpers (cmake/gtest).
SKIPPED_TOP = {"bench", "build", "Testing", "testdata", "docs", "resources", "cmake"}
SKIPPED_PARTS = {"tests", "testsupport"}
SITE = re.compile(r"^(?P<file>/[^:]+):(?P<line>\d+):(?P<col>\d+): (?P<kind>warning|error): (?P<text>.*?)"
                  r"(?: \[(?P<check>[\w.,-]+)\])?$")
DROP_CHECKS = {"bugprone-unused-return-value", "clang-diagnostic-unused-result"}


def is_product(path, root):
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(root))
    if rel.startswith(".."):
        return False
    parts = rel.split(os.sep)
    if parts[0] in SKIPPED_TOP or parts[0].startswith("build"):
        return False
    return not (set(parts[:-1]) & SKIPPED_PARTS)


def tidy_program():
    for name in ("clang-tidy-14", "clang-tidy"):
        found = shutil.which(name)
        if found:
            return found
    sys.exit("check_unused_results: clang-tidy is not installed (apt-get install clang-tidy-14)")


def config():
    return json.dumps({"CheckOptions": [
        {"key": "bugprone-unused-return-value.CheckedFunctions", "value": ";".join(CHECKED)}]})


def header_filter(root):
    tops = sorted(d for d in os.listdir(root)
                  if os.path.isdir(os.path.join(root, d)) and not d.startswith(".")
                  and d not in SKIPPED_TOP and not d.startswith("build"))
    # Headers are named as the compile command reaches them: from the build folder, "../app/x.h".
    names = "(" + "|".join(map(re.escape, tops)) + ")/"
    return "^(([.][.]/)+" + names + "|" + re.escape(os.path.realpath(root)) + "/" + names + ")"


def tidy_version(tidy):
    return subprocess.run([tidy, "--version"], capture_output=True, text=True).stdout.strip()


def unit_deps(entry):
    """The files the compiler reads for the unit as it stands now (its -M list), or None."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry.get("arguments", []))
    if words and os.path.basename(words[0]) == "ccache":
        words = words[1:]
    command, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            command.append(word)
    command[1:1] = ["-M"]
    done = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True, errors="replace")
    if done.returncode != 0 or ":" not in done.stdout:
        return None
    text = done.stdout.split(":", 1)[1].replace("\\\n", " ")
    return sorted({os.path.realpath(os.path.join(entry["directory"], word)) for word in text.split()})


class Cache:
    """What clang-tidy found in a unit, by the key of everything it read."""

    def __init__(self, folder, salt):
        self.folder, self.salt, self.hashes = folder, salt, {}
        if folder:
            os.makedirs(folder, exist_ok=True)

    def digest(self, path):
        if path not in self.hashes:
            try:
                with open(path, "rb") as f:
                    self.hashes[path] = hashlib.sha1(f.read()).hexdigest()
            except OSError:
                self.hashes[path] = "missing"
        return self.hashes[path]

    def key(self, entry, source):
        if not self.folder:
            return None
        h = hashlib.sha256(self.salt.encode())
        h.update(entry.get("command", " ".join(entry.get("arguments", []))).encode())
        h.update(source.encode() + b"\0" + self.digest(source).encode())
        return h.hexdigest()

    def get(self, key):
        """The sites kept under the key while every file the unit read is as it was, else None."""
        if not key:
            return None
        path = os.path.join(self.folder, key)
        try:
            with open(path, encoding="utf-8") as f:
                found = json.load(f)
            if not isinstance(found, dict) or any(self.digest(p) != d for p, d in found["read"].items()):
                return None
            os.utime(path)
            return [tuple(s) for s in found["sites"]]
        except (OSError, ValueError, KeyError, AttributeError):
            return None

    def put(self, key, sites, read):
        if not key or read is None:
            return
        temp = os.path.join(self.folder, key + ".%d.tmp" % os.getpid())
        with open(temp, "w", encoding="utf-8") as f:
            json.dump({"read": {p: self.digest(p) for p in read}, "sites": sorted(sites)}, f)
        os.replace(temp, os.path.join(self.folder, key))

    def prune(self, days=30):
        if not self.folder:
            return
        old = time.time() - days * 86400
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            try:
                if os.path.getmtime(path) < old:
                    os.remove(path)
            except OSError:
                pass


def run_one(tidy, build, root, source, entry, cache):
    # What the unit reads is taken before clang-tidy reads it: a header changed in between is
    # then seen as changed at the next run.
    read = unit_deps(entry) if cache.folder else None
    done = subprocess.run(
        [tidy, "-p", build, "--quiet", "--checks=" + CHECKS, "--config=" + config(),
         "--header-filter=" + header_filter(root), "--extra-arg=-Wno-unknown-warning-option", source],
        capture_output=True, text=True, errors="replace")
    sites, unread = [], []
    for line in done.stdout.splitlines():
        m = SITE.match(line)
        if not m:
            continue
        if m.group("check") in DROP_CHECKS:
            sites.append((os.path.realpath(m.group("file")), int(m.group("line")), int(m.group("col"))))
        elif m.group("kind") == "error":
            unread.append(line)
    if done.returncode != 0 and not sites and not unread:
        unread.append(done.stderr.strip().splitlines()[-1] if done.stderr.strip() else "clang-tidy failed")
    return source, sites, unread, read


def source_line(path, line):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for n, text in enumerate(f, 1):
                if n == line:
                    return text.strip()
    except OSError:
        pass
    return ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=ROOT, help="the source tree (default: this checkout)")
    ap.add_argument("--build", default=os.environ.get("LMV_BUILD_DIR", os.path.join(ROOT, "build")),
                    help="the build folder holding compile_commands.json")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--files", default="", help="only sources whose path matches this expression")
    ap.add_argument("--cache", default=os.environ.get("LMV_UNUSED_RESULTS_CACHE", os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "lmv-unused-results")),
                    help="folder of the kept results; empty: none")
    args = ap.parse_args()
    started = time.monotonic()

    database = os.path.join(args.build, "compile_commands.json")
    try:
        with open(database, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        sys.exit(f"check_unused_results: no compile database ({e}); configure the build first")
    only = re.compile(args.files) if args.files else None
    units = {}
    for e in entries:
        source = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if source not in units and is_product(source, args.root) and (not only or only.search(e["file"])):
            units[source] = e
    sources = sorted(units)
    tidy = tidy_program()
    cache = Cache(args.cache, "\n".join([tidy_version(tidy), CHECKS, config(), header_filter(args.root)]))
    keys = {s: cache.key(units[s], s) for s in sources}
    sites, unread, kept = set(), [], 0
    todo = []
    for source in sources:
        found = cache.get(keys[source])
        if found is None:
            todo.append(source)
        else:
            kept += 1
            sites.update(found)
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        for source, found, errors, read in pool.map(
                lambda s: run_one(tidy, args.build, args.root, s, units[s], cache), todo):
            found = [s for s in found if is_product(s[0], args.root)]
            sites.update(found)
            unread.extend(f"{os.path.relpath(source, args.root)}: {e}" for e in errors)
            if not errors:
                cache.put(keys[source], found, read)
    cache.prune()

    root = os.path.realpath(args.root)
    for path, line, col in sorted(sites):
        print(f"{os.path.relpath(path, root)}:{line}:{col}: {source_line(path, line)}", file=sys.stderr)
    for e in unread:
        print(f"not read: {e}", file=sys.stderr)
    print(f"check_unused_results: {len(sources)} translation units ({kept} kept from the last run), "
          f"{len(sites)} dropped answers, {len(unread)} not read, {time.monotonic() - started:.0f} s", file=sys.stderr)
    if sites:
        print("Each of these drops the answer of a call that can fail: check it (a message, a failed "
              "status), or write (void) with a comment saying why the drop is meant.", file=sys.stderr)
    return 1 if sites or unread else 0


if __name__ == "__main__":
    sys.exit(main())
