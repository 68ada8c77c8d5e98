#!/usr/bin/env bash
# Builds everything and runs every test: a plain build (with the valgrind run), then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

echo "== format"
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== plain build"
cmake -S . -B build -DBUILD_TESTING=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j 2

echo "== sanitizer build"
cmake -S . -B build-asan -DBUILD_TESTING=ON -DBIGCALC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j 2
