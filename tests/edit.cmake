# The edit control's text model, the clipboard, and the standard controls.
find_package(GTest REQUIRED)

# The model and the clipboard are tested on their own sources, so these
# tests build and run without the rest of the layer.
add_executable(edit_text_test
  ${CMAKE_SOURCE_DIR}/tests/edit/edit_text_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/edit/edit_property_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/edit/edit_ops.cpp
  ${CMAKE_SOURCE_DIR}/platform/edit_text.cpp)
target_include_directories(edit_text_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(edit_text_test PRIVATE GTest::gtest_main)
add_test(NAME edit_text_test COMMAND edit_text_test)

add_executable(clipboard_test
  ${CMAKE_SOURCE_DIR}/tests/edit/clipboard_test.cpp
  ${CMAKE_SOURCE_DIR}/platform/clipboard.cpp)
target_include_directories(clipboard_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(clipboard_test PRIVATE GTest::gtest_main)
add_test(NAME clipboard_test COMMAND clipboard_test)

# The controls in the real layer, driven without a host.
add_executable(controls_test
  ${CMAKE_SOURCE_DIR}/tests/edit/controls_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/edit/edit_window_ops.cpp)
target_include_directories(controls_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(controls_test PRIVATE vz_platform GTest::gtest_main)
add_test(NAME controls_test COMMAND controls_test)
