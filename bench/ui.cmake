# The calculator's windows in-process: Enter key-down to the display repainted.

add_executable(bench_ui bench_ui.cpp $<TARGET_OBJECTS:vz_res>)
target_include_directories(bench_ui PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_ui PRIVATE vz_test_support benchmark::benchmark)

