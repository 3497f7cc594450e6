# fuzz_eval_history: arbitrary bytes as vazuvevo2-eval's history file.
add_executable(fuzz_eval_history ${CMAKE_SOURCE_DIR}/fuzz/eval_history.cpp ${CMAKE_SOURCE_DIR}/tools/eval_history.cpp)
target_include_directories(fuzz_eval_history PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_eval_history PRIVATE vz_platform_core)
target_link_options(fuzz_eval_history PRIVATE -fsanitize=fuzzer)
