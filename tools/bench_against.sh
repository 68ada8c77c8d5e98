#!/usr/bin/env bash
# Builds the calculator as it stands and as it was at REVISION (by default the last commit before
# list nodes came from a pool), both optimised, and times whole runs of the two side by side.
# usage: tools/bench_against.sh [REVISION [A_DIGITS [B_DIGITS [RUNS]]]]
set -euo pipefail
cd "$(dirname "$0")/.."

revision=${1:-73ef2b2}
shift || true
tools/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBIGCALC_BENCH=ON -DBUILD_TESTING=ON
cmake --build build-bench -j "$(nproc)" --target bigcalc

old_tree=build-against/$revision
if [ ! -d "$old_tree/src" ]; then
  mkdir -p "$old_tree"
  git worktree add --detach "$old_tree/src" "$revision"
fi
cmake -S "$old_tree/src" -B "$old_tree/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$old_tree/build" -j "$(nproc)" --target bigcalc

python3 tools/bench_side_by_side.py "$old_tree/build/bigcalc" build-bench/bigcalc "$@"
