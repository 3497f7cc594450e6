# The calculator's windows in-process: Enter key-down to the display repainted.
if(TARGET vz_ui AND TARGET vz_res)
  find_package(benchmark REQUIRED)
  add_executable(bench_ui bench_ui.cpp $<TARGET_OBJECTS:vz_res>)
  target_link_libraries(bench_ui PRIVATE vz_ui benchmark::benchmark)
endif()
