#!/usr/bin/env bash
# Runs bench_window in a fresh 1280x1024x24 Xvfb: bench/window.sh [BUILD] [RUNS]
set -euo pipefail
build=${1:-build}
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_window" "$build/ui/vazuvevo2" \
     "$build/bench/bare_sdl_window" "${2:-11}"
