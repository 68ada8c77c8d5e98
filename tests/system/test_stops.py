"""Stops and continues, as a table over everything they combine with: each kind of stop and
continue, under a shell that sets the terminal up for itself at a stop (bash) and one that leaves
it alone (dash), with the terminal's settings as the shell has them, changed from elsewhere while
the program runs, or found already like the program's key mode, and with the progress figure of a
long product on the screen or not. Every row must keep what the terminal page promises: no key
lost, the figure never left behind (but where SIGSTOP, which no program sees, leaves it), and the
settings given back as the rules there say.

Paths come from BIGCALC; each row runs in a tmux server of its own, a few at a time.
"""

import concurrent.futures
import itertools
import os
import re
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

import key_like
from dialogue import TEXT
from test_bigcalc import BIGCALC, PATIENCE, digits_for_a_product_of
from test_edges import BASH, DASH, Shell

FIGURE = r"\d+% done, about \d+ \w+ left"
# Settings like the program's own key mode, typed at the prompt before it starts: the rows that
# use them end each command with Ctrl-J.
KEY_LIKE = key_like.STTY


def stat_fields(pid):
    """/proc's fields for `pid` after the command name: state first, the terminal's foreground
    process group sixth."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rpartition(")")[2].split()


def wait_until_running_in_the_foreground(pid, timeout=PATIENCE):
    """Until the program is neither stopped nor in the background, and has no signal pending:
    the continue's handler has run, and the terminal is its own again."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        fields = stat_fields(pid)
        with open(f"/proc/{pid}/status") as status:
            pending = dict(line.split(":", 1) for line in status)
        if (fields[0] not in "Tt" and fields[5] == fields[2] and int(pending["SigPnd"], 16) == 0
                and int(pending["ShdPnd"], 16) == 0):
            return
        time.sleep(0.02)
    raise AssertionError("the program never came back to the foreground")


def paste_a_and_b(shell, digits):
    """A of 7s and B of 8s, `digits` long each, pasted in one go: too long to type with one tmux
    command."""
    with tempfile.NamedTemporaryFile() as keys:
        keys.write(("7" * digits + "\r" + "8" * digits + "\r").encode())
        keys.flush()
        shell.tmux("load-buffer", keys.name)
        shell.tmux("paste-buffer", "-t", "0")


class Row:
    """One combination: `stop` is "ctrl-z" or "sigstop", each followed by `fg`, or by `bg` and
    then `fg` (which under bash sends no continue to a job `bg` has continued already), or "cont"
    (a lone SIGCONT from elsewhere); `settings` is "as found", "changed" (`stty -F TTY -ixon` from
    elsewhere while the program runs, before the stop) or "key-like" (KEY_LIKE before it starts);
    `figure` is whether the stop comes in a long product with its figure showing, or while A is
    typed."""

    def __init__(self, stop, shell, settings, figure):
        self.stop, self.shell, self.settings, self.figure = stop, shell, settings, figure

    def __str__(self):
        return (f"{self.stop} under {'bash' if self.shell == BASH else 'dash'}, settings "
                f"{self.settings}, {'figure' if self.figure else 'no figure'}")

    def change_kept(self):
        """Whether the settings changed from elsewhere are among those given back: bash puts its
        own settings back at every stop, and after a stop the terminal's settings are the user's,
        so that put-back cannot be told from the user's own `stty ixon`. And bash puts its own
        back too when a program ends by a signal, as the rows with a figure end."""
        if self.shell == BASH:
            return self.stop == "cont" and not self.figure
        return True

    def run(self):
        shell = Shell(self.shell)
        try:
            self.run_in(shell)
        finally:
            shell.close()

    def run_in(self, shell):
        enter = "Enter"
        if self.settings == "key-like":
            shell.type(KEY_LIKE, "Enter")
            enter = "C-j"
            time.sleep(0.2)
            shell.wait_for(lambda s: "-icanon" in self.readable(shell), what="settings")
        at_prompt = shell.settings()
        environment = "BIGCALC_PROGRESS_DELAY_MS=0 " if self.figure else ""
        shell.type(f"{environment}{os.path.abspath(BIGCALC)}", enter)
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        pid = shell.child_pid()
        wait_until_running_in_the_foreground(pid)
        if self.figure:
            digits = digits_for_a_product_of(30)
            paste_a_and_b(shell, digits)
            shell.wait_for(lambda s: re.search(re.escape(TEXT.PRODUCT) + FIGURE, s),
                           what="joined screen")
        else:
            shell.type("12")
            shell.wait_for(lambda s: TEXT.PROMPT_A + "12" in s)
        expected = at_prompt
        if self.settings == "changed":
            subprocess.run(["stty", "-F", shell.tty, "-ixon"], check=True)
            expected = self.without_ixon(at_prompt) if self.change_kept() else at_prompt
        self.stop_and_continue(shell, pid)
        wait_until_running_in_the_foreground(pid)
        shell.wait_for(lambda s: "-icanon" in self.readable(shell), what="settings")
        if self.figure:
            time.sleep(0.3)  # a few more figures, where it goes on
            shell.type("C-c")
        else:
            shell.type("3", "Enter")
            shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)
            shell.type("45", "Enter")
            shell.wait_for(lambda s: TEXT.PRODUCT + "5535" in s)
            shell.type("xy")
        shell.wait_for(lambda s: s.rstrip().endswith("$"), timeout=PATIENCE * 2)
        everything = shell.tmux("capture-pane", "-p", "-J", "-t", "0", "-S", "-")
        if self.figure:
            if self.stop.startswith("sigstop"):
                # The figure SIGSTOP finds stays where it stood, above the shell's Stopped line.
                everything = re.sub(re.escape(TEXT.PRODUCT) + FIGURE + r"(?=\s*\n.*Stopped)",
                                    TEXT.PRODUCT, everything, count=1)
            left = re.findall(r"% done|done,|about \d| left", everything)
            assert not left, f"left on the screen: {left}\n{everything}"
        else:
            assert TEXT.PRODUCT + "5535" + TEXT.SUM + "168" in everything, everything
        settings = shell.settings()
        assert settings == expected, (f"settings given back: {settings}\nexpected: {expected}")

    def stop_and_continue(self, shell, pid):
        if self.stop == "cont":
            os.kill(pid, signal.SIGCONT)
            return
        if self.stop.startswith("ctrl-z"):
            shell.type("C-z")
        else:
            os.kill(pid, signal.SIGSTOP)
        shell.wait_for(lambda s: "Stopped" in s)
        # dash leaves the key mode in place at a SIGSTOP, and there Enter is no line's end.
        line_end = "C-j" if self.settings == "key-like" or (
            self.stop.startswith("sigstop") and self.shell == DASH) else "Enter"
        if self.stop.endswith("bg"):
            shell.type("bg", line_end)
            # Running in the background: a read there stops it again, a product goes on.
            time.sleep(0.5)
        shell.type("fg", line_end)

    @staticmethod
    def readable(shell):
        return subprocess.run(["stty", "-a", "-F", shell.tty], check=True, capture_output=True,
                              text=True).stdout

    @staticmethod
    def without_ixon(settings):
        """`settings` in stty -g's form (hexadecimal fields, the input flags first) with ixon
        off."""
        fields = settings.split(":")
        fields[0] = format(int(fields[0], 16) & ~termios.IXON, "x")
        return ":".join(fields)


ROWS = [Row(*combination) for combination in itertools.product(
    ("ctrl-z", "sigstop", "ctrl-z bg", "sigstop bg", "cont"), (BASH, DASH), ("as found", "changed", "key-like"),
    (False, True))]


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class StopsAndContinues(unittest.TestCase):
    def test_every_combination(self):
        """Each row in a tmux server of its own, four at a time; every row that fails is named."""
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            outcomes = list(pool.map(self.outcome, ROWS))
        failed = [f"{row}: {outcome}" for row, outcome in zip(ROWS, outcomes) if outcome]
        self.assertFalse(failed, "\n\n".join(failed))

    @staticmethod
    def outcome(row):
        try:
            row.run()
            return None
        except Exception as e:  # pylint: disable=broad-except
            text = f"{type(e).__name__}: {e}"
            return text if len(text) < 3000 else text[:1500] + " ... " + text[-1500:]


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class StopBeforeTheProduct(unittest.TestCase):
    def test_the_figure_still_shows_in_the_product_after_it(self):
        """Ctrl-Z and `fg` while A is typed: no figure stood on the screen, and the product's
        figure shows as usual when it comes."""
        shell = Shell(BASH)
        self.addCleanup(shell.close)
        shell.type(f"BIGCALC_PROGRESS_DELAY_MS=0 {os.path.abspath(BIGCALC)}", "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        pid = shell.child_pid()
        shell.type("12")
        shell.wait_for(lambda s: TEXT.PROMPT_A + "12" in s)
        shell.type("C-z")
        shell.wait_for(lambda s: "Stopped" in s)
        shell.type("fg", "Enter")
        wait_until_running_in_the_foreground(pid)
        digits = digits_for_a_product_of(30)
        paste_a_and_b(shell, digits)
        shell.wait_for(lambda s: re.search(re.escape(TEXT.PRODUCT) + FIGURE, s),
                       what="joined screen")
        shell.type("C-c")
        shell.wait_for(lambda s: s.rstrip().endswith("$"))


ENDINGS = ("C-c", "C-\\", "SIGTERM", "SIGHUP", "ctrl-z", "end")


def narrowed_run(ending, delay):
    """A long product in a tmux pane 80 columns wide, narrowed to 20 columns and then to 30 while
    it runs (tmux re-wraps its lines as it narrows), widened again to 80, narrowed to 30 once
    more, then ended by `ending`: a key, a signal, Ctrl-Z with `fg` and Ctrl-C, or its normal end.
    Returns the whole pane's text, its wrapped lines joined. `delay` is the figure's, in
    milliseconds: with one too long to reach, the same run has no figure."""
    shell = Shell(BASH)
    try:
        shell.tmux("resize-window", "-x", "80")
        shell.type(f"export BIGCALC_PROGRESS_DELAY_MS={delay}; clear", "Enter")
        shell.wait_for(lambda s: s.strip() == "$")
        shell.tmux("clear-history")
        shell.type(os.path.abspath(BIGCALC), "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        digits = digits_for_a_product_of(3 if ending == "end" else 30)
        paste_a_and_b(shell, digits)
        shell.wait_for(lambda s: TEXT.PRODUCT.rstrip() in s)
        pid = shell.child_pid()
        if delay == 0:
            shell.wait_for(lambda s: re.search(re.escape(TEXT.PRODUCT) + FIGURE, s),
                           what="joined screen")
        for columns in (20, 30, 80, 30):
            shell.tmux("resize-window", "-x", str(columns))
            time.sleep(0.3)  # some figures' looks at the room
        if ending == "end":
            shell.type("xy")  # typed during the product, they answer the pauses
        elif ending.startswith("SIG"):
            os.kill(pid, getattr(signal, ending))
        elif ending == "ctrl-z":
            shell.type("C-z")
            shell.wait_for(lambda s: "Stopped" in s)
            shell.type("fg", "Enter")
            wait_until_running_in_the_foreground(pid)
            shell.type("C-c")
        else:
            shell.type(ending)
        shell.wait_for(lambda s: s.rstrip().endswith("$"), timeout=PATIENCE * 2)
        return shell.tmux("capture-pane", "-p", "-J", "-t", "0", "-S", "-")
    finally:
        shell.close()


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class FigureOnANarrowedTerminal(unittest.TestCase):
    def test_the_screen_ends_as_without_the_figure(self):
        """However the program ends, the pane shows what the same run without the figure shows:
        no piece of the figure stays, whether a signal's wipe or the figure's own next look
        finds it wrapped, and none stays once the next figure is drawn."""
        never = "9" * 30
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = {(ending, delay): pool.submit(narrowed_run, ending, delay)
                    for ending in ENDINGS for delay in (0, never)}
        for ending in ENDINGS:
            with self.subTest(ending=ending):
                with_figure = runs[ending, 0].result()
                without = runs[ending, never].result()
                # A person sees no trailing blanks: tmux keeps those a wipe has cleared.
                digits_free = ["\n".join(line.rstrip() for line in
                                         re.sub(r"\d{20,}", "DIGITS", text).splitlines()).rstrip()
                               for text in (with_figure, without)]
                self.assertEqual(digits_free[0], digits_free[1])


if __name__ == "__main__":
    unittest.main()
