#!/usr/bin/env python3
"""check_unused_results.py over a small built tree: the drops it lists, the ones it leaves (a cast
to void, a tested answer, a test folder), and that a changed header is read again rather than
answered from the cache."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_unused_results.py")

SOURCE = """\
#include <cstdio>
#include "h.h"
struct Store { virtual ~Store() = default; [[nodiscard]] virtual bool save() = 0; };
bool keep(FILE* f, Store& s, const char* p) {
    fwrite(p, 1, 1, f);                      // dropped: line 5
    (void)fflush(f);                         // meant
    if (fclose(f) != 0) return false;        // tested
    s.save();                                // dropped through a virtual call: line 8
    return close(f);
}
"""
HEADER_KEPT = "#include <cstdio>\ninline bool close(FILE* f) { return std::fclose(f) == 0; }\n"
HEADER_DROPPED = "#include <cstdio>\ninline bool close(FILE* f) { std::fclose(f); return true; }\n"
TEST = "#include <cstdio>\nvoid t(FILE* f) { fclose(f); }\n"
# The calls of the library list the compiler cannot see, declared as their headers declare them.
LIBRARY_CALLS = """\
extern "C" int close(int);
struct sqlite3; struct sqlite3_stmt; struct tiff;
extern "C" int sqlite3_step(sqlite3_stmt*);
extern "C" int sqlite3_exec(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
extern "C" int TIFFSetField(tiff*, unsigned, ...);
class QProcess { public: bool waitForFinished(int msecs = 30000); };
void calls(int fd, sqlite3* db, sqlite3_stmt* s, tiff* t, QProcess& p) {
    close(fd);                               // line 8
    sqlite3_step(s);                         // line 9
    sqlite3_exec(db, "", nullptr, nullptr, nullptr);
    TIFFSetField(t, 256u, 1);                // line 11
    p.waitForFinished();                     // line 12
    if (close(fd) != 0 || sqlite3_step(s) != 0 || !TIFFSetField(t, 256u, 1) || !p.waitForFinished()) return;
}
"""


@unittest.skipUnless(shutil.which("clang-tidy-14") or shutil.which("clang-tidy"), "clang-tidy is not installed")
@unittest.skipUnless(shutil.which("ninja") and shutil.which("c++"), "ninja and a compiler are needed")
class UnusedResults(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.build = os.path.join(self.root, "build")
        # Beside the tree, as the user's cache folder is: a folder in it would be one more to check.
        self.cache = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.cache)
        os.makedirs(self.build)
        self.write("src/a.cpp", SOURCE)
        self.write("src/h.h", HEADER_KEPT)
        self.write("src/tests/t.cpp", TEST)
        rules = textwrap.dedent("""\
            rule cc
              command = c++ -std=c++17 -MD -MF $out.d -c $in -o $out
              depfile = $out.d
              deps = gcc
            build a.o: cc ../src/a.cpp
            build t.o: cc ../src/tests/t.cpp
            """)
        self.write("build/build.ninja", rules)
        units = [{"directory": self.build, "file": f"../src/{f}", "command": f"c++ -std=c++17 -c ../src/{f} -o {o}"}
                 for f, o in (("a.cpp", "a.o"), ("tests/t.cpp", "t.o"))]
        self.write("build/compile_commands.json", json.dumps(units))
        subprocess.run(["ninja", "-C", self.build], check=True, capture_output=True)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        done = subprocess.run([sys.executable, SCRIPT, "--root", self.root, "--build", self.build,
                               "--cache", self.cache, "--jobs", "2"], capture_output=True, text=True)
        listed = sorted(line.split(": ", 1)[0] for line in done.stderr.splitlines()
                        if line.startswith("src/"))
        return done.returncode, listed, done.stderr

    def test_drops_are_listed_meant_and_tested_answers_are_not(self):
        status, listed, err = self.check()
        self.assertEqual(status, 1, err)
        self.assertEqual([site.rsplit(":", 1)[0] for site in listed], ["src/a.cpp:5", "src/a.cpp:8"], err)
        self.assertIn("0 kept from the last run", err)

    def test_a_mended_tree_passes_and_a_changed_header_is_read_again(self):
        self.write("src/a.cpp", SOURCE.replace("    fwrite(p", "    (void)fwrite(p").replace("    s.save();", "    (void)s.save();"))
        status, listed, err = self.check()
        self.assertEqual((status, listed), (0, []), err)
        status, listed, err = self.check()
        self.assertEqual((status, listed), (0, []), err)
        self.assertIn("1 kept from the last run", err)
        # Not rebuilt: the dependency log still names the header, whose text is what counts.
        self.write("src/h.h", HEADER_DROPPED)
        status, listed, err = self.check()
        self.assertEqual(status, 1, err)
        self.assertEqual([site.rsplit(":", 1)[0] for site in listed], ["src/h.h:2"], err)
        self.assertIn("0 kept from the last run", err)

    def test_a_header_a_unit_newly_includes_is_read_without_a_build(self):
        self.write("src/a.cpp", SOURCE.replace("    fwrite(p", "    (void)fwrite(p").replace("    s.save();", "    (void)s.save();"))
        status, listed, err = self.check()
        self.assertEqual((status, listed), (0, []), err)
        # The unit now includes a header the last build never saw it read; no build runs.
        self.write("src/g.h", "#include <cstdio>\ninline void g(FILE* f) { (void)std::fclose(f); }\n")
        self.write("src/a.cpp", "#include \"g.h\"\n" + SOURCE.replace("    fwrite(p", "    (void)fwrite(p")
                   .replace("    s.save();", "    (void)s.save();"))
        status, listed, err = self.check()
        self.assertEqual((status, listed), (0, []), err)
        self.write("src/g.h", "#include <cstdio>\ninline void g(FILE* f) { std::fclose(f); }\n")
        status, listed, err = self.check()
        self.assertEqual(status, 1, err)
        self.assertEqual([site.rsplit(":", 1)[0] for site in listed], ["src/g.h:2"], err)

    def test_the_library_list_holds_close_sqlite_tiff_and_process_waits(self):
        self.write("src/a.cpp", LIBRARY_CALLS)
        status, listed, err = self.check()
        self.assertEqual(status, 1, err)
        self.assertEqual([site.rsplit(":", 1)[0] for site in listed],
                         ["src/a.cpp:10", "src/a.cpp:11", "src/a.cpp:12", "src/a.cpp:8", "src/a.cpp:9"], err)


if __name__ == "__main__":
    unittest.main()
