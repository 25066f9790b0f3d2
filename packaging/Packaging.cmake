# What `cmake --install` puts where (the programs, the demo, the web player
# when it was built, the docs, the man pages, the desktop entry and the
# icon), the man pages written from the programs' --help by help2man, and
# the Debian package CPack makes of that tree (scripts/package.sh).
#
# Included by the top-level CMakeLists.txt after the programs and the demo.

include(GNUInstallDirs)
set(KESTAL_INSTALL_SHARE "${CMAKE_INSTALL_DATADIR}/kestal")
set(KESTAL_INSTALL_DOCS "${CMAKE_INSTALL_DATADIR}/doc/kestal")

install(TARGETS kestal kestal-tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The demo as its pack alone: that is what plays (host/desktop/GameHome.hpp
# finds it beside the installed kestal). Absent when the demo was not built.
install(FILES "${KESTAL_DEMO_DIR}/Data.bin" DESTINATION "${KESTAL_INSTALL_SHARE}/demo" OPTIONAL)

# The web player's files, for `kestal-tool web` and `package --target web`,
# when scripts/build-web.sh has built them (looked at when installing), less
# the pack it was built with.
install(CODE "
  if(EXISTS \"${KESTAL_WEB_SITE}/kestal.wasm\")
    file(GLOB _kestal_web LIST_DIRECTORIES false \"${KESTAL_WEB_SITE}/*\")
    list(FILTER _kestal_web EXCLUDE REGEX \"/Data[.]bin$|[.]tmp$\")
    file(INSTALL \${_kestal_web} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KESTAL_INSTALL_SHARE}/web\")
  endif()")

# The docs keep the repository's layout, so README.md's links hold.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${KESTAL_INSTALL_DOCS}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${KESTAL_INSTALL_DOCS}/docs")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/kestal.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/kestal.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")

# Man pages from each program's own --help (kestal's from its option table),
# with the sections --help has no room for in packaging/<program>.h2m.
find_program(KESTAL_HELP2MAN help2man)
set(KESTAL_MAN_PAGES OFF)
if(KESTAL_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(KESTAL_MAN_PAGES ON)
  set(_kestal_man_kestal "play a game made for the Kestal engine")
  set(_kestal_man_kestal-tool "build, check and package games for the Kestal engine")
  set(_kestal_man_pages)
  foreach(program kestal kestal-tool)
    set(page "${CMAKE_BINARY_DIR}/man/${program}.1")
    add_custom_command(
      OUTPUT "${page}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
      COMMAND ${KESTAL_HELP2MAN} --no-info --section=1 "--name=${_kestal_man_${program}}"
              "--include=${PROJECT_SOURCE_DIR}/packaging/${program}.h2m" "--output=${page}" $<TARGET_FILE:${program}>
      DEPENDS ${program} "${PROJECT_SOURCE_DIR}/packaging/${program}.h2m"
      COMMENT "Writing the man page ${program}.1"
      VERBATIM)
    list(APPEND _kestal_man_pages "${page}")
  endforeach()
  add_custom_target(man ALL DEPENDS ${_kestal_man_pages})
  install(FILES ${_kestal_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
elseif(NOT CMAKE_CROSSCOMPILING)
  message(WARNING "help2man is missing (scripts/install-deps.sh): no man pages are made or installed")
endif()

# The Debian package: the tree above under /usr. The libraries kestal and
# kestal-tool link come from dpkg-shlibdeps; SDL2, SDL2_mixer and Xlib are
# loaded only for a window and sound, so a headless run needs none of them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestal)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Kestal Engine")
set(CPACK_PACKAGE_CONTACT "Kestal Engine developers <noreply@kestal.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "2D side-scrolling platform game engine, with its toolchain and a demo")
set(CPACK_PACKAGE_DESCRIPTION "Kestal plays 2D side-scrolling platform games that live entirely in data:
stages, art, sound and object scripts. The package holds the player (kestal),
which plays the bundled demo game, and the toolchain (kestal-tool), which
builds games from editable sources and packages them for players.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libsdl2-mixer-2.0-0, libx11-6")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
include(CPack)
