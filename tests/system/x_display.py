"""A virtual X display (Xvfb) for tests that press real keys through the X server with xdotool,
the key scripts they send, and the waits they share."""

import os
import subprocess
import time

from patience import PATIENCE


def wait_until(condition, what, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"gave up waiting for {what}")


def read_or_empty(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


class KeyScript:
    """Key presses for xdotool, each special key followed by a digit that must be entered, and
    the digits they must enter in all."""

    KEYPAD = [("KP_Insert", "0"), ("KP_End", "1"), ("KP_Down", "2"), ("KP_Next", "3"),
              ("KP_Left", "4"), ("KP_Begin", "5"), ("KP_Right", "6"), ("KP_Home", "7"),
              ("KP_Up", "8"), ("KP_Prior", "9"), ("KP_Delete", ""), ("KP_Add", "")]
    MODIFIERS = ["", "shift+", "ctrl+", "alt+"]

    def __init__(self):
        self.keys, self.entered = [], ""
        self._filler = iter("123456789" * 100)

    def press(self, key, enters=""):
        """`key`, which must enter `enters`, then a digit."""
        self.keys.append(key)
        self.entered += enters
        digit = next(self._filler)
        self.keys.append(digit)
        self.entered += digit

    def special_keys(self, names):
        for modifier in self.MODIFIERS:
            for key in names:
                self.press(modifier + key)

    def keypad(self, keypad):
        """The keypad with Num Lock off, then on (its keys' names with Num Lock off, and what
        each types with it on), then off again: the lock belongs to the whole display."""
        for key, _ in keypad:
            self.press(key)
        self.keys.append("Num_Lock")
        for key, typed in keypad:
            self.press(key, typed)
        self.keys.append("Num_Lock")


class VirtualDisplay:
    """Xvfb on a display number of its own, ready for clients once constructed."""

    def __init__(self):
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and a client
        # started just then cannot connect.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()  # written once the display takes clients
        if not number:
            raise AssertionError("Xvfb did not start")
        self.name = f":{number}"
        self.env = {**os.environ, "DISPLAY": self.name}

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                              text=True).stdout.split()

    def close(self):
        self.server.terminate()
        self.server.wait()
