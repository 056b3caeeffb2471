#!/usr/bin/env python3
"""cmake/keep_warnings.sh and check_build_warnings.py over a small build: a compile that warns is
kept and listed, also when the compiler cache answers it; one that no longer warns is cleared."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.join(HERE, "..", "..", "cmake", "keep_warnings.sh")
CHECK = os.path.join(HERE, "..", "check_build_warnings.py")
CXX = shutil.which("c++") or shutil.which("g++")
CCACHE = shutil.which("ccache")

WARNS = "int f(int a, int b) { if (a) if (b) return 1; else return 2; return 0; }\n"
CLEAN = "int f(int a, int b) { if (a) { if (b) return 1; else return 2; } return 0; }\n"


class KeptWarnings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.build = os.path.join(self.dir, "build")
        os.makedirs(os.path.join(self.build, "objs"))
        self.source = os.path.join(self.dir, "a.cpp")
        self.object = os.path.join(self.build, "objs", "a.cpp.o")
        self.env = dict(os.environ, CCACHE_DIR=os.path.join(self.dir, "ccache"), CCACHE_NOHASHDIR="1")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def compile(self, text, cache=False):
        with open(self.source, "w") as f:
            f.write(text)
        cmd = [LAUNCHER] + ([CCACHE] if cache else []) + [CXX, "-Wall", "-o", "objs/a.cpp.o", "-c", self.source]
        return subprocess.run(cmd, cwd=self.build, env=self.env, capture_output=True, text=True)

    def check(self):
        done = subprocess.run([sys.executable, CHECK, self.build], capture_output=True, text=True)
        return done.returncode, done.stdout

    def test_a_warning_is_kept_and_listed_until_a_clean_compile(self):
        done = self.compile(WARNS)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("dangling-else", done.stderr, "the compiler's words still reach the build log")
        status, said = self.check()
        self.assertEqual(status, 1, said)
        self.assertIn("objs/a.cpp.o was built with a warning", said)
        self.assertIn("dangling-else", said)
        # A build that makes nothing anew still fails on it.
        self.assertEqual(self.check()[0], 1)
        done = self.compile(CLEAN)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.check(), (0, ""))
        self.assertEqual(sorted(os.listdir(os.path.join(self.build, "objs"))), ["a.cpp.o"])

    def test_a_failed_compile_keeps_its_status(self):
        done = self.compile("int f( {\n")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("error", done.stderr)

    def test_a_record_whose_output_is_gone_is_left_to_the_next_build(self):
        self.compile(WARNS)
        os.remove(self.object)
        self.assertEqual(self.check()[0], 0)

    @unittest.skipUnless(CCACHE, "ccache is not installed")
    def test_a_cache_hit_keeps_the_warning_too(self):
        self.assertEqual(self.compile(WARNS, cache=True).returncode, 0)
        # A fresh build folder: the object comes from the cache.
        os.remove(self.object)
        os.remove(self.object + ".warnings")
        done = self.compile(WARNS, cache=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        stats = subprocess.run([CCACHE, "--print-stats"], env=self.env, capture_output=True, text=True).stdout
        hits = {k: int(v) for k, v in (l.split("\t") for l in stats.splitlines() if "\t" in l)}
        self.assertGreater(hits.get("direct_cache_hit", 0) + hits.get("preprocessed_cache_hit", 0), 0, stats)
        self.assertIn("dangling-else", done.stderr)
        status, said = self.check()
        self.assertEqual(status, 1, said)
        self.assertIn("dangling-else", said)


if __name__ == "__main__":
    unittest.main()
