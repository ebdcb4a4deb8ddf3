# Install layout and the Debian package. Included at the end of the top-level
# CMakeLists.txt so that the program targets exist when this runs; a target
# left out of the build (PAGESCOUR_BUILD_GUI=OFF) is simply not installed.

include(GNUInstallDirs)

set(_pagescour_resources "${PROJECT_SOURCE_DIR}/resources")

if(TARGET pagescour)
  install(TARGETS pagescour RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# The desktop entry starts the window, so it only comes with the window.
if(TARGET pagescour AND NOT WIN32)
  install(FILES "${_pagescour_resources}/pagescour.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${_pagescour_resources}/pagescour.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps")
endif()

if(TARGET pagescour-cli)
  install(TARGETS pagescour-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# The window's banner opens it: on Windows beside the programs.
if(NOT WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
else()
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_BINDIR}"
          RENAME README.txt)
endif()

# The Debian package; a Windows build installs the programs only.
if(WIN32)
  return()
endif()

# The watch as a service: the unit and the script that reads its two configuration places.
# The unit names the script under /usr, where the package puts it.
if(TARGET pagescour-cli)
  # A component of its own, so its test can install it alone.
  install(PROGRAMS "${PROJECT_SOURCE_DIR}/deploy/systemd/pagescour-watch"
          DESTINATION "lib/pagescour" COMPONENT watch-service)
  install(FILES "${PROJECT_SOURCE_DIR}/deploy/systemd/pagescour-watch.service"
          DESTINATION "lib/systemd/system" COMPONENT watch-service)
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pagescour")
set(CPACK_PACKAGE_VENDOR "pagescour")
# Debian versions carry three parts; the fourth of the Windows version record
# is always 0.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGE_CONTACT "pagescour developers <dev@pagescour.example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove code injected into web pages")
set(CPACK_PACKAGE_DESCRIPTION
"pagescour (网页附加代码清除工具) searches whole disks or a chosen folder for
web pages that carry a given piece of injected code and removes it, keeping
a backup copy on request. It comes as a desktop window with a Chinese
(Simplified) interface, pagescour, and as a command-line scanner,
pagescour-cli.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PAGESCOUR_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

# Library dependencies come from the binaries themselves (dpkg-shlibdeps, part
# of dpkg-dev, which build-essential brings), so they follow whatever the
# targets link. What no binary links but the window needs at run time is
# named by hand: the platform plugins that Qt loads, the CJK font that renders
# the Chinese texts and Qt's own Chinese translation.
set(_pagescour_depends "")
if(TARGET pagescour)
  list(APPEND _pagescour_depends qt6-qpa-plugins fonts-wqy-microhei qt6-translations-l10n)
endif()
find_program(PAGESCOUR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PAGESCOUR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found: the package names its library dependencies by hand")
  if(TARGET pagescour)
    list(APPEND _pagescour_depends
         "libqt6widgets6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6core6 (>= 6.4)")
  endif()
  list(APPEND _pagescour_depends libmount1 libstdc++6 libc6)
endif()
list(REMOVE_DUPLICATES _pagescour_depends)
list(JOIN _pagescour_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
