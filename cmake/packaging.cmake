# The packages users install instead of building: `cpack` in a Linux build makes the Debian
# package, veskasend_<version>_amd64.deb, from the install rules (the program, its icons, and
# what packaging/ adds: desktop entry, manual page, metainfo, copyright, changelog). scripts/release.sh builds it, and the Windows ZIP, into dist/.
#
# The file name and the package carry the project's four-part version as it is (1.0.0.0): the
# same number the Windows program reports as its file version, so both packages of a release
# name one version, and dpkg orders such versions correctly.
set(CPACK_PACKAGE_NAME veskasend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The veskasend developers")
# VESKA_MAINTAINER (top-level CMakeLists.txt): without it the package names the developers and
# no address, which Debian's tools reject.
if(VESKA_MAINTAINER)
  set(CPACK_PACKAGE_CONTACT "${VESKA_MAINTAINER}")
else()
  set(CPACK_PACKAGE_CONTACT "The veskasend developers")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sends the VESKA installer to a device on a serial port")
# Within 80 columns: Debian's tools show it as it is.
set(CPACK_PACKAGE_DESCRIPTION
    "A single-window desktop tool that sends the VESKA installer, a BASIC program\n"
    "kept as a text file (VESKAC.BAS, else VESKA.BAS, in the current directory), to\n"
    "a device on a serial port, line by line with a pause after each line. Start it\n"
    "in the folder holding the installer, or open the installer with it.\n"
    "veskasend-cli does the same from a terminal or a script, to several ports at\n"
    "once, and lists the serial ports with what the system says of each.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
# Programs go into a package stripped of symbols and debugging information.
set(CPACK_STRIP_FILES ON)
# With SOURCE_DATE_EPOCH set, every file is packed with that time: two builds of one commit give
# the same packages, byte for byte.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_staging.cmake)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION comm)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries (Qt, the C++ runtime) are read from the binary. The fonts are not linked: the
  # window loads the Tahoma and MS Sans Serif stand-ins of fonts-wine by path and its Japanese
  # caption needs IPA Gothic; without them the fixed layout loses its look.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine, fonts-ipafont-gothic")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # socat: the virtual null-modem of the README's trial without a device.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS socat)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VESKA_HOMEPAGE}")
elseif(WIN32)
  # veskasend-<version>-win64.zip: the program and how to run it, at the top of the archive.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "veskasend-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # The sample installer, with the line ends Windows' editors expect, in a folder of its own:
  # started there, the program finds it.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/sample/VESKA.BAS ${PROJECT_BINARY_DIR}/sample/VESKA.BAS
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/sample/VESKA.BAS DESTINATION sample)
endif()

include(CPack)
