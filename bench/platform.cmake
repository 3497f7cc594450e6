# The window manager in-process: a stylus press answered by drawing, to the
# screen picture brought up to date; a full repaint of a 240 x 120 block.
add_executable(bench_platform bench_platform.cpp)
target_include_directories(bench_platform PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_platform PRIVATE vz_platform benchmark::benchmark)
