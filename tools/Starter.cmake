# Embeds the starter game (every file under tools/starter/game/) into
# kestal-tool, so `kestal-tool new` needs nothing but the installed tool.
#
# Included by the top-level CMakeLists.txt, it adds the generated table to
# kestal_toollib. Run as a script (cmake -DSRC=... -DOUT=... -P this file)
# it writes that table: one byte array per file, with its path relative to
# the starter folder.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
  list(SORT files)
  set(arrays "")
  set(table "")
  set(i 0)
  foreach(rel ${files})
    file(READ "${SRC}/${rel}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    if(size EQUAL 0)
      set(bytes "0")
    else()
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    endif()
    string(APPEND arrays "static const unsigned char kFile${i}[] = {${bytes}};\n")
    string(APPEND table "    {\"${rel}\", kFile${i}, ${size}},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  file(WRITE "${OUT}.tmp"
    "// The starter game's files, embedded from tools/starter/game/ by tools/Starter.cmake.\n"
    "// Generated at build time; do not edit.\n\n"
    "#include \"NewGame.hpp\"\n\n"
    "namespace tool {\n\n"
    "${arrays}\n"
    "const StarterFile kStarterFiles[] = {\n${table}};\n"
    "const size_t kStarterFileCount = sizeof(kStarterFiles) / sizeof(kStarterFiles[0]);\n\n"
    "} // namespace tool\n")
  configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
  file(REMOVE "${OUT}.tmp")
  return()
endif()

set(KESTAL_STARTER_DIR "${PROJECT_SOURCE_DIR}/tools/starter/game")
file(GLOB_RECURSE KESTAL_STARTER_SOURCES CONFIGURE_DEPENDS "${KESTAL_STARTER_DIR}/*")
set(KESTAL_STARTER_TABLE "${CMAKE_BINARY_DIR}/generated/StarterFiles.cpp")
add_custom_command(
  OUTPUT "${KESTAL_STARTER_TABLE}"
  COMMAND ${CMAKE_COMMAND} -DSRC=${KESTAL_STARTER_DIR} -DOUT=${KESTAL_STARTER_TABLE}
          -P "${PROJECT_SOURCE_DIR}/tools/Starter.cmake"
  DEPENDS ${KESTAL_STARTER_SOURCES} "${PROJECT_SOURCE_DIR}/tools/Starter.cmake"
  COMMENT "Embedding the starter game"
  VERBATIM)
target_sources(kestal_toollib PRIVATE "${KESTAL_STARTER_TABLE}")
