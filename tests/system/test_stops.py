"""Stops and continues, as a table over everything they combine with: each kind of stop and
continue, under a shell that sets the terminal up for itself at a stop (bash), one that leaves
it alone (dash), and a dash typed in bash, which is not its session's leader; with the
terminal's settings as the shell has them, changed from elsewhere while the program runs, or
found already like the program's key mode, with settings typed at the prompt while the program
is stopped or not, with the progress figure of a long product on the screen at the stop, not
yet shown then, or none at all; with a signal from elsewhere, or the product's end, while the
program is in the background after `bg`; and with output held by Ctrl-S at the stop, or after
the continue with the window narrowed under the figure. Every row must keep what the terminal
page promises: no key lost, the figure never left behind (but where SIGSTOP, which no program
sees, leaves it, or a stop comes while output is held) and shown again or not after the stop as
rule 3 says, nothing of it written from the background, no write of it that waits while output
is held, and the settings given back as rules 1 and 2 say, read as the program left them, before
the shell has the terminal.

The rows over the first five of those are every combination of them; the rows that bring in the
rest hold every pair of values of any two dimensions, rather than every combination, which would
be thousands of rows.

Paths come from BIGCALC; each row runs in a tmux server of its own, a few at a time.
"""
import concurrent.futures
import itertools
import os
import re
import select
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
from test_edges import BASH, DASH, DASH_IN_BASH, SHELL_NAMES, Shell
from x_display import read_or_empty

FIGURE = r"\d+% done, about \d+ \w+ left"
# Settings like the program's own key mode, typed at the prompt before it starts: the rows that
# use them end each command with Ctrl-J.
KEY_LIKE = key_like.STTY
# What of the figure, written from the background, would land on the shell's line.
FIGURE_OR_WIPE = rb"% done|\x1b\[J|\x08"


def stat_fields(pid):
    """/proc's fields for `pid` after the command name: state first, the terminal's foreground
    process group sixth, the process's user and system time in clock ticks twelfth and
    thirteenth."""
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


def switches(pid):
    """How often `pid` has left the processor: once more at least after a stop and a continue
    and the next stop, and never while it stays stopped."""
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])


def wait_until_ended(pid, timeout=PATIENCE):
    """Until `pid` has ended (and been reaped, or waits to be)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            state = stat_fields(pid)[0]
        except FileNotFoundError:
            return
        if state in "ZX":
            return
        assert time.monotonic() < deadline, f"the program never ended: its state is {state}"
        time.sleep(0.01)


def cpu_seconds(pid):
    fields = stat_fields(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_until_it_has_worked(pid, seconds, what):
    """Until the program has spent `seconds` more of the processor's time: it has gone on with
    its work that long, however busy the machine. `what` says what it is doing meanwhile."""
    start = cpu_seconds(pid)
    deadline = time.monotonic() + PATIENCE
    while cpu_seconds(pid) - start < seconds:
        assert time.monotonic() < deadline, f"the product did not go on {what}"
        time.sleep(0.02)


def paste_a_and_b(shell, digits):
    """A of 7s and B of 8s, `digits` long each, pasted in one go: too long to type with one tmux
    command."""
    with tempfile.NamedTemporaryFile() as keys:
        keys.write(("7" * digits + "\r" + "8" * digits + "\r").encode())
        keys.flush()
        shell.tmux("load-buffer", keys.name)
        shell.tmux("paste-buffer", "-t", "0")


def output_goes_on(tty):
    """The terminal takes bytes written to it now: output is not held with Ctrl-S."""
    fd = os.open(tty, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        writable = select.poll()
        writable.register(fd, select.POLLOUT)
        return bool(writable.poll(0))
    finally:
        os.close(fd)


def hold_output(shell):
    """Ctrl-S, as the user presses it: no byte reaches the screen until Ctrl-Q, the shell's
    own included."""
    shell.type("C-s")
    deadline = time.monotonic() + PATIENCE
    while output_goes_on(shell.tty):
        assert time.monotonic() < deadline, "Ctrl-S held nothing"
        time.sleep(0.01)


def let_output_go_on(shell):
    shell.type("C-q")
    deadline = time.monotonic() + PATIENCE
    while not output_goes_on(shell.tty):
        assert time.monotonic() < deadline, "Ctrl-Q let nothing go on"
        time.sleep(0.01)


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


# The stops after which the program runs on in the background, until `fg`: `bg` after Ctrl-Z or
# SIGSTOP, or a SIGCONT from elsewhere after SIGSTOP, which leaves the terminal to the shell.
TO_THE_BACKGROUND = ("ctrl-z bg", "sigstop bg", "sigstop cont")
# What comes while the program is in the background: the signals that end it, a stop, or the end
# of its product (after which it waits for a key, and stops for it).
ENDING_SIGNALS = ("SIGTERM", "SIGHUP", "SIGINT")
IN_THE_BACKGROUND = ("nothing",) + ENDING_SIGNALS + ("SIGTSTP", "the product's end")
# The bash for the rows whose job goes to the background: one that reports a job's stop as soon
# as it sees it, so that a row knows when `fg` will continue the job. (bash's `fg` sends no
# continue to a job it takes for running, and a job that stops after that stays stopped.)
BASH_REPORTING = BASH + " -b"


class Row:
    """One combination: `stop` is "ctrl-z" or "sigstop", each followed by `fg`, or by `bg` and
    then `fg` (which under bash sends no continue to a job `bg` has continued already), or
    "sigstop cont" (SIGSTOP, then SIGCONT from elsewhere, then `fg`), or "cont" (a lone SIGCONT
    from elsewhere); `shell` is BASH, DASH or DASH_IN_BASH; `settings` is "as found", "changed"
    (`stty -F TTY -ixon` from elsewhere while the program runs, before the stop) or "key-like"
    (KEY_LIKE before it starts); `figure` is "none" (the stop while A is typed, and the dialogue
    to its end), "showing" (the stop in a long product with its figure on the screen, which must
    write nothing in the background after `bg`) or "later" (the stop while A is typed, then a
    long product); `typed` is whether TYPED_WHILE_STOPPED is typed at the shell's prompt while
    the program is stopped; `background` is what comes while the program is in the background,
    one of IN_THE_BACKGROUND; `held` is "never", "at the stop" (Ctrl-S before the stop, Ctrl-Q
    once the program has stopped, since the shell's report of the stop waits for it) or "after
    the continue" (Ctrl-S with the program back at its product, the window narrowed under the
    figure, and Ctrl-Q once the product has gone on).

    The program runs as `sh -c 'bigcalc; stty -g >FILE'`, so that the settings it gives back are
    read before the shell has the terminal again: bash puts its own back after a job that
    stopped or ended by a signal, and at its prompt the rules could not be seen. The screen's
    bytes are kept too (tmux's pipe-pane), so that a figure written and wiped again shows in
    them."""

    def __init__(self, stop, shell, settings, figure, typed, background="nothing",
                 held="never"):
        self.stop, self.shell, self.settings, self.figure, self.typed = (stop, shell, settings,
                                                                         figure, typed)
        self.background, self.held = background, held

    def __str__(self):
        background = ("" if self.background == "nothing" else
                      f", {self.background} in the background")
        held = "" if self.held == "never" else f", output held {self.held}"
        return (f"{self.stop} under {SHELL_NAMES[self.shell]}, settings {self.settings}, "
                f"figure {self.figure}{', typed while stopped' if self.typed else ''}"
                f"{background}{held}")

    @property
    def dash_like(self):
        """The shell that has the terminal back after a stop is a dash, which sets nothing on
        it: what is there at its prompt is what the program left."""
        return self.shell in (DASH, DASH_IN_BASH)

    @property
    def to_the_background(self):
        return self.stop in TO_THE_BACKGROUND

    @property
    def ends_in_the_background(self):
        return self.background in ENDING_SIGNALS

    @property
    def reads_in_the_background(self):
        """Once in the background, the program comes to wait for a key, and stops for it there:
        its product was not running, or has ended."""
        return self.to_the_background and (self.figure != "showing" or
                                           self.background == "the product's end")

    @property
    def key_mode_left_on(self):
        """While the program is in the background, the terminal has exactly the key mode it
        set: dash leaves it in place at a SIGSTOP, and neither a change from elsewhere nor one
        typed blind has touched it. Only there may the program give the settings back from the
        background; elsewhere they are the shell's, or the user's."""
        return (self.dash_like and self.stop.startswith("sigstop") and not self.typed
                and self.settings != "changed")

    def given_back(self, at_prompt):
        """The settings the program must give back, by the terminal page's rules, from those at
        the prompt before it started. Rule 1: a change from elsewhere to what the key mode leaves
        alone is kept wherever the program finds it; but bash puts its own settings back at
        every stop, and after a stop those are the user's (rule 2: SIGSTOP's is no stop the
        program sees, but then what the key mode leaves alone is taken as it is at the continue,
        rule 1 again). What is typed while stopped is kept whole after a stop the program saw
        (rule 2), and only for what the key mode leaves alone after SIGSTOP (rule 1). A stop the
        program sees in the background (its read there, SIGTSTP) changes none of that: there
        the settings are not its own to give back, but where they are still its key mode."""
        expected = at_prompt
        if self.settings == "changed" and (self.dash_like or self.stop == "cont"):
            expected = without_ixon(expected)
        if self.typed:
            if self.stop.startswith("ctrl-z"):
                expected = with_typed_while_stopped(expected if self.dash_like else at_prompt)
            else:
                expected = with_typed_while_stopped(expected, owned=False)
        return expected

    def product_digits(self):
        if self.background == "the product's end":
            return digits_for_a_product_of(3)  # to end while the row waits in the background
        if self.background != "nothing" or self.held == "after the continue":
            # To outlast the background and the signal sent there, or the wait for the product
            # to go on while output is held, however long the row's steps take.
            return digits_for_a_product_of(30, most=None)
        return digits_for_a_product_of(30)

    def run(self):
        shell = Shell(BASH_REPORTING if self.shell == BASH and self.to_the_background
                      else self.shell)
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
            paste_a_and_b(shell, self.product_digits())
            shell.wait_for(lambda s: re.search(re.escape(TEXT.PRODUCT) + FIGURE, s),
                           what="joined screen")
        else:
            shell.type("12")
            shell.wait_for(lambda s: TEXT.PROMPT_A + "12" in s)
        if self.settings == "changed":
            subprocess.run(["stty", "-F", shell.tty, "-ixon"], check=True)
        continued_at = self.stop_and_continue(shell, pid, stream, at_prompt)
        if self.ends_in_the_background:
            self.check_the_end_in_the_background(shell, stream, continued_at, given_back,
                                                 at_prompt)
            return
        wait_until_running_in_the_foreground(pid)
        shell.wait_for(lambda s: "-icanon" in self.readable(shell), what="settings")
        if self.figure == "showing" and self.background == "the product's end":
            # The product was written in the background: the pause after it is answered now.
            shell.type("x")
            self.wait_for_bytes(stream, self.foreground_at, re.escape(TEXT.SUM.encode()))
            shell.type("y")
        elif self.figure == "showing" and (self.stop.startswith("ctrl-z") or
                                           self.background == "SIGTSTP"):
            # Rule 3: the stop came while the figure showed, and the shell has written below it:
            # the product goes on to its end with no figure. A key typed meanwhile answers the
            # pause after it, and the sum shows once the product is done. (What the figure does
            # after a stop seen in the background is no rule's: no figure is asserted there.)
            if self.held == "after the continue":
                self.hold_and_narrow(shell, pid)
            elif self.background == "nothing":
                shell.type("x")
                self.wait_for_bytes(stream, continued_at, re.escape(TEXT.SUM.encode()))
            shell.type("C-c")
        elif self.figure == "showing":
            # Rule 3: no stop the program saw (SIGSTOP, or a lone continue): the figure goes on.
            self.wait_for_a_figure(stream, continued_at)
            if self.held == "after the continue":
                self.hold_and_narrow(shell, pid)
            shell.type("C-c")
        elif self.figure == "later":
            # Rule 3: no figure showed at the stop, and the product's shows as usual.
            paste_a_and_b(shell, self.product_digits())
            self.wait_for_a_figure(stream, continued_at)
            if self.held == "after the continue":
                self.hold_and_narrow(shell, pid)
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
            left = self.figure_left(everything)
            assert not left, f"left on the screen: {left}\n{everything}"
        else:
            assert TEXT.PRODUCT + "5535" + TEXT.SUM + "168" in everything, everything
        if self.figure == "showing" and self.stop.startswith("ctrl-z"):
            after = read_or_empty(stream)[continued_at:]
            assert not re.search(rb"\d+% done", after), f"a figure after the stop: {after[:2000]}"
        if self.to_the_background:
            # From the background a figure, or its wipe, would land on the shell's line.
            away = read_or_empty(stream)[continued_at:self.foreground_at]
            assert not re.search(FIGURE_OR_WIPE, away), f"written in the background: {away}"
        expected = self.given_back(at_prompt)
        shell.wait_for(lambda _: os.path.exists(given_back) and read_or_empty(given_back))
        with open(given_back) as settings_file:
            settings = settings_file.read().strip()
        assert settings == expected, (f"settings given back: {settings}\nexpected: {expected}\n"
                                      f"the screen's last bytes: {read_or_empty(stream)[-300:]}")
        if self.dash_like:
            # dash leaves them so: its prompt has what the program gave back.
            assert shell.settings() == expected, f"at the prompt: {shell.settings()}"

    def check_the_end_in_the_background(self, shell, stream, continued_at, given_back,
                                        at_prompt):
        """The program ended by a signal in the background: nothing of the figure written there,
        and the settings given back only where the terminal still had its key mode; elsewhere
        they are left as the shell or the user had them."""
        shell.wait_for(lambda _: os.path.exists(given_back) and read_or_empty(given_back))
        away = read_or_empty(stream)[continued_at:]
        assert not re.search(FIGURE_OR_WIPE, away), f"written in the background: {away}"
        expected = at_prompt if self.key_mode_left_on else self.before_the_signal
        with open(given_back) as settings_file:
            settings = settings_file.read().strip()
        assert settings == expected, (f"settings at the end in the background: {settings}\n"
                                      f"expected: {expected}")
        if self.dash_like:
            assert shell.settings() == expected, f"at the prompt: {shell.settings()}"
        everything = shell.tmux("capture-pane", "-p", "-J", "-t", "0", "-S", "-")
        left = self.figure_left(everything)
        assert not left, f"left on the screen: {left}\n{everything}"

    def figure_left(self, everything):
        """The pieces of a figure on the whole screen, `everything`, but for one that a stop left
        standing above the shell's Stopped line, as SIGSTOP does, and any stop from elsewhere
        while output was held."""
        if self.figure == "showing" and (self.stop.startswith("sigstop") or
                                         self.held == "at the stop"):
            everything = re.sub(re.escape(TEXT.PRODUCT) + FIGURE + r"(?=\s*\n.*Stopped)",
                                TEXT.PRODUCT, everything, count=1)
        return re.findall(r"% done|done,|about \d| left", everything)

    def stop_and_continue(self, shell, pid, stream, at_prompt):
        """The stop, what comes in the background if the program goes there, and the continue
        (with `fg`, but where the program has ended in the background); returns where the
        screen's bytes stood when the program could next write."""
        if self.held == "at the stop":
            hold_output(shell)
        if self.stop == "cont":
            continued_at = len(read_or_empty(stream))
            os.kill(pid, signal.SIGCONT)
            if self.held == "at the stop":
                let_output_go_on(shell)
            return continued_at
        if self.stop.startswith("ctrl-z"):
            self.stop_as_ctrl_z_would(pid, signal.SIGTSTP)
        else:
            os.killpg(os.getpgid(pid), signal.SIGSTOP)  # the job whole, as `kill -STOP %1`
        if self.held == "at the stop":
            wait_until_stopped(pid)
            let_output_go_on(shell)
        shell.wait_for(lambda s: "Stopped" in s)
        # dash leaves the key mode in place at a SIGSTOP, and there Enter is no line's end.
        line_end = "C-j" if self.settings == "key-like" or (
            self.stop.startswith("sigstop") and self.dash_like) else "Enter"
        if self.typed:
            shell.type(TYPED_WHILE_STOPPED, line_end)
            shell.wait_for(lambda _: re.search(r"(?<!-)echonl", self.readable(shell)))
        continued_at = len(read_or_empty(stream))
        if self.to_the_background:
            before = shell.settings()
            self.switches_before = switches(pid)
            if self.stop.endswith("bg"):
                shell.type("bg", line_end)
            else:
                os.killpg(os.getpgid(pid), signal.SIGCONT)
            self.in_the_background(shell, pid, stream, continued_at, at_prompt, before)
            if self.ends_in_the_background:
                return continued_at
        self.foreground_at = len(read_or_empty(stream))
        shell.type("fg", line_end)
        return continued_at

    def stop_as_ctrl_z_would(self, pid, sig):
        """Ctrl-Z's signal, to the program first: the shell must see the job stop only once the
        program has, as it does for a job of one process (the `sh -c` would stop at once, and
        the shell take the terminal back, and continue it, while the program gives it back)."""
        os.kill(pid, sig)
        wait_until_stopped(pid)
        os.kill(self.wrapper, signal.SIGSTOP)

    def in_the_background(self, shell, pid, stream, since, at_prompt, before):
        """The program continued in the background: its read there stops it again, a product
        goes on, and what the row sends meanwhile comes. `before` is the settings on the terminal
        when it went there."""
        if self.reads_in_the_background:
            self.wait_until_stopped_in_the_background(shell, pid, stream, since)
            if self.background == "the product's end":
                assert re.search(rb"\d{1000}", read_or_empty(stream)[since:]), (
                    "the product was not written in the background")
        else:
            # Long enough for a few of the figure's looks, each of which would write on the
            # shell's line.
            wait_until_it_has_worked(pid, 0.3, "in the background")
            self.before_the_signal = shell.settings()
            if self.background == "SIGTSTP":
                self.stop_as_ctrl_z_would(pid, signal.SIGTSTP)
                self.wait_until_stopped_in_the_background(shell, pid, stream, since)
            elif self.ends_in_the_background:
                try:
                    os.kill(pid, getattr(signal, self.background))
                except ProcessLookupError:
                    # Seen once, and never again in runs of the row alone: say what the screen
                    # had, so that the next time shows why the program had ended.
                    screen = shell.tmux("capture-pane", "-p", "-J", "-t", "0", "-S", "-")
                    raise AssertionError("the program ended in the background before "
                                         f"{self.background} came:\n{screen[-3000:]}") from None
                wait_until_ended(pid)
                return
            else:
                return
        # From the background the settings are given back only where the terminal has exactly
        # the key mode the program set; other settings there are the shell's, or the user's.
        expected = at_prompt if self.key_mode_left_on else before
        assert shell.settings() == expected, (f"settings after the stop in the background: "
                                              f"{shell.settings()}\nexpected: {expected}")

    def wait_until_stopped_in_the_background(self, shell, pid, stream, since):
        """Until the job has stopped in the background and its shell has seen it. A `fg` sooner
        finds bash taking the job for running, so that it sends no continue; or it lands between
        the stop of the `sh -c`, which the group's SIGTTIN stops at once, and the program's own,
        which comes once its handler has given the terminal back, and discards a continue sent
        meanwhile. Either way the program would stay stopped."""
        deadline = time.monotonic() + PATIENCE
        while stat_fields(pid)[0] not in "Tt" or switches(pid) == self.switches_before:
            assert time.monotonic() < deadline, "the program never stopped in the background"
            time.sleep(0.01)
        if self.shell == BASH:
            self.wait_for_bytes(stream, since, rb"Stopped")

    def hold_and_narrow(self, shell, pid):
        """Output held with Ctrl-S and the window narrowed under the figure, too narrow for it:
        the product goes on meanwhile, its wipe waiting for no one, and once Ctrl-Q lets output
        go on, the wipe owed is written and no figure stands on the screen."""
        hold_output(shell)
        shell.tmux("resize-window", "-x", "30")
        wait_until_it_has_worked(pid, 0.5, "while output was held")
        let_output_go_on(shell)
        shell.wait_for(lambda _: not self.figure_left(
            shell.tmux("capture-pane", "-p", "-J", "-t", "0", "-S", "-")))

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


def allowed(row):
    """Whether a combination of the dimensions' values (a dict) can be run as one row."""
    if row["stop"] == "cont" and row["typed"]:
        return False  # nothing is stopped to type at
    if row["background"] != "nothing" and (row["stop"] not in TO_THE_BACKGROUND or
                                           row["figure"] != "showing"):
        # Only a product keeps the program running in the background; elsewhere it stops for
        # its read there, and a signal waits for `fg`.
        return False
    if row["held"] != "never" and row["settings"] == "changed":
        return False  # with ixon off, Ctrl-S is a key
    if row["held"] == "after the continue" and (
            row["figure"] == "none" or row["background"] in ENDING_SIGNALS + (
                "the product's end",)):
        return False  # no product to hold output over after the continue
    return True


def pairwise(dimensions, allowed, chosen):
    """Rows (dicts of a value for each of `dimensions`, each value list in its order) that, with
    the rows `chosen` already, hold every pair of values of any two dimensions that some row
    `allowed` holds. Each is the allowed combination that holds the most pairs not yet held, the
    first of those in the combinations' order: the same rows on every run."""
    names = list(dimensions)

    def pairs(row):
        return frozenset((a, row[a], b, row[b]) for a, b in itertools.combinations(names, 2))

    candidates = [(row, pairs(row)) for row in (dict(zip(names, values)) for values in
                                                itertools.product(*dimensions.values()))
                  if allowed(row)]
    wanted = set().union(*(held for _, held in candidates))
    for row in chosen:
        wanted -= pairs(row)
    picked = []
    while wanted:
        row, held = max(candidates, key=lambda candidate: len(candidate[1] & wanted))
        picked.append(row)
        wanted -= held
    return picked


STOPS = ("ctrl-z", "sigstop", "ctrl-z bg", "sigstop bg")
# Every combination of the first five dimensions, as the table had them before the rest.
EVERY_COMBINATION = [Row(*combination) for combination in itertools.chain(
    itertools.product(STOPS, (BASH, DASH), ("as found", "changed", "key-like"),
                      ("none", "showing", "later"), (False, True)),
    itertools.product(("cont",), (BASH, DASH), ("as found", "changed", "key-like"),
                      ("none", "showing", "later"), (False,)))]
DIMENSIONS = {
    "stop": STOPS + ("sigstop cont", "cont"),
    "shell": (BASH, DASH, DASH_IN_BASH),
    "settings": ("as found", "changed", "key-like"),
    "figure": ("none", "showing", "later"),
    "typed": (False, True),
    "background": IN_THE_BACKGROUND,
    "held": ("never", "at the stop", "after the continue"),
}
# Where the program has been seen to fail, named whole rather than left to the pairs: the wipe
# from the background on bash's line, a nested shell's read stop in the background, and the
# wipe that waited for Ctrl-Q.
SEEN = [Row("sigstop bg", BASH, "as found", "showing", False, "SIGTERM"),
        Row("sigstop bg", DASH_IN_BASH, "as found", "none", False),
        Row("sigstop", BASH, "as found", "showing", False, held="after the continue")]
ROWS = EVERY_COMBINATION + SEEN + [Row(**row) for row in pairwise(
    DIMENSIONS, allowed, [vars(row) for row in EVERY_COMBINATION + SEEN])]


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class StopsAndContinues(unittest.TestCase):
    def test_every_combination(self):
        """Every row keeps the terminal page's promises: no key lost, the figure never left on
        the screen (but where SIGSTOP leaves it), shown again or not after a stop as rule 3 says,
        nothing of it from the background nor a write of it that waits, and the settings given
        back by rules 1 and 2. Each row in a tmux server of its own, four at a time; every row
        that fails is named."""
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
