#!/usr/bin/env bash
# The one way to measure speed and memory. Builds an optimised tree, hardened as the packages
# are, and:
#
#   tools/bench.sh [BENCHMARK_ARGS...]
#       runs the Google Benchmark suite (entry, sum, product and display; arguments go to it,
#       for example --benchmark_filter=product), then whole runs through pipes at sizes up to
#       1,000,000 digits, then a 1,000,000-digit paste with a terminal present against none,
#       then the product against its floor.
#
#   tools/bench.sh --floor [RUNS [DIGITS...]]
#       only the product against its floor (bench/floor.cpp, the same keys, nodes and long
#       multiplication and nothing else): whole runs of the two in pairs on the same keys, RUNS
#       pairs (11) at each size, A and B DIGITS long each (1,000, 3,000 and 10,000), the median
#       of bigcalc's time over the floor's, and the instructions of one run of each (perf stat
#       where it can count them, else callgrind: about two minutes more in all).
#
#   tools/bench.sh --against REVISION [A_DIGITS [B_DIGITS [RUNS]]]
#       builds the program as it was at REVISION too (a commit, tag or branch) and times whole
#       runs of the two in turns on the same keys: 3,000 x 3,000 digits, five runs each, unless
#       told otherwise; then the paste with and without a terminal for both.
#
# The helpers it runs are in tools/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBIGCALC_BENCH=ON -DBUILD_TESTING=ON
cmake --build build-bench -j "$(nproc)" --target digit_list_bench bigcalc sum_pipe \
  bigcalc_floor

floor() {
  echo "== the product against its floor"
  python3 tools/bench/floor.py build-bench/bigcalc build-bench/bench/bigcalc_floor "$@"
}

if [ "${1:-}" = --floor ]; then
  shift
  floor "$@"
  exit
fi

if [ "${1:-}" = --against ]; then
  if [ $# -lt 2 ]; then
    echo "usage: $0 --against REVISION [A_DIGITS [B_DIGITS [RUNS]]]" >&2
    exit 2
  fi
  revision=$(git rev-parse --short "$2^{commit}")
  shift 2
  old_tree=build-against/$revision
  if [ ! -d "$old_tree/src" ]; then
    mkdir -p "$old_tree"
    git worktree add --detach "$old_tree/src" "$revision"
  fi
  cmake -S "$old_tree/src" -B "$old_tree/build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$old_tree/build" -j "$(nproc)" --target bigcalc
  echo "== whole runs, $revision against now"
  python3 tools/bench/side_by_side.py "$old_tree/build/bigcalc" build-bench/bigcalc "$@"
  echo
  echo "== paste with a terminal present"
  python3 tools/bench/pipes.py --paste-only build-bench "$old_tree/build/bigcalc"
  exit
fi

echo "== benchmarks"
build-bench/bench/digit_list_bench "$@"
echo
echo "== whole runs through pipes, and the paste with a terminal present"
python3 tools/bench/pipes.py build-bench
echo
floor
