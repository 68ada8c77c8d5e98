#!/usr/bin/env python3
"""What the progress figure of a long product costs: whole runs on a pseudo-terminal 80 columns
wide, with the figure shown (after the usual second) against the same program with the figure
held off (BIGCALC_PROGRESS_DELAY_MS far beyond the run), taking turns; and, when an older build
is given, runs through pipes (where no figure shows, but the product is still observed) against
that build. Prints the processor time (user and system) of each, median and least, and their
ratios: processor time, not wall time, since the figure is meant to cost next to nothing and the
machine's other load would hide that.

usage: progress_cost.py PROGRAM [OLD_PROGRAM] [A_DIGITS [B_DIGITS [RUNS]]]
"""

import fcntl
import os
import random
import select
import statistics
import struct
import subprocess
import sys
import termios


def digits(count, seed):
    r = random.Random(seed)
    return "".join(r.choice("0123456789") for _ in range(count))


def on_terminal(program, keys, env):
    """Runs the program on a fresh pseudo-terminal with `keys` typed once it is ready; returns
    its processor time and what the screen got."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    process = subprocess.Popen(
        [program], stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
        preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0), env={**os.environ, **env})
    os.close(slave)  # the screen then ends, for reading, once the program has ended
    seen, typed = b"", 0
    while True:
        writable = [master] if typed < len(keys) and b"Enter Number A :" in seen else []
        ready_in, ready_out, _ = select.select([master], writable, [])
        if ready_out:
            typed += os.write(master, keys[typed:typed + 4096])
        if ready_in:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
    os.close(master)
    return processor_time(process), seen


def processor_time(process):
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0  # reaped here, not by subprocess
    return usage.ru_utime + usage.ru_stime


def piped(program, keys):
    with open(os.devnull, "wb") as nowhere:
        process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=nowhere)
        process.stdin.write(keys)
        process.stdin.close()
        return processor_time(process)


def report(title, runs, times):
    (name_a, a), (name_b, b) = times.items()
    print(f"{title}, {runs} runs each, taking turns: processor s, median and least")
    print(f"  {name_a:<28} {statistics.median(a):8.3f} {min(a):8.3f}")
    print(f"  {name_b:<28} {statistics.median(b):8.3f} {min(b):8.3f}")
    print(f"  ratio {statistics.median(b) / statistics.median(a):.4f} {min(b) / min(a):.4f}")


def main():
    args = sys.argv[1:]
    program = args.pop(0)
    old = args.pop(0) if args and not args[0].isdigit() else None
    m = int(args[0]) if len(args) > 0 else 20000
    n = int(args[1]) if len(args) > 1 else m
    runs = int(args[2]) if len(args) > 2 else 5
    keys = f"{digits(m, 1)}\r{digits(n, 2)}\rxy".encode()
    size = f"{m:,} x {n:,} digits"

    times = {"figure held off": [], "figure shown": []}
    for _ in range(runs):
        held, screen = on_terminal(program, keys, {"BIGCALC_PROGRESS_DELAY_MS": "100000000"})
        assert b"% done" not in screen
        shown, screen = on_terminal(program, keys, {})
        times["figure held off"].append(held)
        times["figure shown"].append(shown)
    report(f"{size} on a terminal (shown: {b'% done' in screen})", runs, times)

    if old:
        times = {"the other build": [], "this build": []}
        for _ in range(runs):
            times["the other build"].append(piped(old, keys))
            times["this build"].append(piped(program, keys))
        report(f"{size} through pipes", runs, times)


if __name__ == "__main__":
    main()
