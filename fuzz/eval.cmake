# fuzz_eval: arbitrary bytes as an 8-bit expression and as UTF-16 text.
# fuzz_codepage: arbitrary bytes through the UTF-8 and code page 437 calls.
add_executable(fuzz_eval ${CMAKE_CURRENT_LIST_DIR}/fuzz_eval.cpp)
target_link_libraries(fuzz_eval PRIVATE vz_calc)
target_link_options(fuzz_eval PRIVATE -fsanitize=fuzzer)

add_executable(fuzz_codepage ${CMAKE_CURRENT_LIST_DIR}/fuzz_codepage.cpp)
target_link_libraries(fuzz_codepage PRIVATE vz_platform_core)
target_link_options(fuzz_codepage PRIVATE -fsanitize=fuzzer)
