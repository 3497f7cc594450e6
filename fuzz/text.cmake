# Arbitrary UTF-16, formats and rectangles through the text calls on a
# memory context; drawing runs on its own (tests/platform/gdi/lone_layer.cpp).
add_executable(fuzz_text
  ${CMAKE_SOURCE_DIR}/fuzz/text.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/gdi/lone_layer.cpp)
target_include_directories(fuzz_text PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_text PRIVATE vz_platform_gdi)
target_link_options(fuzz_text PRIVATE -fsanitize=fuzzer)
