# Builds every game source folder of the repository with `kestal-tool build`
# as part of the normal build, so the game data is always fresh: every folder
# holding a game.json under games/ or tests/data/ into
# <build>/games/<folder name>. The demo's sources are generated first, so
# demo/CMakeLists.txt runs the builder for it (into KESTAL_DEMO_DIR).

function(kestal_add_game name src out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${src}/*")
  add_custom_command(
    OUTPUT "${out}/Data.bin"
    COMMAND kestal-tool build "${src}" "${out}"
    DEPENDS kestal-tool ${sources}
    COMMENT "Building game data ${name}"
    VERBATIM)
  add_custom_target(game-${name} ALL DEPENDS "${out}/Data.bin")
endfunction()

file(GLOB KESTAL_GAME_MANIFESTS CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/games/*/game.json"
  "${PROJECT_SOURCE_DIR}/tests/data/*/game.json")
foreach(manifest ${KESTAL_GAME_MANIFESTS})
  get_filename_component(game_dir "${manifest}" DIRECTORY)
  get_filename_component(game_name "${game_dir}" NAME)
  kestal_add_game(${game_name} "${game_dir}" "${CMAKE_BINARY_DIR}/games/${game_name}")
endforeach()
