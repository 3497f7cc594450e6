# The registry calls, the hive file form and the settings kept in it.
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(registry_test registry/hive_test.cpp registry/registry_test.cpp registry/settings_test.cpp)
target_link_libraries(registry_test PRIVATE vz_calc vz_platform_core GTest::gtest_main)
target_include_directories(registry_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(registry_test PRIVATE VZ_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/registry/fixtures")
gtest_discover_tests(registry_test)
