"""Generated streams of keys on a real pseudo-terminal: the unit tests' generated streams, fewer
of them, through the program's own reads. Each stream is a whole dialogue: random keys (digits,
Enter, the key strings of the terminals in terminfo_keys.h, Alt with every printable character,
UTF-8 characters, a lone Esc, and terminal reports) until both numbers are entered and two codes
have answered the pauses, written with random gaps: none (one write), a person's pace, or past
the wait. The numbers entered must be exactly the digits meant, and the program must wait at each
pause until a key that is one comes.

A gap past the wait is not a fixed sleep: the test waits until the program has read every byte
written so far and waits for the next key past any wait for the rest of a sequence (blocked in
poll() with no timeout, or with the slices of a wait that looks now and then whether the terminal
is still its own, as /proc/PID/syscall shows). Run with the program's path in BIGCALC.
"""

import concurrent.futures
import os
import platform
import random
import re
import time
import unittest

from dialogue import PROMPT_A, SUM, TEXT
from test_bigcalc import PATIENCE, Terminal

HERE = os.path.dirname(os.path.abspath(__file__))
STREAMS = 40
SEED = int(os.environ.get("BIGCALC_KEY_SEED", "17"))  # the first stream's; each failure names its own


def terminfo_keys():
    """(name, bytes) for each key string in the table the unit tests use."""
    with open(os.path.join(HERE, "..", "support", "terminfo_keys.h")) as f:
        text = f.read()
    return [(name, re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]),
                          literal.encode()))
            for name, literal in re.findall(r'\{"([^"]+)", "((?:[^"\\]|\\.)*)"\}', text)]


TERMINFO_KEYS = terminfo_keys()


def sequence_wait_ms():
    """The wait that tells a lone Esc from a sequence, as the key reader sets it."""
    with open(os.path.join(HERE, "..", "..", "console", "keys", "key_reader.h")) as f:
        return int(re.search(r"sequence_timeout_ms = (\d+);", f.read()).group(1))


SEQUENCE_WAIT_MS = sequence_wait_ms()


class Key:
    def __init__(self, name, data, shape):
        self.name, self.data = name, data
        # A character for each code the key gives: the digit, E for Enter, . for any other.
        self.shape = shape
        # A lone Esc, or SCO's Esc [ M: what follows within the wait would be read with it.
        self.pause_after = data in (b"\x1b", b"\x1b[M")
        self.opens_string = len(data) == 2 and data[0] == 0x1B and data[1] in b"PX]^_"
        self.ends_string = data == b"\x1b\\"


def utf8_character(r):
    low, high = r.choice([(0xA0, 0x7FF), (0x800, 0xFFFF), (0x10000, 0x10FFFF)])
    c = r.randint(low, high)
    return chr(0xE000 if 0xD800 <= c <= 0xDFFF else c).encode()


def text(r):
    return b"".join(utf8_character(r) if r.randrange(4) == 0 else bytes([r.randint(0x20, 0x7E)])
                    for _ in range(r.randrange(12)))


def report(r):
    n = lambda: str(r.randrange(300)).encode()
    return r.choice([
        lambda: b"\x1b[<" + n() + b";" + n() + b";" + n() + r.choice([b"M", b"m"]),
        lambda: r.choice([b"\x1b[M", b"\x9bM"]) + bytes(r.randint(0x20, 0xFF) for _ in range(3)),
        lambda: b"\x1b[" + n() + b";" + n() + b";" + n() + b"M",
        lambda: r.choice([b"\x1b[I", b"\x1b[O", b"\x9bI"]),
        lambda: r.choice([b"\x1b[200~", b"\x1b[201~"]),
        lambda: r.choice([b"\x1b[?64;1;2c", b"\x1b[>41;389;0c", b"\x1b[?1;2$y", b"\x9b?6c"]),
        lambda: b"\x1bP" + text(r) + b"\x1b\\",
        lambda: b"\x90" + text(r) + b"\x9c",
        lambda: b"\x1b]" + text(r) + r.choice([b"\a", b"\x1b\\"]),
        lambda: b"\x9d" + text(r) + r.choice([b"\a", b"\x9c"]),
        lambda: b"\x1b" + r.choice([b"_", b"^", b"X"]) + text(r) + b"\x1b\\",
    ])()


def any_key(r):
    roll = r.randrange(24)
    if roll < 7:
        digit = str(r.randrange(10))
        return Key(digit, digit.encode(), digit)
    if roll < 9:
        return Key("Enter", b"\r", "E")
    if roll < 14:
        name, data = r.choice(TERMINFO_KEYS)
        return Key(name, data, "E" if name.endswith(" kent") else "..")
    if roll < 17:
        c = bytes([r.randint(0x20, 0x7E)])
        return Key("Alt+" + c.decode(), b"\x1b" + c, "..")
    if roll < 18:
        return Key("rxvt Alt+key", r.choice([b"\x1b\x1b[A", b"\x1b\x1b[11~", b"\x1b\x1bOd"]), "..")
    if roll < 20:
        return Key("character", utf8_character(r), ".")
    if roll < 23:
        return Key("report", report(r), "")
    return Key("Esc", b"\x1b", ".")


def dialogue(r):
    """Keys up to the one that ends the program; the digits of A and B; and the index of the
    key that gives the first code at the pauses and of the one that gives the second."""
    keys, numbers, answers, digits = [], [], [], ""
    while len(answers) < 2:
        keys.append(any_key(r))
        for c in keys[-1].shape:
            if len(numbers) == 2:
                answers.append(len(keys) - 1)
            elif c.isdigit():
                digits += c
            elif c == "E" and digits:
                numbers.append(digits)
                digits = ""
    return keys, numbers[0], numbers[1], answers[:2]


def rchar(pid):
    with open(f"/proc/{pid}/io") as f:
        return int(re.search(r"^rchar: (\d+)", f.read(), re.M).group(1))


def waits_for_a_key(pid):
    """Blocked in poll() with no time limit, or with the slice after which a wait for a key on
    the controlling terminal looks whether the terminal is still its own; not in the wait for the
    rest of a sequence after an Esc, nor in a look that does not wait (x86-64 system call
    numbers; ppoll() with no time limit)."""
    with open(f"/proc/{pid}/syscall") as f:
        fields = f.read().split()
    if fields[0] == "7":
        return int(fields[3], 16) & 0xFFFFFFFF not in (0, SEQUENCE_WAIT_MS)
    return fields[0] == "271" and int(fields[3], 16) == 0


class Stream:
    """One dialogue on a fresh terminal."""

    def __init__(self, test, seed):
        self.test, self.r = test, random.Random(seed)
        self.keys, self.a, self.b, self.answers = dialogue(self.r)
        self.description = f"stream {seed}: "
        self.term = Terminal()
        self.written = 0
        self.term.read_until(PROMPT_A)
        self.settle()
        self.read_before = rchar(self.term.process.pid)

    def settle(self):
        """Waits past the wait: until the program has read all that was written and waits for
        the next key with no time limit. False if it ended instead."""
        pid = self.term.process.pid
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.term.process.poll() is not None:
                return False
            try:
                read_all = self.written == 0 or rchar(pid) - self.read_before >= self.written
                if read_all and waits_for_a_key(pid):
                    return True
            except (OSError, ValueError):
                return False  # gone meanwhile
            self.term.read_some(0.002)
        raise AssertionError(self.description + "the program never came to wait for a key")

    def write(self, data):
        self.term.type(data)
        self.written += len(data)

    def run(self):
        pending, string_open, pause_next = b"", False, False
        for i, k in enumerate(self.keys):
            gap = self.r.choice(["none"] * 4 + ["pace"] * 3 + ["pause"])
            if pause_next or (k.ends_string and string_open) or i in self.answers:
                gap = "pause"
            self.description += ("| " if gap == "pause" else "") + k.name + " "
            if pending and gap != "none":
                self.write(pending)
                pending = b""
                if gap == "pace":
                    time.sleep(self.r.uniform(0.03, 0.08))
                else:
                    string_open = False
                    running = self.settle()
                    self.check_waiting(i, running)
            pending += k.data
            pause_next = k.pause_after
            string_open = k.opens_string or (string_open and (k.data[:1].isdigit() or
                                                                k.data[0] >= 0xC2))
        self.write(pending)
        status = self.term.wait()
        self.test.assertEqual(status, 0, self.description)
        screen = self.term.seen.decode(errors="replace")
        entered = re.search(re.escape(TEXT.PROMPT_A) + r"(\d*)\r\n\r\n\r\n"
                            + re.escape(TEXT.PROMPT_B) + r"(\d*)\r\n", screen)
        self.test.assertIsNotNone(entered, self.description + "\n" + screen)
        self.test.assertEqual(entered.groups(), (self.a, self.b), self.description)
        a, b = int(self.a), int(self.b)
        self.test.assertTrue(screen.endswith(
            f"{TEXT.PRODUCT}{str(a * b).zfill(len(self.a) + len(self.b) - 1)}"
            f"{TEXT.SUM}{str(a + b).zfill(max(len(self.a), len(self.b)))}"), self.description)

    def check_waiting(self, i, running):
        """Before each key that answers a pause, the program still waits: a report taken for a
        key would have ended it. The sum shows once the first pause has been answered."""
        if i not in self.answers:
            return
        self.test.assertTrue(running, self.description + "ended before its last key")
        if i == self.answers[0]:
            self.test.assertNotIn(SUM, self.term.seen, self.description)
        else:
            self.term.read_until(SUM + str(int(self.a) + int(self.b)).zfill(
                max(len(self.a), len(self.b))).encode())

    def close(self):
        self.term.close()


@unittest.skipUnless(platform.system() == "Linux" and platform.machine() == "x86_64",
                     "reads the program's state from Linux's /proc with x86-64 call numbers")
class GeneratedStreams(unittest.TestCase):
    def test_every_key_meant_and_no_other(self):
        def run(seed):
            stream = Stream(self, seed)
            try:
                stream.run()
            finally:
                stream.close()

        # Four at a time: most of a stream's time is its gaps. Each waits only for its own
        # program, so the outcome is the same at any load.
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for done in [pool.submit(run, seed) for seed in range(SEED, SEED + STREAMS)]:
                done.result()


if __name__ == "__main__":
    unittest.main()
