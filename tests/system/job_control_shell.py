"""A stand-in for a job-control shell, run as the session leader of a terminal: it starts a
program in the background while a line editor's settings are on the terminal, waits for the
program to stop for want of the terminal, then does what `fg` does (the settings commands run
with, the terminal handed to the program's process group, SIGCONT) and waits for it to end.

usage: job_control_shell.py PROGRAM    (standard input is the terminal; exits with the program's
status, or 125 if the program never stopped)
"""

import os
import signal
import sys
import termios

terminal = 0
for_commands = termios.tcgetattr(terminal)
line_editor = termios.tcgetattr(terminal)
line_editor[3] &= ~(termios.ICANON | termios.ECHO)
line_editor[0] &= ~termios.ICRNL
signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # the shell sets the terminal from any group
termios.tcsetattr(terminal, termios.TCSANOW, line_editor)

pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], [sys.argv[1]])
try:
    os.setpgid(pid, pid)  # as the child does, so that neither runs on before it holds
except PermissionError:
    pass  # the child has already done it and run the program

_, status = os.waitpid(pid, os.WUNTRACED)
if not os.WIFSTOPPED(status):
    sys.exit(125)
termios.tcsetattr(terminal, termios.TCSANOW, for_commands)
os.tcsetpgrp(terminal, pid)
os.killpg(pid, signal.SIGCONT)
_, status = os.waitpid(pid, 0)
os.tcsetpgrp(terminal, os.getpgrp())
sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
