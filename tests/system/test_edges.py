"""The calculator at its edges: job control on a real shell, signals during a long product, its
looks within a long row, memory running out, and numbers far beyond any machine word.

Paths come from BIGCALC, GMP_CALC (the results computed by GMP) and SUM_PIPE; BIGCALC_SANITIZED
is set when the program was built with the sanitizers, which rules out address-space limits and
makes the largest runs slow.
"""

import fcntl
import itertools
import os
import random
import re
import resource
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest

from dialogue import PRODUCT, PROMPT_A, PROMPT_B, TEXT, results
from test_bigcalc import (BIGCALC, PATIENCE, Terminal, digits_for_a_product_of,
                          digits_for_a_row_of, full_nonblocking_pipe, runnable_by_anyone,
                          unprivileged, wait_until_asleep_or_ended)

GMP_CALC = os.environ.get("GMP_CALC", "build/tests/gmp_calc")
SUM_PIPE = os.environ.get("SUM_PIPE", "build/tests/sum_pipe")
SANITIZED = os.environ.get("BIGCALC_SANITIZED") == "1"


def random_digits(count, seed):
    r = random.Random(seed)
    return "".join(r.choice("0123456789") for _ in range(count))


def read_to_end(fd):
    data = b""
    while chunk := os.read(fd, 65536):
        data += chunk
    return data


def gmp_results(a, b):
    run = subprocess.run([GMP_CALC], input=f"{a}\n{b}\n".encode(), capture_output=True,
                         check=True)
    product, sum_ = run.stdout.split(b"\n")[:2]
    return product, sum_


BASH = "bash --norc --noprofile --noediting -i"
# dash sets nothing on the terminal when a job stops or resumes: what it shows then is what the
# program left there.
DASH = "dash -i"
BASH_WITH_LINE_EDITOR = "bash --norc --noprofile -i"
# No command: DASH typed at BASH's prompt, so that the shell that has the terminal back after a
# job is not its session's leader, as a shell started from another one (`su`, `script`) is not.
DASH_IN_BASH = "dash typed in bash"
SHELL_NAMES = {BASH: "bash", DASH: "dash", DASH_IN_BASH: "dash in bash"}


class Shell:
    """An interactive shell in a tmux session of its own: bash with line editing off, so that
    the terminal settings seen at its prompt are its own, not a line editor's; or another
    `shell` command, or DASH_IN_BASH."""

    # Each server's socket is named by the process, a count (shells start in threads side by
    # side) and a random part: a server that a killed run left behind keeps its name, and a later
    # process with the same number must not find it.
    started = itertools.count(1)

    def __init__(self, shell=BASH):
        self.socket = f"bigcalc-test-{os.getpid()}-{next(Shell.started)}-{os.urandom(4).hex()}"
        self.nested = shell == DASH_IN_BASH
        self.tmux("new-session", "-d", "-x", "120", "-y", "40",
                  f"env PS1='$ ' {BASH if self.nested else shell}")
        self.tty = self.tmux("display-message", "-p", "#{pane_tty}").strip()
        self.wait_for(lambda screen: screen.rstrip().endswith("$"))
        if self.nested:
            self.type(DASH, "Enter")
            self.wait_for(lambda screen: screen.rstrip().endswith(f"$ {DASH}\n$"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=True,
                              capture_output=True, text=True).stdout

    def type(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def screen(self, joined=False):
        """The pane's text; `joined`, with the lines the pane wrapped at its edge joined again,
        for text whose place on the line depends on what came before it."""
        return self.tmux("capture-pane", "-p", *(["-J"] if joined else []), "-t", "0")

    def settings(self):
        return subprocess.run(["stty", "-g", "-F", self.tty], check=True, capture_output=True,
                              text=True).stdout.strip()

    def wait_for(self, condition, timeout=PATIENCE, what="screen"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = (self.settings() if what == "settings" else
                     self.screen(joined=what == "joined screen"))
            if condition(value):
                return value
            time.sleep(0.05)
        raise AssertionError(f"gave up waiting; the screen shows:\n{self.screen()}")

    def child_pid(self):
        """The process the shell is running in the foreground or background: its one child (the
        inner shell's, for DASH_IN_BASH)."""
        shell_pid = int(self.tmux("display-message", "-p", "#{pane_pid}").strip())
        return one_child(one_child(shell_pid) if self.nested else shell_pid)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def one_child(pid):
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True,
                              text=True).stdout.split()
    assert len(children) == 1, children
    return int(children[0])


def process_state(pid):
    """The one-letter state in /proc: S sleeping, T stopped, and so on."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rpartition(")")[2].split()[0]


@unittest.skipUnless(shutil.which("tmux"), "needs tmux")
class JobControl(unittest.TestCase):
    def start_and_type_12(self, shell_command=BASH):
        """A shell running the program, with 12 typed for A; and the shell's own settings."""
        shell = Shell(shell_command)
        self.addCleanup(shell.close)
        at_prompt = shell.settings()
        shell.type(os.path.abspath(BIGCALC), "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        self.assertNotEqual(shell.settings(), at_prompt)
        shell.type("12")
        shell.wait_for(lambda s: TEXT.PROMPT_A + "12" in s)
        return shell, at_prompt

    @staticmethod
    def resume_and_multiply_by_45(shell, at_prompt):
        """`fg` brings the stopped program back: 3 completes A as 123, then B is 45."""
        shell.type("fg", "Enter")
        shell.wait_for(lambda s: s != at_prompt, what="settings")
        shell.type("3", "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)  # the screen drops trailing spaces
        shell.type("45", "Enter")
        shell.wait_for(lambda s: TEXT.PRODUCT + "5535" in s)

    def test_suspend_and_resume_in_the_middle_of_a_number(self):
        shell, at_prompt = self.start_and_type_12()
        shell.type("C-z")
        shell.wait_for(lambda s: "Stopped" in s)
        self.assertEqual(shell.settings(), at_prompt, "not given back on Ctrl-Z")
        # Without a line editor the shell shows what is typed only if the terminal echoes it.
        shell.type("echo shell-echo-works", "Enter")
        shell.wait_for(lambda s: "$ echo shell-echo-works\nshell-echo-works\n" in s)
        self.resume_and_multiply_by_45(shell, at_prompt)
        shell.type("x")
        shell.wait_for(lambda s: TEXT.SUM + "168" in s)
        shell.type("y")
        shell.wait_for(lambda s: s.rstrip().endswith("168$"))
        shell.type("echo status=$?", "Enter")
        shell.wait_for(lambda s: "status=0" in s)
        self.assertEqual(shell.settings(), at_prompt, "not given back at the end")

    @unittest.skipUnless(shutil.which("dash"), "needs dash")
    def test_stopped_by_a_signal_and_resumed(self):
        """SIGSTOP, a stop the program cannot see coming, where the shell sets the terminal up
        for itself; and the stops a background read or change of settings brings, sent by hand:
        each gives the terminal back as Ctrl-Z does, which dash shows, and takes it again on
        `fg`."""
        rows = [(BASH, signal.SIGSTOP)] + [(shell_command, sig) for shell_command in (BASH, DASH)
                                           for sig in (signal.SIGTTIN, signal.SIGTTOU)]
        for shell_command, sig in rows:
            with self.subTest(shell=shell_command.split()[0], signal=sig.name):
                shell, at_prompt = self.start_and_type_12(shell_command)
                os.kill(shell.child_pid(), sig)
                shell.wait_for(lambda s: "Stopped" in s)
                self.assertEqual(shell.settings(), at_prompt, "not given back on the stop")
                self.resume_and_multiply_by_45(shell, at_prompt)
                shell.type("xy")
                shell.wait_for(lambda s: s.rstrip().endswith("168$"))
                self.assertEqual(shell.settings(), at_prompt)

    @unittest.skipUnless(shutil.which("dash"), "needs dash")
    def test_an_orphaned_background_group_cannot_read_and_says_so(self):
        """`(bigcalc </dev/tty &)`: the subshell ends and leaves the program in a background group
        that no stop can reach, where every read of the terminal fails. (A plain
        `(bigcalc &)` gets /dev/null for its input.) The program starts once the subshell has
        gone (its pid is $1): sooner, it would stop, and the orphaning would end it by
        SIGHUP."""
        # Gone, and the terminal handed back to the shell, which reaps the subshell first.
        after_the_subshell = ("while kill -0 $1 2>/dev/null || { read -r _ _ _ _ group _ _ owner _ "
                              "</proc/$$/stat; [ \"$group\" = \"$owner\" ]; }; do sleep 0.01; done; "
                              f"{shlex.quote(os.path.abspath(BIGCALC))}; echo status=$?")
        for shell_command in (BASH, DASH):
            with self.subTest(shell=shell_command.split()[0]):
                shell = Shell(shell_command)
                self.addCleanup(shell.close)
                at_prompt = shell.settings()
                shell.type(f"(exec sh -c 'sh -c \"$0\" $$ </dev/tty &' "
                           f"{shlex.quote(after_the_subshell)})", "Enter")
                # The command line may wrap anywhere, and the shell's next prompt lands among the
                # program's lines, since the program only starts once the shell's job has ended.
                screen = shell.wait_for(lambda s: re.search(r"^status=\d", s, re.M))
                self.assertIn(TEXT.PROMPT_A + "bigcalc: cannot read standard input: "
                              "Input/output error\nstatus=1\n", screen.replace("$ ", ""))
                self.assertEqual(shell.settings(), at_prompt)

    def test_suspend_and_resume_while_the_progress_of_a_product_shows(self):
        """The stop wipes the figure: at the stop, the product's prompt stands alone on its
        line, and the terminal is given back. After `fg` the product lands where the shell left
        the cursor, as without the figure, no piece of a figure is on the screen at the end, and
        the settings are the shell's again. (That no figure is written after `fg` at all is rule
        3, asserted on the screen's bytes by the stops table, test_stops.)"""
        shell = Shell()
        self.addCleanup(shell.close)
        at_prompt = shell.settings()
        shell.type(f"BIGCALC_PROGRESS_DELAY_MS=0 {os.path.abspath(BIGCALC)}", "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        # Long enough to be stopped in the middle, however slow this build and machine are.
        digits = digits_for_a_product_of(10)
        with tempfile.NamedTemporaryFile() as keys:
            keys.write(f"{random_digits(digits, 8)}\r{random_digits(digits, 9)}\r".encode())
            keys.flush()
            shell.tmux("load-buffer", keys.name)
            shell.tmux("paste-buffer", "-t", "0")
        figure = re.escape(TEXT.PRODUCT) + r"\d+% done, about \d+ \w+ left"
        shell.wait_for(lambda s: re.search(figure, s))
        shell.type("C-z")
        screen = shell.wait_for(lambda s: "Stopped" in s)
        self.assertIn("\n" + TEXT.PRODUCT.rstrip() + "\n", screen)
        self.assertEqual(shell.settings(), at_prompt)
        shell.type("fg", "Enter")
        shell.wait_for(lambda s: s != at_prompt, what="settings")
        shell.type("xy")
        shell.wait_for(lambda s: s.rstrip().endswith("$"), timeout=PATIENCE * 5)
        everything = shell.tmux("capture-pane", "-p", "-t", "0", "-S", "-")
        self.assertNotIn("% done", everything)
        self.assertIn("\n" + TEXT.PRODUCT.rstrip() + "\n", everything)
        self.assertEqual(shell.settings(), at_prompt)


    def test_put_in_the_background_with_bg_it_stops_at_its_next_read(self):
        """Ctrl-Z at the first pause, then `bg`: the program cannot read the terminal from the
        background, and stops for it as a read there would, rather than wait for keys that go to
        the shell; `fg` brings it back to the pause."""
        shell, at_prompt = self.start_and_type_12()
        shell.type("3", "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)
        shell.type("45", "Enter")
        shell.wait_for(lambda s: TEXT.PRODUCT + "5535" in s)
        shell.type("C-z")
        shell.wait_for(lambda s: "Stopped" in s)
        shell.type("bg", "Enter")
        program = shell.child_pid()
        shell.wait_for(lambda _: process_state(program) == "T")
        self.assertEqual(shell.settings(), at_prompt)
        shell.type("fg", "Enter")
        shell.wait_for(lambda s: s != at_prompt, what="settings")
        shell.type("x")
        shell.wait_for(lambda s: TEXT.SUM + "168" in s)
        shell.type("y")
        shell.wait_for(lambda s: s.rstrip().endswith("168$"))
        shell.type("echo status=$?", "Enter")
        shell.wait_for(lambda s: "status=0" in s)
        self.assertEqual(shell.settings(), at_prompt)

    def test_orphaned_after_start_up_it_reports_its_next_read(self):
        """Started in the foreground by a shell script that then ends, as `sh -c 'bigcalc
        </dev/tty & sleep 5'` leaves it: its group is orphaned and can no longer read the
        terminal. The program is busy meanwhile (writing to a pipe that is full, until the test
        empties it); when it comes to read, it says why it cannot, rather than wait."""
        read_end, write_end, _ = full_nonblocking_pipe()
        self.addCleanup(os.close, read_end)
        with tempfile.TemporaryDirectory() as scratch:
            go = os.path.join(scratch, "go")
            os.mkfifo(go)
            # Opened through /proc, the pipe's writing end is blocking for the program.
            program = (f"{shlex.quote(os.path.abspath(BIGCALC))} </dev/tty "
                       f">/proc/{os.getpid()}/fd/{write_end}; echo status=$?")
            shell = Shell()
            self.addCleanup(shell.close)
            at_prompt = shell.settings()
            shell.type(f"sh -c '({program}) & read x <{go}'; echo script-ended", "Enter")
            shell.wait_for(lambda s: s != at_prompt, what="settings")  # it has the terminal
            os.close(write_end)
            with open(go, "w") as fifo:
                fifo.write("\n")
            shell.wait_for(lambda s: "\nscript-ended\n$" in s)
            drained = []
            drain = threading.Thread(target=lambda: drained.append(read_to_end(read_end)))
            drain.start()
            screen = shell.wait_for(lambda s: re.search(r"^status=\d", s, re.M))
            drain.join()
        self.assertIn("bigcalc: cannot read standard input: Input/output error\nstatus=1\n",
                      screen)
        self.assertIn(PROMPT_A, drained[0])
        self.assertEqual(shell.settings(), at_prompt)

    @unittest.skipUnless(shutil.which("dash"), "needs dash")
    def test_orphaned_while_it_waits_for_a_key_it_says_so_within_a_second(self):
        """As above, but the program is already waiting for A when the script ends and its shell
        takes the terminal back: no signal says so, and no key will ever come to it. The key mode
        on the terminal is still its own, and it gives the settings back, whether the shell that
        has the terminal is its session's leader (bash, dash) or not (a dash typed in bash)."""
        for shell_command in (BASH, DASH, DASH_IN_BASH):
            with self.subTest(shell=SHELL_NAMES[shell_command]), \
                    tempfile.TemporaryDirectory() as scratch:
                go = os.path.join(scratch, "go")
                os.mkfifo(go)
                program = f"{shlex.quote(os.path.abspath(BIGCALC))} </dev/tty; echo status=$?"
                shell = Shell(shell_command)
                self.addCleanup(shell.close)
                at_prompt = shell.settings()
                shell.type(f"sh -c '({program}) & read x <{go}'; echo script-ended", "Enter")
                shell.wait_for(lambda s: TEXT.PROMPT_A in s)
                shell.wait_for(lambda s: s != at_prompt, what="settings")
                with open(go, "w") as fifo:
                    fifo.write("\n")
                screen = shell.wait_for(lambda s: re.search(r"^status=\d", s, re.M))
                self.assertIn("script-ended", screen)
                self.assertIn("bigcalc: cannot read standard input: Input/output error\n"
                              "status=1\n", screen.replace("$ ", ""))
                self.assertEqual(shell.settings(), at_prompt)

    def test_orphaned_while_another_copy_runs_in_the_foreground_it_leaves_that_one_alone(self):
        """As above, with the shell's next command another copy of the program: the one that
        can no longer read says so, and sets nothing on the terminal on its way out, though the
        settings there are its own key mode over again, since they are the other copy's. The
        copy in the foreground keeps its key mode: `a` is neither echoed nor entered, and Enter
        ends a number."""
        program = shlex.quote(os.path.abspath(BIGCALC))
        for shell_command in (BASH, DASH, DASH_IN_BASH):
            with self.subTest(shell=SHELL_NAMES[shell_command]), \
                    tempfile.TemporaryDirectory() as scratch:
                go = os.path.join(scratch, "go")
                os.mkfifo(go)
                shell = Shell(shell_command)
                self.addCleanup(shell.close)
                at_prompt = shell.settings()
                shell.type(f"sh -c '({program} </dev/tty; echo first=$?) & read x <{go}'; "
                           f"{program}; echo second=$?", "Enter")
                shell.wait_for(lambda s: TEXT.PROMPT_A in s)
                shell.wait_for(lambda s: s != at_prompt, what="settings")
                with open(go, "w") as fifo:
                    fifo.write("\n")
                shell.wait_for(lambda s: "first=1" in s and s.count(TEXT.PROMPT_A) == 2)
                shell.type("1a2", "Enter")
                shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)
                shell.type("3", "Enter", "xy")
                screen = shell.wait_for(lambda s: "second=0" in s)
                self.assertIn("bigcalc: cannot read standard input: Input/output error\n"
                              "first=1\n", screen)
                # After the second copy's prompt: the command line above holds a temporary
                # folder's name, which may have a 1a of its own.
                self.assertNotIn("1a", screen[screen.rindex(TEXT.PROMPT_A):])
                self.assertIn(TEXT.PRODUCT + "36" + TEXT.SUM + "15", screen)

    def test_keys_typed_beyond_the_last_pause_are_left_for_the_shell(self):
        """During a long product: `x` and `y` answer the pauses, and `echo hi` with its Enter,
        typed at the same time, is the shell's next command. The shell has its line editor on,
        which takes Enter typed in the program's key mode (a carriage return) as Enter."""
        shell = Shell(BASH_WITH_LINE_EDITOR)
        self.addCleanup(shell.close)
        at_prompt = shell.settings()
        # The product need only outlast the keys typed while it runs.
        digits = digits_for_a_product_of(5)
        shell.type(os.path.abspath(BIGCALC), "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        shell.type("-l", random_digits(digits, 1))
        shell.type("Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)
        shell.type("-l", random_digits(digits, 2))
        shell.type("Enter")
        shell.wait_for(lambda s: TEXT.PRODUCT.rstrip() in s)  # the screen drops trailing spaces
        shell.type("xy", "echo hi", "Enter")
        # The sum's length sets where the prompt stands, and the command may wrap at the edge.
        shell.wait_for(lambda s: s.rstrip().endswith("$ echo hi\nhi\n$"), timeout=PATIENCE * 5,
                       what="joined screen")
        self.assertEqual(shell.settings(), at_prompt)


@unittest.skipUnless(shutil.which("tmux") and shutil.which("dash"), "needs tmux and dash")
class UnderAShellThatLeavesTheTerminalAlone(unittest.TestCase):
    """What the program finds on resuming under dash is what the user left there."""

    def stop_with_12_typed(self):
        shell = Shell(DASH)
        self.addCleanup(shell.close)
        shell.type(os.path.abspath(BIGCALC), "Enter")
        shell.wait_for(lambda s: TEXT.PROMPT_A in s)
        shell.type("12")
        shell.wait_for(lambda s: TEXT.PROMPT_A + "12" in s)
        shell.type("C-z")
        shell.wait_for(lambda s: "Stopped" in s)
        return shell

    @staticmethod
    def finish(shell):
        shell.wait_for(lambda s: TEXT.PROMPT_B.rstrip() in s)
        shell.type("45", "Enter")
        shell.wait_for(lambda s: TEXT.PRODUCT + "5625" in s)
        shell.type("xy")
        shell.wait_for(lambda s: s.rstrip().endswith("170$"))

    def test_enter_typed_straight_after_fg_is_kept(self):
        shell = self.stop_with_12_typed()
        # All at once: the 5 and its Enter arrive while the shell's line mode is still on.
        shell.type("fg", "Enter", "5", "Enter")
        self.finish(shell)
        self.assertIn(TEXT.PRODUCT + "5625", shell.screen())  # 125 x 45

    def test_settings_changed_while_stopped_are_given_back(self):
        shell = self.stop_with_12_typed()
        at_prompt = shell.settings()
        shell.type("stty -ixon", "Enter")
        changed = shell.wait_for(lambda s: s != at_prompt, what="settings")
        shell.type("fg", "Enter")
        shell.wait_for(lambda s: s != changed, what="settings")
        shell.type("5", "Enter")
        self.finish(shell)
        self.assertEqual(shell.settings(), changed)


def unprivileged_at_its_process_limit():
    """In the child before the program starts: an unprivileged user that already runs as many
    processes as it may, so that neither a process nor a thread can be made."""
    unprivileged()
    resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))


class SignalsDuringAProduct(unittest.TestCase):
    """Two numbers long enough that the product takes seconds; the signal comes meanwhile."""

    def start_long_product(self, digits=8000, controlling=True, **terminal):
        term = Terminal(controlling=controlling, **terminal)
        self.addCleanup(term.close)
        term.read_until(PROMPT_A)
        term.type(random_digits(digits, 1).encode() + b"\r")
        term.read_until(PROMPT_B)
        term.type(random_digits(digits, 2).encode() + b"\r")
        term.read_until(PRODUCT)
        time.sleep(0.2)
        self.assertIsNone(term.process.poll())
        return term

    def test_ctrl_c_and_sigterm(self):
        for name, key, sent, expected in [("Ctrl-C", b"\x03", None, signal.SIGINT),
                                          ("SIGTERM", None, signal.SIGTERM, signal.SIGTERM)]:
            with self.subTest(name):
                term = self.start_long_product()
                if key:
                    term.type(key)
                else:
                    term.process.send_signal(sent)
                self.assertEqual(term.wait(timeout=PATIENCE), -expected)
                self.assertTrue(term.seen.endswith(PRODUCT), "the product was finished")
                self.assertEqual(term.settings(), term.settings_at_start)

    def test_signal_keys_on_a_terminal_that_is_not_the_controlling_one(self):
        """As under `setsid -w`: the terminal's own signals cannot reach the program, which reads
        Ctrl-C and Ctrl-\\ itself, and must not wait for the product to see them."""
        # Also where resources are short: what the program needs to see the keys must fit in a
        # tight address space where the rest of it does, and where no thread can start at all (a
        # user at the process limit) another way must see them: the product's own looks, which
        # go on where the terminal takes no progress figure (TERM=dumb) too.
        program = runnable_by_anyone(self)
        no_thread = {"command": [program], "preexec": unprivileged_at_its_process_limit}
        limits = {"as usual": {}, "no thread can start": no_thread,
                  "no thread can start, TERM=dumb": {
                      **no_thread, "env": {"TERM": "dumb", "BIGCALC_PROGRESS_DELAY_MS": "0"}}}
        if not SANITIZED:
            limits["in a tight address space"] = {"address_space": 10 << 20}
        for (key, expected), (limit, terminal) in itertools.product(
                [(b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)], limits.items()):
            with self.subTest(expected.name, limit=limit):
                term = self.start_long_product(12000, controlling=False, **terminal)
                term.type(key)
                self.assertEqual(term.wait(timeout=PATIENCE), -expected)
                self.assertTrue(term.seen.endswith(PRODUCT), "the product was finished")
                self.assertEqual(term.settings(), term.settings_at_start)

    def test_interrupt_key_while_the_result_waits_for_a_stalled_reader(self):
        """Standard output a pipe that nobody reads: the program waits to write the product, and
        Ctrl-C typed on a terminal that is not the controlling one ends it all the same."""
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        term = Terminal(controlling=False, stdout=write_end)
        self.addCleanup(term.close)
        os.close(write_end)
        b = "9" * 200_000  # the product, 7 x b, is far more than the pipe holds
        term.type_and_read_slowly(f"7\r{b}\r".encode(), b"7" + b.encode())
        wait_until_asleep_or_ended(term.process)
        self.assertIsNone(term.process.poll())
        term.type(b"\x03")
        self.assertEqual(term.wait(timeout=PATIENCE), -signal.SIGINT)
        self.assertEqual(term.settings(), term.settings_at_start)

    def test_the_terminal_going_away(self):
        term = self.start_long_product()
        os.close(term.master)
        term.master = os.open("/dev/null", os.O_RDONLY)  # for close() to close
        self.assertEqual(term.process.wait(timeout=PATIENCE), -signal.SIGHUP)


class LooksWithinALongRow(unittest.TestCase):
    """A short A and a B so long that each row of the product takes a while, the order the README
    advises: what the product looks at must not wait for a row's end. The figure's look at the
    room, and Ctrl-C where no thread watches for it: on a terminal that is not the controlling
    one, for a user at the process limit. A has three digits, so that a program that looked only
    at a row's end would find the window narrowed at the end of the second row, and widened
    again at the end of the last, where the figure is done and the product comes instead.

    Each change is made while the program is stopped by SIGSTOP, which it cannot see, and at
    least the figure's tenth of a second after its last look: its first look after the continue
    then measures the room, however quick the test and however long the row. So nothing here
    waits on the program's speed, and a row that outlasts a few looks will do."""

    FIGURE = rb"\d+% done, about \d+ \w+ left"
    PRODUCT_DIGITS = rb"\d{20}"
    WIPE = rb"\x1b\[J"
    BETWEEN_LOOKS_AT_THE_ROOM = 0.1

    def test_the_window_narrowed_and_widened_then_ctrl_c_where_no_thread_watches(self):
        program = runnable_by_anyone(self)
        t = Terminal(command=[program], controlling=False, columns=80,
                     preexec=unprivileged_at_its_process_limit,
                     env={"BIGCALC_PROGRESS_DELAY_MS": "0"})
        self.addCleanup(t.close)
        t.read_until(PROMPT_A)
        typist = threading.Thread(
            target=t.type, args=(b"777\r" + b"7" * digits_for_a_row_of(1) + b"\r",))
        typist.start()
        self.addCleanup(typist.join)
        _, product_at = self.read_until_first(t, 0, lead=re.escape(PRODUCT))
        shown = {"figure": self.FIGURE, "product": self.PRODUCT_DIGITS}

        self.assertEqual(self.read_until_first(t, product_at, **shown)[0], "figure")
        continued = self.change_while_stopped(t, lambda: self.set_columns(t, 30))
        found, _ = self.read_until_first(t, continued, wipe=self.WIPE,
                                         product=self.PRODUCT_DIGITS)
        self.assertEqual(found, "wipe", "the narrowed window waited for the row's end")
        continued = self.change_while_stopped(t, lambda: self.set_columns(t, 80))
        found, _ = self.read_until_first(t, continued, **shown)
        self.assertEqual(found, "figure", "the widened window waited for the row's end")
        # The first look after the continue reads it, and ends the program before the figure's.
        continued = self.change_while_stopped(t, lambda: t.type(b"\x03"), look_due=False)
        self.assertEqual(t.wait(timeout=PATIENCE), -signal.SIGINT)
        self.assertNotRegex(t.seen[continued:], self.FIGURE)
        self.assertNotRegex(t.seen[product_at:], self.PRODUCT_DIGITS, "the product was finished")
        self.assertEqual(t.settings(), t.settings_at_start)

    @staticmethod
    def set_columns(t, columns):
        fcntl.ioctl(t.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def change_while_stopped(self, t, change, look_due=True):
        """Stops the program, makes the change (with `look_due`, once the figure's next look at
        the room is due), and lets it go on; returns how much of the screen it had written."""
        t.process.send_signal(signal.SIGSTOP)
        deadline = time.monotonic() + PATIENCE
        while process_state(t.process.pid) != "T":
            self.assertLess(time.monotonic(), deadline, "the program never stopped")
            time.sleep(0.01)
        if look_due:
            time.sleep(self.BETWEEN_LOOKS_AT_THE_ROOM)
        while t.read_some(0):
            pass
        change()
        t.process.send_signal(signal.SIGCONT)
        return len(t.seen)

    @staticmethod
    def read_until_first(t, since, **patterns):
        """Reads until the screen from `since` on matches one of the regular expressions, and
        returns the name of the one that matches first and where its match ends."""
        compiled = {name: re.compile(pattern) for name, pattern in patterns.items()}
        deadline = time.monotonic() + PATIENCE
        while True:
            found = [(m.start(), m.end(), name) for name, pattern in compiled.items()
                     if (m := pattern.search(t.seen, since))]
            if found:
                _, end, name = min(found)
                return name, end
            if time.monotonic() > deadline:
                raise AssertionError(f"waited for any of {list(patterns)}; the screen shows "
                                     f"{t.seen[-300:]!r}")
            since = max(since, len(t.seen) - 64)  # no match reaches back further
            t.read_some(deadline - time.monotonic())


@unittest.skipIf(SANITIZED, "the sanitizers need more address space than any limit allows")
class OutOfMemory(unittest.TestCase):
    def test_a_number_too_large_to_hold(self):
        def limit_memory():
            resource.setrlimit(resource.RLIMIT_AS, (200 << 20, 200 << 20))
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        # 10 million digits need over 200 MiB as list nodes.
        with tempfile.TemporaryFile() as keys:
            keys.write(b"7" * 10_000_000 + b"\r1\rxy")
            keys.seek(0)
            run = subprocess.run([BIGCALC], stdin=keys, capture_output=True,
                                 preexec_fn=limit_memory, start_new_session=True, timeout=PATIENCE)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"bigcalc: out of memory\n")
        self.assertNotIn(PRODUCT, run.stdout)


class LargeNumbers(unittest.TestCase):
    @unittest.skipIf(SANITIZED, "takes many minutes with the sanitizers")
    def test_product_of_two_20000_digit_numbers(self):
        a, b = random_digits(20000, 3), random_digits(20000, 4)
        run = subprocess.run([BIGCALC], input=f"{a}\r{b}\rxy".encode(), capture_output=True,
                             start_new_session=True, timeout=PATIENCE * 10)
        self.assertEqual(run.returncode, 0)
        product, sum_ = results(run.stdout)
        self.assertEqual((product, sum_), gmp_results(a, b))

    def test_a_million_digits_each(self):
        a, b = random_digits(1_000_000, 5), random_digits(1_000_000, 6)
        run = subprocess.run([SUM_PIPE], input=f"{a}\r{b}\r".encode(), capture_output=True,
                             start_new_session=True, timeout=PATIENCE * 5)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, b"\n\n" + gmp_results(a, b)[1])

    def test_one_digit_times_a_million(self):
        b = random_digits(1_000_000, 7)
        run = subprocess.run([BIGCALC], input=f"7\r{b}\rxy".encode(), capture_output=True,
                             start_new_session=True, timeout=PATIENCE * 5)
        self.assertEqual(run.returncode, 0)
        product, sum_ = results(run.stdout)
        self.assertEqual((product, sum_), gmp_results("7", b))


if __name__ == "__main__":
    unittest.main()
