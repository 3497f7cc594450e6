# bench_scale: a full repaint, a stylus-down to the key's cell and the
# keyboard's picture drawn, at scales 1, 2, 3 and 8 in-process, and the
# headless start to its first screen at each.

add_executable(bench_scale bench_scale.cpp $<TARGET_OBJECTS:vz_res>)
target_include_directories(bench_scale PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_scale PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
target_link_libraries(bench_scale PRIVATE vz_test_support benchmark::benchmark)
add_dependencies(bench_scale vazuvevo2)
