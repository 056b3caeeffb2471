#!/usr/bin/env python3
"""The build's GoogleTest registration, in a small project of its own run by ctest: a case whose
suite set-up failed is a failure (GoogleTest prints "SKIPPED" beside it too), a case that skips
itself is skipped, a case that passes passes; every case has folders of its own, a runtime folder
of the user's alone among them."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CTEST = os.environ.get("CTEST_COMMAND", "ctest")
CMAKE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

PROBE = r"""
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
TEST(OwnFolders, HoldARuntimeFolderOfTheUsersAlone) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* own = std::getenv("DORRIN_TEST_FOLDERS");
    ASSERT_TRUE(runtime && own);
    EXPECT_EQ(std::string(runtime), std::string(own) + "/runtime");
    struct stat st;
    ASSERT_EQ(::stat(runtime, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}
struct Broken : ::testing::Test {
    static void SetUpTestSuite() { FAIL() << "the suite's set-up broke"; }
};
TEST_F(Broken, SetUpFails) { SUCCEED(); }
TEST(Skips, WhenTold) { GTEST_SKIP() << "nothing to test here"; }
TEST(Steady, Passes) { EXPECT_EQ(2, 1 + 1); }
TEST(Fails, InItsBody) { GTEST_SKIP() << "skipped first"; }
TEST(Fails, AfterASkipInTheSameRun) { ADD_FAILURE() << "a failure"; }
"""

LISTS = """cmake_minimum_required(VERSION 3.16)
project(probe CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake)
set(LMV_BUILD_TESTS ON)
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
include(LmvCommon)
lmv_add_gtest(probe_test SOURCES probe.cpp LABELS probe)
"""


class FailedSetUpPrinter(unittest.TestCase):
    def test_a_failed_suite_set_up_fails_and_a_skip_is_a_skip(self):
        with tempfile.TemporaryDirectory() as d:
            shutil.copytree(CMAKE_DIR, os.path.join(d, "cmake"), ignore=shutil.ignore_patterns("tests"))
            with open(os.path.join(d, "CMakeLists.txt"), "w") as f:
                f.write(LISTS)
            with open(os.path.join(d, "probe.cpp"), "w") as f:
                f.write(PROBE)
            build = os.path.join(d, "b")
            subprocess.run([CMAKE, "-S", d, "-B", build], check=True, capture_output=True)
            subprocess.run([CMAKE, "--build", build], check=True, capture_output=True)
            ran = subprocess.run([CTEST, "-j2"], cwd=build, capture_output=True, text=True)
        out = ran.stdout
        self.assertNotEqual(ran.returncode, 0, out)
        failed = set(re.findall(r"^\s*\d+ - (\S+) \(Failed\)", out.split("FAILED:", 1)[-1], re.M))
        skipped = set(re.findall(r"^\s*\d+ - (\S+) \(Skipped\)", out, re.M))
        self.assertEqual(failed, {"Broken.SetUpFails", "Fails.AfterASkipInTheSameRun"}, out)
        self.assertEqual(skipped, {"Skips.WhenTold", "Fails.InItsBody"}, out)
        self.assertRegex(out, r"Test +#\d+: Steady\.Passes \.+ +Passed")
        self.assertRegex(out, r"Test +#\d+: OwnFolders\.HoldARuntimeFolderOfTheUsersAlone \.+ +Passed")


if __name__ == "__main__":
    unittest.main()
