#!/usr/bin/env bash
# Runs bench_wayland on weston (x11 backend, pixman renderer, 1280x1024)
# nested in a fresh Xvfb, with weston's socket in a runtime folder of its
# own: bench/wayland.sh [BUILD] [RUNS]
# The build needs the targets bench_wayland, vazuvevo2 and the Wayland
# host's module; weston-simple-shm comes with weston.
set -euo pipefail
build=${1:-build}
runs=${2:-11}
if [[ "${VZ_BENCH_WAYLAND_INSIDE:-}" != 1 ]]; then
    VZ_BENCH_WAYLAND_INSIDE=1 exec xvfb-run -a -n 420 -s "-screen 0 1400x1100x24 -nolisten tcp" "$0" "$build" "$runs"
fi
runtime=$(mktemp -d /tmp/vz-bench-weston-XXXXXX)
chmod 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --width=1280 --height=1024 \
    --socket=wayland-bench --no-config --idle-time=0 --log="$runtime/weston.log" &
weston=$!
trap 'kill $weston 2>/dev/null; wait $weston 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do
    [[ -S $runtime/wayland-bench ]] && break
    kill -0 $weston 2>/dev/null || { cat "$runtime/weston.log" >&2; exit 1; }
    sleep 0.05
done
# The desktop shell's background and panel are drawn by its own client;
# let it settle so that its start does not fall on the first runs.
sleep 1
WAYLAND_DISPLAY=$runtime/wayland-bench "$build/bench/bench_wayland" "$build/ui/vazuvevo2" "$runs"
