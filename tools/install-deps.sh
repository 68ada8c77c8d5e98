#!/usr/bin/env bash
# Installs what building and testing need, where it is missing (Debian or Ubuntu, as root).
set -euo pipefail

packages=(cmake g++ make python3 libgtest-dev libgmock-dev libgmp-dev valgrind clang-format clang
  libclang-rt-14-dev tmux procps libbenchmark-dev g++-mingw-w64-x86-64-posix googletest wine wine64
  dpkg-dev unzip groff-base time dash xvfb xterm rxvt-unicode xdotool xfonts-base)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
