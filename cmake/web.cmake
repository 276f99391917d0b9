# The web build: kelmo-book.js, .wasm and .data (the assets, in the page's file system under
# /assets) beside the project's own index.html, one folder that any static server can serve.
target_compile_definitions(kelmo-book PRIVATE KELMO_ASSET_DIR="/assets")

# A '$' or a '*' does not survive the shell that runs the link, so these settings go through a
# file. SDL's audio resumes the browser's audio context on the first touch, and its audio
# callback is called through dynCall. The assets' scripts and notes stay out of the package, and
# so do the Japanese, Korean and Chinese fonts: the page fetches the one its book reads in.
set(KELMO_WEB_LINK_FILE ${CMAKE_BINARY_DIR}/web_link.rsp)
file(WRITE ${KELMO_WEB_LINK_FILE}
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n"
  "--exclude-file *.py\n--exclude-file *.md\n"
  "--exclude-file */fonts/kelmo-ja.otf\n--exclude-file */fonts/kelmo-ko.otf\n"
  "--exclude-file */fonts/kelmo-zh.otf\n")

file(GLOB_RECURSE KELMO_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
target_link_options(kelmo-book PRIVATE
  -sUSE_SDL=0
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_kelmo_begin,_kelmo_wake
  -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "@${KELMO_WEB_LINK_FILE}")
set_target_properties(kelmo-book PROPERTIES
  LINK_DEPENDS "${KELMO_ASSET_FILES};${KELMO_WEB_LINK_FILE}")

# The folder to serve: the book under hashed names, the page and its worker told them, and a
# brotli and a gzip copy of each file (tools/web_package.mjs).
find_program(KELMO_NODE node REQUIRED)
file(GLOB KELMO_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web_package.stamp
  COMMAND ${KELMO_NODE} ${CMAKE_SOURCE_DIR}/tools/web_package.mjs ${CMAKE_BINARY_DIR}
    ${CMAKE_SOURCE_DIR}/web ${CMAKE_SOURCE_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web_package.stamp
  DEPENDS kelmo-book ${KELMO_WEB_PAGE} ${CMAKE_SOURCE_DIR}/tools/web_package.mjs
  COMMENT "Packaging the web book")
add_custom_target(kelmo_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/web_package.stamp)
