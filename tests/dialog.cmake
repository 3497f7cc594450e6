# Dialogs, the menu bar, the shell and the single-instance rule.
find_package(GTest REQUIRED)
include(GoogleTest)

# The shell and the single-instance rule are tested on their own sources
# (with the code pages), so they build without the rest of the layer.
add_executable(shell_test
  ${CMAKE_SOURCE_DIR}/tests/dialog/shell_test.cpp
  ${CMAKE_SOURCE_DIR}/platform/shell.cpp
  ${CMAKE_SOURCE_DIR}/platform/codepage.cpp)
target_include_directories(shell_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(shell_test PRIVATE VZ_DEVICE_DIR="${VZ_DEVICE_DIR}"
                           VZ_FAKE_OPENER="${CMAKE_SOURCE_DIR}/tests/dialog/fake-opener.sh")
target_link_libraries(shell_test PRIVATE GTest::gtest_main)
gtest_discover_tests(shell_test)

add_executable(instance_probe
  ${CMAKE_SOURCE_DIR}/tests/dialog/instance_probe.cpp
  ${CMAKE_SOURCE_DIR}/platform/instance.cpp
  ${CMAKE_SOURCE_DIR}/platform/codepage.cpp)
target_include_directories(instance_probe PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(instance_test ${CMAKE_SOURCE_DIR}/tests/dialog/instance_test.cpp)
target_compile_definitions(instance_test PRIVATE VZ_INSTANCE_PROBE="$<TARGET_FILE:instance_probe>")
target_link_libraries(instance_test PRIVATE GTest::gtest_main)
add_dependencies(instance_test instance_probe)
gtest_discover_tests(instance_test)

# Dialogs and the menu bar on the whole layer, in-process with no host.
add_executable(dialog_test
  ${CMAKE_SOURCE_DIR}/tests/dialog/test_layer.cpp
  ${CMAKE_SOURCE_DIR}/tests/dialog/dialog_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/dialog/menubar_test.cpp)
target_include_directories(dialog_test PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(dialog_test PRIVATE vz_platform GTest::gtest_main)
gtest_discover_tests(dialog_test)

# Single instance with the calculator itself in the headless host.
if(TARGET vazuvevo2)
  add_executable(instance_program_test ${CMAKE_SOURCE_DIR}/tests/dialog/instance_program_test.cpp)
  target_compile_definitions(instance_program_test PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
  target_link_libraries(instance_program_test PRIVATE GTest::gtest_main)
  add_dependencies(instance_program_test vazuvevo2)
  gtest_discover_tests(instance_program_test PROPERTIES TIMEOUT 120)
endif()
