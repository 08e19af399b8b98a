# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages (scripts/package): `cpack -G DEB` in a build configured with
# -DZORAVEK_DEBIAN_PACKAGE=ON. Two packages: zoravek, everything but the web page, and zoravek-web,
# the web page's plugin. Each one's run-time dependencies are worked out from its own programs, so
# the web page's libraries (Qt HttpServer, Qt WebSockets, libsodium) are a Depends of zoravek-web
# only, and zoravek merely recommends it: the program runs without the plugin, and [Web] then says
# in the error box that it is not found.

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
  # Every package brings its own.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zoravek-web COMPONENT web)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zoravek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZORAVEK_PACKAGE_MAINTAINER}")
# Each package's synopsis is the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SOURCE zoravek)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_ZORAVEK_PACKAGE_NAME zoravek)
# Qt finds its window system plug-ins at run time, so no library names them; the Hamlib plugin is
# loaded only when a Hamlib controller is chosen, and is named here so that it always can be.
set(CPACK_DEBIAN_ZORAVEK_PACKAGE_DEPENDS "qt6-qpa-plugins, libhamlib4")
# Qt's own Russian texts (the file dialog's buttons and columns), beside the window's; the web page.
set(CPACK_DEBIAN_ZORAVEK_PACKAGE_RECOMMENDS "qt6-translations-l10n, hamradio-files, zoravek-web")
set(CPACK_DEBIAN_ZORAVEK_DESCRIPTION
    "antenna rotator control by clicking on a map
Зоравек points a radio amateur's directional antenna. A click on the map
turns the antenna toward that point through the rotator controller on a
serial line, and the map shows where the controller reports the antenna
points.
.
A simulated rotator controller, zoravek-rotator-sim, lets the program be
tried without hardware.")

set(CPACK_DEBIAN_WEB_PACKAGE_NAME zoravek-web)
# The plugin and the program it is loaded into are built together: the same version only.
set(CPACK_COMPONENT_WEB_DEPENDS zoravek)
set(CPACK_DEBIAN_WEB_DESCRIPTION
    "web page of the Зоравек antenna rotator control
The station's map, the antenna and its controls in a browser, behind a
login: the plugin that Зоравек loads when its settings ask for the web page
([Web] Listen or --web).")
include(CPack)
