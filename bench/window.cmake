# bench_window: the desktop window's first paint, peak memory and click to
# screen against xcalc and a bare SDL2 window; bench/window.sh runs it in
# its own Xvfb.
add_executable(bench_window bench_window.cpp)
target_link_libraries(bench_window PRIVATE PkgConfig::X11)
add_executable(bare_sdl_window peers/bare_sdl_window.cpp)
target_link_libraries(bare_sdl_window PRIVATE PkgConfig::SDL2)
