# Cross-compiling for 32-bit ARM Linux with hardware floating point, Debian's armhf (ARMv7;
# Debian: g++-arm-linux-gnueabihf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(BIGCALC_CROSS_TRIPLET arm-linux-gnueabihf)
set(BIGCALC_DEBIAN_ARCHITECTURE armhf)
set(BIGCALC_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
