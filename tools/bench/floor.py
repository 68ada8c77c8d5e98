#!/usr/bin/env python3
"""Times whole runs of the calculator against the floor (bench/floor.cpp: the same keys, nodes
and long multiplication and nothing else) on the same keys, in pairs, and prints a table: the
median wall and CPU seconds of each, the median over the pairs of calculator / floor, and the
instructions each executes for one whole run, with their ratio.

The two of a pair run one straight after the other, in alternating order, so that the machine's
other load, which changes from second to second on a shared machine, weighs on both alike; the
ratio of each pair is taken before the median, for the same reason. The outputs must be the same
bytes, or the comparison means nothing.

Instructions are a figure that the machine's other load does not move: counted by the processor
through `perf stat` where it can (user space only), else by valgrind's callgrind, which runs the
program some fifty times slower (about a minute for each program at 10,000 x 10,000 digits; the
two are counted side by side).

usage: floor.py BIGCALC FLOOR [RUNS [SIZE...]]
  RUNS pairs at each size (default 11); each SIZE is the digits of A and of B (default 1000, 3000
  and 10000).
"""

import os
import random
import re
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


def perf_works():
    """Whether `perf stat` can count instructions here (often not inside a virtual machine)."""
    try:
        p = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", "true"],
                           capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return p.returncode == 0 and re.match(r"\d+,", p.stderr.strip()) is not None


def count_instructions(programs, keys_file, use_perf):
    """Instructions of one whole run of each program, counted side by side."""
    runs = []
    for program in programs:
        keys = open(keys_file, "rb")
        if use_perf:
            command = ["perf", "stat", "-x,", "-e", "instructions:u", program]
        else:
            command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program]
        runs.append((subprocess.Popen(command, stdin=keys, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, text=True), keys))
    counts = []
    for (p, keys), program in zip(runs, programs):
        _, report = p.communicate()
        keys.close()
        found = (re.search(r"^(\d+),", report, re.M) if use_perf else
                 re.search(r"refs:\s+([\d,]+)", report))
        if p.returncode != 0 or found is None:
            sys.exit(f"could not count the instructions of {program}:\n{report}")
        counts.append(int(found.group(1).replace(",", "")))
    return counts


def main():
    bigcalc, floor = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    sizes = [int(s) for s in sys.argv[4:]] or [1000, 3000, 10000]
    use_perf = perf_works()
    print(f"{runs} pairs at each size, in alternating order; medians. Instructions of one run, "
          f"counted by {'perf stat' if use_perf else 'callgrind'}")
    print(f"| {'A x B digits':>15} | {'floor wall s':>12} | {'bigcalc wall s':>14} | "
          f"{'ratio':>5} | {'floor CPU s':>11} | {'bigcalc CPU s':>13} | {'ratio':>5} | "
          f"{'floor instr.':>12} | {'bigcalc instr.':>14} | {'ratio':>5} |")
    print(f"|{'-' * 16}:|{'-' * 13}:|{'-' * 15}:|{'-' * 6}:|{'-' * 12}:|{'-' * 14}:|"
          f"{'-' * 6}:|{'-' * 13}:|{'-' * 15}:|{'-' * 6}:|")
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
            floor_instructions, our_instructions = count_instructions((floor, bigcalc),
                                                                      keys.name, use_perf)
        ours, base = times[bigcalc], times[floor]
        cells = []
        for k in (0, 1):
            cells += [statistics.median(t[k] for t in base), statistics.median(t[k] for t in ours),
                      statistics.median(o[k] / b[k] for o, b in zip(ours, base))]
        print(f"| {f'{n:,} x {n:,}':>15} | {cells[0]:>12.3f} | {cells[1]:>14.3f} | "
              f"{cells[2]:>5.2f} | {cells[3]:>11.3f} | {cells[4]:>13.3f} | {cells[5]:>5.2f} | "
              f"{floor_instructions / 1e9:>10.3f} G | {our_instructions / 1e9:>12.3f} G | "
              f"{our_instructions / floor_instructions:>5.3f} |", flush=True)


if __name__ == "__main__":
    main()
