# The accessibility module: the layer's tree as ATK objects, exported to
# AT-SPI by atk-bridge. A desktop host loads it (desktop_a11y.cpp) only when
# accessibility is on; like the hosts' modules it calls back into the
# program's layer through the program's exported symbols.
add_library(vazuvevo2-a11y MODULE host/a11y_atk.cpp host/a11y_bridge.cpp host/a11y_mirror.cpp)
set_target_properties(vazuvevo2-a11y PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VZ_PROGRAM_DIR})
target_include_directories(vazuvevo2-a11y PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(vazuvevo2-a11y PRIVATE PkgConfig::ATK)
target_link_options(vazuvevo2-a11y PRIVATE -Wl,-z,now)
install(TARGETS vazuvevo2-a11y LIBRARY DESTINATION ${VZ_MODULE_DIR})
add_dependencies(vz_platform_host vazuvevo2-a11y)
