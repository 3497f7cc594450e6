# bench_window: the desktop window's first paint, peak memory and click to
# pixels against xcalc and a raw XCB client putting one MIT-SHM frame;
# bench/window.sh runs them in their own Xvfb.
add_executable(bench_window bench_window.cpp)
target_include_directories(bench_window PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_window PRIVATE PkgConfig::X11)
add_executable(xcb_shm_window peers/xcb_shm_window.c)
target_link_libraries(xcb_shm_window PRIVATE PkgConfig::XCB_SHM)
