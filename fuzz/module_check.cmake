# fuzz_module_check: arbitrary bytes as a desktop module's file, checked
# before it would be loaded.
add_executable(fuzz_module_check ${CMAKE_SOURCE_DIR}/fuzz/module_check.cpp
               ${CMAKE_SOURCE_DIR}/platform/host/module_check.cpp)
target_include_directories(fuzz_module_check PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(fuzz_module_check PRIVATE -fsanitize=fuzzer)
