# bench_wayland: the first frame on a Wayland compositor against
# weston-simple-shm's; bench/wayland.sh runs it on weston nested in Xvfb.
add_executable(bench_wayland bench_wayland.cpp)
target_include_directories(bench_wayland PRIVATE ${CMAKE_SOURCE_DIR})
