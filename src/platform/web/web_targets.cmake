# The browser build's targets, included by the top CMakeLists.txt under
# Emscripten: the game as vorhalt.js + vorhalt.wasm for the page, and the
# test programs that need no processes of their own, run under Node.

# The page creates the module (createVorhalt) and starts main after its
# start prompt; main's loop sleeps through ASYNCIFY in rest().
set(VORHALT_WEB_GAME_LINK
  -sMODULARIZE=1 -sEXPORT_NAME=createVorhalt -sENVIRONMENT=web -sASYNCIFY
  -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=callMain
  --pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/pre.js
  --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)
add_executable(vorhalt ${CMAKE_SOURCE_DIR}/src/platform/web/main_web.cpp)
target_link_libraries(vorhalt PRIVATE vorhalt_core)
target_link_options(vorhalt PRIVATE ${VORHALT_WEB_GAME_LINK})
set_property(TARGET vorhalt APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/pre.js
                                                      ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)

# Draw + present of the heaviest frame through the page, put in place of the
# game by tools/web/measure.js; built only when asked for.
add_executable(frame_timing EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/web/frame_timing.cpp
                                            ${VORHALT_FRAME_TIMING_SCENE})
target_link_libraries(frame_timing PRIVATE vorhalt_core vorhalt_allegro_env)
# The page's storage set-up (pre.js) needs the file system this program has no use for.
target_link_options(frame_timing PRIVATE ${VORHALT_WEB_GAME_LINK} -sFORCE_FILESYSTEM=1)

if(NOT VORHALT_TESTS)
  return()
endif()
enable_testing()

# GoogleTest from Debian's source, built for wasm (no exceptions, no death
# tests: no processes to fork).
set(VORHALT_GTEST_SRC /usr/src/googletest/googletest)
add_library(vorhalt_web_gtest STATIC ${VORHALT_GTEST_SRC}/src/gtest-all.cc
                                     ${CMAKE_SOURCE_DIR}/tests/platform/web/test_main.cpp)
target_include_directories(vorhalt_web_gtest SYSTEM PUBLIC ${VORHALT_GTEST_SRC}/include
                                                    PRIVATE ${VORHALT_GTEST_SRC})
target_compile_definitions(vorhalt_web_gtest PUBLIC GTEST_HAS_EXCEPTIONS=0)
target_compile_options(vorhalt_web_gtest PRIVATE -w)

add_library(vorhalt_web_test_support STATIC ${VORHALT_TEST_SUPPORT_WEB})
target_include_directories(vorhalt_web_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vorhalt_web_test_support PUBLIC vorhalt_core vorhalt_allegro_env vorhalt_web_gtest)
target_compile_definitions(vorhalt_web_test_support PUBLIC
  VORHALT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORHALT_BINARY_DIR="${CMAKE_BINARY_DIR}")

# Node 18 and later have a fetch of their own, which Emscripten's loader
# takes for a browser's.
set(VORHALT_WEB_NODE node --no-experimental-fetch)
set(VORHALT_WEB_TEST_LINK -sENVIRONMENT=node -sASYNCIFY -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString --pre-js ${CMAKE_SOURCE_DIR}/tests/support/web_host.js
    --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)

# Every test file whose labels allow the browser (vorhalt_test_labels), one
# program per directory under tests/: linking is the slow part.
# tests/render/*_test.cpp -> web_render_tests, tests/platform/web/ joins
# web_platform_tests.
set(VORHALT_WEB_TEST_GROUPS)
foreach(test_src ${VORHALT_TEST_FILES})
  vorhalt_test_labels(${test_src} test_labels)
  if(test_labels STREQUAL NOTFOUND)
    continue()
  endif()
  file(RELATIVE_PATH test_rel ${CMAKE_SOURCE_DIR}/tests ${test_src})
  string(REGEX REPLACE "/.*" "" test_group ${test_rel})
  list(APPEND VORHALT_WEB_TEST_GROUPS ${test_group})
  list(APPEND VORHALT_WEB_TESTS_${test_group} ${test_src})
endforeach()
list(REMOVE_DUPLICATES VORHALT_WEB_TEST_GROUPS)
foreach(test_group ${VORHALT_WEB_TEST_GROUPS})
  set(name web_${test_group}_tests)
  add_executable(${name} ${VORHALT_WEB_TESTS_${test_group}})
  target_link_libraries(${name} PRIVATE vorhalt_web_test_support)
  target_link_options(${name} PRIVATE ${VORHALT_WEB_TEST_LINK})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/web_host.js
                                                        ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)
  add_test(NAME ${name} COMMAND ${VORHALT_WEB_NODE} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endforeach()
