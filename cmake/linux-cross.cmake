# What the Linux cross builds share (Debian's cross compilers and qemu-user); included by the
# toolchain file of each target, which first sets:
#   BIGCALC_CROSS_TRIPLET        the GNU triplet, which names the compilers and Debian's
#                                multiarch directories (aarch64-linux-gnu)
#   BIGCALC_DEBIAN_ARCHITECTURE  Debian's name for the architecture (arm64), for the package
#   BIGCALC_QEMU_NAME            the program of qemu-user that runs its programs (qemu-aarch64)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BIGCALC_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BIGCALC_CROSS_TRIPLET}-g++)
# Libraries and headers of the target only: the cross toolchain's own C and C++ libraries under
# /usr/TRIPLET, and Debian's packages of the target's architecture (libgmp-dev:arm64) in the
# multiarch directories, /usr/lib/TRIPLET and /usr/include/TRIPLET.
set(CMAKE_FIND_ROOT_PATH /usr/${BIGCALC_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under qemu's user-mode emulation (Debian: qemu-user), with the cross
# toolchain's libraries in place of the system's: that is how the tests run them, with no
# binfmt handler needed. -L gives the emulated program the toolchain's dynamic loader, and
# LD_LIBRARY_PATH the toolchain's C and C++ libraries to go with it. Without it the loader takes
# them from the host's /etc/ld.so.cache, which lists Debian's own builds for the architecture
# once they are installed (libc6:arm64, which install-deps.sh installs): a C library of another
# version than its loader, under which a program that starts a thread hangs (arm64) or crashes
# (armhf) in pthread_create. Libraries that only the multiarch directories hold (GMP) are still
# found there.
find_program(BIGCALC_QEMU ${BIGCALC_QEMU_NAME})
if(BIGCALC_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BIGCALC_QEMU} -L /usr/${BIGCALC_CROSS_TRIPLET}
      -E LD_LIBRARY_PATH=/usr/${BIGCALC_CROSS_TRIPLET}/lib)
endif()
