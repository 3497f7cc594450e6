#!/usr/bin/env bash
# Builds the Debian package: a release build for /usr (libraries in the
# multiarch folder) with Debian's hardening flags (dpkg-buildflags) in
# build-deb/ (VZ_BUILD_DIR names another folder), packed by CPack's DEB
# generator into
# build-deb/vazuvevo2_VERSION_ARCH.deb, whose path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")"
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}" dpkg-dev file
build=$(realpath -m "${VZ_BUILD_DIR:-build-deb}")
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
ldflags=$(flags LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DVZ_TESTS=OFF -DVZ_BENCH=OFF -DVZ_FUZZ=OFF \
      -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build"
rm -f "$build"/vazuvevo2_*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
ls "$build"/vazuvevo2_*.deb
