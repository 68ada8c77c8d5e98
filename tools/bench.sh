#!/usr/bin/env bash
# Builds an optimised tree and measures: the Google Benchmark suite for entry, sum, product and
# display, then whole runs through pipes at sizes up to 1,000,000 digits. Extra arguments go to
# the benchmark program (for example --benchmark_filter=product).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBIGCALC_BENCH=ON -DBUILD_TESTING=ON
cmake --build build-bench -j "$(nproc)" --target digit_list_bench bigcalc sum_pipe

echo "== benchmarks"
build-bench/bench/digit_list_bench "$@"
echo
echo "== whole runs through pipes"
python3 tools/bench_pipes.py build-bench
