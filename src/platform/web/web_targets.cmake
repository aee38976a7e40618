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
add_executable(vorhalt ${CMAKE_SOURCE_DIR}/src/main_web.cpp)
target_link_libraries(vorhalt PRIVATE vorhalt_core)
target_link_options(vorhalt PRIVATE ${VORHALT_WEB_GAME_LINK})
set_property(TARGET vorhalt APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/pre.js
                                                      ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)

# Draw + present of the heaviest frame through the page, put in place of the
# game by tools/web/measure.js; built only when asked for.
add_executable(frame_timing EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/frame_timing.cpp
                                            ${VORHALT_FRAME_TIMING_SCENE})
target_include_directories(frame_timing PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(frame_timing PRIVATE vorhalt_core)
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

file(GLOB VORHALT_WEB_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(REMOVE_ITEM VORHALT_WEB_TEST_SUPPORT ${CMAKE_SOURCE_DIR}/tests/support/game_process.cpp)
list(APPEND VORHALT_WEB_TEST_SUPPORT ${CMAKE_SOURCE_DIR}/tests/platform/web/recording_host.cpp)
add_library(vorhalt_web_test_support STATIC ${VORHALT_WEB_TEST_SUPPORT})
target_include_directories(vorhalt_web_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vorhalt_web_test_support PUBLIC vorhalt_core vorhalt_web_gtest)
target_compile_definitions(vorhalt_web_test_support PUBLIC
  VORHALT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORHALT_BINARY_DIR="${CMAKE_BINARY_DIR}")

# Node 18 and later have a fetch of their own, which Emscripten's loader
# takes for a browser's.
set(VORHALT_WEB_NODE node --no-experimental-fetch)
set(VORHALT_WEB_TEST_LINK -sENVIRONMENT=node -sASYNCIFY -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString --pre-js ${CMAKE_SOURCE_DIR}/tests/support/web_host.js
    --js-library ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)

# The test programs that run in the browser's build, one program per
# directory of tests: linking is the slow part. The others start the game
# as a process, drive it with xdotool, send signals, interpose system calls
# or read the source tree's files.
function(vorhalt_web_tests name)
  set(sources)
  foreach(test ${ARGN})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/${test}.cpp)
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vorhalt_web_test_support)
  target_link_options(${name} PRIVATE ${VORHALT_WEB_TEST_LINK})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/web_host.js
                                                        ${CMAKE_SOURCE_DIR}/src/platform/web/storage_sync.js)
  add_test(NAME ${name} COMMAND ${VORHALT_WEB_NODE} $<TARGET_FILE:${name}> ${VORHALT_WEB_TEST_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

vorhalt_web_tests(web_render_tests render/bad_input_test render/fixed_point_test
  render/glow_line_test render/line_pipeline_test render/matrix_stack_test render/mesh_test
  render/pose_test render/stroke_font_test)
vorhalt_web_tests(web_world_tests world/city_test world/collision_test world/ground_test
  world/models_test world/random_test)
vorhalt_web_tests(web_screens_tests screens/autopilot_test screens/drawing_test screens/flow_test
  screens/frame_golden_test screens/rules_test screens/title_model_test)
# Shots go to the page here, not into a directory (shot_writer_web_test).
set(VORHALT_WEB_TEST_ARGS --gtest_filter=-PassTest.HeldScreenshotKeySavesOneFilePerDrawnPass)
vorhalt_web_tests(web_app_tests app/main_loop_test app/screen_stack_test app/state_keeper_web_test)
set(VORHALT_WEB_TEST_ARGS)
# The stand-in and the web platform files, with a host that records the calls.
vorhalt_web_tests(web_platform_tests platform/allegro_calls_test platform/display_web_test
  platform/palette_test platform/shot_writer_web_test platform/system_files_web_test
  platform/web/allegro_web_test)
