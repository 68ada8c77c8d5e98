# The Windows build's tests, run under wine: the unit tests, and the program itself on a terminal
# (in tmux), in wine's own console window with real key presses on a virtual X display, and with
# no console at all. They use a wine prefix of their own in the build tree,
# never the user's ~/.wine; setting it up is a test that the others wait for.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The Windows tests run under wine: install wine64, or build without tests")
endif()
set(wine_environment "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;WINEDEBUG=-all")

add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
set_tests_properties(wine_prefix PROPERTIES ENVIRONMENT "${wine_environment}"
                                            FIXTURES_SETUP wine TIMEOUT 300)

foreach(test ${portable_tests})
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${wine_environment}"
                                          FIXTURES_REQUIRED wine TIMEOUT 300)
endforeach()

# Wine's console window loses keys typed while a console in tmux runs in the same
# prefix: the two take turns.
bigcalc_add_system_tests(wine_program test_wine
  ENVIRONMENT ${wine_environment} BIGCALC_EXE=$<TARGET_FILE:bigcalc>
              WINE64=${CMAKE_CROSSCOMPILING_EMULATOR}
  PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900 RESOURCE_LOCK wine_console)
bigcalc_add_system_tests(wine_window test_wine_window
  ENVIRONMENT ${wine_environment} BIGCALC_EXE=$<TARGET_FILE:bigcalc>
              WINE64=${CMAKE_CROSSCOMPILING_EMULATOR}
  PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 RESOURCE_LOCK wine_console)
