"""The program in a real Emacs's M-x shell: Emacs in batch mode (emacs-nox --batch) runs bash as
its shell on a pseudo-terminal with TERM=dumb, reads what comes out into the shell's buffer, and
types the keys. TERM=dumb names a terminal that takes no cursor control, so the progress figure
must stay away: the buffer holds the dialogue, and Emacs is sent no control byte but the
dialogue's own tabs and line ends.

Run with the program's path in BIGCALC. Skipped where there is no Emacs (tools/install-deps.sh
installs emacs-nox).
"""

import os
import random
import re
import shutil
import string
import subprocess
import sys
import tempfile
import unittest

from dialogue import PROMPT_A, PROMPT_B, SUM, transcript
from patience import PATIENCE

sys.set_int_max_str_digits(0)
BIGCALC = os.environ.get("BIGCALC", "build/bigcalc")
EMACS = shutil.which("emacs-nox") or shutil.which("emacs")

STARTS = b"[bigcalc starts]"
ENDED = b"[bigcalc ended: "

# Runs M-x shell, sends it a command, then each step: waits until the buffer holds a text, then
# sends keys. What Emacs was sent and what its buffer holds go to two files, also when a wait
# gives up. comint-send-string is what the shell's own commands send keys with; RET in the
# buffer would send a line with a line feed at its end, which is Ctrl-J to the program, not
# Enter.
SCRIPT = r"""
(require 'shell)
(defvar bigcalc-sent "")
(defun bigcalc-save (buffer)
  (let ((coding-system-for-write 'no-conversion))
    (write-region bigcalc-sent nil @SENT@)
    (with-current-buffer buffer
      (write-region (buffer-substring-no-properties (point-min) (point-max)) nil @BUFFER@))))
(let* ((explicit-shell-file-name "bash")
       (explicit-bash-args '("--norc" "--noprofile" "--noediting" "-i"))
       (comint-terminfo-terminal "dumb")
       (buffer (shell "*bigcalc*"))
       (process (get-buffer-process buffer)))
  (with-current-buffer buffer
    (add-hook 'comint-preoutput-filter-functions
              (lambda (text) (setq bigcalc-sent (concat bigcalc-sent text)) text) nil t))
  ;; As Emacs sets it for a window 80 columns wide; in batch mode there is no window.
  (set-process-window-size process 24 80)
  (comint-send-string process @COMMAND@)
  (dolist (step '(@STEPS@))
    (let ((deadline (+ (float-time) @PATIENCE@)))
      (while (not (with-current-buffer buffer
                    (save-excursion (goto-char (point-min)) (search-forward (car step) nil t))))
        (when (> (float-time) deadline)
          (bigcalc-save buffer)
          (error "waited for %S" (car step)))
        (accept-process-output process 0.1)))
    (comint-send-string process (cdr step)))
  (bigcalc-save buffer))
"""


def lisp(text):
    """A Lisp string of `text` (bytes), every byte but ASCII letters and digits in octal."""
    plain = {ord(c) for c in string.ascii_letters + string.digits}
    return '"' + "".join(chr(c) if c in plain else f"\\{c:03o}" for c in text) + '"'


def in_emacs_shell(command, steps):
    """Runs `command` (bytes) in M-x shell, then the (wait for, keys) steps; returns what Emacs
    was sent from the shell and what its buffer holds, each from STARTS on."""
    with tempfile.TemporaryDirectory() as folder:
        sent, buffer, script = (os.path.join(folder, name) for name in ("sent", "buffer", "el"))
        # The marks are made by printf, so that they are not in the command's own text.
        command = (b"printf '[bigcalc %s]\\n' starts; " + command +
                   b"; printf '[bigcalc %s: %s]\\n' ended $?\n")
        code = (SCRIPT.replace("@SENT@", lisp(sent.encode()))
                .replace("@BUFFER@", lisp(buffer.encode()))
                .replace("@PATIENCE@", str(PATIENCE))
                .replace("@COMMAND@", lisp(command))
                .replace("@STEPS@", " ".join(f"({lisp(wait)} . {lisp(keys)})"
                                             for wait, keys in steps + [(ENDED, b"")])))
        with open(script, "w") as f:
            f.write(code)
        run = subprocess.run([EMACS, "--batch", "-Q", "-l", script], capture_output=True,
                             timeout=PATIENCE * 3, cwd=folder,
                             env={**os.environ, "HOME": folder})  # bash's history there
        if run.returncode != 0:
            shown = open(buffer, "rb").read() if os.path.exists(buffer) else b"(none)"
            raise AssertionError(f"{run.stderr.decode()}\nEmacs's buffer: {shown!r}")
        with open(sent, "rb") as f, open(buffer, "rb") as g:
            return tuple(text[text.index(STARTS):] for text in (f.read(), g.read()))


@unittest.skipUnless(EMACS, "needs Emacs (emacs-nox), which tools/install-deps.sh installs")
class InEmacsShell(unittest.TestCase):
    def test_the_buffer_holds_the_dialogue_and_no_control_byte(self):
        """With the figure set to show at once, as it would on a terminal that takes it. Emacs
        sets its terminals not to make each line feed written a CR LF (`stty -onlcr`), which
        alone keeps the figure away, as its column would be wrong; a shell's startup file that
        runs `stty sane` makes it one again, and then TERM is all that keeps the figure away."""
        r = random.Random(41)
        a = "".join(r.choice("0123456789") for _ in range(600))
        b = "".join(r.choice("0123456789") for _ in range(500))
        product = str(int(a) * int(b)).zfill(len(a) + len(b) - 1).encode()
        sum_ = str(int(a) + int(b)).zfill(len(a)).encode()
        dialogue = transcript(product, sum_).replace(b"A :\n", b"A :" + a.encode() + b"\n").replace(
            b"B : \n", b"B : " + b.encode() + b"\n")
        steps = [(PROMPT_A, a.encode() + b"\r"), (PROMPT_B, b.encode() + b"\r"),
                 (product, b"x"), (SUM + sum_, b"y")]
        for what, setting, line_end in [("as Emacs sets its terminal up", b"", b"\n"),
                                        ("with stty onlcr", b"stty onlcr; ", b"\r\n")]:
            with self.subTest(what):
                sent, buffer = in_emacs_shell(
                    setting + b"BIGCALC_PROGRESS_DELAY_MS=0 " + os.path.abspath(BIGCALC).encode(),
                    steps)
                ours = sent[len(STARTS + b"\n"):sent.index(ENDED)]  # its line is before stty
                self.assertEqual(set(re.findall(rb"[^\t\r\n -~]", ours)), set(),
                                 "control bytes sent to Emacs")
                self.assertEqual(ours, dialogue.replace(b"\n", line_end))
                self.assertEqual(buffer[len(STARTS + b"\n"):buffer.index(ENDED)], dialogue)


if __name__ == "__main__":
    unittest.main()
