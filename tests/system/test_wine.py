"""The Windows build under wine: on a terminal, in tmux, the way a user meets it, and with no
console at all.

Run with BIGCALC_EXE (the program), WINE64, WINEPREFIX (a prefix of the test's own, already set
up) and WINEDEBUG=-all.

Wine draws its console slowly and in pieces, so every step waits for the screen to show what it
must, never for a fixed time. Wine 8 delivers no key at all for F1 to F12, Home, End or a lone
Esc on a terminal; those keys are wine's limit, not the program's, and are not tried here.
"""

import os
import random
import shlex
import subprocess
import sys
import time
import unittest

from dialogue import TEXT, results_line, until_a
from patience import PATIENCE

sys.set_int_max_str_digits(0)
BIGCALC_EXE = os.environ.get("BIGCALC_EXE", "build-windows/bigcalc.exe")
WINE64 = os.environ.get("WINE64", "/usr/lib/wine/wine64")
# Wine starts slowly, and draws its console slowly.
WINE_PATIENCE = PATIENCE * 1.5


def wine_command(exe=None):
    return [WINE64, os.path.abspath(exe or BIGCALC_EXE)]


class WineConsole:
    """The program under wine in a tmux pane of its own; once it ends, the pane says how."""

    started = 0

    def __init__(self, exe=None):
        WineConsole.started += 1
        self.socket = f"bigcalc-wine-{os.getpid()}-{WineConsole.started}"
        environment = " ".join(f"{name}={shlex.quote(os.environ.get(name, ''))}"
                               for name in ("WINEPREFIX", "WINEDEBUG"))
        # The figure of a long product shows at once, so that the longer products here show it
        # and their results are checked with it wiped.
        environment += " BIGCALC_PROGRESS_DELAY_MS=0"
        command = " ".join(shlex.quote(part) for part in wine_command(exe))
        self.tmux("new-session", "-d", "-x", "1000", "-y", "50",
                  f"env {environment} {command}; echo; echo ended-with-$?; sleep 600")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def screen(self):
        """The screen's text. Wine wraps long lines itself, so the pane is wide enough for none
        to wrap."""
        return self.tmux("capture-pane", "-p", "-t", "0")

    def type(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def wait_for(self, text, timeout=WINE_PATIENCE):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError(f"waited for {text!r}; the screen shows:\n{self.screen()}")

    def settled(self, quiet=1.0, timeout=WINE_PATIENCE):
        """The screen once it has not changed for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last, since = self.screen(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            screen = self.screen()
            if screen != last:
                last, since = screen, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return screen
        raise AssertionError(f"the screen never settled:\n{last}")

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def results(screen):
    """The product and the sum as the screen shows them."""
    return results_line(next(line for line in screen.splitlines() if TEXT.PRODUCT in line))


class OnAConsole(unittest.TestCase):
    def setUp(self):
        self.console = WineConsole()
        self.addCleanup(self.console.close)

    def test_the_example_dialogue(self):
        c = self.console
        c.wait_for(TEXT.PROMPT_A)
        c.type("12", "Enter")
        c.wait_for(TEXT.PROMPT_B.rstrip())
        c.type("34", "Enter")
        c.wait_for(TEXT.PRODUCT + "408")
        self.assertNotIn(TEXT.SUM.rstrip(), c.settled(), "the sum came before a key was pressed")
        c.type("x")
        c.wait_for(TEXT.SUM + "46")
        self.assertNotIn("ended-with", c.settled(), "ended before the second pause")
        c.type("y")
        screen = c.wait_for("ended-with-0")
        lines = [line.rstrip() for line in screen.splitlines()]
        start = lines.index(TEXT.BANNER.expandtabs())
        self.assertEqual(lines[start:start + 10], [
            TEXT.BANNER.expandtabs(), "", TEXT.PROMPT_A + "12", "", "", TEXT.PROMPT_B + "34", "",
            TEXT.STARS, "", TEXT.PRODUCT + "408" + TEXT.SUM + "46"])

    def test_long_numbers_typed_in_chunks(self):
        r = random.Random(8)
        a = "".join(r.choice("0123456789") for _ in range(300))
        b = "0" + "".join(r.choice("0123456789") for _ in range(249))
        c = self.console
        c.wait_for(TEXT.PROMPT_A)
        for number, prompt in ((a, TEXT.PROMPT_A), (b, TEXT.PROMPT_B)):
            for start in range(0, len(number), 60):
                c.type("x" + number[start:start + 60])
                c.wait_for(prompt + number[:start + 60])
            c.type("Enter")
        c.wait_for(TEXT.PRODUCT)
        c.type("x")
        c.wait_for(TEXT.SUM)
        c.type("y")
        screen = c.wait_for("ended-with-0")
        self.assertEqual(results(screen), (str(int(a) * int(b)).zfill(len(a) + len(b) - 1),
                                           str(int(a) + int(b)).zfill(len(a))))

    def test_special_keys_never_add_a_digit(self):
        c = self.console
        c.wait_for(TEXT.PROMPT_A)
        c.type("1", "Left", "Right", "Up", "Down", "Delete", "Insert", "PageUp", "PageDown", "2",
               "Enter")
        c.wait_for(TEXT.PROMPT_B.rstrip())
        c.type("3", "Delete", "Enter")
        c.wait_for(TEXT.PRODUCT + "36")
        # Two codes: the first pause takes one, the second the other, and the program ends.
        c.type("Up")
        screen = c.wait_for("ended-with-0")
        self.assertIn(TEXT.PROMPT_A + "12\n", screen)
        self.assertEqual(results(screen), ("36", "15"))


class WithNoConsole(unittest.TestCase):
    def test_the_keys_end_at_once(self):
        # Outside any terminal the runtime's key read has no console to read: the keys have
        # ended, whatever is piped in (the console, not standard input, is where keys come from).
        run = subprocess.run(wine_command(), input=b"12\r34\r\r\r", capture_output=True,
                             start_new_session=True, timeout=WINE_PATIENCE)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"bigcalc: input ended before number A was complete\r\n")
        self.assertEqual(run.stdout,
                         until_a(newline=b"\r\n"))

    def test_the_command_line(self):
        for args, out, err, status in [
                (["--version"],
                 rb"^bigcalc \d+\.\d+\.\d+\r\n(.*\r\n)*"
                 rb"LICENSE\.txt, beside bigcalc\.exe in its zip\.\r\n$",
                 b"", 0),
                (["--help"], rb"^Usage: bigcalc ", b"", 0),
                (["--frobnicate"], rb"^$", b"bigcalc: unrecognized option '--frobnicate'\r\n"
                 b"Try 'bigcalc --help' for more information.\r\n", 2)]:
            with self.subTest(args=args):
                run = subprocess.run(wine_command() + args, stdin=subprocess.DEVNULL,
                                     capture_output=True, start_new_session=True,
                                     timeout=WINE_PATIENCE)
                self.assertRegex(run.stdout, out)
                self.assertEqual(run.stderr, err)
                self.assertEqual(run.returncode, status)

    def test_the_help_is_the_windows_one(self):
        # Keys come from the console only, and there is no manual page: the guide in the zip
        # takes its place.
        run = subprocess.run(wine_command() + ["--help"], stdin=subprocess.DEVNULL,
                             capture_output=True, start_new_session=True, timeout=WINE_PATIENCE)
        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stdout, rb"^Usage: bigcalc \[OPTION\]\r\n(.*\r\n)*README\.txt.*\r\n$")
        self.assertIn(b"never from a pipe or a file", run.stdout)
        for unix_only in (b"printf", b"| bigcalc", b"man bigcalc", b"bigcalc(1)"):
            self.assertNotIn(unix_only, run.stdout)

    def test_output_that_cannot_be_written_is_reported_with_a_reason(self):
        # The system's own message for its error code: the runtime's errno alone would be
        # "Invalid argument" for a pipe whose reader has gone.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            run = subprocess.run(wine_command(), stdin=subprocess.DEVNULL, stdout=write_end,
                                 stderr=subprocess.PIPE, start_new_session=True,
                                 timeout=WINE_PATIENCE)
        finally:
            os.close(write_end)
        self.assertEqual(run.returncode, 1)
        self.assertRegex(run.stderr, rb"^bigcalc: cannot write standard output: \w[^\r\n]*\r\n$")
        self.assertNotIn(b"Invalid argument", run.stderr)


if __name__ == "__main__":
    unittest.main()
