# The web build, configured by emcmake (scripts/build-web.sh): the engine and
# the browser host as kestal.js + kestal.wasm, and the page around them,
# written into KESTAL_WEB_SITE_DIR. KESTAL_WEB_PACK names the data pack the
# site plays by default (copied in as Data.bin).

set(KESTAL_WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Folder the web site is written to")
set(KESTAL_WEB_PACK "" CACHE FILEPATH "Data pack the web site plays by default")
set(KESTAL_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

file(GLOB KESTAL_WEB_SOURCES CONFIGURE_DEPENDS ${KESTAL_WEB_DIR}/*.cpp)
# The window-independent host pieces the browser shares with the desktop
# (the rest of src/host/common/ needs libpng, which the web build has not).
set(KESTAL_WEB_SHARED_SOURCES Replay.cpp PrintableText.cpp Screen.cpp HostFolders.cpp HostFiles.cpp SavedStates.cpp)
list(TRANSFORM KESTAL_WEB_SHARED_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/host/common/)
add_executable(kestal_web ${KESTAL_WEB_SOURCES} ${KESTAL_WEB_SHARED_SOURCES})
set_target_properties(kestal_web PROPERTIES OUTPUT_NAME kestal SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${KESTAL_WEB_SITE_DIR})
target_compile_options(kestal_web PRIVATE ${KESTAL_WARNINGS})
target_compile_options(kestal_engine PRIVATE -msimd128 -msse4.1 -mbulk-memory)
target_compile_options(kestal_web PRIVATE -msimd128 -mbulk-memory)
target_link_libraries(kestal_web PRIVATE kestal_engine)

# The engine's loop suspends (asyncify) only at the top of its loop
# (aptMainLoop), in the pacing sleep and while a saved state is compressed
# or read (kestal_js_zlib, reached from aptMainLoop and main); nothing on those paths is reached
# through a function pointer, so indirect calls need no instrumenting, and
# large functions called once are kept apart rather than inlined so that the
# frame's work stays out of the few suspendable (and slower) functions.
# 128-bit SIMD: the renderer and the frame copy are written for vectors, the
# copy's look-up of two pixels at a time in SSE4.1, which emscripten turns
# into WebAssembly's vector operations. Bulk memory: the engine's copies (a
# saved state's every frame for the rewind, a sheet's pixels moved down when
# another is dropped) become the machine's own copy instead of a call out to
# JavaScript or a loop.
set(KESTAL_WEB_ASYNC_IMPORTS kestal_js_wait_vblank kestal_js_yield kestal_js_sleep kestal_js_zlib)
string(REPLACE ";" "," KESTAL_WEB_ASYNC_IMPORTS "${KESTAL_WEB_ASYNC_IMPORTS}")
set(KESTAL_WEB_EXPORTS _main _kestal_button_name _kestal_save_settings _kestal_volume _kestal_set_volumes
  _kestal_music_finished _kestal_title _kestal_set_paused _kestal_quit
  _kestal_preview_effect)
string(REPLACE ";" "," KESTAL_WEB_EXPORTS "${KESTAL_WEB_EXPORTS}")
target_link_options(kestal_web PRIVATE
  "SHELL:-s MODULARIZE=1" "SHELL:-s EXPORT_NAME=createKestal" "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s ASYNCIFY=1" "SHELL:-s ASYNCIFY_IGNORE_INDIRECT=1"
  "SHELL:-s ASYNCIFY_IMPORTS=[${KESTAL_WEB_ASYNC_IMPORTS}]"
  "SHELL:-s INITIAL_MEMORY=33554432" "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s EXPORTED_FUNCTIONS=[${KESTAL_WEB_EXPORTS}]"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,addRunDependency,removeRunDependency]"
  "SHELL:-s BINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=50"
  -lidbfs.js "SHELL:--js-library ${KESTAL_WEB_DIR}/library_kestal.js")
set_property(TARGET kestal_web APPEND PROPERTY LINK_DEPENDS ${KESTAL_WEB_DIR}/library_kestal.js)

set(KESTAL_WEB_PAGE_FILES ${KESTAL_WEB_DIR}/index.html ${KESTAL_WEB_DIR}/kestal-page.js ${KESTAL_WEB_DIR}/kestal-options.js
  ${KESTAL_WEB_DIR}/kestal-touch.js)
set(KESTAL_WEB_COPIES)
foreach(page_file ${KESTAL_WEB_PAGE_FILES})
  get_filename_component(name ${page_file} NAME)
  add_custom_command(OUTPUT ${KESTAL_WEB_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_file} ${KESTAL_WEB_SITE_DIR}/${name}
    DEPENDS ${page_file} VERBATIM)
  list(APPEND KESTAL_WEB_COPIES ${KESTAL_WEB_SITE_DIR}/${name})
endforeach()
if(KESTAL_WEB_PACK)
  add_custom_command(OUTPUT ${KESTAL_WEB_SITE_DIR}/Data.bin
    COMMAND ${CMAKE_COMMAND} -E copy ${KESTAL_WEB_PACK} ${KESTAL_WEB_SITE_DIR}/Data.bin
    DEPENDS ${KESTAL_WEB_PACK} VERBATIM)
  list(APPEND KESTAL_WEB_COPIES ${KESTAL_WEB_SITE_DIR}/Data.bin)
endif()
add_custom_target(kestal_web_page ALL DEPENDS ${KESTAL_WEB_COPIES})
