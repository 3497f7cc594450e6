# Arbitrary bytes as a .bmp file through SHLoadDIBitmap, then block copies of
# the bitmap; drawing runs on its own, with the window manager and resources
# stood in for (tests/platform/gdi/lone_layer.cpp).
add_executable(fuzz_dib
  ${CMAKE_SOURCE_DIR}/fuzz/dib.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/gdi/lone_layer.cpp)
target_include_directories(fuzz_dib PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_dib PRIVATE vz_platform_gdi)
target_link_options(fuzz_dib PRIVATE -fsanitize=fuzzer)
