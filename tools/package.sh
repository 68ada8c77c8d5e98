#!/usr/bin/env bash
# Makes the packages users install, in out/: Debian packages (bigcalc_<version>_<arch>.deb) for
# amd64 from an optimised Linux build and for arm64 and armhf from cross-builds, and a zip for
# Windows (bigcalc-<version>-win64.zip) from the MinGW-w64 cross-build.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh package

# Configures TREE (with the CMake options that follow), builds the program and packages it.
package() {
  local tree=$1
  shift
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$tree" -j "$(nproc)" --target bigcalc
  cpack --config "$tree/CPackConfig.cmake" -B out
}
package build-package
package build-package-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
package build-package-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
package build-package-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake

rm -rf out/_CPack_Packages
ls -l out
