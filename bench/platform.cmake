# The window manager in-process: a stylus press answered by drawing, to the
# screen picture brought up to date; a full repaint of a 240 x 120 block.
add_executable(bench_platform bench_platform.cpp $<TARGET_OBJECTS:vz_test_no_resources>)
target_include_directories(bench_platform PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_platform PRIVATE vz_test_support benchmark::benchmark)
