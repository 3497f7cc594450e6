#!/usr/bin/env bash
# The desktop modules as an installed program finds them: the build
# installed into a temporary prefix (bin/ and lib/vazuvevo2/), then
#  - no path of the source or build tree in the installed programs and
#    modules (strings), unless SANITIZED is 1: the sanitizers' reports name
#    each source file as the compiler was given it;
#  - the X11 host's module found in lib/vazuvevo2/, else in bin/, and
#    nowhere else: with both gone the program says so, although the build
#    tree still holds one;
#  - each damaged module in its place: exit 2 with one line naming it,
#    before any window, never a signal.
#   module_damage_test.sh BUILD_DIR SOURCE_DIR [SANITIZED]
set -euo pipefail
build_dir=$(realpath "$1")
source_dir=$(realpath "$2")
sanitized=${3:-0}
work=$(mktemp -d /tmp/vz_module_damage_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "cmake --install failed"; }
bin=$prefix/bin
lib=$prefix/lib/vazuvevo2
module=$lib/vazuvevo2-x11.so
[ -f "$module" ] || fail "the install put no module at $module"

for file in "$bin"/vazuvevo2 "$bin"/vazuvevo2-eval "$lib"/*.so; do
  [ "$sanitized" = 1 ] && break
  found=$(strings -a "$file" | grep -F -e "$source_dir" -e "$build_dir" | head -n 3) || true
  [ -z "$found" ] || fail "${file#"$prefix"/} holds a path of the tree: $found"
done

# The X11 host without a display: status and every line said.
run() {
  status=0
  said=$(timeout 30 env DISPLAY= WAYLAND_DISPLAY= VAZUVEVO2_HOST=x11 XDG_RUNTIME_DIR="$work/run" \
         XDG_STATE_HOME="$work/state" VAZUVEVO2_REGISTRY="$work/registry.reg" "$bin/vazuvevo2" \
         2>&1 </dev/null) || status=$?
}
mkdir -m 700 "$work/run"
cp "$module" "$work/whole.so"

run
[ "$status" = 1 ] && [ "$said" = "vazuvevo2: cannot open display" ] ||
  fail "the installed module: status $status, said: $said"
mv "$module" "$bin/"
run
[ "$status" = 1 ] && [ "$said" = "vazuvevo2: cannot open display" ] ||
  fail "the module in bin/: status $status, said: $said"
rm "$bin/vazuvevo2-x11.so"
run
[ "$status" = 2 ] &&
  [ "$said" = "vazuvevo2: cannot load the desktop host: vazuvevo2-x11.so not found beside $bin" ] ||
  fail "no module: status $status, said: $said"

libm=$(ldd "$bin/vazuvevo2" | awk '$1 == "libm.so.6" { print $3 }')
[ -f "$libm" ] || fail "no libm.so.6 to copy"
# case | how the module's place is filled | the reason said
cases=(
  "cut 1 KiB|head -c 1024 whole.so >M|cut short inside a loadable segment"
  "cut 4 KiB|head -c 4096 whole.so >M|cut short inside a loadable segment"
  "cut 16 KiB|head -c 16384 whole.so >M|cut short inside a loadable segment"
  "cut 64 KiB|head -c 65536 whole.so >M|cut short inside a loadable segment"
  "cut inside its ELF header|head -c 40 whole.so >M|cut short inside its ELF header"
  "empty|: >M|empty"
  "text|echo 'not a module' >M|not an ELF file"
  "another library|cp '$libm' M|it lacks VzDesktopHostStart"
  "folder|mkdir M|a folder"
  "link loop|ln -s vazuvevo2-x11.so M|a loop of symbolic links"
  "FIFO|mkfifo M|not a regular file"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name make reason <<<"$entry"
  rm -rf "$module"
  (cd "$work" && eval "${make//M/\"\$module\"}")
  run
  want="vazuvevo2: the desktop module $module is damaged ($reason)"
  [ "$status" = 2 ] && [ "$said" = "$want" ] ||
    fail "$name: status $status, said:
$said
instead of:
$want"
done
echo "module_damage_test: ${#cases[@]} damaged modules, each one line and status 2"
