# Arbitrary bytes as a stream of edit operations on the edit control's text model.
add_executable(fuzz_edit
  ${CMAKE_SOURCE_DIR}/fuzz/edit.cpp
  ${CMAKE_SOURCE_DIR}/tests/edit/edit_ops.cpp
  ${CMAKE_SOURCE_DIR}/platform/edit_text.cpp)
target_include_directories(fuzz_edit PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(fuzz_edit PRIVATE -fsanitize=fuzzer)
