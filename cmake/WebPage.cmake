# The browser build: runner.js and runner.wasm beside the page's own files in <build>/www, each
# also precompressed (.gz, and .br where brotli is installed) for the local server to send.
add_executable(runner_web ${PROJECT_SOURCE_DIR}/src/app/WebMain.cpp)
target_link_libraries(runner_web PRIVATE runner_app)
set(RUNNER_WEB_DIR ${CMAKE_BINARY_DIR}/www)
set_target_properties(runner_web PROPERTIES OUTPUT_NAME runner SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${RUNNER_WEB_DIR})
target_link_options(
  runner_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # Level loads and reloads grow the heap; a fixed one would have to guess the largest level.
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_web_state_dump,_web_button_rect,_web_frame_time,_web_toggle_mute
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,ccall
  # SDL's browser audio calls its mixing callback through dynCall (listed in a file: the shell
  # would eat the library name's dollar).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/library-functions.json)

set(page_files index.html sw.js manifest.webmanifest icon.svg)
set(page_outputs)
foreach(f ${page_files})
  add_custom_command(
    OUTPUT ${RUNNER_WEB_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${f} ${RUNNER_WEB_DIR}/${f}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${f})
  list(APPEND page_outputs ${RUNNER_WEB_DIR}/${f})
endforeach()
add_custom_target(runner_page ALL DEPENDS ${page_outputs})

find_program(RUNNER_GZIP gzip REQUIRED)
find_program(RUNNER_BROTLI brotli)
set(compressed)
foreach(f runner.js runner.wasm ${page_files})
  set(outputs ${RUNNER_WEB_DIR}/${f}.gz)
  set(commands COMMAND ${RUNNER_GZIP} -9 -n -k -f ${RUNNER_WEB_DIR}/${f})
  if(RUNNER_BROTLI)
    list(APPEND outputs ${RUNNER_WEB_DIR}/${f}.br)
    list(APPEND commands COMMAND ${RUNNER_BROTLI} -q 11 -k -f ${RUNNER_WEB_DIR}/${f})
  endif()
  if(f MATCHES "^runner[.]")
    set(source runner_web)
  else()
    set(source ${RUNNER_WEB_DIR}/${f})
  endif()
  add_custom_command(OUTPUT ${outputs} ${commands} DEPENDS ${source})
  list(APPEND compressed ${outputs})
endforeach()
add_custom_target(runner_web_compressed ALL DEPENDS ${compressed})
