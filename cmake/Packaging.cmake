# SPDX-License-Identifier: MIT
# `cpack` in a build folder packs what `cmake --install` installs: rvconfig, rvconfig-cli and
# rvunit-sim, the desktop entry, the icon and the translation. On Linux it makes a Debian package
# whose library dependencies dpkg-shlibdeps computes from the programs. The settings common to
# every generator come first; each generator's own settings follow in their own block.

set(CPACK_PACKAGE_NAME rvconfig)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for RV-7640-MQD-250 monitoring hosts")
# The long description as dpkg shows it: lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "rvconfig finds the RV-7640-MQD-250 environmental-monitoring hosts on the
LAN (UDP broadcasts on port 1901) and reads and writes their network settings
and their parameter sets: base, GPRS/SMS, channels, relays, ModBus slots and
LED panel. The package holds the desktop tool (rvconfig), its command line for
scripts and whole sites (rvconfig-cli) and a simulated unit for tests and
demos (rvunit-sim).")
set(CPACK_PACKAGE_CONTACT "${RV_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)

if(NOT CPACK_GENERATOR AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
endif()

# Debian package: rvconfig_<version>_<arch>.deb. Depends: the libraries that dpkg-shlibdeps finds
# the programs linked against (Qt's xcb and offscreen platform plugins come with libqt6gui6), plus
# what no library link shows: the dialog font, which fixes the dialogs' geometry.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(RV_BUILD_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-zenhei")
endif()

include(CPack)
