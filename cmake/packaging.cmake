# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package on
# Linux, a zip to unpack anywhere on Windows. Both take the version from project().
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)
set(BIGCALC_MAINTAINER "bigcalc developers <bigcalc@example.org>"
    CACHE STRING "Who answers for the packages (Debian's Maintainer field)")
# Files made here from the sources at configure time; a change to a source configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
             ${PROJECT_SOURCE_DIR}/doc/bigcalc.1 ${PROJECT_SOURCE_DIR}/doc/windows-guide.txt
             ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
file(READ ${PROJECT_SOURCE_DIR}/doc/windows-guide.txt guide)
string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" guide "${guide}")
if(WIN32)
  # The program and its guide side by side at the top of the zip.
  install(TARGETS bigcalc RUNTIME DESTINATION .)
  # A plain-text guide with the line ends Windows' own editors expect.
  string(REPLACE "\n" "\r\n" guide "${guide}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${guide}")
  string(REPLACE "\n" "\r\n" licence_crlf "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/LICENSE.txt "${licence_crlf}")
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  install(TARGETS bigcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Compressed as Debian's policy asks, without a name or time inside, so that two builds of
  # the same sources give the same bytes.
  set(docs ${PROJECT_BINARY_DIR}/doc)
  file(MAKE_DIRECTORY ${docs})
  execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/bigcalc.1
                  OUTPUT_FILE ${docs}/bigcalc.1.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${docs}/bigcalc.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The licence in Debian's machine-readable copyright format: its text as the License
  # paragraph, each line indented, a blank line written as " .".
  string(FIND "${licence}" "Permission is hereby granted" start)
  string(SUBSTRING "${licence}" ${start} -1 terms)
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(WRITE ${docs}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: bigcalc
Upstream-Contact: ${BIGCALC_MAINTAINER}

Files: *
Copyright: 2026 the bigcalc developers
License: Expat

License: Expat
 ${terms}
")
  bigcalc_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${docs}/changelog bigcalc
                           "${BIGCALC_MAINTAINER}")
  execute_process(COMMAND gzip -9n -f ${docs}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${docs}/copyright ${docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/bigcalc)
  # The README and the pages under doc/ that the manual page points to, laid out as in the
  # sources so that the links between them hold: README.md beside doc/, and in doc/ the Windows
  # guide that windows.md links to, with its version. The README's link to LICENSE leads to the
  # licence as installed here. Left uncompressed, unlike the changelog: a link to a page that
  # has become page.md.gz leads nowhere, and lintian asks for no compression here.
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "[LICENSE](LICENSE)" "[copyright](copyright)" readme "${readme}")
  file(WRITE ${docs}/README.md "${readme}")
  file(WRITE ${docs}/windows-guide.txt "${guide}")
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)
  install(FILES ${docs}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/bigcalc)
  install(FILES ${pages} ${docs}/windows-guide.txt
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/bigcalc/doc)
endif()
set(CPACK_PACKAGE_NAME bigcalc)
set(CPACK_PACKAGE_VENDOR "bigcalc developers")
set(CPACK_PACKAGE_CONTACT "${BIGCALC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiply and add two whole numbers of any length")
# Lines under 80 columns, as Debian's tools ask.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "An interactive console calculator for whole, non-negative decimal numbers"
  "of any length. It asks for two numbers, shows their product, waits for a"
  "key, shows their sum and waits for one more key. Every digit is exact, and"
  "numbers are limited only by memory.")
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
  if(CMAKE_CROSSCOMPILING AND BIGCALC_DEBIAN_ARCHITECTURE)
    # Another architecture's package (arm64, armhf; see the toolchain files). dpkg-shlibdeps
    # reads the program as that architecture's own and looks its libraries up in Debian's
    # packages for it (libc6:arm64 and the rest, installed beside the system's own), so the
    # Depends field is what a build on that architecture would give. cpack reads this file
    # before it runs dpkg-shlibdeps.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BIGCALC_DEBIAN_ARCHITECTURE})
    file(WRITE ${PROJECT_BINARY_DIR}/cpack_target_architecture.cmake
         "set(ENV{DEB_HOST_ARCH} ${BIGCALC_DEBIAN_ARCHITECTURE})\n")
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_target_architecture.cmake)
  endif()
endif()
include(CPack)
