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
# binfmt handler needed.
find_program(BIGCALC_QEMU ${BIGCALC_QEMU_NAME})
if(BIGCALC_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BIGCALC_QEMU} -L /usr/${BIGCALC_CROSS_TRIPLET})
endif()
