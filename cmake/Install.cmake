# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts on a desktop, and the Debian package CPack builds
# from it: the game, its desktop entry, its icon at four sizes, its AppStream
# metainfo and its manual page; the replay tool and its manual page; the
# changelog and the copyright file.
#
#   cmake --install BUILD --prefix /usr/local
#   cpack -G DEB --config BUILD/CPackConfig.cmake -B OUTDIR
#
# Everything is laid out by GNUInstallDirs under the prefix, but for the
# programs (see below). Folders get the permissions of
# QV_DIRECTORY_PERMISSIONS (the top CMakeLists.txt), whatever the umask.

# Only a build with the window host has a game to install (the browser build
# and a host-less test build have none).
if(NOT TARGET quindravolex)
  return()
endif()

include(GNUInstallDirs)

# The programs: the game, and the replay tool (the game on the scripted
# machine, for bug reports and pictures without a display). Debian puts games
# in games/ beside bin/ under the system's prefixes, /usr (the package) and
# /usr/local, and both are on its users' PATH; under any other prefix, such as
# a user's ~/.local, only bin/ is. The folder is chosen when installing, since
# one build serves `cmake --install --prefix` and CPack alike.
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/*$")
    set(QV_PROGRAM_DIR games)
  else()
    set(QV_PROGRAM_DIR bin)
  endif()
]])
set(QV_PROGRAMS quindravolex)
if(TARGET quindravolex-replay)
  list(APPEND QV_PROGRAMS quindravolex-replay)
endif()
install(TARGETS ${QV_PROGRAMS} RUNTIME DESTINATION "\${QV_PROGRAM_DIR}")

# One reverse-DNS id names the desktop entry, the metainfo and the icon, so
# that software centres join them.
set(QV_APP_ID "org.quindravolex.Quindravolex")
set(QV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QV_ICON_SIZES 32 64 128 256)

# The desktop entry starts the game by the path it is installed at, since a
# desktop session's PATH need not hold games/.
install(CODE "
  set(QV_DESKTOP_ENTRY \"${QV_PACKAGING_DIR}/${QV_APP_ID}.desktop\")
  set(QV_STAGED_ENTRY \"${CMAKE_BINARY_DIR}/desktop/${QV_APP_ID}.desktop\")
  set(QV_ENTRY_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(CODE [[
  file(READ "${QV_DESKTOP_ENTRY}" entry)
  string(REPLACE "\nExec=quindravolex\n" "\nExec=${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_DIR}/quindravolex\n"
         entry "${entry}")
  file(WRITE "${QV_STAGED_ENTRY}" "${entry}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QV_ENTRY_DIR}" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${QV_STAGED_ENTRY}")
]])
install(FILES ${QV_PACKAGING_DIR}/${QV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is the car sprite, drawn by the sheet generator at build time so
# that it always follows the art. The generator also writes a sheet, which is
# only a by-product here (the game embeds the committed assets/sheet.pcx).
if(TARGET quindravolex-sheetgen)
  set(QV_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
  set(QV_ICON_FILES)
  foreach(size IN LISTS QV_ICON_SIZES)
    list(APPEND QV_ICON_FILES ${QV_ICON_DIR}/quindravolex-${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${QV_ICON_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_ICON_DIR}
    COMMAND quindravolex-sheetgen ${QV_ICON_DIR}/sheet.pcx --icons ${QV_ICON_DIR}
    DEPENDS quindravolex-sheetgen
    COMMENT "Drawing the application icon from the car sprite"
    VERBATIM)
  add_custom_target(quindravolex-icons ALL DEPENDS ${QV_ICON_FILES})
  foreach(size IN LISTS QV_ICON_SIZES)
    install(FILES ${QV_ICON_DIR}/quindravolex-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QV_APP_ID}.png)
  endforeach()
else()
  message(WARNING "The sheet generator is not part of this build: the game is installed without its icon.")
endif()

# The manual pages, both in section 6 (games) as both programs belong to the
# game, and the changelog, compressed as Debian's policy asks: best
# compression and no name or time stamp in the header, so the package is the
# same from build to build. The package is its own upstream (a native one), so
# its changelog is changelog.gz, in Debian's format. The copyright file (the
# licence, in Debian's machine-readable form; the whole GPL text is the source
# tree's LICENSE) stays plain, as the policy has it.
find_program(QV_GZIP gzip)
set(QV_COMPRESSED_OUTPUTS)
function(qv_install_compressed source name destination)
  if(QV_GZIP)
    set(output ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/compressed
      COMMAND ${QV_GZIP} -9 -n -c ${source} > ${output}
      DEPENDS ${source}
      COMMENT "Compressing ${name}")
    set(QV_COMPRESSED_OUTPUTS ${QV_COMPRESSED_OUTPUTS} ${output} PARENT_SCOPE)
    install(FILES ${output} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
  endif()
endfunction()
qv_install_compressed(${QV_PACKAGING_DIR}/quindravolex.6 quindravolex.6 ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET quindravolex-replay)
  qv_install_compressed(${QV_PACKAGING_DIR}/quindravolex-replay.6 quindravolex-replay.6 ${CMAKE_INSTALL_MANDIR}/man6)
endif()
qv_install_compressed(${QV_PACKAGING_DIR}/changelog changelog ${CMAKE_INSTALL_DOCDIR})
if(QV_COMPRESSED_OUTPUTS)
  add_custom_target(quindravolex-compressed ALL DEPENDS ${QV_COMPRESSED_OUTPUTS})
endif()
install(FILES ${QV_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its dependencies are read from the shared libraries the
# game links (dpkg-shlibdeps, from dpkg-dev), so they follow the build machine.
set(QV_PACKAGE_MAINTAINER "The QUINDRAVOLEX developers <developers@quindravolex.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quindravolex)
set(CPACK_PACKAGE_VENDOR "The QUINDRAVOLEX developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player top-down arena driving game for one keyboard")
# The long description, wrapped for the control file; CPack indents each line
# and turns the empty one into the paragraph break.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Two players share one keyboard and each drives a car around a sand arena\n"
  "of seven by four tiles with yellow barriers. Touching a barrier, the bonus\n"
  "item or, for the second car, the first one costs energy and bounces the\n"
  "car back. Driving close to the bonus item scores 100 to 400 points and\n"
  "wins back energy. The game ends when a player presses Esc or a car runs\n"
  "out of energy; the higher score wins.\n"
  "\n"
  "The game runs, looks and feels as it did on a DOS PC with a VGA card, in a\n"
  "resizable window or full screen. quindravolex-replay plays it from a key\n"
  "script without a display, writing what each frame shows and screenshots.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quindravolex)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Online play through the page's server loads GStreamer's WebRTC elements,
# ICE and, for an https:// server, GLib's TLS as plugins, which no library
# the game links names.
if(QV_WEBRTC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-bad, gstreamer1.0-nice, glib-networking")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The folders CPack itself lays out (./usr, ./usr/share, ...), like those
# installing creates, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QV_DIRECTORY_PERMISSIONS})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# A source archive, should one be wanted, leaves out the build folders.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
