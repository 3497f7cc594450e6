# vazuvevo2-eval: the evaluator on the command line. Its manual page is
# installed, compressed, by packaging/.
add_executable(vazuvevo2-eval ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2-eval.cpp)
target_link_libraries(vazuvevo2-eval PRIVATE vz_calc)
install(TARGETS vazuvevo2-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
