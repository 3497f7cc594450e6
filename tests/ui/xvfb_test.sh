#!/usr/bin/env bash
# The calculator in its desktop window under Xvfb: xdotool clicks the keys
# 6, ×, 7 and = of the on-screen keyboard (the window shows the device
# screen twice enlarged), a screenshot of the window is compared with the
# headless host's picture after the same taps, and a SIGTERM closes the
# program as the system would, which saves the history.
#   xvfb_test.sh CALCULATOR
set -euo pipefail
calculator=$1

if [ -z "${VZ_XVFB_INNER:-}" ]; then
  export VZ_XVFB_INNER=1
  # Display numbers from 160, apart from the other areas' Xvfb tests.
  exec xvfb-run -a -n 160 -s "-screen 0 800x800x24" "$0" "$@"
fi

dir=$(mktemp -d /tmp/vz-kbd-xvfb-XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/run"
mkdir "$dir/config" "$dir/headless"
export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config VAZUVEVO2_REGISTRY=$dir/registry.reg
fail() { echo "xvfb_test: $*" >&2; exit 1; }

# ImageMagick's tools, by their versioned names first: the plain names are
# alternatives that something else may hold.
magick_tool() { command -v "$1-im6.q16" || command -v "$1" || fail "ImageMagick's $1 is not installed"; }
im_import=$(magick_tool import)
im_convert=$(magick_tool convert)
im_compare=$(magick_tool compare)

headless() {   # headless SCRIPT: runs the calculator in the headless host, own registry and lock folder
  mkdir -p -m 700 "$dir/headless/run"
  printf '%s' "$1" | env -u VAZUVEVO2_SCRIPT VAZUVEVO2_HOST=headless VAZUVEVO2_REGISTRY=$dir/headless/registry.reg \
    XDG_RUNTIME_DIR=$dir/headless/run XDG_CONFIG_HOME=$dir/headless "$calculator"
}

# Where the keyboard is, and the device pixels of the centres of the keys.
# (Each run is over before the next starts: a copy still running would make
# the next one step aside.)
rects=$(headless $'print rect 1004\nprint rect 1002\n')
read -r _ kx ky _ _ _ dx0 dy0 dx1 dy1 <<<"$(echo $rects)"
[ -n "$dy1" ] || fail "no keyboard or display rectangle: $rects"
centre() {   # centre INDEX: "X Y" in device pixels
  echo $((kx + 8 + 32 * ($1 % 7) + 16)) $((ky + 20 * ($1 / 7) + 10))
}
keys=(19 20 10 33)   # 6, ×, 7, =

script=
for k in "${keys[@]}"; do script+="tap $(centre "$k")"$'\n'; done
headless "${script}shot $dir/reference.png"$'\n' >/dev/null

# The desktop window.
env -u VAZUVEVO2_HOST "$calculator" 2>"$dir/stderr" &
pid=$!
wid=
for _ in $(seq 300); do
  wid=$(xdotool search --name '^DolmCalculator2$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "the calculator's window did not appear on $DISPLAY: $(cat "$dir/stderr")"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq 480 ] && [ "$HEIGHT" -eq 640 ] || fail "window is ${WIDTH}x${HEIGHT}, not the screen twice enlarged"

for k in "${keys[@]}"; do
  read -r x y <<<"$(centre "$k")"
  xdotool mousemove --window "$wid" $((2 * x + 1)) $((2 * y + 1)) click 1
  sleep 0.2
done

# differing DEVICE-PICTURE CROP: pixels that differ in a part of the screen
differing() {
  "$im_compare" -metric AE \( "$dir/reference.png" -crop "$2" \) \( "$1" -crop "$2" \) null: 2>&1 || true
}
display_crop="$((dx1 - dx0))x$((dy1 - dy0))+$dx0+$dy0"
keyboard_crop="240x120+$kx+$ky"
# The window is read until its display shows the answer (a loaded machine
# may take a while to deliver the clicks), for ten seconds at most.
for _ in $(seq 50); do
  sleep 0.2
  "$im_import" -window "$wid" "$dir/window.png"
  "$im_convert" "$dir/window.png" -sample 50% "$dir/device.png"
  [ "$(differing "$dir/device.png" "$display_crop")" = 0 ] && break
done
d=$(differing "$dir/device.png" "$display_crop")
[ "$d" = 0 ] || fail "the display strip differs from the headless picture in $d pixels (expected 42 | D D)"
d=$(differing "$dir/device.png" "$keyboard_crop")
[ "$d" = 0 ] || fail "the keyboard differs from the headless picture in $d pixels"
# The editor may differ by its blinking caret only.
d=$(differing "$dir/device.png" "240x320+0+0")
[ "${d%%.*}" -le 40 ] || fail "the screen differs from the headless picture in $d pixels"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the calculator ended with status $status after SIGTERM"

# The evaluated expression was saved and comes back at the next start.
out=$(printf 'key UP\nprint text 1003\n' | env -u VAZUVEVO2_SCRIPT VAZUVEVO2_HOST=headless "$calculator")
[ "$out" = "text: 6*7" ] || fail "after the restart the history gave: $out"
echo "xvfb_test: ok"
