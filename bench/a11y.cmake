# bench_a11y: one walk of the accessibility tree over the calculator's
# windows, beside composing the screen once; the tree's size.
add_executable(bench_a11y bench_a11y.cpp $<TARGET_OBJECTS:vz_res>)
target_include_directories(bench_a11y PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_a11y PRIVATE vz_test_support benchmark::benchmark)
