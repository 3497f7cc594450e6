# bench_keyboard: stylus-down to the key drawn (one cell, and the whole
# keyboard for 2ndF), in-process; the program's start to its first frame in
# the headless host.

add_executable(bench_keyboard bench_keyboard.cpp $<TARGET_OBJECTS:vz_res>)
target_include_directories(bench_keyboard PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_keyboard PRIVATE VZ_CALCULATOR_PATH="$<TARGET_FILE:vazuvevo2>")
target_link_libraries(bench_keyboard PRIVATE vz_test_support benchmark::benchmark)
add_dependencies(bench_keyboard vazuvevo2)

