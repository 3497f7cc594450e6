# Arbitrary bytes as headless host script lines, run in-process against a
# few windows (a stylus pad, a focusable window, an edit control): the
# command parser, input routing, TranslateMessage, painting and the screen.
add_executable(fuzz_script ${CMAKE_SOURCE_DIR}/fuzz/script.cpp $<TARGET_OBJECTS:vz_test_no_resources>)
target_include_directories(fuzz_script PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fuzz_script PRIVATE vz_test_support)
target_link_options(fuzz_script PRIVATE -fsanitize=fuzzer)
