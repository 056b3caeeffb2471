#!/usr/bin/env python3
"""The fault runner's kept worktrees against a small git repository of the test's own: a kept tree
whose removal was cut short (only its build folder left) is made a worktree again, and nothing the
runner does there reaches the repository around it, whose uncommitted change and branch stay."""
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


if __name__ == "__main__":
    unittest.main()
