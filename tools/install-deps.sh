#!/usr/bin/env bash
# Installs what the project needs, where it is missing (Debian or Ubuntu, as root or with sudo).
# usage: tools/install-deps.sh [package|test]
#   package: what tools/package.sh needs to build all the packages
#   test:    (the default) all of that, and what the tests, fuzzers and benchmarks need
set -euo pipefail

package=(cmake g++ make dpkg-dev file g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu
  g++-arm-linux-gnueabihf)
test=("${package[@]}" python3 libgtest-dev libgmock-dev libgmp-dev valgrind clang-format clang
  libclang-rt-14-dev tmux procps libbenchmark-dev googletest wine wine64 unzip groff-base time
  dash xvfb xterm rxvt-unicode xdotool xfonts-base emacs-nox)
# The ARM packages' libraries as Debian builds them for those architectures, installed beside
# the system's own (multiarch): dpkg-shlibdeps reads their symbols for the packages' Depends.
foreign_architectures=(arm64 armhf)
package_targets=(libc6:arm64 libgcc-s1:arm64 libstdc++6:arm64 libc6:armhf libgcc-s1:armhf
  libstdc++6:armhf)
# Checks of the Debian package; their recommendations are large and of no use here.
package_checks=(lintian devscripts)
# The ARM builds' tests: GoogleTest and GMP built for those architectures, and qemu-user to run
# them (the tests call it themselves: the binfmt handlers it recommends would have the system
# run every ARM program through it).
test_targets=(qemu-user libgtest-dev:arm64 libgtest-dev:armhf libgmp-dev:arm64
  libgmp-dev:armhf)

case "${1:-test}" in
  package) wanted=("${package[@]}") lean=("${package_targets[@]}") ;;
  test)
    wanted=("${test[@]}")
    lean=("${package_checks[@]}" "${package_targets[@]}" "${test_targets[@]}")
    ;;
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
for architecture in "${foreign_architectures[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$architecture" ||
    $sudo dpkg --add-architecture "$architecture"
done
# Another apt run may hold the lock for a while.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
install=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y
  -qq)
# wine64 recommends wine32, which Debian builds for i386 and armhf only: with armhf added and
# no i386, apt would satisfy it with a 32-bit ARM wine and its libraries, which nothing here
# runs (the Windows build is 64-bit). The trailing "-" keeps it out.
if [ ${#missing_wanted[@]} -gt 0 ]; then
  "${install[@]}" "${missing_wanted[@]}" wine32:armhf-
fi
if [ ${#missing_lean[@]} -gt 0 ]; then
  "${install[@]}" --no-install-recommends "${missing_lean[@]}"
fi
