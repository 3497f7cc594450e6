# vazuvevo2-eval: the evaluator on the command line, and its manual page.
add_executable(vazuvevo2-eval ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2-eval.cpp)
target_link_libraries(vazuvevo2-eval PRIVATE vz_calc)
install(TARGETS vazuvevo2-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2-eval.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
