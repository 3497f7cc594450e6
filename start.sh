#!/usr/bin/env bash
# Builds the calculator in build/ and starts it in a window on this desktop.
# (check.sh keeps build folders of its own.) The build holds everything
# `cmake --install build` takes (target vz_installable). VZ_BUILD_DIR names
# another build folder; VZ_START=no builds without starting (the install
# test builds this way).
set -euo pipefail
cd "$(dirname "$0")"
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}"
build=${VZ_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DVZ_BENCH=OFF >/dev/null
cmake --build "$build" --target vz_installable
[ "${VZ_START:-yes}" = no ] && exit 0
exec "$build"/ui/vazuvevo2 "$@"
