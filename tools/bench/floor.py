#!/usr/bin/env python3
"""Times whole runs of the calculator against the floor (bench/floor.cpp: the same keys, nodes
and long multiplication and nothing else) on the same keys, in pairs, and prints a table: the
median wall and CPU seconds of each, and the median over the pairs of calculator / floor.

The two of a pair run one straight after the other, in alternating order, so that the machine's
other load, which changes from second to second on a shared machine, weighs on both alike; the
ratio of each pair is taken before the median, for the same reason. The outputs must be the same
bytes, or the comparison means nothing.

usage: floor.py BIGCALC FLOOR [RUNS [SIZE...]]
  RUNS pairs at each size (default 11); each SIZE is the digits of A and of B (default 1000, 3000
  and 10000).
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def digits(count, seed):
    r = random.Random(seed)
    return "".join(r.choice("0123456789") for _ in range(count))


def run(program, keys_file):
    """Wall and CPU (user + system) seconds of one run, keys from a file, output to a file."""
    with open(keys_file, "rb") as keys, tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        p = subprocess.Popen([program], stdin=keys, stdout=out)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - start
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            sys.exit(f"{program} failed with {p.returncode}")
        out.seek(0)
        return wall, usage.ru_utime + usage.ru_stime, out.read()


def main():
    bigcalc, floor = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    sizes = [int(s) for s in sys.argv[4:]] or [1000, 3000, 10000]
    print(f"{runs} pairs at each size, in alternating order; medians")
    print(f"| {'A x B digits':>15} | {'floor wall s':>12} | {'bigcalc wall s':>14} | "
          f"{'ratio':>5} | {'floor CPU s':>11} | {'bigcalc CPU s':>13} | {'ratio':>5} |")
    print(f"|{'-' * 16}:|{'-' * 13}:|{'-' * 15}:|{'-' * 6}:|{'-' * 12}:|{'-' * 14}:|"
          f"{'-' * 6}:|")
    for n in sizes:
        with tempfile.NamedTemporaryFile(suffix=".keys") as keys:
            keys.write(f"{digits(n, 1)}\r{digits(n, 2)}\rxy".encode())
            keys.flush()
            times = {bigcalc: [], floor: []}
            for i in range(runs):
                pair = (floor, bigcalc) if i % 2 == 0 else (bigcalc, floor)
                outputs = []
                for program in pair:
                    wall, cpu, out = run(program, keys.name)
                    times[program].append((wall, cpu))
                    outputs.append(out)
                if outputs[0] != outputs[1]:
                    sys.exit(f"{bigcalc} and {floor} disagree at {n} x {n} digits")
        ours, base = times[bigcalc], times[floor]
        cells = []
        for k in (0, 1):
            cells += [statistics.median(t[k] for t in base), statistics.median(t[k] for t in ours),
                      statistics.median(o[k] / b[k] for o, b in zip(ours, base))]
        print(f"| {f'{n:,} x {n:,}':>15} | {cells[0]:>12.3f} | {cells[1]:>14.3f} | "
              f"{cells[2]:>5.2f} | {cells[3]:>11.3f} | {cells[4]:>13.3f} | {cells[5]:>5.2f} |",
              flush=True)


if __name__ == "__main__":
    main()
