#!/usr/bin/env bash
# Runs bench_window in a fresh 1280x1024x24 Xvfb: bench/window.sh [BUILD] [RUNS]
# The build needs the targets bench_window, xcb_shm_window, vazuvevo2 and
# the X11 host's module; xcalc comes from x11-apps. It ends with the peak
# RSS with accessibility on, from bench/atspi.sh.
set -euo pipefail
build=${1:-build}
xvfb-run -a -n 400 -s "-screen 0 1280x1024x24" "$build/bench/bench_window" "$build/ui/vazuvevo2" \
    "$build/bench/xcb_shm_window" "${2:-11}"
# The same window's peak RSS with accessibility on, beside off, from the
# accessibility benchmark (a session bus and an AT-SPI client of its own).
"$(dirname "$0")/atspi.sh" "$build" 5 | grep -E '^peak RSS|^  '

