# The Debian package: "cpack -G DEB" in the build folder, after a build.
# Its dependencies come from dpkg-shlibdeps, so it installs on any Debian
# release that has the libraries the build linked (ICU's among them, unless
# RAVLIN_STATIC_ICU links it in).
#
# Whoever builds a package is its maintainer, and no address is made up for
# them: the cache variable names them, or, as Debian's own tools take it,
# DEBFULLNAME and DEBEMAIL when the build is configured. With neither,
# packaging stops with one line that says so (the build itself does not need
# one). The homepage is written only when one is given.
set(RAVLIN_PACKAGE_MAINTAINER "" CACHE STRING
  "Maintainer of the Debian package, as NAME <ADDRESS>; DEBFULLNAME and DEBEMAIL when empty")
set(RAVLIN_PACKAGE_HOMEPAGE "" CACHE STRING "Homepage of the Debian package; none when empty")
set(maintainer "${RAVLIN_PACKAGE_MAINTAINER}")
if(maintainer STREQUAL "" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
if(NOT maintainer STREQUAL "" AND NOT maintainer MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "the package's maintainer is \"${maintainer}\", not NAME <ADDRESS>")
endif()
if(NOT RAVLIN_PACKAGE_HOMEPAGE STREQUAL "" AND NOT RAVLIN_PACKAGE_HOMEPAGE MATCHES "^https?://[^ ]+$")
  message(FATAL_ERROR "RAVLIN_PACKAGE_HOMEPAGE is \"${RAVLIN_PACKAGE_HOMEPAGE}\", not a URL")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravlin)
set(CPACK_PACKAGE_VENDOR "The ravlin developers")
set(CPACK_PACKAGE_CONTACT "${maintainer}")
if(NOT RAVLIN_PACKAGE_HOMEPAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${RAVLIN_PACKAGE_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read and edit the macOS Dock's stored preferences")
set(CPACK_PACKAGE_DESCRIPTION [=[
ravlin adds files, folders, applications, spacers and web links to the macOS
Dock, removes, lists, finds and moves its tiles, saves and restores its layout,
and brings it to a layout described in a JSON file, so that a script or a login
hook can keep every account's Dock in a known state. It edits the Dock's own
preferences exactly, keeping every value it does not change, and restarts the
Dock around the edit.

On Linux it works on $HOME/Library/Preferences/com.apple.dock.plist, in the
binary and XML property-list formats, and controls a process that stands in
for the Dock.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as dh_strip strips, by the pre-build script below.
set(CPACK_STRIP_FILES OFF)
set(CPACK_RAVLIN_STRIP "${CMAKE_STRIP}")
set(CPACK_RAVLIN_STATIC_ICU ${RAVLIN_STATIC_ICU})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's layout beyond what "cmake --install" gives, and the changelog made
# from NEWS.md, each entry dated by its release, so that a build repeats.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianLayout.cmake)
set(CPACK_RAVLIN_NEWS ${PROJECT_SOURCE_DIR}/NEWS.md)

include(CPack)
