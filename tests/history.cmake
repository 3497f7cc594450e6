# The expression history in the state record's fixed buffer.
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(history_test history/history_test.cpp)
target_link_libraries(history_test PRIVATE vz_calc GTest::gtest_main)
gtest_discover_tests(history_test)
