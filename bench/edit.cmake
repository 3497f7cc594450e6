# bench_edit: the edit control in-process: a typed character to the repaint,
# empty and near the calculator's limit; laying out a 30000-character text.
add_executable(bench_edit ${CMAKE_CURRENT_LIST_DIR}/bench_edit.cpp $<TARGET_OBJECTS:vz_test_no_resources>)
target_include_directories(bench_edit PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_edit PRIVATE vz_test_support benchmark::benchmark)
