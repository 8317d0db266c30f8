# Installation and the Debian package (CPack). Layout under the prefix (/usr in the package):
#   bin/kestrune                          the game
#   share/kestrune/                       its assets: kestrune.cfg and any replacement files
#                                         (WAV sounds, PNG sprites, Down_Hill.ttf/.otf)
#   share/applications/kestrune.desktop   the menu entry
#   share/pixmaps/kestrune.png            the icon: the splash logo, drawn by kestrune-art
#   share/doc/kestrune/copyright
#   cmake --install build --prefix /some/where;   cd build && cpack   (makes kestrune_*.deb)
include(GNUInstallDirs)

install(TARGETS kestrune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/kestrune.cfg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrune)
# Replacement files sit directly in assets/, next to the configuration; the folders below it
# hold the sources that draw and synthesise the built-in ones.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrune
        FILES_MATCHING PATTERN "*.wav" PATTERN "*.png" PATTERN "*.ttf" PATTERN "*.otf"
        PATTERN "art" EXCLUDE PATTERN "music" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kestrune.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icon is the logo sprite as the art tool draws it, so it always matches the game.
set(kes_icon ${PROJECT_BINARY_DIR}/packaging/kestrune.png)
set(kes_icon_art ${PROJECT_BINARY_DIR}/packaging/sprites)
add_custom_command(
  OUTPUT ${kes_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kes_icon_art}
  COMMAND $<TARGET_FILE:kestrune-art> ${kes_icon_art}
  COMMAND ${CMAKE_COMMAND} -E copy ${kes_icon_art}/spr_logo.png ${kes_icon}
  DEPENDS kestrune-art
  COMMENT "Drawing the icon from the logo sprite"
  VERBATIM)
add_custom_target(kes_icon ALL DEPENDS ${kes_icon})
install(FILES ${kes_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morrowgale Games")
set(CPACK_PACKAGE_CONTACT "Morrowgale Games <games@morrowgale.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait rhythm game: fire up the lanes in time with the music")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/")
# The libraries the program links (SDL2, SDL2_ttf, the C++ runtime) come from
# dpkg-shlibdeps; the fonts are read at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-league-spartan, fonts-dejavu-core")
include(CPack)
