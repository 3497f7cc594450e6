# fuzz_hive: arbitrary bytes as a hive file; what parses must write and
# parse back to the same tree.
add_executable(fuzz_hive ${CMAKE_CURRENT_LIST_DIR}/fuzz_hive.cpp)
target_link_libraries(fuzz_hive PRIVATE vz_platform_core)
target_link_options(fuzz_hive PRIVATE -fsanitize=fuzzer)
