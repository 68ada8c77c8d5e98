"""The Windows build in wine's own console window, on a virtual X display (Xvfb), with real key
presses sent through the X server (xdotool): the keys a terminal in tmux cannot send under wine
(Home, End, Esc) among the rest. Home, End, the arrows, Insert, Delete, Page Up and Down, alone
and with Shift, Ctrl and Alt, Esc, Alt with a digit, the keypad with Num Lock off and on, and its
Enter, each followed by a digit that must be entered, make B; then one special key answers both
pauses. A is a probe of ones that shows the window takes keys. What was entered is read back
from standard output, redirected to a file, as the product and the sum.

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

from dialogue import PROMPT_A, PROMPT_B, results
from patience import PATIENCE
from test_wine import WINE_PATIENCE
from x_display import KeyScript, VirtualDisplay, read_or_empty, wait_until

# How often, and how long each time, the probe that opens the dialogue is pressed before the
# window is taken not to read keys at all. Keys that go in are read back at once; a try waits
# long enough that a slow one is not taken for a lost one and then pressed twice.
PROBES = 5
PROBE_PATIENCE = PATIENCE / 12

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
        # The window can drop the first keys pressed in it on a busy machine, even once the
        # program has written its prompt, so A is a probe pressed until its Enter shows B's
        # prompt: each try is a 1 and Enter, and A ends up as some ones (an Enter dropped after
        # its 1 has gone in makes the next try's A 11). The keys under test then go to B.
        for _ in range(PROBES):
            xdotool("key", "1", "Return")
            try:
                wait_until(lambda: PROMPT_B in read_or_empty(out), "B's prompt", PROBE_PATIENCE)
                break
            except AssertionError:
                continue
        else:
            self.fail(f"the window took no 1 and Enter in {PROBES} tries")
        keys, b = keys_and_digits()
        # B ends with the keypad's Enter, and one special key answers both pauses.
        xdotool("key", "--delay", "30", *keys, "KP_Enter", "Up")
        wait_until(lambda: read_or_empty(status).strip(), "the program to end",
                   timeout=WINE_PATIENCE)
        self.assertEqual(read_or_empty(status).strip(), b"0", read_or_empty(out))
        self.assertEqual(wine.wait(timeout=WINE_PATIENCE), 0)
        product, sum_ = (int(n) for n in results(read_or_empty(out), newline=b"\r\n"))
        # A is the sum less the B the keys must have entered: a B that came out otherwise makes
        # A no string of ones, or the product not A times B.
        a = sum_ - int(b)
        self.assertRegex(str(a), r"^1+$", f"product {product}, sum {sum_}, B meant {b}")
        self.assertEqual(product, a * int(b))

if __name__ == "__main__":
    unittest.main()
