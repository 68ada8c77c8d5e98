"""A whole run under valgrind: no memory errors, and every heap block freed by the end."""

import os
import subprocess
import unittest

from patience import PATIENCE

BIGCALC = os.environ.get("BIGCALC", "build/bigcalc")


class UnderValgrind(unittest.TestCase):
    def run_valgrind(self, keys):
        return subprocess.run(
            ["valgrind", "--leak-check=full", "--show-leak-kinds=all", "--error-exitcode=99",
             BIGCALC], input=keys, capture_output=True, start_new_session=True,
            timeout=PATIENCE * 2.5)

    def test_every_block_is_freed(self):
        for keys, status in [(b"\r123456789\r0098765\rxy", 0), (b"12\r34\r", 0),
                             (b"12\r3", 1)]:
            with self.subTest(keys=keys):
                run = self.run_valgrind(keys)
                report = run.stderr.decode()
                self.assertEqual(run.returncode, status, report)
                self.assertIn("All heap blocks were freed", report)
                self.assertIn("ERROR SUMMARY: 0 errors", report)


if __name__ == "__main__":
    unittest.main()
