"""The floor that tools/bench.sh times the calculator against (bench/floor.cpp) must do the
calculator's work: given the same keys through a pipe, it writes the same bytes.

Paths come from BIGCALC and BIGCALC_FLOOR.
"""

import os
import random
import subprocess
import unittest

from patience import PATIENCE

BIGCALC = os.environ.get("BIGCALC", "build/bigcalc")
FLOOR = os.environ.get("BIGCALC_FLOOR", "build/bench/bigcalc_floor")


def random_digits(count, seed):
    r = random.Random(seed)
    return "".join(r.choice("0123456789") for _ in range(count))


class Floor(unittest.TestCase):
    def test_writes_what_the_calculator_writes(self):
        cases = [
            b"12\r34\r",
            # Enter before a digit, ignored keys, a line feed, a byte above 127, leading zeros.
            b"\rx0012\n\r 3a\xb54\r",
            b"0\r0\r",
            # Every column carries, into a new top digit.
            b"9" * 300 + b"\r" + b"9" * 200 + b"\r",
            # The shorter number as A and as B.
            b"7\r" + random_digits(1000, 1).encode() + b"\r",
            random_digits(1000, 2).encode() + b"\r3\r",
            (random_digits(400, 3) + "\r" + random_digits(700, 4) + "\rxy").encode(),
        ]
        for keys in cases:
            with self.subTest(keys=keys[:40]):
                ours, floor = (subprocess.run([program], input=keys, capture_output=True,
                                              timeout=PATIENCE) for program in (BIGCALC, FLOOR))
                self.assertEqual((ours.returncode, ours.stderr), (0, b""))
                self.assertEqual(floor.returncode, 0)
                self.assertEqual(floor.stdout, ours.stdout)


if __name__ == "__main__":
    unittest.main()
