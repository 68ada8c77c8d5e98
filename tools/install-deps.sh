#!/usr/bin/env bash
# Installs what the project needs, where it is missing (Debian or Ubuntu, as root or with sudo).
# usage: tools/install-deps.sh [package|test]
#   package: what tools/package.sh needs to build both packages
#   test:    (the default) all of that, and what the tests, fuzzers and benchmarks need
set -euo pipefail

package=(cmake g++ make dpkg-dev file g++-mingw-w64-x86-64-posix)
test=("${package[@]}" python3 libgtest-dev libgmock-dev libgmp-dev valgrind clang-format clang
  libclang-rt-14-dev tmux procps libbenchmark-dev googletest wine wine64 unzip groff-base time
  dash xvfb xterm rxvt-unicode xdotool xfonts-base)
# Checks of the Debian package; their recommendations are large and of no use here.
package_checks=(lintian devscripts)

case "${1:-test}" in
  package) wanted=("${package[@]}") lean=() ;;
  test) wanted=("${test[@]}") lean=("${package_checks[@]}") ;;
  *) echo "usage: $0 [package|test]" >&2; exit 2 ;;
esac

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing_wanted < <(missing "${wanted[@]}")
mapfile -t missing_lean < <(missing "${lean[@]}")
if [ ${#missing_wanted[@]} -eq 0 ] && [ ${#missing_lean[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing_wanted[*]} ${missing_lean[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
install=($sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq)
if [ ${#missing_wanted[@]} -gt 0 ]; then
  "${install[@]}" "${missing_wanted[@]}"
fi
if [ ${#missing_lean[@]} -gt 0 ]; then
  "${install[@]}" --no-install-recommends "${missing_lean[@]}"
fi
