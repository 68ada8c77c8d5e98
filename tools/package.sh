#!/usr/bin/env bash
# Makes the packages users install, in out/: a Debian package (bigcalc_<version>_amd64.deb) from
# an optimised Linux build, and a zip for Windows (bigcalc-<version>-win64.zip) from the
# MinGW-w64 cross-build.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release
cmake --build build-package -j "$(nproc)" --target bigcalc
cpack --config build-package/CPackConfig.cmake -B out

cmake -S . -B build-package-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build build-package-windows -j "$(nproc)" --target bigcalc
cpack --config build-package-windows/CPackConfig.cmake -B out

rm -rf out/_CPack_Packages
ls -l out
