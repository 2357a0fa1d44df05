# Install rules and the Debian package.
#
#   cmake --install <build> --prefix <prefix>
#   cd <build> && cpack -G DEB        (needs dpkg-dev for dpkg-shlibdeps)

include(GNUInstallDirs)

set(TILVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
# GNUInstallDirs would name the folder after the project ("Tilvane"); Debian
# and most distributions want the package name.
set(TILVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tilvane)

install(TARGETS tilvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Debian keeps games apart from other programs, in /usr/games (on every
# user's PATH there); the Debian package is made that way, while an install
# under a prefix of one's own keeps bin/, which is on PATH where games/ is
# not. cpack sets TILVANE_GAMES_FOLDER for its own install, below.
install(CODE "set(tilvane_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  if(TILVANE_GAMES_FOLDER)
    set(tilvane_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    message(STATUS "Moving to: ${tilvane_root}/games/tilvane")
    file(MAKE_DIRECTORY "${tilvane_root}/games")
    file(RENAME "${tilvane_root}/${tilvane_bindir}/tilvane" "${tilvane_root}/games/tilvane")
    file(GLOB tilvane_left "${tilvane_root}/${tilvane_bindir}/*")
    if(NOT tilvane_left)
      file(REMOVE_RECURSE "${tilvane_root}/${tilvane_bindir}")
    endif()
  endif()
]])
# The sound player, loaded at the first sound from the folder the program
# was built to look in, named from its own.
if(TARGET tilvane_sound_player)
  install(TARGETS tilvane_sound_player LIBRARY DESTINATION ${TILVANE_PLUGIN_DIR})
endif()

if(UNIX AND NOT APPLE)
  install(FILES ${TILVANE_PACKAGING_DIR}/tilvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${TILVANE_PACKAGING_DIR}/org.tilvane.Tilvane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # Each size is drawn for its own pixel grid, so the theme gets all of them
  # rather than letting the desktop scale one.
  foreach(size 16 32 48 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tilvane.png)
  endforeach()
endif()

# The font and the photograph are compiled into the program; their licences
# travel with it. The GPL is on every Debian system already, where the
# copyright file names it in its place; elsewhere its text goes along. The
# OFL is in no such place and must go with the font.
if(UNIX)
  set(TILVANE_GPL_2_TEXT /usr/share/common-licenses/GPL-2)
else()
  set(TILVANE_GPL_2_TEXT GPL-2.txt)
  install(FILES ${TILVANE_PACKAGING_DIR}/licenses/GPL-2.txt DESTINATION ${TILVANE_DOC_DIR})
endif()
configure_file(${TILVANE_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES
          ${CMAKE_BINARY_DIR}/packaging/copyright
          ${PROJECT_SOURCE_DIR}/assets/fonts/OFL.txt
          ${PROJECT_SOURCE_DIR}/assets/licenses/photo.txt
          ${PROJECT_SOURCE_DIR}/assets/licenses/titr.txt
        DESTINATION ${TILVANE_DOC_DIR})

# The manual page and the changelog, compressed as Debian keeps them (and
# man reads them): gzip -n leaves out the name and time, so the same
# sources make the same package.
if(UNIX AND NOT APPLE)
  find_program(TILVANE_GZIP gzip REQUIRED)
  set(tilvane_compressed)
  foreach(doc tilvane.6 changelog)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
                       COMMAND ${TILVANE_GZIP} -9 -n -c ${TILVANE_PACKAGING_DIR}/${doc} > ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
                       DEPENDS ${TILVANE_PACKAGING_DIR}/${doc}
                       VERBATIM)
    list(APPEND tilvane_compressed ${CMAKE_BINARY_DIR}/packaging/${doc}.gz)
  endforeach()
  add_custom_target(tilvane_compressed_docs ALL DEPENDS ${tilvane_compressed})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/tilvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${TILVANE_DOC_DIR})
endif()

if(WIN32)
  # Icon, version record and manifest of the executable (the manifest goes in
  # through the resource file, so the linker must not add one of its own).
  target_sources(tilvane PRIVATE ${TILVANE_PACKAGING_DIR}/windows/tilvane.rc)
  set_property(SOURCE ${TILVANE_PACKAGING_DIR}/windows/tilvane.rc APPEND PROPERTY OBJECT_DEPENDS
               ${TILVANE_PACKAGING_DIR}/windows/tilvane.ico ${TILVANE_PACKAGING_DIR}/windows/Tilvane.exe.manifest)
  if(MSVC)
    target_link_options(tilvane PRIVATE /MANIFEST:NO)
  endif()
  # Built on Windows itself, Qt's deploy script (windeployqt) copies the Qt
  # libraries and plugins next to the installed program. The cross build
  # has no windeployqt: scripts/deploy-windows.sh does it (`make windows`).
  if(NOT CMAKE_CROSSCOMPILING)
    qt_generate_deploy_app_script(TARGET tilvane
                                  FILENAME_VARIABLE TILVANE_DEPLOY_SCRIPT
                                  NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${TILVANE_DEPLOY_SCRIPT})
  endif()
endif()

# ---- CPack ----------------------------------------------------------------

set(CPACK_PACKAGE_NAME tilvane)
set(CPACK_PACKAGE_VENDOR "Tilvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tilvane developers <tilvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture puzzle: put a shuffled picture back together")
set(CPACK_PACKAGE_DESCRIPTION
"Tilvane cuts a picture into a 3 x 3, 4 x 4 or 5 x 5 grid of tiles and
shuffles them. Click two tiles to swap them; a tile that reaches its home
cell locks, and when every tile is home a congratulation window reports the
seconds taken, the moves and the level. Play the built-in photograph or a
BMP, JPEG, GIF or ICO picture of your own, with a floating preview of the
whole picture.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tilvane)
set(CPACK_STRIP_FILES ON)
if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_CUSTOM_INSTALL_VARIABLES TILVANE_GAMES_FOLDER=ON)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; Qt's X11 platform plugin and
# the JPEG, GIF and ICO readers are in libqt6gui6, which that pulls in.
# The sound player module brings libqt6multimedia6 (and with it libpulse0)
# the same way.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the web page. Where no X server is reachable (a Wayland
# session without XWayland) Qt's Wayland plugin is the only way to start at
# all, so it is a dependency, not a suggestion. The WebP and TIFF readers
# (and Qt's other extra image formats) are plugins that nothing links. Qt's
# translations put the open dialog and the buttons in the desktop's language.
# The sounds play through the desktop's sound server, when there is one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, qt6-image-formats-plugins")

include(CPack)

# The launcher and the metainfo are checked by the desktop's own validators
# where they are installed; neither is needed to build or test the game.
if(BUILD_TESTING)
  find_program(TILVANE_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(TILVANE_DESKTOP_FILE_VALIDATE)
    add_test(NAME packaging_desktop_file
             COMMAND ${TILVANE_DESKTOP_FILE_VALIDATE} ${TILVANE_PACKAGING_DIR}/tilvane.desktop)
    # Hints leave the exit status at 0; a clean launcher prints nothing at all.
    set_tests_properties(packaging_desktop_file PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
  # The Debian package as Debian's own checker sees it: made from the built
  # tree, then checked by lintian (half a minute). A sanitized build makes
  # no package anyone installs.
  find_program(TILVANE_LINTIAN lintian)
  find_program(TILVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TILVANE_LINTIAN AND TILVANE_DPKG_SHLIBDEPS AND NOT TILVANE_SANITIZE)
    add_test(NAME packaging_deb
             COMMAND sh ${TILVANE_PACKAGING_DIR}/check-deb.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  endif()
  find_program(TILVANE_APPSTREAMCLI appstreamcli)
  if(TILVANE_APPSTREAMCLI)
    add_test(NAME packaging_metainfo
             COMMAND ${TILVANE_APPSTREAMCLI} validate --no-net
                     ${TILVANE_PACKAGING_DIR}/org.tilvane.Tilvane.metainfo.xml)
  endif()
endif()
