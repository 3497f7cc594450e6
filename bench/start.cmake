# bench_start: the headless process from exec to its first screen and its
# exit, beside /bin/true started the same way.
add_executable(bench_start bench_start.cpp)
target_include_directories(bench_start PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_start PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
add_dependencies(bench_start vazuvevo2)
target_link_libraries(bench_start PRIVATE vz_test_support benchmark::benchmark)
