#!/usr/bin/env bash
# Builds the calculator in build/ and starts it in a window on this desktop.
# (check.sh keeps build folders of its own.)
set -euo pipefail
cd "$(dirname "$0")"
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DVZ_BENCH=OFF >/dev/null
cmake --build build --target vazuvevo2 vazuvevo2-eval
exec build/ui/vazuvevo2 "$@"
