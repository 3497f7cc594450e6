# fuzz_launch_files: arbitrary bytes as the window's state file and as a
# second copy's raise request.
add_executable(fuzz_launch_files ${CMAKE_SOURCE_DIR}/fuzz/launch_files.cpp
               ${CMAKE_SOURCE_DIR}/platform/host/window_state.cpp $<TARGET_OBJECTS:vz_test_no_resources>)
target_include_directories(fuzz_launch_files PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_launch_files PRIVATE vz_platform)
target_link_options(fuzz_launch_files PRIVATE -fsanitize=fuzzer)
