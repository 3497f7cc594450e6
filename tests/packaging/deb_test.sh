#!/usr/bin/env bash
# The Debian package as the README makes it (./package.sh), unpacked into a
# temporary folder with dpkg-deb -x (nothing is installed on the system):
# its control fields, its files, stripped programs holding no path of the
# trees they were built from, and both programs run from the unpacked tree,
# which also shows that they find their device folder and modules relative
# to themselves, and no module elsewhere.
#   deb_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/vz_deb_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
VZ_BUILD_DIR="$work/build" "$source_dir/package.sh" >"$work/package.log" 2>&1 || {
  tail -n 40 "$work/package.log"; fail "package.sh failed"; }
deb=$(tail -n 1 "$work/package.log")
[ -f "$deb" ] || fail "package.sh named no package: $deb"

# Control: the name, and dependencies computed from the binaries: the
# program's, and the desktop hosts' modules' (the X11 and Wayland
# libraries, libdbus for the question whether accessibility is on) and the
# accessibility module's (ATK and atk-bridge), with the ones loaded at run
# time named by hand.
[ "$(dpkg-deb -f "$deb" Package)" = vazuvevo2 ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libfreetype6 libfontconfig1 libpng16-16 fonts-dejavu-core \
           libxcb1 libxcb-shm0 libxcb-xkb1 libxkbcommon0 libxkbcommon-x11-0 \
           libwayland-client0 libwayland-cursor0 libdecor-0-0 libdecor-0-plugin-1-cairo \
           libdbus-1-3 libatk1.0-0 libatk-bridge2.0-0; do
  [[ ",$depends" == *", $lib"* || "$depends" == "$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$depends" != *libsdl* && "$depends" != *libx11-6* ]] || fail "Depends names a library no longer used: $depends"
# The desktop's opener, which Help > Manual and Web start, is recommended.
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = xdg-utils ] || fail "Recommends is '$recommends', not xdg-utils"

root=$work/root
dpkg-deb -x "$deb" "$root"
device="usr/share/vazuvevo2/device/Program Files/vazuvevo2"
modules=$(cd "$root" && find usr/lib -path '*/vazuvevo2/vazuvevo2-*.so' | sort)
[ "$(echo "$modules" | sed 's|.*/||' | tr '\n' ' ')" = "vazuvevo2-a11y.so vazuvevo2-wayland.so vazuvevo2-x11.so " ] ||
  fail "the package's modules are: $modules"
for path in usr/bin/vazuvevo2 usr/bin/vazuvevo2-eval $modules \
            usr/share/applications/vazuvevo2.desktop \
            usr/share/metainfo/org.vazuvevo2.VazuVevo2.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/vazuvevo2.svg \
            usr/share/icons/hicolor/16x16/apps/vazuvevo2.png \
            usr/share/icons/hicolor/256x256/apps/vazuvevo2.png \
            usr/share/man/man1/vazuvevo2.1.gz usr/share/man/man1/vazuvevo2-eval.1.gz \
            usr/share/doc/vazuvevo2/copyright usr/share/doc/vazuvevo2/changelog.gz \
            "$device/vazuvevo2.txt" "$device/vazuvevo2.html"; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done
[ -z "$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside /usr"
for program in usr/bin/vazuvevo2 usr/bin/vazuvevo2-eval $modules; do
  file -b "$root/$program" | grep -q ', stripped' || fail "$program is not stripped"
  # Nothing of the source or build tree is compiled in.
  found=$(strings -a "$root/$program" | grep -F -e "$(realpath "$source_dir")" -e "$work/build" | head -n 3) || true
  [ -z "$found" ] || fail "$program holds a path of the tree: $found"
done
grep -q 'The VazuVevo2 developers' "$root/usr/share/doc/vazuvevo2/copyright" || fail "copyright holder"
grep -q 'MIT' "$root/usr/share/doc/vazuvevo2/copyright" || fail "copyright licence"
gzip -dc "$root/usr/share/doc/vazuvevo2/changelog.gz" | head -n 1 | grep -q '^vazuvevo2 (2.0)' || fail "changelog"

# The evaluator from the unpacked tree.
[ "$("$root/usr/bin/vazuvevo2-eval" --version)" = "vazuvevo2-eval 2.0" ] || fail "vazuvevo2-eval --version"
[ "$("$root/usr/bin/vazuvevo2-eval" '1+2*3' '#FF')" = $'7\n255' ] || fail "vazuvevo2-eval answers"

# The calculator, headless, from the unpacked tree: Help opens the manual
# beside it, and an expression is evaluated.
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
printf 'menu Help/Manual\nprint opened\ntype 6*7\nkey RETURN\nprint display 1002\n' >"$work/script"
out=$(env -u VAZUVEVO2_DEVICE_DIR VAZUVEVO2_HOST=headless VAZUVEVO2_SCRIPT="$work/script" \
      VAZUVEVO2_REGISTRY="$work/registry.reg" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
      "$root/usr/bin/vazuvevo2") || fail "the calculator failed"
want="opened: $root/$device/vazuvevo2.txt
display: 42 | D D"
[ "$out" = "$want" ] || fail "the calculator printed:
$out
instead of:
$want"
# Each desktop host's module is found beside the unpacked program and loads
# against it: without a display it is the module that says so, in one line,
# and the status is 1.
for host in x11 wayland; do
  status=0
  said=$(env DISPLAY= WAYLAND_DISPLAY= VAZUVEVO2_HOST=$host XDG_RUNTIME_DIR="$work/run" \
         XDG_STATE_HOME="$work/state" VAZUVEVO2_REGISTRY="$work/registry.reg" "$root/usr/bin/vazuvevo2" \
         2>&1 </dev/null) || status=$?
  [ "$status" = 1 ] && [ "$said" = "vazuvevo2: cannot open display" ] ||
    fail "the $host host without a display: status $status, said: $said"
done
# With its module gone, the unpacked program says so, although the build
# folder it was made in still holds one.
x11=$(echo "$modules" | grep /vazuvevo2-x11.so)
rm "$root/$x11"
status=0
said=$(env DISPLAY= WAYLAND_DISPLAY= VAZUVEVO2_HOST=x11 XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state" \
       VAZUVEVO2_REGISTRY="$work/registry.reg" "$root/usr/bin/vazuvevo2" 2>&1 </dev/null) || status=$?
[ "$status" = 2 ] && [ "$said" = "vazuvevo2: cannot load the desktop host: vazuvevo2-x11.so not found beside $root/usr/bin" ] ||
  fail "the x11 host without its module: status $status, said: $said"
echo "package $deb unpacked and run"
