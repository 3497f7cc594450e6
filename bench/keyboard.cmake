# bench_keyboard: stylus-down to the key drawn (one cell, and the whole
# keyboard for 2ndF), in-process.
add_executable(bench_keyboard bench_keyboard.cpp $<TARGET_OBJECTS:vz_res>)
target_include_directories(bench_keyboard PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_keyboard PRIVATE vz_test_support benchmark::benchmark)
