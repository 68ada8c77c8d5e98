"""A virtual X display (Xvfb) for tests that press real keys through the X server with xdotool,
and the waits they share."""

import os
import subprocess
import time


def wait_until(condition, what, timeout=30.0):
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
