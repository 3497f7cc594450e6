# The evaluator, the state record's formatting and EvaluateText, the layer's
# code-page calls, and the vazuvevo2-eval command line.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(eval_test
  ${CMAKE_CURRENT_LIST_DIR}/eval/lexer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval/parser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval/operators_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval/functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval/calcstate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval/codepage_test.cpp)
target_include_directories(eval_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(eval_test PRIVATE vz_calc vz_platform_core GTest::gtest_main)
gtest_discover_tests(eval_test TEST_PREFIX "eval.")

add_executable(eval_cli_test ${CMAKE_CURRENT_LIST_DIR}/eval/cli_test.cpp)
target_include_directories(eval_cli_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(eval_cli_test PRIVATE GTest::gtest_main)
target_compile_definitions(eval_cli_test PRIVATE VZ_EVAL_CLI="$<TARGET_FILE:vazuvevo2-eval>")
add_dependencies(eval_cli_test vazuvevo2-eval)
gtest_discover_tests(eval_cli_test TEST_PREFIX "eval_cli.")
