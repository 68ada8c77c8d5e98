# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package on
# Linux, a zip to unpack anywhere on Windows. Both take the version from project().
include(GNUInstallDirs)
if(WIN32)
  # The program and its guide side by side at the top of the zip.
  install(TARGETS bigcalc RUNTIME DESTINATION .)
  # A plain-text guide with the line ends Windows' own editors expect.
  file(READ ${PROJECT_SOURCE_DIR}/doc/windows-guide.txt guide)
  string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" guide "${guide}")
  string(REPLACE "\n" "\r\n" guide "${guide}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${guide}")
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS bigcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/bigcalc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(BIGCALC_MAINTAINER "bigcalc developers <bigcalc@example.org>"
    CACHE STRING "Who answers for the packages (Debian's Maintainer field)")
set(CPACK_PACKAGE_NAME bigcalc)
set(CPACK_PACKAGE_VENDOR "bigcalc developers")
set(CPACK_PACKAGE_CONTACT "${BIGCALC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiply and add two whole numbers of any length")
set(CPACK_PACKAGE_DESCRIPTION "An interactive console calculator for whole, non-negative \
decimal numbers of any length.\nIt asks for two numbers, shows their product, waits for a key, \
shows their sum and waits\nfor one more key. Every digit is exact, and numbers are limited only \
by memory.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME bigcalc-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # bigcalc_<version>_<architecture>.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the program needs, as dpkg-shlibdeps finds them in the binary.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
