#!/usr/bin/env bash
# Runs bench_window in a fresh 1280x1024x24 Xvfb: bench/window.sh [BUILD] [RUNS]
# The build needs the targets bench_window, xcb_shm_window, vazuvevo2 and
# the X11 host's module; xcalc comes from x11-apps.
set -euo pipefail
build=${1:-build}
exec xvfb-run -a -n 400 -s "-screen 0 1280x1024x24" "$build/bench/bench_window" "$build/ui/vazuvevo2" \
     "$build/bench/xcb_shm_window" "${2:-11}"
