# The window manager, message queue, resources and hosts: a small demo
# program driven through the headless host, in-process tests of the calls,
# and the desktop host under Xvfb. Also the helper that other areas' tests use
# to run a program headless (vz_test_headless).
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)

add_library(vz_test_headless STATIC ${CMAKE_CURRENT_LIST_DIR}/support/headless.cpp)
target_include_directories(vz_test_headless PUBLIC ${CMAKE_SOURCE_DIR})

if(TARGET vz_platform_main)
  add_executable(vz_platform_demo ${CMAKE_CURRENT_LIST_DIR}/platform/demo_main.cpp $<TARGET_OBJECTS:vz_platform_main>)
  target_include_directories(vz_platform_demo PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(vz_platform_demo PRIVATE vz_platform)

  add_executable(platform_host_test ${CMAKE_CURRENT_LIST_DIR}/platform/host_test.cpp)
  target_compile_definitions(platform_host_test PRIVATE VZ_DEMO_BIN="$<TARGET_FILE:vz_platform_demo>")
  target_link_libraries(platform_host_test PRIVATE vz_test_headless GTest::gtest_main PNG::PNG)
  add_dependencies(platform_host_test vz_platform_demo)
  add_test(NAME platform_host_test COMMAND platform_host_test)

  # The desktop host in a virtual X display. Its display numbers start at 140,
  # apart from the other areas' Xvfb tests, so parallel runs never pick the same one.
  add_executable(platform_sdl_test ${CMAKE_CURRENT_LIST_DIR}/platform/sdl_test.cpp)
  target_compile_definitions(platform_sdl_test PRIVATE VZ_DEMO_BIN="$<TARGET_FILE:vz_platform_demo>")
  target_link_libraries(platform_sdl_test PRIVATE vz_test_headless GTest::gtest_main PNG::PNG)
  add_dependencies(platform_sdl_test vz_platform_demo)
  add_test(NAME platform_sdl_test COMMAND xvfb-run -a -n 140 -s "-screen 0 800x800x24" $<TARGET_FILE:platform_sdl_test>)
  set_tests_properties(platform_sdl_test PROPERTIES LABELS xvfb)
endif()

add_executable(platform_window_test
  ${CMAKE_CURRENT_LIST_DIR}/platform/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/message_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/resource_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/hosttext_test.cpp)
target_include_directories(platform_window_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_window_test PRIVATE vz_platform GTest::gtest_main)
add_test(NAME platform_window_test COMMAND platform_window_test)
