# bench_eval: the evaluator against muparser on one corpus of calculator
# expressions, with a count of heap allocations per evaluation, and the
# evaluator on the generated corpus against its floor.
# bench_cli: vazuvevo2-eval against muparser_eval, whole processes on the
# generated corpus (gen_corpus, which the tests define when they are built).
if(NOT TARGET gen_corpus)
  add_executable(gen_corpus ${CMAKE_CURRENT_LIST_DIR}/gen_corpus.cpp)
  target_compile_options(gen_corpus PRIVATE -ffp-contract=off)
endif()
add_executable(bench_eval ${CMAKE_CURRENT_LIST_DIR}/bench_eval.cpp)
target_link_libraries(bench_eval PRIVATE vz_calc benchmark::benchmark PkgConfig::MUPARSER)
target_compile_definitions(bench_eval PRIVATE VZ_GEN_CORPUS="$<TARGET_FILE:gen_corpus>")
add_dependencies(bench_eval gen_corpus)

add_executable(muparser_eval ${CMAKE_CURRENT_LIST_DIR}/peers/muparser_eval.cpp)
target_link_libraries(muparser_eval PRIVATE PkgConfig::MUPARSER)

add_executable(bench_cli ${CMAKE_CURRENT_LIST_DIR}/bench_cli.cpp)
target_compile_definitions(bench_cli PRIVATE VZ_GEN_CORPUS="$<TARGET_FILE:gen_corpus>"
                           VZ_EVAL_CLI="$<TARGET_FILE:vazuvevo2-eval>"
                           VZ_MUPARSER_EVAL="$<TARGET_FILE:muparser_eval>")
add_dependencies(bench_cli gen_corpus vazuvevo2-eval muparser_eval)
