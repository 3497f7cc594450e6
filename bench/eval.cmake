# bench_eval: the evaluator against muparser on one corpus of calculator
# expressions, with a count of heap allocations per evaluation.
add_executable(bench_eval ${CMAKE_CURRENT_LIST_DIR}/bench_eval.cpp)
target_link_libraries(bench_eval PRIVATE vz_calc benchmark::benchmark PkgConfig::MUPARSER)
