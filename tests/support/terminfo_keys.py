#!/usr/bin/env python3
"""Writes terminfo_keys.h: the strings the terminals doc/terminal.md names send for their keys, as
the terminfo database has them (Debian's ncurses-base and ncurses-term), for the key reader's
generated streams. Run from this directory after changing the list:

    python3 terminfo_keys.py > terminfo_keys.h && clang-format -i terminfo_keys.h
"""

import curses
import os
import subprocess
import sys

# Whole terminals, and from SCO's console only what doc/terminal.md names: Esc [ M and Esc [ [
# alone. (SCO's Esc [ I and Esc [ O, Page Up and F3, are focus reports elsewhere.)
TERMINALS = ["xterm", "xterm-8bit", "rxvt-unicode", "vte", "gnome", "mlterm", "linux"]
SCO_KEYS = ["kf1", "kf42"]
# Not keys that send a sequence: the mouse report's start, Backspace, Ctrl-Z.
NOT_KEYS = {"kmous", "kbs", "kspd"}


def key_strings(terminal, only=None):
    """(capability, bytes) for each key capability the terminal has, read by curses in a process
    of its own: curses takes one terminal per process."""
    if os.environ.get("TERMINFO_KEYS_CHILD"):
        curses.setupterm(terminal, os.open(os.devnull, os.O_WRONLY))
        names = [line.strip().split("=")[0] for line in subprocess.run(
            ["infocmp", "-1", "-x", "-q", terminal], capture_output=True, text=True,
            check=True).stdout.splitlines() if line.startswith("\tk") and "=" in line]
        return [(name, curses.tigetstr(name)) for name in names]
    child = subprocess.run(
        [sys.executable, "-c", f"import terminfo_keys, sys; "
         f"[sys.stdout.write(n + ' ' + v.hex() + '\\n') for n, v in "
         f"terminfo_keys.key_strings({terminal!r})]"],
        env={**os.environ, "TERMINFO_KEYS_CHILD": "1"}, cwd=os.path.dirname(__file__) or ".",
        capture_output=True, text=True, check=True)
    pairs = [(name, bytes.fromhex(value))
             for name, value in (line.split() for line in child.stdout.splitlines())]
    return [(name, value) for name, value in pairs
            if name not in NOT_KEYS and (only is None or name in only)]


def literal(value):
    """A C string literal: octal escapes, which end after three digits whatever follows."""
    return '"' + "".join(f"\\{b:03o}" if b < 0x20 or b >= 0x7f or chr(b) in '"\\?'
                         else chr(b) for b in value) + '"'


def main():
    seen = {}
    for terminal, only in [(t, None) for t in TERMINALS] + [("scoansi", SCO_KEYS)]:
        for name, value in key_strings(terminal, only):
            if value and value[0] in (0x1b, 0x8f, 0x9b) and value not in seen:
                seen[value] = f"{terminal} {name}"
    print("// The strings terminals send for their keys, from the terminfo database: made by")
    print("// terminfo_keys.py, which says how. Each is a special key, but kent, the keypad's Enter.")
    print("#ifndef BIGCALC_TESTS_TERMINFO_KEYS_H")
    print("#define BIGCALC_TESTS_TERMINFO_KEYS_H")
    print()
    print("struct terminfo_key {")
    print("  const char* name;   // terminal and capability")
    print("  const char* bytes;")
    print("};")
    print()
    print("inline constexpr terminfo_key terminfo_keys[] = {")
    for value, name in seen.items():
        print(f'    {{"{name}", {literal(value)}}},')
    print("};")
    print()
    print("#endif")


if __name__ == "__main__":
    main()
