"""The Windows build in wine's own console window, on a virtual X display (Xvfb), with real key
presses sent through the X server (xdotool): the keys a terminal in tmux cannot send under wine
(Home, End, Esc) among the rest. Home, End, the arrows, Insert, Delete, Page Up and Down, alone
and with Shift, Ctrl and Alt, Esc, Alt with a digit, the keypad with Num Lock off and on, and its
Enter, each followed by a digit that must be entered; then one special key answers both pauses.
What was entered is read back from standard output, redirected to a file: with B = 1 the product
is A itself.

Wine's _getch drops F1 to F12 in its console window: they give no key at all, so they are left
out here.

The console window runs in a wine desktop of its own (explorer /desktop=...), on this display,
whatever display other wine programs in the same prefix may have started with. Run with
BIGCALC_EXE (the program), WINE64, WINEPREFIX (a prefix of the test's own, already set up) and
WINEDEBUG=-all. Every wait is for the window or a file, never for a fixed time.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from dialogue import PROMPT_A, results
from patience import PATIENCE
from test_wine import WINE_PATIENCE
from x_display import KeyScript, VirtualDisplay, read_or_empty, wait_until

BIGCALC_EXE = os.environ.get("BIGCALC_EXE", "build-windows/bigcalc.exe")
WINE64 = os.environ.get("WINE64", "/usr/lib/wine/wine64")

SPECIAL = ["Home", "End", "Up", "Down", "Left", "Right", "Insert", "Delete", "Prior", "Next"]

def windows_path(path):
    """The path as wine's Z: drive shows the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def keys_and_digits():
    """The key presses to send for A, and the digits they must enter."""
    script = KeyScript()
    script.special_keys(SPECIAL)
    script.press("Escape")
    script.press("alt+5", "5")  # on Windows Alt with a digit is that digit
    script.keypad(KeyScript.KEYPAD)
    return script.keys, script.entered


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "needs Xvfb and xdotool")
class InWinesConsoleWindow(unittest.TestCase):
    def setUp(self):
        self.display = VirtualDisplay()
        self.addCleanup(self.display.close)

    def test_every_key_then_a_digit(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        out, status = os.path.join(work, "out.txt"), os.path.join(work, "status.txt")
        desktop = f"bigcalc-{os.getpid()}"
        # cmd's delayed expansion (/v:on) reads the program's status once it has ended: the
        # desktop's explorer does not pass it on.
        command = (f"{windows_path(BIGCALC_EXE)} > {windows_path(out)} & "
                   f"echo !ERRORLEVEL!> {windows_path(status)}")
        wine = subprocess.Popen(
            [WINE64, "explorer", f"/desktop={desktop},800x600", "wineconsole", "cmd", "/v:on",
             "/c", command], env=self.display.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: wine.poll() is None and wine.kill())

        xdotool = self.display.xdotool
        wait_until(lambda: PROMPT_A in read_or_empty(out), "the first prompt", PATIENCE)
        window = wait_until(lambda: xdotool("search", "--name", f"^{desktop} - Wine desktop$"),
                            "the window")[0]
        xdotool("windowfocus", "--sync", window)
        keys, a = keys_and_digits()
        # A ends with the keypad's Enter, B is 1, and one special key answers both pauses.
        xdotool("key", "--delay", "30", *keys, "KP_Enter", "1", "Return", "Up")
        wait_until(lambda: read_or_empty(status).strip(), "the program to end",
                   timeout=WINE_PATIENCE)
        self.assertEqual(read_or_empty(status).strip(), b"0", read_or_empty(out))
        self.assertEqual(wine.wait(timeout=WINE_PATIENCE), 0)
        product, sum_ = results(read_or_empty(out), newline=b"\r\n")
        self.assertEqual(product.decode(), a)
        self.assertEqual(sum_.decode(), str(int(a) + 1))


if __name__ == "__main__":
    unittest.main()
