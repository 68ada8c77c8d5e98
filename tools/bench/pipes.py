#!/usr/bin/env python3
"""Runs the calculator through pipes at sizes from 10 to 1,000,000 digits and prints a table of
wall time and peak memory; then a paste of a 1,000,000-digit number with a terminal present
(the echo on) against the same keys with none, side by side.

usage: pipes.py [--paste-only] BUILD_DIR [OTHER_PROGRAM...]
  BUILD_DIR is a build with the tests, for sum_pipe; each OTHER_PROGRAM (another build of
  bigcalc) is timed in the paste table too.
"""

import fcntl
import os
import statistics
import termios
import random
import subprocess
import sys
import tempfile
import threading
import time


def digits(count, seed):
    r = random.Random(seed)
    return "".join(r.choice("0123456789") for _ in range(count)).encode()


def measure(program, keys):
    """Wall seconds and peak resident kilobytes of one run, with keys and output through pipes.

    The peak comes from GNU time: a child forked from this script would count the script's own
    memory in its peak."""
    report = tempfile.NamedTemporaryFile(mode="r")
    start = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name, program],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    out = []

    def feed():
        try:
            p.stdin.write(keys)
        except BrokenPipeError:
            pass
        p.stdin.close()

    writer = threading.Thread(target=feed)
    reader = threading.Thread(target=lambda: out.append(p.stdout.read()))
    writer.start()
    reader.start()
    p.wait()
    elapsed = time.perf_counter() - start
    writer.join()
    reader.join()
    if p.returncode != 0:
        sys.exit(f"{program} failed with {p.returncode}")
    return elapsed, int(report.read().split()[-1])


def time_paste(program, keys, with_terminal):
    """Wall seconds of one run with keys from a pipe and output to a pipe; with_terminal gives
    the program a controlling terminal (a pseudo-terminal, read as fast as it is written), so
    that every accepted digit is echoed there."""
    master, slave = os.openpty() if with_terminal else (-1, -1)

    def own_terminal():
        if with_terminal:
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    screen = []

    def drain():
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return
            if not chunk:
                return
            screen.append(len(chunk))

    drainer = threading.Thread(target=drain, daemon=True) if with_terminal else None
    if drainer:
        drainer.start()
    start = time.perf_counter()
    p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, start_new_session=True,
                         preexec_fn=own_terminal, pass_fds=(slave,) if with_terminal else ())
    writer = threading.Thread(target=lambda: (p.stdin.write(keys), p.stdin.close()))
    writer.start()
    p.stdout.read()
    p.wait()
    elapsed = time.perf_counter() - start
    writer.join()
    if with_terminal:
        os.close(slave)
        os.close(master)
    if p.returncode != 0:
        sys.exit(f"{program} failed with {p.returncode}")
    return elapsed


def paste_table(programs, runs=5):
    """7, Enter and a 1,000,000-digit B piped in, with and without a terminal present, in turns
    on the same keys; medians of `runs` runs each."""
    keys = b"7\r" + digits(1_000_000, 1) + b"\rxy"
    print(f"| {'paste of 7 and 1,000,000 digits':<32} | {'no terminal s':>13} | "
          f"{'terminal s':>10} | {'ratio':>5} |")
    print(f"|{'-' * 34}|{'-' * 14}:|{'-' * 11}:|{'-' * 6}:|")
    for name, program in programs:
        without, with_ = [], []
        for _ in range(runs):
            without.append(time_paste(program, keys, False))
            with_.append(time_paste(program, keys, True))
        a, b = statistics.median(without), statistics.median(with_)
        print(f"| {name:<32} | {a:>13.3f} | {b:>10.3f} | {b / a:>5.2f} |", flush=True)


def main(build):
    bigcalc = os.path.join(build, "bigcalc")
    sum_pipe = os.path.join(build, "tests", "sum_pipe")
    _, base_kb = measure(bigcalc, b"1\r1\r")

    # (what, program, digits of A, digits of B, digits alive at the peak or None)
    rows = []
    for n in (10, 100, 1000, 10_000, 100_000, 1_000_000):
        rows.append(("entry and sum, A + B", sum_pipe, n, n, 3 * n))
    for n in (10, 100, 1000, 10_000, 100_000, 1_000_000):
        # B, one row and the running total that the row is added into.
        rows.append(("whole run, 1-digit A", bigcalc, 1, n, 3 * n))
    for n in (10, 100, 1000, 3000, 10_000):
        rows.append(("whole run, A and B alike", bigcalc, n, n, None))
    for n in (10, 100, 1000, 3000, 10_000):
        rows.append(("whole run, 1-digit B", bigcalc, n, 1, None))

    print(f"| {'run':<26} | {'A digits':>9} | {'B digits':>9} | {'wall s':>8} | "
          f"{'peak MiB':>8} | {'bytes/digit':>11} |")
    print(f"|{'-' * 28}|{'-' * 11}:|{'-' * 11}:|{'-' * 10}:|{'-' * 10}:|{'-' * 13}:|")
    for what, program, m, n, live in rows:
        keys = digits(m, m) + b"\r" + digits(n, n + 1) + b"\rxy"
        seconds, kb = measure(program, keys)
        per_digit = f"{(kb - base_kb) * 1024 / live:.0f}" if live and live >= 100_000 else ""
        print(f"| {what:<26} | {m:>9,} | {n:>9,} | {seconds:>8.3f} | {kb / 1024:>8.1f} | "
              f"{per_digit:>11} |", flush=True)


if __name__ == "__main__":
    args = sys.argv[1:]
    paste_only = bool(args) and args[0] == "--paste-only"
    if paste_only:
        args = args[1:]
    build_dir = args[0] if args else "build-bench"
    if not paste_only:
        main(build_dir)
        print()
    paste_table([("now", os.path.join(build_dir, "bigcalc"))] + [(p, p) for p in args[1:]])
