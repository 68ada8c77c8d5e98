"""The program built for another processor, run under its emulator (qemu-user): whole runs
through pipes, checked against Python's integers, and on a pseudo-terminal with special keys,
both pauses and Ctrl-C. The native build's tests cover the terminal layer in full; these show
that the same program on the other processor computes the same and handles its terminal the same.

Run with BIGCALC (the program) and BIGCALC_EMULATOR (the command that runs it, its arguments
separated by spaces).

Emulation is slow, and slower still on a busy machine: numbers are kept small, and every wait
is for what the screen or the process must show, with a deadline of a minute.
"""

import os
import random
import shlex
import signal
import subprocess
import sys
import unittest

from dialogue import PRODUCT, PROMPT_A, PROMPT_B, transcript, until_a
from test_bigcalc import BIGCALC, END_A, PATIENCE, Terminal, example_run, screen

sys.set_int_max_str_digits(0)
COMMAND = shlex.split(os.environ.get("BIGCALC_EMULATOR", "")) + [BIGCALC]


def results(a, b):
    """The product and the sum as the program shows them: with the leading zeros that long
    multiplication and addition keep."""
    product = str(int(a) * int(b)).zfill(len(a) + len(b) - 1)
    sum_ = str(int(a) + int(b)).zfill(max(len(a), len(b)))
    return product.encode(), sum_.encode()


class EmulatedTerminal(Terminal):
    def __init__(self, **kwargs):
        super().__init__(command=COMMAND, **kwargs)


class ThroughPipes(unittest.TestCase):
    def run_piped(self, keys):
        return subprocess.run(COMMAND, input=keys, capture_output=True, start_new_session=True,
                              timeout=PATIENCE)

    def test_results_match_python_integers(self):
        r = random.Random(64)

        def number(length):
            return "".join(r.choice("0123456789") for _ in range(length))

        pairs = [("12", "34"), ("007", "1"), ("0", "123"), ("9" * 60, "9" * 45),
                 # Nodes by the hundred thousand: the node pool's blocks up to their largest.
                 ("3", number(100_000))]
        pairs += [(number(r.randint(1, 300)), number(r.randint(1, 300))) for _ in range(6)]
        for a, b in pairs:
            with self.subTest(a=a[:20], a_digits=len(a), b=b[:20], b_digits=len(b)):
                run = self.run_piped(f"{a}\r{b}\rxy".encode())
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertEqual(run.stdout, transcript(*results(a, b)))

    def test_input_that_ends_before_a_number_is_complete(self):
        run = self.run_piped(b"12")
        self.assertEqual((run.returncode, run.stdout, run.stderr.decode()), (1, until_a(), END_A))


class OnATerminal(unittest.TestCase):
    def setUp(self):
        self.term = None
        self.addCleanup(lambda: self.term and self.term.close())

    def test_a_dialogue_with_special_keys_and_both_pauses(self):
        self.term = EmulatedTerminal()
        # Left arrow, a letter and F5 among the digits: none of them enters one.
        example_run(self, self.term, b"1\x1b[Dx2\x1b[15~\r")

    def test_ctrl_c_in_a_long_product_ends_it_and_gives_the_terminal_back(self):
        # The product would take minutes here: it is surely still running when Ctrl-C comes,
        # with its progress figure shown at once, which Ctrl-C must wipe.
        columns = 80
        self.term = t = EmulatedTerminal(env={"BIGCALC_PROGRESS_DELAY_MS": "0"}, columns=columns)
        t.start_product_until_its_figure(20_000)
        t.type(b"\x03")
        self.assertEqual(t.wait(), -signal.SIGINT)
        lines, cursor = screen(t.seen, columns)
        self.assertEqual(lines[-1], PRODUCT.decode().rstrip())
        self.assertEqual(cursor, (len(lines) - 1, len(PRODUCT)))
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_ctrl_c_in_a_long_product_on_a_terminal_that_is_not_the_controlling_one(self):
        """As under `setsid -w`: the terminal's own signals cannot reach the program, whose input
        watcher, the one thread it starts, reads Ctrl-C while the product runs. (Its stack is
        sized by the C library's least, 128 KiB on arm64 against 16 KiB on amd64 and armhf.)"""
        self.term = t = EmulatedTerminal(controlling=False)
        t.read_until(PROMPT_A)
        t.type(b"7" * 12_000 + b"\r")
        t.read_until(PROMPT_B)
        t.type(b"7" * 12_000 + b"\r")
        t.read_until(PRODUCT)
        t.type(b"\x03")
        self.assertEqual(t.wait(), -signal.SIGINT)
        self.assertTrue(t.seen.endswith(PRODUCT), "the product was finished")
        self.assertEqual(t.settings(), t.settings_at_start)


if __name__ == "__main__":
    unittest.main()
