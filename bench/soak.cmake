# The calculator itself over 10^6 random steps, its resident set size read
# as it goes: memory must stay flat. Minutes long; not in the test suite.
add_executable(bench_soak bench_soak.cpp ${CMAKE_SOURCE_DIR}/tests/support/headless.cpp)
target_include_directories(bench_soak PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_soak PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
add_dependencies(bench_soak vazuvevo2)
