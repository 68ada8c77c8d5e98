#!/usr/bin/env python3
"""Times whole runs of two builds of the calculator on the same keys, taking turns, and prints the
median wall time of each and their ratio. Taking turns spreads the machine's other load over both.

usage: side_by_side.py OLD_PROGRAM NEW_PROGRAM [A_DIGITS [B_DIGITS [RUNS]]]
"""

import random
import statistics
import subprocess
import sys
import time


def digits(count, seed):
    r = random.Random(seed)
    return "".join(r.choice("0123456789") for _ in range(count))


def main():
    old, new = sys.argv[1], sys.argv[2]
    m = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    n = int(sys.argv[4]) if len(sys.argv) > 4 else m
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    keys = f"{digits(m, 1)}\r{digits(n, 2)}\rxy".encode()
    times = {old: [], new: []}
    outputs = {}
    for _ in range(runs):
        for program in (old, new):
            start = time.perf_counter()
            run = subprocess.run([program], input=keys, capture_output=True, check=True)
            times[program].append(time.perf_counter() - start)
            outputs[program] = run.stdout
    if outputs[old] != outputs[new]:
        sys.exit("the two builds disagree")
    old_s, new_s = statistics.median(times[old]), statistics.median(times[new])
    print(f"{m:,} x {n:,} digits, median of {runs} runs each, taking turns")
    print(f"  old  {old_s:8.3f} s  {old}")
    print(f"  new  {new_s:8.3f} s  {new}")
    print(f"  new / old = {new_s / old_s:.2f}")


if __name__ == "__main__":
    main()
