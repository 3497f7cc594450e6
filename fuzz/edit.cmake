# Arbitrary bytes as a stream of edit operations: on the edit control's text
# model, and as messages to a real edit window of the layer.
add_executable(fuzz_edit
  ${CMAKE_SOURCE_DIR}/fuzz/edit.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/controls/edit_ops.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/edit_window_ops.cpp
  $<TARGET_OBJECTS:vz_test_no_resources>)
target_include_directories(fuzz_edit PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_edit PRIVATE vz_test_support)
target_link_options(fuzz_edit PRIVATE -fsanitize=fuzzer)
