"""Settings like the program's key mode, for the tests that start from them or type them: the
part of what the key mode sets (console/posix/key_mode.cpp, where it is decided) that a user
gets there with, `stty -icanon -echo -icrnl -iexten`, as stty's words and as termios flags. With
icrnl off, Enter no longer ends a line for a shell that reads lines: a test that types commands
under them ends each with Ctrl-J.
"""

import termios

# (stty's word, the settings field in termios.tcgetattr's list, the flag)
TURNED_OFF = (("icanon", 3, termios.ICANON), ("echo", 3, termios.ECHO),
              ("icrnl", 0, termios.ICRNL), ("iexten", 3, termios.IEXTEN))

STTY = "stty " + " ".join(f"-{word}" for word, _, _ in TURNED_OFF)


def key_like(settings):
    """`settings` (termios.tcgetattr's list) made like the key mode, in place; returned."""
    for _, field, flag in TURNED_OFF:
        settings[field] &= ~flag
    return settings
