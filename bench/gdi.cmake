# bench_gdi: drawing on its own (a key's redraw, the whole keyboard, the
# answer strip, loading the keyboard picture), on a stand-in window.
add_executable(bench_gdi ${CMAKE_CURRENT_LIST_DIR}/bench_gdi.cpp ${CMAKE_SOURCE_DIR}/tests/platform/gdi/lone_layer.cpp)
target_include_directories(bench_gdi PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_gdi PRIVATE vz_platform_gdi benchmark::benchmark)
