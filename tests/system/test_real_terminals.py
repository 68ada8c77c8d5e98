"""The program in real terminal emulators, xterm and rxvt-unicode, on a virtual X display
(Xvfb), with real key presses sent through the X server (xdotool): every special key alone and
with Shift, Ctrl and Alt, the keypad with Num Lock off and on, the keypad's Enter, each followed
by a digit that must be entered, in the terminal's normal mode and with the cursor keys and
keypad in application mode. What each key entered is read back from standard output, redirected
to a file: with B = 1 the product is A itself.

Run with the program's path in BIGCALC. Every wait is for the window or the output file, never
for a fixed time.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

from dialogue import PROMPT_A, results
from patience import PATIENCE
from x_display import KeyScript, VirtualDisplay, read_or_empty, wait_until

sys.set_int_max_str_digits(0)
BIGCALC = os.environ.get("BIGCALC", "build/bigcalc")

# The core X font from xfonts-base: nothing else need be installed for either to start.
TERMINALS = {
    "xterm": lambda title: ["xterm", "-T", title, "-fn", "fixed", "-geometry", "100x20"],
    "rxvt-unicode": lambda title: ["urxvt", "-title", title, "-fn", "fixed", "-geometry", "100x20"],
}
# Set by the shell just before the program starts: DECCKM and DECKPAM on or off.
MODES = {"normal": r"\033[?1l\033>", "application": r"\033[?1h\033="}

SPECIAL = (["Up", "Down", "Left", "Right", "Home", "End", "Insert", "Delete", "Prior", "Next"] +
           [f"F{n}" for n in range(1, 13)])
# The keypad's keys with Num Lock off that type nothing, beyond those every test sends.
KEYPAD = KeyScript.KEYPAD + [("KP_Subtract", ""), ("KP_Multiply", ""), ("KP_Divide", "")]

def keys_and_digits():
    """The key presses to send for A, and the digits they must enter."""
    script = KeyScript()
    script.special_keys(SPECIAL)
    script.press("alt+5")
    script.press("alt+0")
    script.keypad(KEYPAD)
    return script.keys, script.entered


@unittest.skipUnless(all(shutil.which(p) for p in ["Xvfb", "xdotool", "xterm", "urxvt"]),
                     "needs Xvfb, xdotool, xterm and rxvt-unicode")
class InRealTerminals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def run_in(self, terminal, mode):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        out = os.path.join(work, "out")
        status = os.path.join(work, "status")
        script = (f"printf '{MODES[mode]}'; {shlex.quote(os.path.abspath(BIGCALC))} > {out}; "
                  f"echo $? > {status}")
        title = f"bigcalc-{terminal}-{mode}-{os.getpid()}"
        process = subprocess.Popen(TERMINALS[terminal](title) + ["-e", "sh", "-c", script],
                                   env=self.display.env, stdout=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        xdotool = self.display.xdotool
        window = wait_until(lambda: xdotool("search", "--name", f"^{title}$"), "the window")[0]

        def output():
            return read_or_empty(out)

        wait_until(lambda: PROMPT_A in output(), "the first prompt")
        xdotool("windowfocus", window)
        keys, a = keys_and_digits()
        # A ends with the keypad's Enter, B is 1, and one special key answers both pauses.
        xdotool("key", "--delay", "15", *keys, "KP_Enter", "1", "Return", "Up")
        wait_until(lambda: read_or_empty(status).strip(), "the program to end",
                   timeout=PATIENCE * 1.5)
        self.assertEqual(read_or_empty(status).strip(), b"0", output())
        product, sum_ = results(output())
        self.assertEqual(product.decode(), a)
        self.assertEqual(sum_.decode(), str(int(a) + 1))

    def test_every_key_in_each_terminal_and_mode(self):
        for terminal in TERMINALS:
            for mode in MODES:
                with self.subTest(terminal=terminal, mode=mode):
                    self.run_in(terminal, mode)


if __name__ == "__main__":
    unittest.main()
