# The Debian package: "cpack -G DEB" in the build folder, after a build.
# Its dependencies come from dpkg-shlibdeps, so it installs on any Debian
# release that has the libraries the build linked.
set(RAVLIN_PACKAGE_CONTACT "ravlin developers <ravlin@example.org>"
  CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravlin)
set(CPACK_PACKAGE_VENDOR "The ravlin developers")
set(CPACK_PACKAGE_CONTACT "${RAVLIN_PACKAGE_CONTACT}")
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
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's layout beyond what "cmake --install" gives.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianLayout.cmake)

include(CPack)
