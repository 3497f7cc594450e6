#!/usr/bin/env bash
# The calculator in its desktop window under Xvfb, as a user meets it:
#  - started without a display, or with one that cannot be reached (found
#    only once the program has built its windows when a scale is set), it
#    says why and exits 1 having written no settings, and a start on the
#    display right after it works (it holds no single-instance lock);
#  - its first picture, at scales 1 and 3 and at the one that fits the
#    display (2), equals the headless host's picture at that scale;
#  - a second copy hands over to the first and ends without ever mapping a
#    window of its own; the first raises its window through the window
#    manager (_NET_ACTIVE_WINDOW on the root) with the time of the second's
#    launch, and both launches' startup notification is ended;
#  - the window carries the class vazuvevo2, the program's icon and the
#    screen at scale 1 as its minimum size, presents through shared memory
#    without OpenGL or SDL, on one thread;
#  - on a display without MIT-SHM the first picture is the same;
#  - a paste from an owner that sends its text only in INCR steps reads
#    the steps and the editor keeps its 511 characters; an owner of Latin-1
#    text alone is read as STRING; an owner that stops answering midway
#    costs the paste, not the program;
#  - on the us layout's intl variant, set while the program runs, a dead
#    acute then e types é; a copy is offered as UTF8_STRING and STRING
#    (Latin-1);
#  - at scale 2 xdotool clicks the keys 6, ×, 7 and = of the on-screen
#    keyboard, and a screenshot of the window equals the headless host's
#    picture at scale 2 after the same taps;
#  - a SIGTERM closes the program as the system would, which saves the
#    history; so do the window manager's close (WM_DELETE_WINDOW) and the
#    window destroyed by another client;
#  - started at scales 2 and 3, the window is resized to a size that is no
#    whole multiple of the screen and then to the whole display; each time
#    the picture is drawn again at the scale that fits, centred, and a click
#    on the visible centre of "4" types 4; the scale of the last resize is
#    remembered for the next start;
#  - Xft.dpi sets the start scale, and the work area (_NET_WORKAREA) holds
#    it and VAZUVEVO2_SCALE to what fits.
#   xvfb_test.sh CALCULATOR ROOT_WATCH INCR_OWNER CLIP_READ WM_DELETE
set -euo pipefail
calculator=$1
root_watch=$2
incr_owner=$3
clip_read=$4
wm_delete=$5

if [ -z "${VZ_XVFB_INNER:-}" ]; then
  export VZ_XVFB_INNER=1
  # Display numbers from 160, apart from the other areas' Xvfb tests.
  exec xvfb-run -a -n 160 -s "-screen 0 1280x1024x24" "$0" "$@"
fi
screen_w=1280
screen_h=1024
# The display is up before the first window asks for it.
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

dir=$(mktemp -d /tmp/vz-kbd-xvfb-XXXXXX)
pid=
helpers=()   # the test's own X clients still running
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  for helper in "${helpers[@]}"; do kill "$helper" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'echo "xvfb_test: line $LINENO failed: $BASH_COMMAND" >&2' ERR
fail() { echo "xvfb_test: $*" >&2; exit 1; }

# A fresh registry, lock and configuration folder for each part.
use_fresh_settings() {   # use_fresh_settings NAME
  mkdir -p -m 700 "$dir/$1/run"
  mkdir -p "$dir/$1/config"
  export XDG_RUNTIME_DIR=$dir/$1/run XDG_CONFIG_HOME=$dir/$1/config XDG_STATE_HOME=$dir/$1/state \
    VAZUVEVO2_REGISTRY=$dir/$1/registry.reg
}

# ImageMagick's tools, by their versioned names first: the plain names are
# alternatives that something else may hold.
magick_tool() { command -v "$1-im6.q16" || command -v "$1" || fail "ImageMagick's $1 is not installed"; }
im_import=$(magick_tool import)
im_compare=$(magick_tool compare)
im_convert=$(magick_tool convert)

headless() {   # headless SCALE SCRIPT: the calculator in the headless host, own registry and lock folder
  mkdir -p -m 700 "$dir/headless/run"
  rm -f "$dir/headless/registry.reg"
  printf '%s' "$2" | env -u VAZUVEVO2_SCRIPT VAZUVEVO2_HOST=headless VAZUVEVO2_SCALE="$1" \
    VAZUVEVO2_REGISTRY=$dir/headless/registry.reg XDG_RUNTIME_DIR=$dir/headless/run \
    XDG_CONFIG_HOME=$dir/headless XDG_STATE_HOME=$dir/headless/state "$calculator"
}

# Where the keyboard is, and the device units of the centres of the keys.
# (Each run is over before the next starts: a copy still running would make
# the next one step aside.)
rects=$(headless 1 $'print rect 1004\nprint rect 1002\nprint rect 1003\n')
read -r _ kx ky _ _ _ dx0 dy0 dx1 dy1 _ ex0 ey0 ex1 ey1 <<<"$(echo $rects)"
[ -n "$ey1" ] || fail "no keyboard, display or editor rectangle: $rects"
centre() {   # centre INDEX: "X Y" in device units
  echo $((kx + 8 + 32 * ($1 % 7) + 16)) $((ky + 20 * ($1 / 7) + 10))
}

start_window() {   # start_window SCALE [VAR=VALUE...]: the desktop window; sets pid and wid
  local scale=$1
  shift
  env -u VAZUVEVO2_HOST VAZUVEVO2_SCALE="$scale" "$@" "$calculator" 2>"$dir/stderr" &
  pid=$!
  wid=
  # Mapped, not only named: with no window manager the keys go to the
  # window under the pointer, and one not yet viewable loses them.
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --name '^DolmCalculator2$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "the calculator's window did not appear on $DISPLAY: $(cat "$dir/stderr")"
  sleep 0.5
}

close_window() {   # close_window: SIGTERM, and the program ends in order
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the calculator ended with status $status after SIGTERM"
}

saved_history() {   # saved_history: the newest history entry of the current settings
  printf 'key UP\nprint text 1003\n' | env -u VAZUVEVO2_SCRIPT VAZUVEVO2_HOST=headless "$calculator"
}

# ---------------------------------------------------------------- no display

use_fresh_settings nodisplay
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u VAZUVEVO2_HOST "$calculator" >"$dir/out" 2>"$dir/err" || status=$?
[ "$status" -eq 1 ] || fail "without a display the status was $status, not 1"
[ "$(cat "$dir/err")" = "vazuvevo2: cannot open display" ] || fail "without a display it said: $(cat "$dir/err")"
# A display that cannot be reached, with the window opened beside the
# program's start (a scale set) and before it (the scale left to the desktop).
for scale in 2 ""; do
  status=0
  env -u VAZUVEVO2_HOST -u WAYLAND_DISPLAY DISPLAY=:4095 VAZUVEVO2_SCALE="$scale" "$calculator" \
    >"$dir/out" 2>"$dir/err" || status=$?
  [ "$status" -eq 1 ] || fail "with an unreachable display at scale '$scale' the status was $status, not 1"
  [ "$(cat "$dir/err")" = "vazuvevo2: cannot open display" ] ||
    fail "with an unreachable display at scale '$scale' it said: $(cat "$dir/err")"
  [ ! -e "$VAZUVEVO2_REGISTRY" ] || fail "a start that found no display at scale '$scale' wrote the settings"
done
# Right after, with the same lock folder, the desktop start works.
start_window 2
class=$(xprop -id "$wid" WM_CLASS)
[[ "$class" == *'"vazuvevo2", "vazuvevo2"'* ]] || fail "WM_CLASS is $class"
# The picture goes through shared memory with no OpenGL or SDL mapped,
# and the process runs one thread.
if grep -qE '/(libGL|libGLX|libEGL|libLLVM|libSDL)[^/]*\.so|_dri\.so' "/proc/$pid/maps"; then
  fail "the desktop host loaded OpenGL or SDL: $(grep -oE '[^/]*(libGL|libGLX|libEGL|libLLVM|libSDL|_dri)[^/]*\.so[^ ]*' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
fi
grep -q 'memfd:vazuvevo2-frame' "/proc/$pid/maps" || fail "the desktop host does not present through MIT-SHM"
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
[ "$threads" -eq 1 ] || fail "the desktop host runs $threads threads"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
[[ "$hints" == *"minimum size: 240 by 320"* ]] || fail "the window's minimum size is not scale 1: $hints"
icon=$(xprop -id "$wid" _NET_WM_ICON)
[[ "$icon" == *"Icon ("* ]] || fail "the window has no icon: ${icon:0:80}"
close_window

# ---------------------------------------------------------------- the first picture

# differing_whole REFERENCE PICTURE: pixels that differ between the two
differing_whole() { "$im_compare" -metric AE "$1" "$2" null: 2>&1 || true; }
# VAZUVEVO2_SCALE, and the scale the window shows: unset, the largest whose
# window fits 90 % of the display's height.
for case in 1:1 3:3 :2; do
  asked=${case%%:*} scale=${case##*:}
  use_fresh_settings "first$scale"
  headless "$scale" "shot $dir/first-reference.png"$'\n' >/dev/null
  start_window "$asked"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -eq $((240 * scale)) ] && [ "$HEIGHT" -eq $((320 * scale)) ] ||
    fail "asked for scale '$asked' the window is ${WIDTH}x${HEIGHT}, not the screen at scale $scale"
  # The editor's caret (one unit by 14) may blink: shown in one picture only.
  for _ in $(seq 50); do
    "$im_import" -window "$wid" "$dir/first.png"
    d=$(differing_whole "$dir/first-reference.png" "$dir/first.png")
    [ "${d%%.*}" -le $((28 * scale * scale)) ] 2>/dev/null && break
    sleep 0.2
  done
  [ "${d%%.*}" -le $((28 * scale * scale)) ] 2>/dev/null ||
    fail "asked for scale '$asked' the first picture differs from the headless one in $d pixels"
  close_window
done

# ---------------------------------------------------------------- a second copy

# The second copy hands over to the first: it never maps a window (the
# root window's substructure shows every top-level window mapped). The
# root's client messages show what a window manager and a launcher get:
# the first copy's startup notification ended once its window shows, and
# at the hand-over the second's ended and the first window raised with the
# time of the second launch.
use_fresh_settings second
"$root_watch" >"$dir/root" &
helpers+=($!)
for _ in $(seq 50); do grep -q ready "$dir/root" && break; sleep 0.1; done
start_window 2 DESKTOP_STARTUP_ID="first launch_TIME7"
xev -root -event substructure >"$dir/xev" 2>&1 &
xev_pid=$!
sleep 0.3
status=0
env -u VAZUVEVO2_HOST VAZUVEVO2_SCALE=2 DESKTOP_STARTUP_ID=test_TIME12345 "$calculator" >"$dir/out" 2>"$dir/err" ||
  status=$?
for _ in $(seq 50); do grep -q _NET_ACTIVE_WINDOW "$dir/root" && break; sleep 0.1; done
sleep 0.3
kill "$xev_pid"
wait "$xev_pid" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "the second copy ended with status $status: $(cat "$dir/err")"
! grep -qE '^vazuvevo2:' "$dir/err" || fail "the second copy said: $(cat "$dir/err")"
# The raise's client message shows that xev was listening.
grep -q ClientMessage "$dir/xev" || fail "the root window's events were not seen: $(head -c 300 "$dir/xev")"
! grep -q MapNotify "$dir/xev" || fail "the second copy mapped a window: $(grep -A1 MapNotify "$dir/xev")"
kill -0 "$pid" || fail "the first copy ended when the second started"
grep -qx "_NET_ACTIVE_WINDOW $(printf '0x%x' "$wid") 1 12345 0 0 0" "$dir/root" ||
  fail "the first copy's window was not raised with the second launch's time: $(cat "$dir/root")"
grep -qx 'startup 0x[0-9a-f]* remove: ID="first launch_TIME7"' "$dir/root" ||
  fail "the first launch's startup notification was not ended: $(cat "$dir/root")"
grep -qx 'startup 0x[0-9a-f]* remove: ID=test_TIME12345' "$dir/root" ||
  fail "the second launch's startup notification was not ended: $(cat "$dir/root")"
[ "$(grep -c '^startup' "$dir/root")" -eq 2 ] || fail "startup notification was ended more than once: $(cat "$dir/root")"
close_window

# ---------------------------------------------------------------- the window at scale 2

use_fresh_settings scale2
keys=(19 20 10 33)   # 6, ×, 7, =
script=
for k in "${keys[@]}"; do script+="tap $(centre "$k")"$'\n'; done
headless 2 "${script}shot $dir/reference.png"$'\n' >/dev/null

start_window 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq 480 ] && [ "$HEIGHT" -eq 640 ] || fail "window is ${WIDTH}x${HEIGHT}, not the screen at scale 2"
for k in "${keys[@]}"; do
  read -r x y <<<"$(centre "$k")"
  xdotool mousemove --window "$wid" $((2 * x + 1)) $((2 * y + 1)) click 1
  sleep 0.2
done

# differing PICTURE CROP: pixels that differ in a part of the window (physical pixels)
differing() {
  "$im_compare" -metric AE \( "$dir/reference.png" -crop "$2" \) \( "$1" -crop "$2" \) null: 2>&1 || true
}
display_crop="$((2 * (dx1 - dx0)))x$((2 * (dy1 - dy0)))+$((2 * dx0))+$((2 * dy0))"
keyboard_crop="480x240+$((2 * kx))+$((2 * ky))"
# The window is read until its display shows the answer (a loaded machine
# may take a while to deliver the clicks), for ten seconds at most.
for _ in $(seq 50); do
  sleep 0.2
  "$im_import" -window "$wid" "$dir/window.png"
  [ "$(differing "$dir/window.png" "$display_crop")" = 0 ] && break
done
d=$(differing "$dir/window.png" "$display_crop")
[ "$d" = 0 ] || fail "the display strip differs from the headless picture in $d pixels (expected 42 | D D)"
d=$(differing "$dir/window.png" "$keyboard_crop")
[ "$d" = 0 ] || fail "the keyboard differs from the headless picture in $d pixels"
# The editor may differ by its blinking caret only (2 x 2 pixels per unit).
d=$(differing "$dir/window.png" "480x640+0+0")
[ "${d%%.*}" -le 160 ] || fail "the screen differs from the headless picture in $d pixels"
close_window

# The evaluated expression was saved and comes back at the next start.
out=$(saved_history)
[ "$out" = "text: 6*7" ] || fail "after the restart the history gave: $out"

# The window manager's close button, and the window destroyed under the
# program, close it in order too.
for how in delete destroy; do
  use_fresh_settings "close-$how"
  start_window 2
  xdotool mousemove --window "$wid" $((ex0 + ex1)) $((ey0 + ey1)) type "8*8"
  sleep 0.3
  if [ "$how" = delete ]; then "$wm_delete" "$wid"; else xdotool windowclose "$wid"; fi
  status=0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$pid" 2>/dev/null || fail "the calculator still runs after the window's $how"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "after the window's $how the calculator ended with status $status"
  out=$(saved_history)
  [ "$out" = "text: 8*8" ] || fail "after the window's $how the history gave: $out"
done

# ---------------------------------------------------------------- resizing

# colour_at FILE X Y: the pixel as #RRGGBB
colour_at() { "$im_convert" "$1" -format "%[hex:u.p{$2,$3}]" info:; }

# resize_and_tap_four W H: the window resized to W x H at (0, 0), then a
# click on the visible centre of "4" (key 17), found from the scale that
# fits and the centred picture. A loaded machine may take a while to redraw
# or to deliver the click, so both are waited for (ten seconds at most).
resize_and_tap_four() {
  xdotool windowmove "$wid" 0 0 windowsize "$wid" "$1" "$2"
  local s=$(($1 / 240 < $2 / 320 ? $1 / 240 : $2 / 320))
  [ "$s" -le 4 ] || s=4
  local ox=$((($1 - 240 * s) / 2)) oy=$((($2 - 320 * s) / 2)) why=
  for _ in $(seq 50); do
    sleep 0.2
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    if [ "$WIDTH" -ne "$1" ] || [ "$HEIGHT" -ne "$2" ]; then why="the window is ${WIDTH}x${HEIGHT}, not $1x$2"; continue; fi
    "$im_import" -window "$wid" "$dir/resized.png"
    # Plain margins; the top bar begins at the picture's corner and the
    # keyboard's top-left frame line lies where the scale puts it.
    if [ "$(colour_at "$dir/resized.png" 0 0)" != 303030 ]; then why="no plain margin at $1x$2"; continue; fi
    if [ "$(colour_at "$dir/resized.png" "$ox" "$oy")" != 000080 ]; then
      why="the picture does not start at $ox,$oy at $1x$2"; continue
    fi
    if [ "$(colour_at "$dir/resized.png" $((ox + s * (kx + 8))) $((oy + s * ky)))" != 000000 ]; then
      why="the keyboard is not at scale $s at $1x$2"; continue
    fi
    why=
    break
  done
  [ -z "$why" ] || fail "$why"
  local editor="$((s * (ex1 - ex0)))x$((s * (ey1 - ey0)))+$((ox + s * ex0))+$((oy + s * ey0))"
  "$im_convert" "$dir/resized.png" -crop "$editor" +repage "$dir/editor-before.png"
  read -r x y <<<"$(centre 17)"
  xdotool mousemove --window "$wid" $((ox + s * x + s / 2)) $((oy + s * y + s / 2)) click 1
  for _ in $(seq 50); do
    sleep 0.2
    "$im_import" -window "$wid" "$dir/clicked.png"
    "$im_convert" "$dir/clicked.png" -crop "$editor" +repage "$dir/editor-after.png"
    # More than the blinking caret (one unit by a 14-unit line) can change.
    local changed
    changed=$("$im_compare" -metric AE "$dir/editor-before.png" "$dir/editor-after.png" null: 2>&1 || true)
    [ "${changed%%.*}" -gt $((20 * s * s)) ] 2>/dev/null && return
  done
  fail "the click on 4 at $1x$2 changed nothing in the editor"
}

for start in 2 3; do
  use_fresh_settings "resize$start"
  start_window "$start"
  if [ "$start" -eq 2 ]; then resize_and_tap_four 777 1001; else resize_and_tap_four 611 853; fi
  resize_and_tap_four "$screen_w" "$screen_h"
  close_window
  out=$(saved_history)
  [ "$out" = "text: 44" ] || fail "after the clicks on 4 at start scale $start the editor held: $out"
  # The scale the window was last resized to (3 on the whole display) is
  # remembered, and the next start without VAZUVEVO2_SCALE takes it.
  [ "$(cat "$XDG_STATE_HOME/vazuvevo2/window")" = "scale 3" ] ||
    fail "after resizing at start scale $start the window state is: $(cat "$XDG_STATE_HOME/vazuvevo2/window")"
done
start_window ""
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq 720 ] && [ "$HEIGHT" -eq 960 ] || fail "the remembered scale 3 gave a ${WIDTH}x${HEIGHT} window"
close_window

# ---------------------------------------------------------------- the desktop's scale

# Xft.dpi 192 asks for scale 4; a work area 1000 high (nine tenths: 900)
# holds scale 2 at most, and VAZUVEVO2_SCALE is reduced to it with a line.
scale_case() {   # scale_case ASKED WIDTH HEIGHT LINES: the window's size and the lines on standard error
  start_window "$1"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -eq "$2" ] && [ "$HEIGHT" -eq "$3" ] ||
    fail "with $(xprop -root RESOURCE_MANAGER _NET_WORKAREA | tr '\n' ' ') and scale '$1' the window is ${WIDTH}x${HEIGHT}"
  [ "$(wc -l <"$dir/stderr")" -eq "$4" ] || fail "at scale '$1' the program said: $(cat "$dir/stderr")"
  close_window
}
use_fresh_settings desktopscale
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
scale_case "" 960 1280 0
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1280,1000
scale_case "" 480 640 0
scale_case 4 480 640 1
xprop -root -remove _NET_WORKAREA
xprop -root -remove RESOURCE_MANAGER
# ---------------------------------------------------------------- a display without MIT-SHM

# A server started without the extension, as a display over the network
# is: the picture goes out in plain PutImage requests and is the same.
noshm_display=
for n in $(seq 161 199); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 800x800x24 -extension MIT-SHM -nolisten tcp >/dev/null 2>&1 &
  noshm_pid=$!
  for _ in $(seq 50); do
    DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$noshm_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$noshm_pid" 2>/dev/null && DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
    noshm_display=:$n
    helpers+=("$noshm_pid")
    break
  fi
done
[ -n "$noshm_display" ] || fail "no display without MIT-SHM could be started"
! DISPLAY=$noshm_display xdpyinfo | grep -q MIT-SHM || fail "$noshm_display offers MIT-SHM"
use_fresh_settings noshm
headless 2 "shot $dir/noshm-reference.png"$'\n' >/dev/null
main_display=$DISPLAY
export DISPLAY=$noshm_display
start_window 2
! grep -q 'memfd:vazuvevo2-frame' "/proc/$pid/maps" || fail "shared memory was mapped without MIT-SHM"
for _ in $(seq 50); do
  "$im_import" -window "$wid" "$dir/noshm.png"
  d=$(differing_whole "$dir/noshm-reference.png" "$dir/noshm.png")
  [ "${d%%.*}" -le 112 ] 2>/dev/null && break
  sleep 0.2
done
[ "${d%%.*}" -le 112 ] 2>/dev/null || fail "without MIT-SHM the picture differs from the headless one in $d pixels"
close_window
export DISPLAY=$main_display

# ---------------------------------------------------------------- pasting from an INCR owner

digits=
while [ ${#digits} -lt 600 ]; do digits+=1234567890; done
# paste_from SIZE CHUNK [STALL]: Ctrl+V into the editor while the test's
# owner holds CLIPBOARD; waits for the owner's log to show LAST, then
# closes the program. Sets out to the saved editor text.
paste_from() {
  local last=$1
  shift
  rm -f "$dir/incr.log"
  "$incr_owner" "$dir/incr.log" "$@" &
  local owner=$!
  helpers+=("$owner")
  for _ in $(seq 50); do grep -q ready "$dir/incr.log" 2>/dev/null && break; sleep 0.1; done
  start_window 2
  xdotool mousemove --window "$wid" $((ex0 + ex1)) $((ey0 + ey1)) key ctrl+v
  for _ in $(seq 50); do grep -qx "$last" "$dir/incr.log" && break; sleep 0.1; done
  # An owner that stalls is given up after a second.
  sleep 1.5
  close_window
  kill "$owner"
  wait "$owner" 2>/dev/null || true
  out=$(saved_history)
}
use_fresh_settings incr
# All of a small text comes, and the editor keeps what fits.
paste_from end 2000 300
grep -qx 'request UTF8_STRING' "$dir/incr.log" || fail "the text was not asked for as UTF8_STRING: $(cat "$dir/incr.log")"
[ "$(grep -c '^chunk' "$dir/incr.log")" -eq 7 ] && grep -qx 'chunk 7 200' "$dir/incr.log" ||
  fail "not every INCR step was asked for: $(cat "$dir/incr.log")"
[ "$out" = "text: ${digits:0:511}" ] || fail "the INCR paste left the editor with: $out"
# Of a large one, reading stops well past the editor's limit.
paste_from 'chunk 16 4096' 1048576 4096
steps=$(grep -c '^chunk' "$dir/incr.log")
[ "$steps" -ge 16 ] && [ "$steps" -le 20 ] && ! grep -qx end "$dir/incr.log" ||
  fail "reading a large INCR text did not stop after 64 KiB: $steps steps"
[ "$out" = "text: ${digits:0:511}" ] || fail "the large INCR paste left the editor with: $out"
# An owner of Latin-1 text only: STRING is asked for next, and é comes whole.
paste_from end 2000 300 -1 latin1
grep -qx 'request UTF8_STRING' "$dir/incr.log" && grep -qx 'request STRING' "$dir/incr.log" ||
  fail "UTF8_STRING then STRING were not asked for: $(cat "$dir/incr.log")"
[ "$out" = "text: é${digits:1:510}" ] || fail "the Latin-1 paste left the editor with: $out"
# An owner that stops answering: what came is kept, and the program goes on.
paste_from 'chunk 2 100' 2000 100 2
[ "$(grep -c '^chunk' "$dir/incr.log")" -eq 2 ] || fail "the stalling owner sent: $(cat "$dir/incr.log")"
[ "$out" = "text: ${digits:0:200}" ] || fail "after the owner stalled the editor held: $out"

# ---------------------------------------------------------------- a dead key, and copying

# The layout changes while the program runs; Compose comes from the locale.
use_fresh_settings deadkey
start_window 2 LC_ALL=C.UTF-8
setxkbmap us -variant intl
sleep 0.3
xdotool mousemove --window "$wid" $((ex0 + ex1)) $((ey0 + ey1)) key dead_acute e
sleep 0.3
setxkbmap us
# What the editor copies is offered as UTF-8 and as Latin-1.
xdotool type '+1'
xdotool key shift+Home ctrl+c
sleep 0.3
targets=$("$clip_read" TARGETS | tr '\n' ' ') || fail "the copied text was not offered"
[[ " $targets" == *" UTF8_STRING "* && " $targets" == *" STRING "* ]] || fail "the copy offered: $targets"
[ "$("$clip_read" UTF8_STRING | od -An -tx1 | tr -d ' \n')" = c3a92b31 ] || fail "the copy as UTF8_STRING was wrong"
[ "$("$clip_read" STRING | od -An -tx1 | tr -d ' \n')" = e92b31 ] || fail "the copy as STRING was wrong"
close_window
out=$(saved_history)
[ "$out" = "text: é+1" ] || fail "dead_acute then e on us intl typed: $out"
! "$clip_read" UTF8_STRING >/dev/null 2>&1 || fail "the copy outlived the program"

echo "xvfb_test: ok"
