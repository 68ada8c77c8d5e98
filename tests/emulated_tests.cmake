# A Linux build for another processor (64-bit or 32-bit ARM), tested under qemu's user-mode
# emulation: the unit tests, the arithmetic against GMP built for the same processor, and whole
# runs of the program through pipes and on a pseudo-terminal. The terminal layer's full suite
# runs on the native build; what these add is the other processor's code, and on 32-bit ARM a
# 32-bit std::size_t and 12-byte nodes.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The ${CMAKE_SYSTEM_PROCESSOR} tests run under qemu: install qemu-user, "
                      "or build without tests")
endif()

# Each test program runs whole, under the emulator that add_test puts before a target: one
# emulated process each, where a test per case would start the emulator for every case.
foreach(test ${portable_tests} digit_list_gmp_test)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES TIMEOUT 600)
endforeach()
# The arithmetic against GMP, every pair of up to three digits among the rest, is the longest
# here: CTest starts the costliest first, where it has no times from an earlier run to go by.
set_tests_properties(digit_list_gmp_test PROPERTIES COST 10)

string(JOIN " " emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
bigcalc_add_system_tests(emulated_program test_emulated
  ENVIRONMENT BIGCALC=$<TARGET_FILE:bigcalc> BIGCALC_EMULATOR=${emulator}
  PROPERTIES TIMEOUT 600)
