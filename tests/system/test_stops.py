"""Stops and continues, as a table over everything they combine with: each kind of stop and
continue, under a shell that sets the terminal up for itself at a stop (bash) and one that leaves
it alone (dash), with the terminal's settings as the shell has them, changed from elsewhere while
the program runs, or found already like the program's key mode, with settings typed at the
prompt while the program is stopped or not, and with the progress figure of a long product on
the screen at the stop, not yet shown then, or none at all. Every row must keep what the terminal
page promises: no key lost, the figure never left behind (but where SIGSTOP, which no program
sees, leaves it) and shown again or not after the stop as rule 3 says, and the settings given
back as rules 1 and 2 say, read as the program left them, before the shell has the terminal.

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
from x_display import read_or_empty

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


def wait_until_stopped(pid, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while stat_fields(pid)[0] not in "Tt":
        assert time.monotonic() < deadline, "the program never stopped"
        time.sleep(0.01)


def paste_a_and_b(shell, digits):
    """A of 7s and B of 8s, `digits` long each, pasted in one go: too long to type with one tmux
    command."""
    with tempfile.NamedTemporaryFile() as keys:
        keys.write(("7" * digits + "\r" + "8" * digits + "\r").encode())
        keys.flush()
        shell.tmux("load-buffer", keys.name)
        shell.tmux("paste-buffer", "-t", "0")


# Typed at the shell's prompt while the program is stopped: a change to what the key mode sets
# (echonl) and one to what it leaves alone (the erase key). As stty -g's fields change them.
TYPED_WHILE_STOPPED = "stty echonl erase ^H"


def with_typed_while_stopped(settings, owned=True):
    """`settings` in stty -g's form (hexadecimal fields: the input, output, control and local
    flags, then the control characters) as TYPED_WHILE_STOPPED leaves them; with `owned` false,
    only its change to what the key mode leaves alone."""
    fields = settings.split(":")
    if owned:
        fields[3] = format(int(fields[3], 16) | termios.ECHONL, "x")
    fields[4 + termios.VERASE] = format(8, "x")
    return ":".join(fields)


def without_ixon(settings):
    """`settings` in stty -g's form with ixon off."""
    fields = settings.split(":")
    fields[0] = format(int(fields[0], 16) & ~termios.IXON, "x")
    return ":".join(fields)


class Row:
    """One combination: `stop` is "ctrl-z" or "sigstop", each followed by `fg`, or by `bg` and
    then `fg` (which under bash sends no continue to a job `bg` has continued already), or "cont"
    (a lone SIGCONT from elsewhere); `settings` is "as found", "changed" (`stty -F TTY -ixon` from
    elsewhere while the program runs, before the stop) or "key-like" (KEY_LIKE before it starts);
    `figure` is "none" (the stop while A is typed, and the dialogue to its end), "showing" (the
    stop in a long product with its figure on the screen, which must write nothing in the
    background after `bg`) or "later" (the stop while A is typed,
    then a long product); `typed` is whether TYPED_WHILE_STOPPED is typed at the shell's prompt
    while the program is stopped.

    The program runs as `sh -c 'bigcalc; stty -g >FILE'`, so that the settings it gives back are
    read before the shell has the terminal again: bash puts its own back after a job that
    stopped or ended by a signal, and at its prompt the rules could not be seen. The screen's
    bytes are kept too (tmux's pipe-pane), so that a figure written and wiped again shows in
    them."""

    def __init__(self, stop, shell, settings, figure, typed):
        self.stop, self.shell, self.settings, self.figure, self.typed = (stop, shell, settings,
                                                                         figure, typed)

    def __str__(self):
        return (f"{self.stop} under {'bash' if self.shell == BASH else 'dash'}, settings "
                f"{self.settings}, figure {self.figure}"
                f"{', typed while stopped' if self.typed else ''}")

    def given_back(self, at_prompt):
        """The settings the program must give back, by the terminal page's rules, from those at
        the prompt before it started. Rule 1: a change from elsewhere to what the key mode leaves
        alone is kept wherever the program finds it; but bash puts its own settings back at
        every stop, and after a stop those are the user's (rule 2: SIGSTOP's is no stop the
        program sees, but then what the key mode leaves alone is taken as it is at the continue,
        rule 1 again). What is typed while stopped is kept whole after a stop the program saw
        (rule 2), and only for what the key mode leaves alone after SIGSTOP (rule 1)."""
        expected = at_prompt
        if self.settings == "changed" and (self.shell == DASH or self.stop == "cont"):
            expected = without_ixon(expected)
        if self.typed:
            if self.stop.startswith("ctrl-z"):
                expected = with_typed_while_stopped(expected if self.shell == DASH else at_prompt)
            else:
                expected = with_typed_while_stopped(expected, owned=False)
        return expected

    def run(self):
        shell = Shell(self.shell)
        try:
            with tempfile.TemporaryDirectory() as scratch:
                self.run_in(shell, scratch)
        finally:
            shell.close()

    def run_in(self, shell, scratch):
        enter = "Enter"
        if self.settings == "key-like":
            shell.type(KEY_LIKE, "Enter")
            enter = "C-j"
            shell.wait_for(lambda s: "-icanon" in self.readable(shell), what="settings")
        at_prompt = shell.settings()
        stream = os.path.join(scratch, "screen")
        shell.tmux("pipe-pane", "-o", "-t", "0", f"cat >>{stream}")
        given_back = os.path.join(scratch, "given-back")
        environment = "BIGCALC_PROGRESS_DELAY_MS=0 " if self.figure != "none" else ""
        # The trap keeps the shell going when Ctrl-C ends the program; the program itself finds
        # SIGINT at its default, as a trap leaves it for a command that is run.
        shell.type(f"{environment}sh -c 'trap : INT; \"$0\"; stty -g >\"$1\"' "
                   f"{os.path.abspath(BIGCALC)} {given_back}", enter)
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        pid = self.program(shell)
        wait_until_running_in_the_foreground(pid)
        if self.figure == "showing":
            paste_a_and_b(shell, digits_for_a_product_of(30))
            shell.wait_for(lambda s: re.search(re.escape(TEXT.PRODUCT) + FIGURE, s),
                           what="joined screen")
        else:
            shell.type("12")
            shell.wait_for(lambda s: TEXT.PROMPT_A + "12" in s)
        if self.settings == "changed":
            subprocess.run(["stty", "-F", shell.tty, "-ixon"], check=True)
        continued_at = self.stop_and_continue(shell, pid, stream)
        wait_until_running_in_the_foreground(pid)
        shell.wait_for(lambda s: "-icanon" in self.readable(shell), what="settings")
        if self.figure == "showing" and self.stop.startswith("ctrl-z"):
            # Rule 3: the stop came while the figure showed, and the shell has written below it:
            # the product goes on to its end with no figure. A key typed meanwhile answers the
            # pause after it, and the sum shows once the product is done.
            shell.type("x")
            self.wait_for_bytes(stream, continued_at, re.escape(TEXT.SUM.encode()))
            shell.type("C-c")
        elif self.figure == "showing":
            # Rule 3: no stop the program saw (SIGSTOP, or a lone continue): the figure goes on.
            self.wait_for_a_figure(stream, continued_at)
            shell.type("C-c")
        elif self.figure == "later":
            # Rule 3: no figure showed at the stop, and the product's shows as usual.
            paste_a_and_b(shell, digits_for_a_product_of(30))
            self.wait_for_a_figure(stream, continued_at)
            shell.type("C-c")
        else:
            shell.type("3", "Enter")
            shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)
            shell.type("45", "Enter")
            shell.wait_for(lambda s: TEXT.PRODUCT + "5535" in s)
            shell.type("xy")
        shell.wait_for(lambda s: s.rstrip().endswith("$"), timeout=PATIENCE * 2)
        everything = shell.tmux("capture-pane", "-p", "-J", "-t", "0", "-S", "-")
        if self.figure != "none":
            if self.stop.startswith("sigstop") and self.figure == "showing":
                # The figure SIGSTOP finds stays where it stood, above the shell's Stopped line.
                everything = re.sub(re.escape(TEXT.PRODUCT) + FIGURE + r"(?=\s*\n.*Stopped)",
                                    TEXT.PRODUCT, everything, count=1)
            left = re.findall(r"% done|done,|about \d| left", everything)
            assert not left, f"left on the screen: {left}\n{everything}"
        else:
            assert TEXT.PRODUCT + "5535" + TEXT.SUM + "168" in everything, everything
        if self.figure == "showing" and self.stop.startswith("ctrl-z"):
            after = read_or_empty(stream)[continued_at:]
            assert not re.search(rb"\d+% done", after), f"a figure after the stop: {after[:2000]}"
        if self.figure == "showing" and self.stop.endswith("bg"):
            # From the background a figure, or its wipe, would land on the shell's line.
            away = read_or_empty(stream)[continued_at:self.foreground_at]
            assert not re.search(rb"% done|\x1b\[J|\x08", away), f"written in the background: {away}"
        expected = self.given_back(at_prompt)
        shell.wait_for(lambda _: os.path.exists(given_back) and read_or_empty(given_back))
        with open(given_back) as settings_file:
            settings = settings_file.read().strip()
        assert settings == expected, (f"settings given back: {settings}\nexpected: {expected}\n"
                                      f"the screen's last bytes: {read_or_empty(stream)[-300:]}")
        if self.shell == DASH:
            # dash leaves them so: its prompt has what the program gave back.
            assert shell.settings() == expected, f"at the prompt: {shell.settings()}"

    def stop_and_continue(self, shell, pid, stream):
        """The stop and the continue; returns where the screen's bytes stood when the program
        could next write."""
        if self.stop == "cont":
            continued_at = len(read_or_empty(stream))
            os.kill(pid, signal.SIGCONT)
            return continued_at
        if self.stop.startswith("ctrl-z"):
            # Ctrl-Z's signal, to the program first: the shell must see the job stop only once
            # the program has, as it does for a job of one process (the `sh -c` would stop at
            # once, and the shell take the terminal back while the program gives it back).
            os.kill(pid, signal.SIGTSTP)
            wait_until_stopped(pid)
            os.kill(self.wrapper, signal.SIGSTOP)
        else:
            os.killpg(os.getpgid(pid), signal.SIGSTOP)  # the job whole, as `kill -STOP %1`
        shell.wait_for(lambda s: "Stopped" in s)
        # dash leaves the key mode in place at a SIGSTOP, and there Enter is no line's end.
        line_end = "C-j" if self.settings == "key-like" or (
            self.stop.startswith("sigstop") and self.shell == DASH) else "Enter"
        if self.typed:
            shell.type(TYPED_WHILE_STOPPED, line_end)
            shell.wait_for(lambda _: re.search(r"(?<!-)echonl", self.readable(shell)))
        continued_at = len(read_or_empty(stream))
        if self.stop.endswith("bg"):
            shell.type("bg", line_end)
            # Running in the background: a read there stops it again, a product goes on.
            time.sleep(0.5)
        self.foreground_at = len(read_or_empty(stream))
        shell.type("fg", line_end)
        return continued_at

    def wait_for_a_figure(self, stream, since):
        """Until a figure has been written since `since`, in the screen's bytes."""
        self.wait_for_bytes(stream, since, rb"\d+% done, about")

    def wait_for_bytes(self, stream, since, pattern):
        deadline = time.monotonic() + PATIENCE * 2
        while not re.search(pattern, read_or_empty(stream)[since:]):
            assert time.monotonic() < deadline, f"never came after the continue: {pattern}"
            time.sleep(0.05)

    def program(self, shell):
        """The program, the one child of the shell's one child (the `sh -c`, kept as
        self.wrapper)."""
        self.wrapper = wrapper = shell.child_pid()
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            children = subprocess.run(["pgrep", "-P", str(wrapper)], capture_output=True,
                                      text=True).stdout.split()
            if len(children) == 1:
                return int(children[0])
            time.sleep(0.02)
        raise AssertionError("the program never started")

    @staticmethod
    def readable(shell):
        return subprocess.run(["stty", "-a", "-F", shell.tty], check=True, capture_output=True,
                              text=True).stdout


STOPS = ("ctrl-z", "sigstop", "ctrl-z bg", "sigstop bg")
ROWS = [Row(*combination) for combination in itertools.chain(
    itertools.product(STOPS, (BASH, DASH), ("as found", "changed", "key-like"),
                      ("none", "showing", "later"), (False, True)),
    itertools.product(("cont",), (BASH, DASH), ("as found", "changed", "key-like"),
                      ("none", "showing", "later"), (False,)))]


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class StopsAndContinues(unittest.TestCase):
    def test_every_combination(self):
        """Every row keeps the terminal page's promises: no key lost, the figure never left on
        the screen (but where SIGSTOP leaves it), shown again or not after a stop as rule 3 says,
        and the settings given back by rules 1 and 2. Each row in a tmux server of its own, four
        at a time; every row that fails is named."""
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
