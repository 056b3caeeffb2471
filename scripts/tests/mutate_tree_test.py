#!/usr/bin/env python3
"""The fault runner's kept worktrees against a small git repository of the test's own: a kept tree
whose removal was cut short (only its build folder left) is made a worktree again, and nothing the
runner does there reaches the repository around it, whose uncommitted change and branch stay; a
worktree's build is configured with the normal build's flags, so that it meets the compiler cache."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import mutate  # noqa: E402


def git(*args, cwd):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True, text=True).stdout.strip()


class KeptTree(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.repo = os.path.join(self.tmp.name, "repo")
        os.makedirs(self.repo)
        git("init", "-q", "-b", "work", cwd=self.repo)
        with open(os.path.join(self.repo, "f.txt"), "w") as f:
            f.write("committed\n")
        git("add", "f.txt", cwd=self.repo)
        git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "one", cwd=self.repo)
        self.head = git("rev-parse", "HEAD", cwd=self.repo)
        with open(os.path.join(self.repo, "f.txt"), "w") as f:
            f.write("the user's change\n")
        self.saved_root = mutate.ROOT
        mutate.ROOT = self.repo
        # what a cut-short removal leaves: the build folder, no worktree
        self.tree = os.path.join(self.repo, "build", "s1")
        os.makedirs(os.path.join(self.tree, "b"))

    def tearDown(self):
        mutate.ROOT = self.saved_root
        self.tmp.cleanup()

    def assertRepositoryUntouched(self):
        with open(os.path.join(self.repo, "f.txt")) as f:
            self.assertEqual(f.read(), "the user's change\n")
        self.assertEqual(git("symbolic-ref", "--short", "HEAD", cwd=self.repo), "work")

    def test_putting_back_a_leftover_is_refused(self):
        with self.assertRaises(SystemExit):
            mutate.restore_tree(self.tree, self.head)
        self.assertRepositoryUntouched()

    def test_a_leftover_is_made_a_worktree_again(self):
        mutate.prepare_tree(self.tree, self.head, dict(os.environ))  # its configure fails: no project
        self.assertRepositoryUntouched()
        self.assertTrue(mutate.is_own_worktree(self.tree))
        self.assertEqual(git("rev-parse", "HEAD", cwd=self.tree), self.head)
        with open(os.path.join(self.tree, "f.txt")) as f:
            self.assertEqual(f.read(), "committed\n")
        # a planted change there is put back there only
        with open(os.path.join(self.tree, "f.txt"), "w") as f:
            f.write("planted\n")
        mutate.restore_tree(self.tree, self.head)
        with open(os.path.join(self.tree, "f.txt")) as f:
            self.assertEqual(f.read(), "committed\n")
        self.assertRepositoryUntouched()



class ConfiguredAsTheNormalBuild(unittest.TestCase):
    def test_a_new_build_and_one_of_other_flags_take_the_normal_flags(self):
        with tempfile.TemporaryDirectory() as tmp:
            repo = os.path.join(tmp, "repo")
            os.makedirs(repo)
            git("init", "-q", "-b", "work", cwd=repo)
            with open(os.path.join(repo, "CMakeLists.txt"), "w") as f:
                f.write("cmake_minimum_required(VERSION 3.16)\nproject(t C CXX)\n")
            git("add", "CMakeLists.txt", cwd=repo)
            git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "one", cwd=repo)
            head = git("rev-parse", "HEAD", cwd=repo)
            saved = mutate.ROOT
            mutate.ROOT = repo
            try:
                tree = os.path.join(repo, "build", "s0")
                build = os.path.join(tree, "b")
                self.assertTrue(mutate.prepare_tree(tree, head, dict(os.environ)))
                self.assertTrue(mutate.has_flags(build))
                # configured by hand with the default flags: configured again
                subprocess.run(["cmake", "-S", tree, "-B", build, "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g"],
                               check=True, capture_output=True)
                self.assertFalse(mutate.has_flags(build))
                self.assertTrue(mutate.prepare_tree(tree, head, dict(os.environ)))
                self.assertTrue(mutate.has_flags(build))
            finally:
                mutate.ROOT = saved


if __name__ == "__main__":
    unittest.main()
