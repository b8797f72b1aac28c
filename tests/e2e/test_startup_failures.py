"""Starts that cannot succeed end with status 101 and one report on standard error,
and leave no tray item behind."""

import unittest

from harness import (INDICATOR_LIBRARIES, DesktopCase, existing_indicator_files, figure,
                     hide_files_prefix)

FAILED_STATUS = 101


class StartupFailureTest(DesktopCase):

    def test_no_display(self):
        for label, display in (("DISPLAY unset", None), ("DISPLAY naming no server", ":4242")):
            with self.subTest(label):
                program = self.start_norvek(DISPLAY=display)
                status = program.wait(timeout=30)
                stderr = program.stderr()
                figure(f"exit status, {label}", status)
                figure(f"stderr, {label}", repr(stderr))
                self.assertEqual(status, FAILED_STATUS)
                self.assertTrue(stderr.startswith("Failed to initialize gtk backend!"), stderr)
                self.assertGreater(len(stderr.strip()), len("Failed to initialize gtk backend!"),
                                   "the report carries no error text from the toolkit")
                self.assertEqual([i for i in self.tray.history() if i.owner_pid == program.pid], [])

    def test_no_indicator_library(self):
        hidden = existing_indicator_files()
        self.assertTrue(hidden, "no indicator library on this system to hide")
        figure("files hidden behind /dev/null", hidden)
        program = self.start_norvek(prefix=hide_files_prefix(hidden))
        status = program.wait(timeout=60)
        stderr = program.stderr()
        figure("exit status", status)
        figure("stderr", repr(stderr))
        self.assertEqual(status, FAILED_STATUS)

        message = "Failed to load ayatana-appindicator3 or appindicator3 dynamic library"
        lines = stderr.splitlines()
        at = [index for index, line in enumerate(lines) if message in line]
        self.assertEqual(len(at), 1, f"the report appears {len(at)} times:\n{stderr}")
        loader_lines = lines[at[0] + 1: at[0] + 1 + len(INDICATOR_LIBRARIES)]
        self.assertEqual(len(loader_lines), len(INDICATOR_LIBRARIES), stderr)
        # One loader error per name, in the order they were tried.
        for name, line in zip(INDICATOR_LIBRARIES, loader_lines):
            with self.subTest(library=name):
                self.assertIn(name, line)
        self.assertEqual([i for i in self.tray.history() if i.owner_pid == program.pid], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
