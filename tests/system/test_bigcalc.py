"""The calculator as a user meets it: on a pseudo-terminal, and with pipes for input and output.

Run with the program's path in BIGCALC.
"""

import fcntl
import os
import resource
import select
import signal
import subprocess
import termios
import time
import sys
import unittest

sys.set_int_max_str_digits(0)
BIGCALC = os.environ.get("BIGCALC", "build/bigcalc")

BANNER = b"\t\t\t  * Welcome To Program *\n\nEnter Number A :"
END_A = "bigcalc: input ended before number A was complete\n"
END_B = "bigcalc: input ended before number B was complete\n"


def transcript(product, sum_):
    return (BANNER + b"\n\n\nEnter Number B : \n\n*******************\n\n{A*B} ====> "
            + product + b"a+b = " + sum_)


def on_terminal(text):
    """What the terminal shows for program output: each "\\n" turned into "\\r\\n"."""
    return text.replace(b"\n", b"\r\n")


class Terminal:
    """The program on a fresh pseudo-terminal that is its controlling terminal."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.settings_at_start = termios.tcgetattr(self.slave)
        self.seen = b""

        def become_terminal_owner():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.process = subprocess.Popen(
            [BIGCALC], stdin=self.slave, stdout=self.slave, stderr=self.slave,
            start_new_session=True, preexec_fn=become_terminal_owner)

    def settings(self):
        return termios.tcgetattr(self.slave)

    def type(self, keys):
        os.write(self.master, keys)

    def read_until(self, expected, timeout=10.0):
        """Reads until the screen's text ends with `expected`; returns all of it so far."""
        deadline = time.monotonic() + timeout
        while not self.seen.endswith(expected):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"waited for {expected!r}, screen shows {self.seen!r}")
            self.read_some(left)
        return self.seen

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.seen += os.read(self.master, 65536)
            except OSError:  # the program has ended and closed its side
                return False
        return bool(ready)

    def quiet_for(self, seconds):
        """True when the program writes nothing for that long."""
        before = len(self.seen)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.read_some(deadline - time.monotonic())
        return len(self.seen) == before

    def wait(self, timeout=10.0):
        status = self.process.wait(timeout)
        while self.read_some(0.05):
            pass
        return status

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)


class OnATerminal(unittest.TestCase):
    def setUp(self):
        self.term = Terminal()
        self.addCleanup(lambda: self.term.close())

    def test_example_run_byte_for_byte_with_both_pauses(self):
        t = self.term
        t.read_until(b"Enter Number A :")
        t.type(b"12\r")
        t.read_until(b"Enter Number B : ")
        t.type(b"34\r")
        t.read_until(b"====> 408")
        self.assertTrue(t.quiet_for(0.5), "the sum came before a key was pressed")
        t.type(b"x")
        t.read_until(b"a+b = 46")
        self.assertTrue(t.quiet_for(0.3))
        self.assertIsNone(t.process.poll(), "ended before the second pause")
        t.type(b"y")
        self.assertEqual(t.wait(), 0)
        # The echo of each digit lands where it was typed: after its prompt.
        self.assertEqual(t.seen, on_terminal(transcript(b"408", b"46")).replace(
            b"A :\r\n", b"A :12\r\n").replace(b"B : \r\n", b"B : 34\r\n"))
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_keys_that_are_not_digits_are_neither_echoed_nor_kept(self):
        t = self.term
        t.read_until(b"Enter Number A :")
        # Enter first, letters, signs, space, Backspace, Ctrl-J, Delete, Ctrl+Left, F5, Esc.
        t.type(b"\r1x-+ \x7f\n\x1b[3~2\x1b[1;5D\x1b[15~3")
        time.sleep(0.05)
        t.type(b"\x1b")
        time.sleep(0.3)
        t.type(b"\r")
        t.read_until(b"A :123\r\n\r\n\r\nEnter Number B : ")
        t.type(b"2\r")
        t.read_until(b"====> 246")
        # One special key at the first pause satisfies both: the program ends after the sum.
        t.type(b"\x1b[A")
        self.assertEqual(t.wait(), 0)
        self.assertTrue(t.seen.endswith(b"====> 246a+b = 125"), t.seen)
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_terminal_is_switched_while_running_and_given_back(self):
        t = self.term
        t.read_until(b"Enter Number A :")
        running = t.settings()
        self.assertEqual(running[3] & (termios.ICANON | termios.ECHO), 0)
        self.assertEqual(running[0] & termios.ICRNL, 0)
        self.assertNotEqual(running[3] & termios.ISIG, 0, "Ctrl-C must still work")
        self.assertNotEqual(running[1] & termios.OPOST, 0)
        t.type(b"1\r1\rxx")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_signals_end_the_program_and_give_the_terminal_back(self):
        cases = [("Ctrl-C", b"\x03", None, signal.SIGINT),
                 ("Ctrl-\\", b"\x1c", None, signal.SIGQUIT),
                 ("SIGTERM", None, signal.SIGTERM, signal.SIGTERM),
                 ("SIGHUP", None, signal.SIGHUP, signal.SIGHUP)]
        self.term.close()
        for name, key, sent, expected in cases:
            with self.subTest(name):
                t = Terminal()
                try:
                    t.read_until(b"Enter Number A :")
                    t.type(b"12")
                    t.read_until(b":12")
                    if key:
                        t.type(key)
                    else:
                        t.process.send_signal(sent)
                    self.assertEqual(t.wait(), -expected)
                    self.assertEqual(t.settings(), t.settings_at_start)
                finally:
                    t.close()
        self.term = Terminal()  # for the cleanup


def run_piped(keys, stdout=subprocess.PIPE, timeout=60):
    """Runs the program with no terminal at all: keys from a pipe, output to `stdout`."""
    return subprocess.run([BIGCALC], input=keys, stdout=stdout, stderr=subprocess.PIPE,
                          start_new_session=True, timeout=timeout)


class ThroughPipes(unittest.TestCase):
    def test_output_and_status_for_every_way_the_input_ends(self):
        b_prompt = BANNER + b"\n\n\nEnter Number B : "
        cases = [
            (b"12\r34\rxy", transcript(b"408", b"46"), "", 0),
            (b"12\r34\r", transcript(b"408", b"46"), "", 0),
            (b"12\r34\rx", transcript(b"408", b"46"), "", 0),
            (b"\r007\r\n1\r", transcript(b"007", b"008"), "", 0),
            (b"0\r123\r", transcript(b"000", b"123"), "", 0),
            (b"", BANNER, END_A, 1),
            (b"12", BANNER, END_A, 1),
            (b"12\r", b_prompt, END_B, 1),
            (b"12\r3\n", b_prompt, END_B, 1),
        ]
        for keys, out, err, status in cases:
            with self.subTest(keys=keys):
                run = run_piped(keys)
                self.assertEqual(run.stdout, out)
                self.assertEqual(run.stderr.decode(), err)
                self.assertEqual(run.returncode, status)

    def test_escape_bytes_in_a_pipe_are_plain_bytes(self):
        run = run_piped(b"1\x1b[3~2\r5\r")  # with no terminal, the digit in Delete's bytes counts
        self.assertEqual(run.stdout, transcript(b"660", b"137"))
        self.assertEqual(run.returncode, 0)

    def test_unwritable_output_is_an_error(self):
        with open("/dev/full", "wb") as full:
            run = run_piped(b"12\r34\rxy", stdout=full)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stderr.decode(),
                         r"^bigcalc: cannot write standard output: No space left on device\n$")

    def test_a_closed_output_pipe_ends_the_program(self):
        process = subprocess.Popen([BIGCALC], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        process.stdout.close()
        _, err = process.communicate(b"12\r34\rxy", timeout=30)
        self.assertIn(process.returncode, (-signal.SIGPIPE, 1), err)

    def test_large_operands_are_exact(self):
        a = "9" * 3000
        b = "1" + "0" * 4999
        run = run_piped(f"{a}\r{b}\rxy".encode())
        self.assertEqual(run.returncode, 0)
        product, sum_ = run.stdout.split(b"====> ")[1].split(b"a+b = ")
        self.assertEqual(product, str(int(a) * int(b)).zfill(len(a) + len(b) - 1).encode())
        self.assertEqual(sum_, str(int(a) + int(b)).encode())


if __name__ == "__main__":
    unittest.main()
