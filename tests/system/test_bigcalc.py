"""The calculator as a user meets it: on a pseudo-terminal, and with pipes for input and output.

Run with the program's path in BIGCALC.
"""

import concurrent.futures
import copy
import fcntl
import os
import random
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import sys
import unittest

from dialogue import (BANNER, PRODUCT, PROMPT_A, PROMPT_B, SUM, results, transcript, until_a,
                      until_b)
from key_like import key_like
from patience import PATIENCE

sys.set_int_max_str_digits(0)
BIGCALC = os.environ.get("BIGCALC", "build/bigcalc")

END_A = "bigcalc: input ended before number A was complete\n"
END_B = "bigcalc: input ended before number B was complete\n"

_seconds_per_step = []


def seconds_per_step():
    """The pace of the product in this build on this machine as it is now: the seconds of one
    step, a digit of one of its rows. A test whose product must outlast some keys, a signal or a
    wait of the program's own sizes it by the pace measured here, not by an idle machine's: the
    sanitizers make the product many times slower, and so does other work."""
    if not _seconds_per_step:
        def whole_run(digits):
            start = time.monotonic()
            subprocess.run([BIGCALC], input=f"{'7' * digits}\r{'7' * digits}\rxy".encode(),
                           capture_output=True, check=True, start_new_session=True,
                           timeout=PATIENCE * 5)
            return time.monotonic() - start
        probe = 2000
        # A product of d digits by d costs about 2 d² steps; the start-up is measured apart.
        _seconds_per_step.append(max(whole_run(probe) - whole_run(1), 1e-6) / (2 * probe ** 2))
    return _seconds_per_step[0]


def digits_for_a_product_of(seconds, most=12_000):
    """How many digits A and B each need for a product that takes about `seconds`, up to `most`
    (None for no bound)."""
    # By default at most what tmux can type in one command; an idle machine needs no more.
    digits = max(1000, int((seconds / seconds_per_step() / 2) ** 0.5))
    return digits if most is None else min(most, digits)


def digits_for_a_row_of(seconds):
    """How many digits B needs for each row of the product (a digit of a short A) to take about
    `seconds`. Rows that long outgrow the caches the pace was measured in, and take longer; and
    the lists they make take memory, 24 bytes a digit for each of B, the row, the total before it
    and the new one: at most 8 million digits, a row of about a tenth of a second in an
    optimised build on an idle machine."""
    return max(100_000, min(8_000_000, int(seconds / seconds_per_step())))


NOBODY = 65534


def runnable_by_anyone(test):
    """A copy of the program that an unprivileged user can run, wherever the build tree is."""
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder)
    os.chmod(folder, 0o755)
    program = os.path.join(folder, "bigcalc")
    shutil.copy2(BIGCALC, program)
    return program


def unprivileged():
    """In the child before the program starts: an unprivileged user, who may not open a terminal
    that root has made (it is only given descriptors of it)."""
    os.setgid(NOBODY)
    os.setgroups([])
    os.setuid(NOBODY)


def on_terminal(text):
    """What the terminal shows for program output: each "\\n" turned into "\\r\\n"."""
    return text.replace(b"\n", b"\r\n")


def example_run(test, t, keys_for_a=b"12\r"):
    """The example session on the terminal `t`, A typed as `keys_for_a` (12 and Enter, with
    whatever else among them is ignored) and B as 34: each pause holds until a key, the screen is
    byte for byte the dialogue, and the terminal is given back."""
    t.read_until(PROMPT_A)
    t.type(keys_for_a)
    t.read_until(PROMPT_B)
    t.type(b"34\r")
    t.read_until(PRODUCT + b"408")
    test.assertTrue(t.quiet_for(0.5), "the sum came before a key was pressed")
    t.type(b"x")
    t.read_until(SUM + b"46")
    test.assertTrue(t.quiet_for(0.5))
    test.assertIsNone(t.process.poll(), "ended before the second pause")
    t.type(b"y")
    test.assertEqual(t.wait(), 0)
    # The echo of each digit lands where it was typed: after its prompt.
    test.assertEqual(t.seen, on_terminal(transcript(b"408", b"46")).replace(
        b"A :\r\n", b"A :12\r\n").replace(b"B : \r\n", b"B : 34\r\n"))
    test.assertEqual(t.settings(), t.settings_at_start)


def environment(changes):
    """The tests' environment on a terminal, with TERM xterm's and then `changes` made: a value of
    None takes that variable away."""
    changed = {**os.environ, "TERM": "xterm", **(changes or {})}
    return {name: value for name, value in changed.items() if value is not None}


class Terminal:
    """The program on a fresh pseudo-terminal that is its controlling terminal.

    `typed_ahead` is typed before the program starts, while the terminal is in its line mode;
    `nonblocking` starts it with the terminal's descriptor set non-blocking; `address_space`
    limits its memory; `env` adds to its environment, where a value of None takes a variable
    away. TERM is xterm's, whatever the tests were started with, unless `env` says otherwise:
    the screen here reads the bytes xterm does. With `controlling` false the program has
    the terminal on its standard descriptors but no controlling terminal at all, as under
    setsid. `columns` gives the terminal a width (a new one has none); `stdout` and `stderr`
    send those elsewhere; `opened` gives any of "stdin", "stdout" and "stderr" the terminal
    opened by its name with those flags (os.O_RDONLY, say), rather than the descriptor the
    terminal was made with, which reads and writes; `preexec` runs last in the child before the
    program starts."""

    def __init__(self, typed_ahead=b"", nonblocking=False, address_space=None, env=None,
                 command=None, controlling=True, columns=None, stdout=None, stderr=None,
                 opened=None, preexec=None):
        self.master, self.slave = os.openpty()
        if columns:
            fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.settings_at_start = termios.tcgetattr(self.slave)
        self.seen = b""
        if typed_ahead:
            os.write(self.master, typed_ahead)

        def become_terminal_owner():
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if nonblocking:
                fcntl.fcntl(0, fcntl.F_SETFL, fcntl.fcntl(0, fcntl.F_GETFL) | os.O_NONBLOCK)
            if address_space:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
            if preexec:
                preexec()

        given = {"stdin": self.slave, "stdout": self.slave if stdout is None else stdout,
                 "stderr": self.slave if stderr is None else stderr}
        by_name = {channel: os.open(os.ttyname(self.slave), flags | os.O_NOCTTY)
                   for channel, flags in (opened or {}).items()}
        try:
            self.process = subprocess.Popen(
                command or [BIGCALC], **{**given, **by_name}, start_new_session=True,
                preexec_fn=become_terminal_owner, env=environment(env))
        finally:
            for fd in by_name.values():
                os.close(fd)

    def settings(self):
        return termios.tcgetattr(self.slave)

    def wait_until_keys_taken(self, timeout=PATIENCE):
        """Until the program has read every key typed and waits for more, or has ended."""
        deadline = time.monotonic() + timeout
        while True:
            unread = struct.unpack("i", fcntl.ioctl(self.slave, termios.TIOCINQ, b"\0" * 4))[0]
            try:
                with open(f"/proc/{self.process.pid}/stat") as stat:
                    asleep = stat.read().rsplit(")", 1)[1].split()[0] in ("S", "Z")
            except FileNotFoundError:
                asleep = True
            if unread == 0 and asleep:
                return
            if time.monotonic() > deadline:
                raise AssertionError("the program never took the keys typed")
            time.sleep(0.01)

    def left_to_read(self):
        """What the terminal still holds after the program, as the next program would read it."""
        raw = self.settings()
        raw[3] &= ~termios.ICANON
        raw[6][termios.VMIN], raw[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        return os.read(self.slave, 100)

    def type(self, keys):
        os.write(self.master, keys)

    def read_until(self, expected, timeout=PATIENCE):
        """Reads until the screen's text ends with `expected`; returns all of it so far."""
        deadline = time.monotonic() + timeout
        while not self.seen.endswith(expected):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"waited for {expected!r}, screen shows {self.seen!r}")
            self.read_some(left)
        return self.seen

    def wait_for_key_mode(self, timeout=PATIENCE):
        """Waits until the program has switched the terminal to its key mode: keys typed from
        then on are the program's to echo, whatever it writes."""
        deadline = time.monotonic() + timeout
        while self.settings()[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never left its line mode")
            time.sleep(0.01)

    def read_until_match(self, pattern, timeout=PATIENCE, since=0):
        """Reads until the screen's text so far, from offset `since`, holds a match for the
        regular expression."""
        deadline = time.monotonic() + timeout
        while not re.search(pattern, self.seen[since:]):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"waited for {pattern!r}, screen shows {self.seen[-300:]!r}")
            self.read_some(left)

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.seen += os.read(self.master, 65536)
            except OSError:  # the program has ended and closed its side
                return False
        return bool(ready)

    def type_and_read_slowly(self, keys, until):
        """Types `keys` from another thread while reading the screen a little at a time, with
        pauses, until it ends with `until`: the program outruns the reader, and a non-blocking
        terminal fills up."""
        typist = threading.Thread(target=self.type, args=(keys,))
        typist.start()
        deadline = time.monotonic() + PATIENCE
        while not self.seen.endswith(until) and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 1.0)
            if ready:
                try:
                    self.seen += os.read(self.master, 512)
                except OSError:
                    break
                time.sleep(0.002)
        typist.join()
        return self.seen

    def start_product_until_its_figure(self, digits, figure=re.escape(PRODUCT) + rb"\d+% done"):
        """Types A and B, `digits` sevens each, and reads until the progress figure matches
        `figure`: the echo of so many keys fills the terminal unless it is read meanwhile."""
        self.read_until(PROMPT_A)
        keys = f"{'7' * digits}\r{'7' * digits}\r".encode()
        typist = threading.Thread(target=self.type, args=(keys,))
        typist.start()
        self.read_until_match(figure)
        typist.join()

    def quiet_for(self, seconds):
        """True when the program writes nothing for that long."""
        before = len(self.seen)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.read_some(deadline - time.monotonic())
        return len(self.seen) == before

    def wait(self, timeout=PATIENCE):
        status = self.process.wait(timeout)
        while self.read_some(0.05):
            pass
        return status

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.master >= 0:
            os.close(self.master)
            os.close(self.slave)
            self.master = self.slave = -1


class OnATerminal(unittest.TestCase):
    def setUp(self):
        self.term = Terminal()
        self.addCleanup(lambda: self.term.close())

    def test_example_run_byte_for_byte_with_both_pauses(self):
        example_run(self, self.term)

    def test_keys_that_are_not_digits_are_neither_echoed_nor_kept(self):
        t = self.term
        t.read_until(PROMPT_A)
        # Enter first, letters, signs, space, Backspace, Ctrl-J, Delete, Ctrl+Left, F5, Esc.
        t.type(b"\r1x-+ \x7f\n\x1b[3~2\x1b[1;5D\x1b[15~3")
        time.sleep(0.05)
        t.type(b"\x1b")
        time.sleep(0.3)
        t.type(b"\r")
        t.read_until(PROMPT_A + b"123\r\n\r\n\r\n" + PROMPT_B)
        t.type(b"2\r")
        t.read_until(PRODUCT + b"246")
        # One special key at the first pause satisfies both: the program ends after the sum.
        t.type(b"\x1b[A")
        self.assertEqual(t.wait(), 0)
        self.assertTrue(t.seen.endswith(PRODUCT + b"246" + SUM + b"125"), t.seen)
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_terminal_is_switched_while_running_and_given_back(self):
        t = self.term
        t.read_until(PROMPT_A)
        running = t.settings()
        self.assertEqual(running[3] & (termios.ICANON | termios.ECHO), 0)
        self.assertEqual(running[0] & termios.ICRNL, 0)
        self.assertNotEqual(running[3] & termios.ISIG, 0, "Ctrl-C must still work")
        self.assertNotEqual(running[1] & termios.OPOST, 0)
        t.type(b"1\r1\rxx")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_signals_end_the_program_and_give_the_terminal_back(self):
        cases = [("Ctrl-C", b"\x03", signal.SIGINT), ("Ctrl-\\", b"\x1c", signal.SIGQUIT)]
        # Every other signal this system has whose default is to end a program, sent from
        # outside, real-time signals included.
        not_ending = {signal.SIGCHLD, signal.SIGCONT, signal.SIGURG, signal.SIGWINCH,
                      signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGSTOP,
                      signal.SIGKILL}
        for sig in sorted(signal.valid_signals() - not_ending):
            cases.append((signal.strsignal(sig), None, sig))
        # A sanitizer's own handlers for the crash signals would report and exit instead.
        no_sanitizer_handlers = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") +
                                 ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0"
                                 ":handle_sigill=0:handle_abort=0"}
        self.term.close()
        for name, key, sig in cases:
            with self.subTest(name):
                t = Terminal(env=no_sanitizer_handlers)
                try:
                    t.read_until(PROMPT_A)
                    t.type(b"12")
                    t.read_until(b":12")
                    if key:
                        t.type(key)
                    else:
                        t.process.send_signal(sig)
                    self.assertEqual(t.wait(), -sig)
                    self.assertEqual(t.settings(), t.settings_at_start)
                finally:
                    t.close()
        self.term = Terminal()  # for the cleanup


class OnATerminalAtTheEdges(unittest.TestCase):
    """Started in ways a user meets less often; each run must still go as usual."""

    def setUp(self):
        self.term = None
        self.addCleanup(lambda: self.term and self.term.close())

    def finish_example_run(self, t):
        t.type(b"34\r")
        t.read_until(PRODUCT + b"408")
        t.type(b"x")
        t.read_until(SUM + b"46")
        t.type(b"y")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_at_the_last_pause_nothing_is_read_past_the_byte_that_ends_its_key(self):
        """What follows the key that answers the last pause is the next program's. To know where
        that key ends the program must read the byte after an unfinished form, and cannot put it
        back: that one byte is lost, and nothing after it."""
        for key, after, left in [(b"y", b"ls\r", b"ls\r"),
                                 (b"\x1b[A", b"ls\r", b"ls\r"),
                                 (b"\xc3\xa9", b"ls\r", b"ls\r"),
                                 (b"\xc3", b"ls\r", b"s\r"),
                                 (b"\x1b[", b"\rls\r", b"ls\r"),
                                 (b"\x1bO1;", b"\x1bls\r", b"ls\r")]:
            with self.subTest(key=key, after=after):
                self.term = t = Terminal()
                t.read_until(PROMPT_A)
                t.type(b"12\r34\r")
                t.read_until(PRODUCT + b"408")
                t.type(b"x")
                t.read_until(SUM + b"46")
                t.type(key + after)  # in one write, as keys typed ahead arrive
                self.assertEqual(t.wait(), 0)
                self.assertEqual(t.settings(), t.settings_at_start)
                self.assertEqual(t.left_to_read(), left)
                t.close()

    def test_keys_typed_before_the_program_was_ready_are_kept_enter_included(self):
        # The terminal's line mode has turned that Enter into a line feed by the time the
        # program reads it.
        self.term = t = Terminal(typed_ahead=b"12\r")
        t.read_until(PROMPT_B)
        self.finish_example_run(t)

    def test_started_in_the_background_then_brought_to_the_foreground(self):
        """The settings found while in the background are the line editor's, not the ones to
        give back. The continue that `fg` sends must reach the program even when whoever
        started it blocked SIGCONT."""
        shell = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_control_shell.py")
        for blocked in [set(), {signal.SIGCONT}]:
            with self.subTest(blocked=blocked):
                start = (f"import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, "
                         f"{[int(sig) for sig in blocked]}); os.execv(sys.argv[1], sys.argv[1:])")
                self.term = t = Terminal(command=[sys.executable, "-c", start, sys.executable,
                                                  shell, os.path.abspath(BIGCALC)])
                t.read_until(PROMPT_A)
                t.type(b"12\r")
                t.read_until(PROMPT_B)
                self.finish_example_run(t)
                t.close()

    def test_a_non_blocking_terminal_is_waited_on(self):
        self.term = t = Terminal(nonblocking=True)
        t.read_until(PROMPT_A)
        t.type(b"12\r")
        t.read_until(PROMPT_B)
        self.finish_example_run(t)

    def test_a_long_result_on_a_non_blocking_terminal_arrives_whole(self):
        self.term = t = Terminal(nonblocking=True)
        t.read_until(PROMPT_A)
        b = "9" * 200_000
        t.type_and_read_slowly(f"7\r{b}\r".encode(), PRODUCT + str(7 * int(b)).encode())
        t.type(b"x")
        t.read_until(SUM + str(7 + int(b)).encode(), timeout=PATIENCE)
        t.type(b"y")
        self.assertEqual(t.wait(), 0)

    def test_a_terminal_that_is_not_the_controlling_one(self):
        """As under setsid: the terminal on standard input but no controlling terminal. The
        digits are echoed there, and Ctrl-C typed to it still ends the program."""
        self.term = t = Terminal(controlling=False)
        t.read_until(PROMPT_A)
        t.type(b"12\r")
        t.read_until(PROMPT_A + b"12\r\n\r\n\r\n" + PROMPT_B)
        self.finish_example_run(t)
        t.close()
        for key, sig in [(b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)]:
            with self.subTest(sig=sig):
                self.term = t = Terminal(controlling=False)
                t.read_until(PROMPT_A)
                t.type(b"1" + key)
                self.assertEqual(t.wait(), -sig)
                self.assertEqual(t.settings(), t.settings_at_start)
                t.close()
        # The suspend key stops nothing there, and is no key: typed in A and at the first pause,
        # it enters nothing and answers nothing, so x answers the first pause and the program
        # waits at the second.
        self.term = t = Terminal(controlling=False)
        t.read_until(PROMPT_A)
        t.type(b"1\x1a2\r34\r\x1ax")
        t.read_until(PRODUCT + b"408" + SUM + b"46")
        wait_until_signals_handled(t.process)
        self.assertIsNone(t.process.poll(), "Ctrl-Z answered a pause")
        t.type(b"y")
        self.assertEqual(t.wait(), 0)
        self.assertEqual(t.settings(), t.settings_at_start)
        t.close()

    def test_the_echo_on_a_terminal_its_user_may_not_open_by_name(self):
        """A user given only descriptors of a terminal that is not its controlling one (another
        user's, as `runuser -u nobody -- setsid -w bigcalc` in root's terminal has it) still sees
        the digits echoed there, through whichever of them writes to it: a shell's `<` gives
        standard input read-only, and `>` standard output write-only. Where none does, nothing
        is echoed, and never into standard output's file or another terminal."""
        program = runnable_by_anyone(self)
        read_only, write_only = os.O_RDONLY, os.O_WRONLY
        dialogue = transcript(b"408", b"46")
        for what, opened, output, screen_shows in [
                ("each descriptor reads and writes", {}, None, None),
                ("input read-only, output write-only",
                 {"stdin": read_only, "stdout": write_only, "stderr": write_only}, None, None),
                ("input read-only, output to a file, errors write-only",
                 {"stdin": read_only, "stderr": write_only}, "a file", b"1234"),
                ("input read-only, output and errors to a file",
                 {"stdin": read_only}, "a file", b""),
                ("input read-only, output and errors to another terminal",
                 {"stdin": read_only}, "another terminal", b"")]:
            with self.subTest(what), tempfile.TemporaryFile() as file:
                elsewhere = {}
                if output == "a file":
                    elsewhere = {"stdout": file.fileno(), "stderr": file.fileno()}
                elif output == "another terminal":
                    other, other_slave = os.openpty()
                    self.addCleanup(os.close, other)
                    self.addCleanup(os.close, other_slave)
                    elsewhere = {"stdout": other_slave, "stderr": other_slave}
                self.term = t = Terminal(controlling=False, command=[program], opened=opened,
                                         preexec=unprivileged, **elsewhere)
                if screen_shows is None:
                    t.read_until(PROMPT_A)
                    t.type(b"12\r")
                    t.read_until(PROMPT_A + b"12\r\n\r\n\r\n" + PROMPT_B)
                    self.finish_example_run(t)
                else:
                    t.wait_for_key_mode()
                    t.type(b"12\r34\rxy")
                    self.assertEqual(t.wait(), 0)
                    self.assertEqual(t.seen, screen_shows)
                    if output == "a file":
                        file.seek(0)
                        self.assertEqual(file.read(), dialogue)
                    else:
                        self.assertEqual(os.read(other, 65536), on_terminal(dialogue))
                t.close()

    def test_signal_keys_turned_off_are_keys_like_the_rest(self):
        """After `stty -isig` Ctrl-C and Ctrl-\\ end nothing, on a terminal that is not the
        controlling one either, where the program reads them itself."""
        def without_signal_keys():
            settings = termios.tcgetattr(0)
            settings[3] &= ~termios.ISIG
            termios.tcsetattr(0, termios.TCSANOW, settings)

        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                self.term = t = Terminal(controlling=controlling, preexec=without_signal_keys)
                t.read_until(PROMPT_A)
                t.type(b"1\x032\x1c\r34\r")
                t.read_until(PRODUCT + b"408")
                t.type(b"xy")
                self.assertEqual(t.wait(), 0)
                self.assertFalse(t.settings()[3] & termios.ISIG)
                t.close()

    def test_signal_keys_whose_signals_are_ignored_are_not_keys(self):
        """With SIGINT and SIGQUIT ignored when the program starts, Ctrl-C and Ctrl-\\ end
        nothing, and answer no pause either: the terminal takes them as signal keys and never
        passes them on, and where the program reads them itself it must do the same."""
        def ignoring_signal_keys():
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGQUIT, signal.SIG_IGN)

        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                self.term = t = Terminal(controlling=controlling, preexec=ignoring_signal_keys)
                t.read_until(PROMPT_A)
                t.type(b"12\r34\r")
                t.read_until(PRODUCT + b"408")
                t.type(b"\x03\x1c")
                t.wait_until_keys_taken()
                while t.read_some(0):
                    pass
                self.assertNotIn(SUM, t.seen, "a signal key answered the pause")
                t.type(b"x")
                t.read_until(SUM + b"46")
                t.type(b"y")
                self.assertEqual(t.wait(), 0)
                self.assertEqual(t.settings(), t.settings_at_start)
                t.close()

    def test_signal_keys_changed_from_elsewhere_count_from_the_next_continue(self):
        """`stty -F /dev/pts/3 intr ^A quit undef` while the program runs, then a continue:
        from then on Ctrl-A is the interrupt key and Ctrl-C and Ctrl-\\ are keys like the rest,
        on a terminal that is not the controlling one as well, where the program reads them
        itself; and the settings given back are the ones found, with that change."""
        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                self.term = t = Terminal(controlling=controlling)
                t.read_until(PROMPT_A)
                t.type(b"1")
                t.read_until(PROMPT_A + b"1")
                expected, changed = t.settings_at_start, t.settings()
                for settings in (expected, changed):
                    settings[6][termios.VINTR] = b"\x01"
                    settings[6][termios.VQUIT] = b"\x00"
                termios.tcsetattr(t.slave, termios.TCSANOW, changed)
                t.process.send_signal(signal.SIGCONT)
                wait_until_signals_handled(t.process)
                t.type(b"\x03\x1c2")
                t.read_until(PROMPT_A + b"12")
                t.type(b"\x01")
                self.assertEqual(t.wait(), -signal.SIGINT)
                self.assertEqual(t.settings(), expected)
                t.close()

    def test_settings_changed_with_no_stop_seen_keep_what_the_key_mode_sets_as_found(self):
        """On a continue with no stop the program saw (after SIGSTOP, or a lone `kill -CONT`),
        settings that are no longer its key mode keep the user's changes to what the key mode
        leaves alone (here `-ixon`) and give what it sets back as it was found, whatever they
        were changed to: bash's line mode put back at a SIGSTOP with `stty -icanon -echo` typed
        then, or `stty sane` typed by a user who started from settings like the key mode."""
        def start_key_like():
            termios.tcsetattr(0, termios.TCSANOW, key_like(termios.tcgetattr(0)))

        for started_key_like in (False, True):
            with self.subTest(started_key_like=started_key_like):
                self.term = t = Terminal(preexec=start_key_like if started_key_like else None)
                t.read_until(PROMPT_A)
                t.type(b"1")
                t.read_until(PROMPT_A + b"1")
                # settings_at_start are those before the program's own preexec: `stty sane`.
                found = copy.deepcopy(t.settings_at_start)
                if started_key_like:
                    key_like(found)
                    for slot in (termios.VMIN, termios.VTIME):  # numbers without icanon
                        found[6][slot] = found[6][slot][0]
                users = list(t.settings_at_start)
                if not started_key_like:
                    users[3] &= ~(termios.ICANON | termios.ECHO)
                users[0] &= ~termios.IXON
                termios.tcsetattr(t.slave, termios.TCSANOW, users)
                expected = found
                expected[0] &= ~termios.IXON
                t.process.send_signal(signal.SIGCONT)
                wait_until_signals_handled(t.process)
                t.type(b"2\r34\rxy")
                self.assertEqual(t.wait(), 0)
                self.assertEqual(t.settings(), expected)
                t.close()

    def test_a_stop_that_cannot_happen_leaves_the_key_mode_on(self):
        """The program is the session leader of its terminal, as `xterm -e bigcalc` or `tmux new
        bigcalc` start it: its process group is orphaned, and the system drops every stop that
        could leave it there. Ctrl-Z and the stop signals give the terminal back and then find
        that no stop came: the key mode must be on again, or the next keys wait for a line."""
        for controlling, stop in [(True, b"\x1a"), (True, signal.SIGTSTP),
                                  (True, signal.SIGTTIN), (True, signal.SIGTTOU),
                                  (False, signal.SIGTSTP)]:
            with self.subTest(controlling=controlling, stop=stop):
                self.term = t = Terminal(controlling=controlling)
                t.read_until(PROMPT_A)
                t.type(b"1")
                t.read_until(b"A :1")
                if isinstance(stop, bytes):
                    t.type(stop)
                else:
                    t.process.send_signal(stop)
                wait_until_signals_handled(t.process)
                self.assertFalse(t.settings()[3] & termios.ICANON, "left in the line mode")
                t.type(b"2\r")
                t.read_until(PROMPT_B)
                self.finish_example_run(t)
                t.close()

    def test_output_that_raises_its_signal_at_the_default_ends_the_program_by_it(self):
        """The other way output can fail partway (see ThroughPipes for SIGPIPE and SIGXFSZ
        ignored): with them at their defaults, as shells leave them, a file size limit reached
        or a reader gone ends the program by that signal, with no message, the terminal given
        back and the file holding what fitted."""
        limit = 512
        keys = b"7\r" + b"9" * 1000 + b"\r"
        product = str(7 * int(b"9" * 1000)).encode()
        for sig in (signal.SIGXFSZ, signal.SIGPIPE):
            with self.subTest(signal.strsignal(sig)):
                if sig == signal.SIGXFSZ:
                    file = tempfile.TemporaryFile()
                    self.addCleanup(file.close)
                    self.term = t = Terminal(stdout=file, preexec=lambda: resource.setrlimit(
                        resource.RLIMIT_FSIZE, (limit, limit)))
                else:
                    reader, writer = os.pipe()
                    self.term = t = Terminal(stdout=writer)
                    os.close(writer)
                    with os.fdopen(reader, "rb") as pipe:
                        banner = b""
                        while not banner.endswith(b"Enter Number A :"):
                            banner += pipe.read1(100)
                t.wait_for_key_mode()
                t.type(keys)
                self.assertEqual(t.wait(), -sig)
                self.assertEqual(t.settings(), t.settings_at_start)
                self.assertNotIn(b"bigcalc:", t.seen)
                if sig == signal.SIGXFSZ:
                    file.seek(0)
                    self.assertEqual(file.read(), transcript(product, b"")[:limit])
                t.close()

    @unittest.skipIf(os.environ.get("BIGCALC_SANITIZED") == "1",
                     "the sanitizers need more address space than any limit here allows")
    def test_memory_running_out_at_start_up(self):
        """Limits from too small to load the program up to enough for a whole run. On the way
        the program runs out of memory while it sets itself up; it must say so, and at every
        limit the terminal must be left as found."""
        outcomes = set()
        limit = 3 << 20
        while limit < 64 << 20:
            self.term = t = Terminal(typed_ahead=b"1\r1\rxy", address_space=limit)
            status = t.wait(timeout=PATIENCE)
            with self.subTest(limit=limit):
                self.assertEqual(t.settings(), t.settings_at_start)
                if status == 1:
                    self.assertTrue(t.seen.endswith(b"bigcalc: out of memory\r\n"), t.seen)
                else:
                    # 127: too little even to load; SIGABRT: too little to raise the error.
                    self.assertIn(status, (0, 127, -signal.SIGABRT), t.seen)
            t.close()
            outcomes.add(status)
            if status == 0:
                break
            limit += 32 << 10
        self.assertIn(0, outcomes)
        self.assertIn(1, outcomes, "never ran out of memory while starting")


def screen(data, columns):
    """What a terminal `columns` wide shows once `data` is written to it: its lines as a person
    sees them (without trailing blanks), and where the cursor stands. It knows only the bytes the
    program writes: text, CR, LF, backspace, tab, and the erase from the cursor to the end of the
    screen (`Esc [ J`). Like xterm, a character written in the last column leaves the cursor there
    until the next one wraps."""
    lines, row, col, wrap = [[]], 0, 0, False
    erase_below = b"\x1b[J"
    i = 0
    while i < len(data):
        byte = data[i]
        i += 1
        if byte == 0x1B and data[i - 1:i + 2] == erase_below:
            i += 2
            while len(lines) <= row:
                lines.append([])
            del lines[row + 1:]
            del lines[row][col:]
        elif byte == 0x0D:
            col, wrap = 0, False
        elif byte == 0x0A:
            row, wrap = row + 1, False
        elif byte == 0x08:
            col, wrap = max(col - 1, 0), False
        elif byte == 0x09:
            col = min((col // 8 + 1) * 8, columns - 1)
        elif 0x20 <= byte < 0x7F:
            if wrap:
                row, col, wrap = row + 1, 0, False
            while len(lines) <= row:
                lines.append([])
            line = lines[row]
            line.extend(" " * (col + 1 - len(line)))
            line[col] = chr(byte)
            if col == columns - 1:
                wrap = True
            else:
                col += 1
        else:
            raise AssertionError(f"a byte the screen model does not know: {byte:#x}")
    return ["".join(line).rstrip() for line in lines], (row, col)


class ProgressOfALongProduct(unittest.TestCase):
    """The figure that shows how far a long product has got, on standard error while standard
    output shares the terminal. The delay before it shows is set to nothing, so that any product
    long enough for the program to look at the clock shows it."""

    COLUMNS = 80
    SHOW_AT_ONCE = {"BIGCALC_PROGRESS_DELAY_MS": "0"}

    def setUp(self):
        self.term = None
        self.addCleanup(lambda: self.term and self.term.close())

    def test_the_figure_shows_and_the_screen_ends_as_without_it(self):
        r = random.Random(19)
        a = "".join(r.choice("0123456789") for _ in range(600))
        b = "".join(r.choice("0123456789") for _ in range(500))
        self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=self.COLUMNS)
        t.read_until(PROMPT_A)
        t.type(f"{a}\r{b}\rxy".encode())
        self.assertEqual(t.wait(timeout=PATIENCE), 0)
        self.assertRegex(t.seen, re.escape(PRODUCT) + rb"\d+% done, about \d+ \w+ left\x08+")
        product = str(int(a) * int(b)).zfill(len(a) + len(b) - 1).encode()
        sum_ = str(int(a) + int(b)).zfill(len(a)).encode()
        without = on_terminal(transcript(product, sum_)).replace(
            b"A :\r\n", b"A :" + a.encode() + b"\r\n").replace(
            b"B : \r\n", b"B : " + b.encode() + b"\r\n")
        self.assertEqual(screen(t.seen, self.COLUMNS), screen(without, self.COLUMNS))
        # Wiped before the product's first digit, not merely covered by the product.
        self.assertEqual(screen(t.seen[:t.seen.index(product)], self.COLUMNS),
                         screen(without[:without.index(product)], self.COLUMNS))
        self.assertEqual(t.settings(), t.settings_at_start)

    def test_ctrl_c_wipes_it(self):
        """In the middle of the product; and once the product is done, while the wipe waits for
        output held with Ctrl-S (which Ctrl-C lets go on)."""
        for what, digits, held in [("in the middle", 20_000, False),
                                   ("output held with Ctrl-S", 6_000, True)]:
            with self.subTest(what):
                self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=self.COLUMNS)
                t.start_product_until_its_figure(digits)
                if held:
                    t.type(b"\x13")
                    wait_until_asleep_or_ended(t.process, timeout=PATIENCE)
                t.type(b"\x03")
                self.assertEqual(t.wait(timeout=PATIENCE), -signal.SIGINT)
                lines, cursor = screen(t.seen, self.COLUMNS)
                self.assertEqual(lines[-1], PRODUCT.decode().rstrip())
                self.assertEqual(cursor, (len(lines) - 1, len(PRODUCT)))
                self.assertEqual(t.settings(), t.settings_at_start)
                t.close()

    def test_output_held_when_a_signal_ends_the_program(self):
        """Ctrl-S in the middle of the product, then a signal. Where a signal key ends the
        program, held output goes on, as the terminal lets it for its own signal keys, and the
        figure is wiped: on a terminal that is not the controlling one the program reads those
        keys itself, and must do that too. A signal from elsewhere must not wait for the user to
        let output go on: the program ends at once, the user's hold kept, and the figure stays
        on the line, since no program can wipe it without writing."""
        figure = re.escape(PRODUCT.decode()) + r"\d+% done, about \d+ \w+ left"
        for controlling, key, sig in [(True, b"\x03", signal.SIGINT),
                                      (False, b"\x03", signal.SIGINT),
                                      (False, b"\x1c", signal.SIGQUIT),
                                      (True, None, signal.SIGTERM),
                                      (True, None, signal.SIGHUP),
                                      (False, None, signal.SIGTERM)]:
            with self.subTest(controlling=controlling, signal=sig.name, key=key):
                self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=self.COLUMNS,
                                         controlling=controlling)
                t.start_product_until_its_figure(20_000, re.escape(PRODUCT) + rb"\d+% done, about")
                t.type(b"\x13")
                held = lambda: not select.select([], [t.slave], [], 0)[1]
                while not held():
                    time.sleep(0.01)
                if key:
                    t.type(key)
                else:
                    t.process.send_signal(sig)
                self.assertEqual(t.wait(timeout=PATIENCE), -sig)
                self.assertEqual(held(), key is None)
                t.type(b"\x11")
                t.wait()
                lines, cursor = screen(t.seen, self.COLUMNS)
                if key:
                    self.assertEqual(lines[-1], PRODUCT.decode().rstrip())
                else:
                    self.assertRegex(lines[-1], f"^{figure}$")
                self.assertEqual(cursor, (len(lines) - 1, len(PRODUCT)))
                self.assertEqual(t.settings(), t.settings_at_start)
                t.close()

    def test_a_stop_that_cannot_happen_leaves_the_figure_going(self):
        """The program is the session leader of its terminal (`tmux new 'exec bigcalc'`): the
        system drops the stop, nothing has moved the cursor, and the figure goes on after the
        wipe the stop made."""
        wiped_then_shown = rb"\x08\x1b\[J\d+% done, about"
        for controlling, key, sig in [(True, b"\x1a", None), (False, None, signal.SIGTSTP)]:
            with self.subTest(controlling=controlling, stop=key or sig.name):
                self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=self.COLUMNS,
                                         controlling=controlling)
                t.start_product_until_its_figure(20_000, re.escape(PRODUCT) + rb"\d+% done, about")
                self.assertNotRegex(t.seen, wiped_then_shown)
                if key:
                    t.type(key)
                else:
                    t.process.send_signal(sig)
                t.read_until_match(wiped_then_shown)
                t.type(b"\x03")
                self.assertEqual(t.wait(timeout=PATIENCE), -signal.SIGINT)
                self.assertEqual(screen(t.seen, self.COLUMNS)[0][-1], PRODUCT.decode().rstrip())
                self.assertEqual(t.settings(), t.settings_at_start)
                t.close()

    def test_a_continue_with_no_stop_before_it_leaves_the_figure_going(self):
        """A lone `kill -CONT` moves nothing on the screen: the figure goes on being updated,
        and is still wiped when a signal ends the program. (Once, the continue made the program
        forget the figure, which stood frozen on the line ever after.) So too where the user has
        changed a setting from elsewhere meanwhile: a change to what the key mode leaves alone
        (`stty -F /dev/pts/3 -ixon`) is the user's to keep, and one to what it sets (`echo`)
        is the program's while it runs; the rest is still given back as it was found."""
        figure = rb"\d+% done, about"
        no_ixon = (0, termios.IXON, False)  # (settings field, flag, kept at the end)
        echo = (3, termios.ECHO, True)
        for controlling, change in [(True, None), (False, None), (True, no_ixon),
                                    (False, no_ixon), (True, echo), (False, echo)]:
            with self.subTest(controlling=controlling, change=change):
                self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=self.COLUMNS,
                                         controlling=controlling)
                expected = t.settings_at_start
                t.start_product_until_its_figure(20_000, re.escape(PRODUCT) + figure)
                if change:
                    field, flag, on = change
                    changed = t.settings()
                    for settings in (expected, changed):
                        settings[field] = settings[field] | flag if on else settings[field] & ~flag
                    termios.tcsetattr(t.slave, termios.TCSANOW, changed)
                t.process.send_signal(signal.SIGCONT)
                wait_until_signals_handled(t.process, busy=True)
                while t.read_some(0):  # what was written before
                    pass
                # One figure may have been on its way when the continue came: two come after.
                t.read_until_match(figure + rb".*" + figure, since=len(t.seen))
                t.type(b"\x03")
                self.assertEqual(t.wait(timeout=PATIENCE), -signal.SIGINT)
                self.assertEqual(screen(t.seen, self.COLUMNS)[0][-1], PRODUCT.decode().rstrip())
                self.assertEqual(t.settings(), expected)
                t.close()

    def test_a_terminal_narrowed_under_the_figure_is_wiped_within_its_new_edge(self):
        """The wipe writes nothing that reaches past the new right edge: blanks there would wrap
        onto the next line, where the backspaces after them do not come back from (xterm, the
        Linux console), and the product would start a line too low. At 30 columns the line after
        `{A*B} ====> ` has 17 columns left. (Terminals that re-wrap as they narrow are tmux's
        test, in test_stops.)"""
        self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=self.COLUMNS)
        t.start_product_until_its_figure(
            20_000, re.escape(PRODUCT) + rb"\d+% done, about \d+ \w+ left")
        fcntl.ioctl(t.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 30, 0, 0))
        t.type(b"\x03")
        self.assertEqual(t.wait(timeout=PATIENCE), -signal.SIGINT)
        self.assertNotRegex(t.seen, rb" {18}")

    def test_no_figure_where_it_cannot_be_shown_and_wiped_safely(self):
        keys = b"1" * 600 + b"\r" + b"2" * 500 + b"\rxy"
        product = str(int("1" * 600) * int("2" * 500)).encode()
        sum_ = str(int("1" * 600) + int("2" * 500)).encode()
        dialogue = transcript(product, sum_)
        echoed = on_terminal(dialogue).replace(b"A :\r\n", b"A :" + b"1" * 600 + b"\r\n").replace(
            b"B : \r\n", b"B : " + b"2" * 500 + b"\r\n")
        for what, columns, redirected, screen_shows, file_holds in [
                ("standard error to a file", 80, "stderr", echoed, b""),
                ("standard output to a file", 80, "stdout", b"1" * 600 + b"2" * 500, dialogue),
                ("a terminal too narrow for the figure", 40, None, echoed, None)]:
            with self.subTest(what), tempfile.TemporaryFile() as file:
                self.term = t = Terminal(env=self.SHOW_AT_ONCE, columns=columns,
                                         **({redirected: file} if redirected else {}))
                t.wait_for_key_mode()
                t.type(keys)
                self.assertEqual(t.wait(timeout=PATIENCE), 0)
                self.assertEqual(t.seen, screen_shows)
                if file_holds is not None:
                    file.seek(0)
                    self.assertEqual(file.read(), file_holds)
                t.close()


class WhereTheFigureShows(unittest.TestCase):
    """Whether the figure shows, by TERM and BIGCALC_PROGRESS_DELAY_MS, over every pair of their
    values. TERM dumb, unset or empty names a terminal that takes no cursor control (Emacs's
    M-x shell, an editor's output pane, a log): no byte of the figure is written there, whatever
    the variable says, and the screen is the dialogue byte for byte. `never` turns the figure off
    on any terminal; garbage keeps the usual second, as unset does. A product long enough to show
    it is sized for each delay: one of a few hundred digits when it shows at once, one of a few
    seconds otherwise, so that `never` is seen to differ from the usual second."""

    COLUMNS = 80
    TERMS = {"xterm": True, "dumb": False, None: False, "": False}  # where it may show
    DELAYS = {"0": True, "never": False, None: True, "soon": True}  # which may show it

    def run_whole(self, term, delay, a, b):
        """The whole run, every key typed in one go; what the terminal saw, and the status."""
        t = Terminal(env={"TERM": term, "BIGCALC_PROGRESS_DELAY_MS": delay}, columns=self.COLUMNS)
        try:
            t.read_until(PROMPT_A)
            typist = threading.Thread(target=t.type, args=(f"{a}\r{b}\rxy".encode(),))
            typist.start()
            deadline = time.monotonic() + PATIENCE
            while t.process.poll() is None and time.monotonic() < deadline:
                t.read_some(0.1)  # the echo and the results fill the terminal unless read
            typist.join()
            return t.wait(), t.seen, t.settings() == t.settings_at_start
        finally:
            t.close()

    def test_the_figure_bytes_appear_only_where_it_may_show(self):
        r = random.Random(37)
        at_once = (600, 500)
        seconds = (digits_for_a_product_of(3, most=None),) * 2
        numbers = {delay: tuple("".join(r.choice("0123456789") for _ in range(n)) for n in sizes)
                   for delay, sizes in (("0", at_once), ("never", seconds), (None, seconds),
                                        ("soon", seconds))}
        rows = [(term, delay) for term in self.TERMS for delay in self.DELAYS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = {row: pool.submit(self.run_whole, *row, *numbers[row[1]]) for row in rows}
        for term, delay in rows:
            with self.subTest(term=term, delay=delay):
                a, b = numbers[delay]
                status, seen, given_back = runs[term, delay].result()
                self.assertEqual((status, given_back), (0, True))
                product = str(int(a) * int(b)).zfill(len(a) + len(b) - 1).encode()
                sum_ = str(int(a) + int(b)).zfill(max(len(a), len(b))).encode()
                without = on_terminal(transcript(product, sum_)).replace(
                    b"A :\r\n", b"A :" + a.encode() + b"\r\n").replace(
                    b"B : \r\n", b"B : " + b.encode() + b"\r\n")
                if self.TERMS[term] and self.DELAYS[delay]:
                    self.assertRegex(seen, re.escape(PRODUCT) + rb"\d+% done, about \d+ \w+ left\x08+")
                    self.assertEqual(screen(seen, self.COLUMNS), screen(without, self.COLUMNS))
                else:
                    self.assertEqual(seen, without)


def run_piped(keys, stdout=subprocess.PIPE, timeout=PATIENCE):
    """Runs the program with no terminal at all: keys from a pipe, output to `stdout`."""
    return subprocess.run([BIGCALC], input=keys, stdout=stdout, stderr=subprocess.PIPE,
                          start_new_session=True, timeout=timeout)


class ThroughPipes(unittest.TestCase):
    def test_output_and_status_for_every_way_the_input_ends(self):
        b_prompt = until_b()
        cases = [
            (b"12\r34\rxy", transcript(b"408", b"46"), "", 0),
            (b"12\r34\r", transcript(b"408", b"46"), "", 0),
            (b"12\r34\rx", transcript(b"408", b"46"), "", 0),
            (b"\r007\r\n1\r", transcript(b"007", b"008"), "", 0),
            (b"0\r123\r", transcript(b"000", b"123"), "", 0),
            (b"", until_a(), END_A, 1),
            (b"12", until_a(), END_A, 1),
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

    def test_a_non_blocking_output_pipe_with_a_slow_reader_gets_everything(self):
        b = "9" * 300_000

        def nonblocking_output():
            fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)

        process = subprocess.Popen([BIGCALC], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True,
                                   preexec_fn=nonblocking_output)
        process.stdin.write(f"7\r{b}\rxy".encode())
        process.stdin.close()
        out = b""
        while chunk := process.stdout.read1(4096):
            out += chunk
            time.sleep(0.002)
        process.stdout.close()
        err = process.stderr.read()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=PATIENCE), 0, err)
        self.assertEqual(out, transcript(str(7 * int(b)).encode(), str(7 + int(b)).encode()))

    def test_output_that_fails_partway_is_reported_with_its_reason(self):
        """Standard output fails after part of a long result is out: the reader goes away with
        SIGPIPE ignored, or the file reaches its size limit with SIGXFSZ ignored."""
        keys = b"7\r" + b"9" * 100_000 + b"\rxy"

        def ignoring(sig, file_size=None):
            def setup():
                signal.signal(sig, signal.SIG_IGN)
                if file_size:
                    resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
            return setup

        process = subprocess.Popen([BIGCALC], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True,
                                   preexec_fn=ignoring(signal.SIGPIPE))
        process.stdin.write(keys)
        process.stdin.close()
        process.stdout.read(100)
        process.stdout.close()
        err = process.stderr.read()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=PATIENCE), 1)
        self.assertEqual(err, b"bigcalc: cannot write standard output: Broken pipe\n")

        with tempfile.TemporaryFile() as out:
            run = subprocess.run([BIGCALC], input=keys, stdout=out, stderr=subprocess.PIPE,
                                 start_new_session=True, timeout=PATIENCE,
                                 preexec_fn=ignoring(signal.SIGXFSZ, 8192))
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"bigcalc: cannot write standard output: File too large\n")

    def test_a_read_that_fails_is_an_error(self):
        directory = os.open("/", os.O_RDONLY)
        try:
            run = subprocess.run([BIGCALC], stdin=directory, capture_output=True,
                                 start_new_session=True, timeout=PATIENCE)
        finally:
            os.close(directory)
        self.assertEqual(run.stdout, until_a())
        self.assertEqual(run.stderr, b"bigcalc: cannot read standard input: Is a directory\n")
        self.assertEqual(run.returncode, 1)

    def test_a_closed_standard_output_is_an_error(self):
        # With a terminal to echo to, which must not take standard output's place.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)

        def own_terminal_and_close_output():
            fcntl.ioctl(2, termios.TIOCSCTTY, 0)
            os.close(1)

        process = subprocess.Popen([BIGCALC], stdin=subprocess.PIPE, stderr=slave,
                                   start_new_session=True,
                                   preexec_fn=own_terminal_and_close_output)
        process.communicate(b"12\r34\rxy", timeout=PATIENCE)
        screen = b""
        while select.select([master], [], [], 0.2)[0]:
            screen += os.read(master, 65536)
        self.assertEqual(process.returncode, 1)
        self.assertNotIn(BANNER, screen)
        self.assertTrue(
            screen.endswith(b"bigcalc: cannot write standard output: Bad file descriptor\r\n"),
            screen)

    def test_a_closed_output_pipe_ends_the_program(self):
        process = subprocess.Popen([BIGCALC], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        process.stdout.close()
        _, err = process.communicate(b"12\r34\rxy", timeout=PATIENCE)
        self.assertIn(process.returncode, (-signal.SIGPIPE, 1), err)

    def test_large_operands_are_exact(self):
        a = "9" * 3000
        b = "1" + "0" * 4999
        run = run_piped(f"{a}\r{b}\rxy".encode())
        self.assertEqual(run.returncode, 0)
        product, sum_ = results(run.stdout)
        self.assertEqual(product, str(int(a) * int(b)).zfill(len(a) + len(b) - 1).encode())
        self.assertEqual(sum_, str(int(a) + int(b)).encode())


def full_nonblocking_pipe():
    """A pipe whose write end is non-blocking (a flag shared by every holder of that end) and
    full, its reader yet to read: (read end, write end, bytes in it)."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    filled = 0
    try:
        while True:
            filled += os.write(write_end, b"." * 65536)
    except BlockingIOError:
        return read_end, write_end, filled


def wait_until_signals_handled(process, timeout=PATIENCE, busy=False):
    """Until no signal is pending for the program and it sleeps again (or, `busy` in a long
    product, only the first): the handlers of those sent have run."""
    deadline = time.monotonic() + timeout
    while True:
        with open(f"/proc/{process.pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status)
        if ((busy or fields["State"].split()[0] == "S") and int(fields["SigPnd"], 16) == 0
                and int(fields["ShdPnd"], 16) == 0):
            return
        if time.monotonic() > deadline:
            raise AssertionError("the program never took its signals")
        time.sleep(0.01)


def wait_until_asleep_or_ended(process, timeout=PATIENCE):
    """Until the program sleeps (on a full pipe, where nothing else can make it wait) or has
    ended: whatever it writes first has met the pipe full by then."""
    deadline = time.monotonic() + timeout
    while process.poll() is None:
        with open(f"/proc/{process.pid}/stat") as stat:
            if stat.read().rpartition(")")[2].split()[0] == "S":
                return
        if time.monotonic() > deadline:
            raise AssertionError("the program neither waited nor ended")
        time.sleep(0.01)


class CommandLine(unittest.TestCase):
    def test_options_and_misuse(self):
        try_help = "Try 'bigcalc --help' for more information.\n"
        cases = [
            (["--help"], rb"^Usage: bigcalc \[OPTION\]\n(.*\n)*.*man bigcalc\n$", "", 0),
            (["-h"], rb"^Usage: bigcalc ", "", 0),
            (["--version"], rb"^bigcalc \d+\.\d+\.\d+\n.*MIT licence", "", 0),
            (["--frobnicate"], rb"^$", "bigcalc: unrecognized option '--frobnicate'\n" + try_help,
             2),
            (["12"], rb"^$", "bigcalc: unexpected argument '12'\n" + try_help, 2),
            (["-x"], rb"^$", "bigcalc: invalid option -- 'x'\n" + try_help, 2),
            (["--", "12"], rb"^$", "bigcalc: unexpected argument '12'\n" + try_help, 2),
            (["--", "--help"], rb"^$", "bigcalc: unexpected argument '--help'\n" + try_help, 2),
            (["--frobnicate", "--help"], rb"^$",
             "bigcalc: unrecognized option '--frobnicate'\n" + try_help, 2),
        ]
        for args, out, err, status in cases:
            with self.subTest(args=args):
                # Keys that a dialogue would take: none may be read.
                run = subprocess.run([BIGCALC, *args], input=b"12\r34\rxy", capture_output=True,
                                     start_new_session=True, timeout=PATIENCE)
                self.assertRegex(run.stdout, out)
                self.assertNotIn(BANNER, run.stdout)
                self.assertEqual(run.stderr.decode(), err)
                self.assertEqual(run.returncode, status)

    def test_answers_and_messages_wait_for_a_full_non_blocking_pipe(self):
        """Standard output, or standard error, a non-blocking pipe that is full when the program
        writes: the text arrives whole once the reader reads."""
        try_help = b"Try 'bigcalc --help' for more information.\n"
        cases = [
            (["--help"], 1, rb"Usage: bigcalc \[OPTION\]\n(.*\n)*.*man bigcalc\n", 0),
            (["--version"], 1, rb"bigcalc \d+\.\d+\.\d+\n(.*\n)*.*installed into\.\n", 0),
            (["--frobnicate"], 2,
             re.escape(b"bigcalc: unrecognized option '--frobnicate'\n" + try_help), 2),
            ([], 2, re.escape(END_A.encode()), 1),
        ]
        for args, fd, expected, status in cases:
            with self.subTest(args=args, fd=fd):
                read_end, write_end, filled = full_nonblocking_pipe()
                channels = {"stdout": subprocess.DEVNULL, "stderr": subprocess.PIPE}
                channels["stdout" if fd == 1 else "stderr"] = write_end
                keys, typist = os.pipe()
                os.write(typist, b"12")  # input that ends before A is complete
                os.close(typist)
                with os.fdopen(read_end, "rb") as reader:
                    process = subprocess.Popen([BIGCALC, *args], stdin=keys,
                                               start_new_session=True, **channels)
                    os.close(keys)
                    os.close(write_end)
                    wait_until_asleep_or_ended(process)
                    text = reader.read()
                _, err = process.communicate(timeout=PATIENCE)
                self.assertIn(err, (None, b""))
                self.assertEqual(process.returncode, status)
                self.assertEqual(text[:filled], b"." * filled)
                self.assertRegex(text[filled:], b"^" + expected + b"$")

    def test_help_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "wb") as full:
            run = subprocess.run([BIGCALC, "--help"], stdout=full, stderr=subprocess.PIPE,
                                 timeout=PATIENCE)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr,
                         b"bigcalc: cannot write standard output: No space left on device\n")


if __name__ == "__main__":
    unittest.main()
