#!/usr/bin/env python3
"""Runs the calculator through pipes at sizes from 10 to 1,000,000 digits and prints a table of
wall time and peak memory.

usage: bench_pipes.py BUILD_DIR   (a build with the tests, for sum_pipe)
"""

import os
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


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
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
    main()
