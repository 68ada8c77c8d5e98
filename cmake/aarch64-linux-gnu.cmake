# Cross-compiling for 64-bit ARM Linux, Debian's arm64 (Debian: g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BIGCALC_CROSS_TRIPLET aarch64-linux-gnu)
set(BIGCALC_DEBIAN_ARCHITECTURE arm64)
set(BIGCALC_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
