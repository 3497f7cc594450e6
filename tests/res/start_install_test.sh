#!/usr/bin/env bash
# The README's install route, step by step: a fresh build made by start.sh
# (without starting the program), then `cmake --install` of that build into
# a fresh prefix, checked as install_check.cmake checks the main build's.
#   start_install_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/vz_start_install_XXXXXX)
trap 'rm -rf "$work"' EXIT
# Other builds share the machine.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
VZ_BUILD_DIR="$work/build" VZ_START=no "$source_dir/start.sh" >"$work/start.log" 2>&1 || {
  tail -n 40 "$work/start.log"; echo "start.sh failed"; exit 1; }
cmake -DBUILD_DIR="$work/build" -DPREFIX="$work/prefix" -P "$source_dir/tests/res/install_check.cmake"
echo "installed from a start.sh build"
