# Registry loading: each hostile file shape at 1, 4 and 16 MiB beside plain keys.
add_executable(bench_hive bench_hive.cpp ${CMAKE_SOURCE_DIR}/tests/support/hostile_hive.cpp)
target_include_directories(bench_hive PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_hive PRIVATE vz_platform_core benchmark::benchmark)
