# Installing and packaging: the programs in Debian's places for a game, the manual pages and
# the changelog gzipped, the desktop entry and its icon (drawn from the logo by make-icon at
# build time), and a Debian package made by CPack.
include(GNUInstallDirs)

set(ZORVEX_MAINTAINER "zorvex dev <dev@zorvex.example>")
set(ZORVEX_GAMES_DIR games CACHE STRING "where zorvex is installed, under the prefix")

set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
find_program(GZIP gzip REQUIRED)

# Manual pages and the changelog: the version filled in, then gzip -9n (no name, no time).
# zorvex(6)'s settings entries are written from the settings table (make-manual) at build time.
add_custom_command(OUTPUT ${PACKAGING_OUT}/zorvex.6
                   COMMAND make-manual ${PACKAGING_OUT}/zorvex-settings.groff
                   COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/man/zorvex.6.in
                           -DOUTPUT=${PACKAGING_OUT}/zorvex.6
                           -DSETTINGS=${PACKAGING_OUT}/zorvex-settings.groff
                           -DPROJECT_VERSION=${PROJECT_VERSION}
                           -P ${CMAKE_SOURCE_DIR}/cmake/ManualPage.cmake
                   DEPENDS make-manual ${CMAKE_SOURCE_DIR}/man/zorvex.6.in
                           ${CMAKE_SOURCE_DIR}/cmake/ManualPage.cmake
                   COMMENT "zorvex.6 with the settings table")
set(CONFIGURED_SOURCES man/zorvex-record.1 packaging/changelog)
if(ZORVEX_TERMINAL)
  list(APPEND CONFIGURED_SOURCES man/zorvex-door.6)
endif()
foreach(source ${CONFIGURED_SOURCES})
  get_filename_component(name ${source} NAME)
  configure_file(${CMAKE_SOURCE_DIR}/${source}.in ${PACKAGING_OUT}/${name} @ONLY)
endforeach()
set(GZIPPED_FILES)
foreach(source man/zorvex.6 ${CONFIGURED_SOURCES})
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${PACKAGING_OUT}/gz/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${name} gz/${name}
                     COMMAND ${GZIP} -9nf gz/${name}
                     WORKING_DIRECTORY ${PACKAGING_OUT}
                     DEPENDS ${PACKAGING_OUT}/${name}
                     COMMENT "gzip ${name}")
  list(APPEND GZIPPED_FILES ${PACKAGING_OUT}/gz/${name}.gz)
endforeach()

# The icon at three sizes, made by the intro's own code from its first frame.
set(ICON_FILES)
foreach(size 48 128 256)
  set(icon ${PACKAGING_OUT}/icons/${size}x${size}/zorvex.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}/icons/${size}x${size}
                     COMMAND make-icon --size ${size} --out ${icon}
                     DEPENDS make-icon
                     COMMENT "make-icon ${size}x${size}")
  list(APPEND ICON_FILES ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zorvex_install_files ALL DEPENDS ${GZIPPED_FILES} ${ICON_FILES})

install(TARGETS zorvex RUNTIME DESTINATION ${ZORVEX_GAMES_DIR})
if(ZORVEX_TERMINAL)
  install(TARGETS zorvex-door RUNTIME DESTINATION ${ZORVEX_GAMES_DIR})
  install(FILES ${PACKAGING_OUT}/gz/zorvex-door.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
install(TARGETS zorvex-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PACKAGING_OUT}/gz/zorvex.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PACKAGING_OUT}/gz/zorvex-record.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zorvex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${PACKAGING_OUT}/gz/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make deb: a binary package for Debian, its dependencies computed from the linked libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZORVEX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "advertisement intro of the ZORVEX bulletin board")
# CPack puts the summary first and indents each line of this text; an empty line is a " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A faithful port of a 1990s DOS intro for VGA mode 13h: the board's logo
and seven pages of text written letter by letter, each letter flying out
of a shaded ball that circles a Lissajous path, until Escape is held.

It runs in a window (SDL2), in a terminal or headless; zorvex-door plays
it to a bulletin board's callers as a door (door32.sys, or a telnet
server behind inetd); and zorvex-record turns it into an animated GIF, an
MP4 or WebM video, PNG frames or raw frames.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zorvex)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZORVEX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
include(CPack)
