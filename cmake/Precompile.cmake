# RUNNER_PCH (the dev and web presets): every C++ target of the tree reads the heaviest common
# headers precompiled, from one of two headers built once: the libraries' (the JSON library, which
# the reflection headers bring into most sources, and a few standard headers) and the tests' (the
# same and GoogleTest). The sanitizer build spent a third of a source's time in its headers and the
# browser's compiler half, most of it in these: a quarter of the dev build's processor time goes.
# The optimised and fuzz presets build without it, so a source that forgets an include still fails.

# _runner_cxx_targets(DIR OUT): OUT lists the library and executable targets made in DIR and below.
function(_runner_cxx_targets dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _runner_cxx_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(_runner_pch_headers <nlohmann/json.hpp> <filesystem> <functional> <memory> <string> <vector>)
file(WRITE ${CMAKE_BINARY_DIR}/pch/empty.cpp "")
add_library(runner_pch OBJECT ${CMAKE_BINARY_DIR}/pch/empty.cpp)
target_link_libraries(runner_pch PRIVATE nlohmann_json::nlohmann_json)
target_precompile_headers(runner_pch PRIVATE ${_runner_pch_headers})
if(RUNNER_TESTS)
  add_library(runner_test_pch OBJECT ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  target_link_libraries(runner_test_pch PRIVATE nlohmann_json::nlohmann_json GTest::gtest)
  target_precompile_headers(runner_test_pch PRIVATE ${_runner_pch_headers} <gtest/gtest.h>)
endif()

# _runner_defines(TARGET OUT): OUT lists the definitions among TARGET's compile options and those
# its libraries hand on. A header precompiled with other ones than a source's cannot be used.
function(_runner_defines target out)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(libs ${target} LINK_LIBRARIES)
  foreach(l IN LISTS libs)
    if(TARGET ${l})
      get_target_property(more ${l} INTERFACE_COMPILE_OPTIONS)
      list(APPEND options ${more})
    endif()
  endforeach()
  list(FILTER options INCLUDE REGEX "^-D")
  list(SORT options)
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

_runner_defines(runner_pch _runner_pch_defines)
if(RUNNER_TESTS)
  _runner_defines(runner_test_pch _runner_test_pch_defines)
endif()
_runner_cxx_targets(${PROJECT_SOURCE_DIR} _runner_targets)
foreach(t IN LISTS _runner_targets)
  if(t STREQUAL "runner_pch" OR t STREQUAL "runner_test_pch")
    continue()
  endif()
  get_target_property(libs ${t} LINK_LIBRARIES)
  _runner_defines(${t} defines)
  # The few that differ (SDL's _REENTRANT) read their headers as they are.
  if(RUNNER_TESTS AND "GTest::gtest" IN_LIST libs AND defines STREQUAL _runner_test_pch_defines)
    target_precompile_headers(${t} REUSE_FROM runner_test_pch)
  elseif(NOT "GTest::gtest" IN_LIST libs AND defines STREQUAL _runner_pch_defines)
    target_precompile_headers(${t} REUSE_FROM runner_pch)
  endif()
endforeach()
