# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (scripts/package): `cpack -G DEB` in a build configured with
# -DZORAVEK_DEBIAN_PACKAGE=ON. Run-time dependencies are worked out from the programs.

set(ZORAVEK_PACKAGE_MAINTAINER "Зоравек developers <zoravek@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

if(ZORAVEK_DEBIAN_PACKAGE)
  # Debian's place for the copyright and licence statement and the package's change log.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(changelog ${CMAKE_BINARY_DIR}/debian/changelog)
  # The build's date, or SOURCE_DATE_EPOCH's for a reproducible package.
  string(TIMESTAMP ZORAVEK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${changelog} @ONLY)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND gzip -9nkf ${changelog}
    DEPENDS ${changelog}
    VERBATIM)
  add_custom_target(debian-changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zoravek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZORAVEK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "antenna rotator control by clicking on a map")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its window system plug-ins at run time, so no library names them; the Hamlib plugin is
# loaded only when a Hamlib controller is chosen, and is named here so that it always can be.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libhamlib4")
# Qt's own Russian texts (the file dialog's buttons and columns), beside the window's.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, hamradio-files")
# The synopsis comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long part.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Зоравек points a radio amateur's directional antenna. A click on the map
turns the antenna toward that point through the rotator controller on a
serial line, and the map shows where the controller reports the antenna
points.
.
A simulated rotator controller, zoravek-rotator-sim, lets the program be
tried without hardware.")
include(CPack)
