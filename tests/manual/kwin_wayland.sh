#!/usr/bin/env bash
# The Wayland host on kwin_wayland --virtual, which offers what weston 10
# lacks: wp_fractional_scale_v1 (with wp_viewporter), xdg_activation_v1 and
# xdg-decoration. Run by hand, outside ./check.sh (kwin is large, and the
# checks read the protocol log rather than the screen: kwin hands its
# screenshots out over D-Bus only).
#  - at an output scale of 1.5 the 480 x 640 logical window (scale 2, the
#    start scale that fits) is given the preferred scale 180/120, and gets a
#    720 x 960 buffer mapped to 480 x 640 by the viewport, at buffer scale 1;
#  - its picture is the headless host's at scale 3, pixel for pixel
#    ($VAZUVEVO2_SHOT_ON_EXIT, written as SIGTERM closes it, exit status 0);
#  - the compositor draws the decorations (server-side mode asked and given);
#  - a second copy hands its token to the first, which says it received
#    one and activates its surface with it; the second ends with status 0;
#  - the process runs one thread, and maps no libdecor.
#   tests/manual/kwin_wayland.sh [CALCULATOR]   (default build/ui/vazuvevo2)
#
# Debian's kwin_wayland carries the file capability cap_sys_resource. Where
# the process may not gain it (a container), exec fails with "Operation not
# permitted", so a copy without it is run instead; kwin uses its own Qt
# platform plugin only when its program's name ends in kwin_wayland, so the
# copy keeps the name.
set -euo pipefail
cd "$(dirname "$0")/../.."
calculator=$(realpath "${1:-build/ui/vazuvevo2}")
command -v kwin_wayland >/dev/null || { echo "kwin_wayland: install kwin-wayland" >&2; exit 2; }

dir=$(mktemp -d /tmp/vz-kwin-XXXXXX)
kwin_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "kwin_wayland: $*" >&2; exit 1; }
magick_tool() { command -v "$1-im6.q16" || command -v "$1" || fail "ImageMagick's $1 is not installed"; }
im_compare=$(magick_tool compare)

kwin=$(command -v kwin_wayland)
if ! "$kwin" --version >/dev/null 2>&1; then
  mkdir -p "$dir/kwin"
  cp "$kwin" "$dir/kwin/kwin_wayland"
  kwin=$dir/kwin/kwin_wayland
fi

mkdir -p -m 700 "$dir/run"
mkdir -p "$dir/config" "$dir/state"
export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
export VAZUVEVO2_REGISTRY=$dir/registry.reg
unset DISPLAY VAZUVEVO2_HOST VAZUVEVO2_SCALE
"$kwin" --virtual --socket vz-kwin --width 1800 --height 1500 --scale 1.5 --no-lockscreen \
  --no-global-shortcuts --no-kactivities >"$dir/kwin.log" 2>&1 &
kwin_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/vz-kwin" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/vz-kwin" ] || fail "kwin did not start: $(tail -n 5 "$dir/kwin.log")"
sleep 1
export WAYLAND_DISPLAY=vz-kwin

printf 'shot %s\n' "$dir/reference3.png" | env -u WAYLAND_DISPLAY VAZUVEVO2_HOST=headless VAZUVEVO2_SCALE=3 \
  VAZUVEVO2_REGISTRY=$dir/headless.reg "$calculator" >/dev/null

WAYLAND_DEBUG=client VAZUVEVO2_SHOT_ON_EXIT=$dir/shown.png "$calculator" 2>"$dir/first.log" &
pid=$!
for _ in $(seq 100); do grep -q 'wl_surface@[0-9]*\.commit' "$dir/first.log" && grep -q 'create_buffer' "$dir/first.log" && break; sleep 0.1; done
sleep 1
log() { grep -E "$1" "$dir/first.log" | head -n 1; }
echo "globals:     $(grep -oE 'global\([0-9]+, "(wp_fractional_scale_manager_v1|wp_viewporter|xdg_activation_v1|zxdg_decoration_manager_v1)"' "$dir/first.log" | grep -oE '"[a-z_0-9]+"' | tr '\n' ' ')"
echo "scale:       $(log 'preferred_scale\(1[0-9][0-9]\)' | grep -oE 'preferred_scale\([0-9]+\)' || true) (last: $(grep -oE 'preferred_scale\([0-9]+\)' "$dir/first.log" | tail -n 1))"
echo "bounds:      $(log 'configure_bounds' | grep -oE 'configure_bounds\([^)]*\)' || true)"
echo "buffer:      $(grep -oE 'create_buffer\(new id wl_buffer@[0-9]+, 0, [0-9]+, [0-9]+' "$dir/first.log" | tail -n 1 | grep -oE '[0-9]+, [0-9]+$')"
echo "viewport:    $(grep -oE 'set_destination\([0-9]+, [0-9]+\)' "$dir/first.log" | tail -n 1)"
echo "decoration:  asked $(log 'decoration_v1@[0-9]+\.set_mode' | grep -oE 'set_mode\([0-9]\)'), given $(log 'decoration_v1@[0-9]+\.configure' | grep -oE 'configure\([0-9]\)') (2: server side)"
grep -q 'preferred_scale(180)' "$dir/first.log" || fail "no preferred scale 180 (1.5)"
grep -qE 'create_buffer\(new id wl_buffer@[0-9]+, 0, 720, 960,' "$dir/first.log" || fail "no 720 x 960 buffer"
grep -q 'set_destination(480, 640)' "$dir/first.log" || fail "the viewport does not map to 480 x 640"
grep -qE 'decoration_v1@[0-9]+\.configure\(2\)' "$dir/first.log" || fail "the decorations are not the compositor's"
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
echo "threads:     $threads"
[ "$threads" -eq 1 ] || fail "the host runs $threads threads"
# With the frame drawn by the compositor, libdecor is never loaded.
! grep -q 'libdecor' "/proc/$pid/maps" || fail "libdecor is mapped although the compositor draws the frame"
echo "libdecor:    not mapped"

status=0
env -u WAYLAND_DEBUG XDG_ACTIVATION_TOKEN=xyz "$calculator" >"$dir/second.out" 2>"$dir/second.err" || status=$?
[ "$status" -eq 0 ] || fail "the second copy ended with status $status: $(cat "$dir/second.err")"
for _ in $(seq 50); do grep -q 'activate("xyz"' "$dir/first.log" && break; sleep 0.1; done
echo "raise:       $(grep -m1 '^vazuvevo2:' "$dir/first.log" || true); $(log 'activate\("xyz"' | grep -oE 'activate\([^)]*\)' || true)"
grep -q '^vazuvevo2: raise requested with an activation token' "$dir/first.log" || fail "the first copy did not log the token"
grep -q 'xdg_activation_v1@[0-9]*\.activate("xyz"' "$dir/first.log" || fail "the first copy did not activate with the token"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the calculator ended with status $status after SIGTERM"
d=$("$im_compare" -metric AE "$dir/reference3.png" "$dir/shown.png" null: 2>&1 || true)
echo "picture:     scale 3, $d pixels differ from the headless one (the caret may blink)"
[ "${d%%.*}" -le $((28 * 9)) ] 2>/dev/null || fail "the picture differs from the headless one at scale 3 in $d pixels"
echo "kwin_wayland: ok"
