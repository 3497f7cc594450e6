# The calculator's windows as a user works them: through the headless host's
# script (the editor, the answer display, the shell and its pictures), and
# in-process for the commands that need the focus on the main window.
if(TARGET vazuvevo2 AND TARGET vz_test_headless)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UI_TEST_PNG REQUIRED IMPORTED_TARGET libpng)
  add_executable(ui_test ui/script_cases.cpp ui/png_read.cpp ui/editor_test.cpp ui/shell_test.cpp
                 ui/display_picture_test.cpp)
  target_compile_definitions(ui_test PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
  target_link_libraries(ui_test PRIVATE vz_test_headless PkgConfig::UI_TEST_PNG GTest::gtest_main)
  add_dependencies(ui_test vazuvevo2)
  gtest_discover_tests(ui_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

  # The desktop window in a virtual X display, typed at with xdotool.
  add_executable(ui_desktop_test ui/script_cases.cpp ui/desktop_test.cpp)
  target_compile_definitions(ui_desktop_test PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
  target_link_libraries(ui_desktop_test PRIVATE vz_test_headless GTest::gtest_main)
  add_dependencies(ui_desktop_test vazuvevo2)
  add_test(NAME ui_desktop_test COMMAND xvfb-run -a -s "-screen 0 800x800x24" $<TARGET_FILE:ui_desktop_test>)
  set_tests_properties(ui_desktop_test PROPERTIES LABELS xvfb TIMEOUT 120)

  add_executable(ui_inprocess_test ui/inprocess_test.cpp support/step_host.cpp support/inprocess.cpp $<TARGET_OBJECTS:vz_res>)
  target_include_directories(ui_inprocess_test PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(ui_inprocess_test PRIVATE vz_ui vz_test_headless GTest::gtest_main)
  gtest_discover_tests(ui_inprocess_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
endif()
