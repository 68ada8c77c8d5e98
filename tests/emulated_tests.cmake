# A Linux build for another processor (64-bit or 32-bit ARM), tested under qemu's user-mode
# emulation: the unit tests, the arithmetic against GMP built for the same processor, and whole
# runs of the program through pipes and on a pseudo-terminal. The terminal layer's full suite
# runs on the native build; what these add is the other processor's code, and on 32-bit ARM a
# 32-bit std::size_t and 12-byte nodes.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The ${CMAKE_SYSTEM_PROCESSOR} tests run under qemu: install qemu-user, "
                      "or build without tests")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Each test program runs whole, under the emulator that add_test puts before a target: one
# emulated process each, where a test per case would start the emulator for every case.
foreach(test ${portable_tests} digit_list_gmp_test)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES TIMEOUT 600)
endforeach()

# Python by its path: as a target, CMake would run it under the emulator too.
string(JOIN " " emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
add_test(NAME emulated_program COMMAND ${Python3_EXECUTABLE} -m unittest -v test_emulated
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/system)
set_tests_properties(emulated_program PROPERTIES
  ENVIRONMENT "BIGCALC=$<TARGET_FILE:bigcalc>;BIGCALC_EMULATOR=${emulator}" TIMEOUT 600)
