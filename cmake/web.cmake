# The web build: kelmo-book.js, .wasm and .data (the assets, in the page's file system under
# /assets) beside the project's own index.html, one folder that any static server can serve.
target_compile_definitions(kelmo-book PRIVATE KELMO_ASSET_DIR="/assets")

# A '$' does not survive the shell that runs the link, so these settings go through a file.
# SDL's audio resumes the browser's audio context on the first touch, and its audio callback
# is called through dynCall.
set(KELMO_WEB_LINK_FILE ${CMAKE_BINARY_DIR}/web_link.rsp)
file(WRITE ${KELMO_WEB_LINK_FILE}
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n")

file(GLOB_RECURSE KELMO_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
target_link_options(kelmo-book PRIVATE
  -sUSE_SDL=0
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_kelmo_begin
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "@${KELMO_WEB_LINK_FILE}")
set_target_properties(kelmo-book PROPERTIES
  LINK_DEPENDS "${KELMO_ASSET_FILES};${KELMO_WEB_LINK_FILE}")

file(GLOB KELMO_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(page_outputs)
foreach(file ${KELMO_WEB_PAGE})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${file})
  list(APPEND page_outputs ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_custom_target(kelmo_web_page ALL DEPENDS ${page_outputs})
