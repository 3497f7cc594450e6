# Drawing: contexts, fills, block copies, edges, text, bitmaps, PNG output,
# strings and rectangles. The window manager and the resource section are
# stood in for by tests/gdi/lone_layer.cpp, so drawing is tested on its own.
find_package(GTest REQUIRED)

add_executable(gdi_test
  ${CMAKE_SOURCE_DIR}/tests/gdi/lone_layer.cpp
  ${CMAKE_SOURCE_DIR}/tests/gdi/draw_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/gdi/text_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/gdi/bitmap_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/gdi/strings_test.cpp)
target_include_directories(gdi_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(gdi_test PRIVATE vz_platform GTest::gtest_main)
add_test(NAME gdi_test COMMAND gdi_test)
