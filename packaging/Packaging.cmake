# Installing the game the way Debian installs games: the programs in
# <prefix>/games, their data in <prefix>/share/games/knotwork (found from the
# program's own location, see Resources::FindDefaultRoot), the menu entry,
# icons, software-centre data and manual pages where desktops and man look.
# `cpack -G DEB` (scripts/package) wraps the same files in a .deb.
set(KW_PKG ${KW_ROOT}/packaging)

install(TARGETS knotwork RUNTIME DESTINATION games)
if(TARGET knotwork-desktop)
  install(TARGETS knotwork-desktop RUNTIME DESTINATION games)
endif()
install(DIRECTORY ${KW_ROOT}/resources/ DESTINATION share/games/knotwork)
install(FILES ${KW_PKG}/knotwork.desktop DESTINATION share/applications)
install(FILES ${KW_PKG}/io.github.knotwork.Knotwork.metainfo.xml DESTINATION share/metainfo)
install(FILES ${KW_PKG}/icons/knotwork.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 64 128 256)
  install(FILES ${KW_PKG}/icons/hicolor/${size}x${size}/apps/knotwork.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${KW_PKG}/copyright DESTINATION share/doc/knotwork)

# Manual pages and the changelog ship compressed (gzip -9n: no name or time
# stamp inside, so the same source gives the same bytes).
set(KW_GZIPPED)
foreach(src man/knotwork.6 man/knotwork-desktop.6 changelog)
  get_filename_component(name ${src} NAME)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${KW_PKG}/${src} > ${out}
    DEPENDS ${KW_PKG}/${src} VERBATIM)
  list(APPEND KW_GZIPPED ${out})
endforeach()
add_custom_target(kw_gzipped_docs ALL DEPENDS ${KW_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/knotwork.6.gz ${CMAKE_BINARY_DIR}/packaging/knotwork-desktop.6.gz
        DESTINATION share/man/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/knotwork)

# The maintainer a studio shipping its own build puts in the package.
set(KW_PACKAGE_MAINTAINER "The Knotwork developers <maintainers@knotwork.invalid>"
    CACHE STRING "Maintainer field of the .deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME knotwork)
set(CPACK_PACKAGE_VENDOR "The Knotwork developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rope-untangling puzzle game")
# The long description, as dpkg shows it under the summary: lines under 80
# columns, paragraphs apart.
string(STRIP [[
Knotwork is a puzzle of upright rods and ropes that hang and slide like
real ones. Each rope's two ends sit stacked on the rods as handles: lift a
handle off a rod and drop it on another. A rod that holds both ends of a
rope that touches no other rope matches it, and the rope disappears. Match
every rope to win the level.

A hundred levels are built from fifty stages, from one rope on two rods to
ten ropes on nine. Ropes are told apart by pattern as well as colour, and
progress is kept between sessions.

The package holds the game in a window (knotwork-desktop) and the headless
game (knotwork), which plays scripts for level makers and tests.
]] CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/knotwork/knotwork")
# Libraries come from dpkg-shlibdeps; the font the window draws its texts in
# is read from the system's DejaVu, as Debian's games do, not shipped again.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
