#!/usr/bin/env bash
# Builds everything and runs every test: a plain build (with the valgrind run, the real
# terminals on a virtual X display and the install check), the Windows cross-build with its
# tests under wine, the 64-bit and 32-bit ARM cross-builds with theirs under qemu, the packages
# (checked by lintian and hardening-check), each fuzz target over its corpus and for
# FUZZ_SECONDS (60 by default) more, then the tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

# Configures and builds a tree with its output in DIR/build.log: shown whole if the build fails,
# and its compiler warnings (there should be none) in any case.
build() {
  local dir=$1
  shift
  mkdir -p "$dir"
  if ! { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j "$(nproc)"; } >"$dir/build.log" 2>&1
  then
    cat "$dir/build.log"
    return 1
  fi
  grep -E "warning:" "$dir/build.log" || true
  echo "built $dir (its output: $dir/build.log)"
}

echo "== format"
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== plain build"
build build -DBUILD_TESTING=ON
ctest --test-dir build --output-on-failure -j 2

echo "== windows cross-build, tested under wine"
build build-windows-test -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
ctest --test-dir build-windows-test --output-on-failure -j 2

echo "== arm64 and armhf cross-builds, tested under qemu"
for target in arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf; do
  tree=build-${target%%:*}-test
  build "$tree" -DCMAKE_TOOLCHAIN_FILE="cmake/${target#*:}.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=ON
  ctest --test-dir "$tree" --output-on-failure -j 2
done

echo "== packages"
mkdir -p out
if ! tools/package.sh >out/package.log 2>&1; then
  cat out/package.log
  exit 1
fi
ls out/*.deb out/*.zip
WINEPREFIX="$PWD/build-windows-test/wineprefix" WINEDEBUG=-all BIGCALC_PACKAGES=out \
  python3 -m unittest discover -v -s tests/system -p test_packages.py

echo "== fuzzing"
CXX=clang++ build build-fuzz -DBIGCALC_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Each fuzzer's own log (progress, its recommended dictionary) goes to a file in the build tree;
# the summary lines come here, and the end of the log when a fuzzer finds a fault.
for target in arithmetic dialogue; do
  work=$(mktemp -d)
  log=build-fuzz/$target.log
  # Products cost the square of the length: longer inputs only slow the search down.
  if ! build-fuzz/fuzz/${target}_fuzzer -max_len=600 -max_total_time="${FUZZ_SECONDS:-60}" \
    -print_final_stats=1 -artifact_prefix="$work/" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzzing $target found a fault: the input is in $work, the whole log in $log"
    exit 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|Done |stat::)' "$log" | sed "s/^/$target: /"
  rm -rf "$work"
done

echo "== sanitizer build"
build build-asan -DBUILD_TESTING=ON -DBIGCALC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j 2
