# vazuvevo2-eval: the evaluator on the command line. Its manual page is
# installed, compressed, by packaging/. At a terminal its lines come from
# libedit when VZ_LIBEDIT found it, else plainly from the terminal.
add_executable(vazuvevo2-eval ${CMAKE_CURRENT_LIST_DIR}/vazuvevo2-eval.cpp
               ${CMAKE_CURRENT_LIST_DIR}/eval_interactive.cpp)
target_link_libraries(vazuvevo2-eval PRIVATE vz_calc)
if(VZ_LIBEDIT)
  target_sources(vazuvevo2-eval PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eval_lineedit.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/eval_history.cpp)
  target_link_libraries(vazuvevo2-eval PRIVATE PkgConfig::LIBEDIT)
else()
  target_sources(vazuvevo2-eval PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eval_plainline.cpp)
endif()
install(TARGETS vazuvevo2-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
