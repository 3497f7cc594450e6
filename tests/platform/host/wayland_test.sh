#!/usr/bin/env bash
# The calculator on a real Wayland compositor, as a user meets it: weston
# nested in Xvfb through its x11 backend (which gives it a seat), and
# weston's headless backend (which has none).
#  - the window shows, framed by libdecor (weston draws no decorations), and
#    its picture equals the headless host's at its scale, pixel for pixel:
#    at scale 2 on an output of scale 1 (the start scale that fits), and at
#    scale 1 on an output of scale 2 (set_buffer_scale: a scale-2 picture);
#  - the process runs one thread and maps no SDL;
#  - keys typed with xdotool on the X display reach it through weston:
#    7 * 6 Enter shows 42, and the expression is in the saved history;
#  - the clipboard both ways with wl-copy and wl-paste: the evaluated
#    expression copied with Ctrl+C, and a text pasted with Ctrl+V;
#  - a second copy hands its activation token to the first, which says it
#    received one, and ends with status 0;
#  - asked for with no compositor there, it says so in one line and ends
#    with status 1;
#  - on the headless backend, with no seat, the window shows with its app id
#    and the program ends with status 0 on SIGTERM.
#   wayland_test.sh CALCULATOR
set -euo pipefail
calculator=$1

if [ -z "${VZ_WAYLAND_INNER:-}" ]; then
  export VZ_WAYLAND_INNER=1
  # Display numbers from 300, apart from the other areas' Xvfb tests.
  exec xvfb-run -a -n 300 -s "-screen 0 1280x1024x24" "$0" "$@"
fi
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

dir=$(mktemp -d /tmp/vz-wayland-XXXXXX)
pid=
weston_pid=
copy_pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$copy_pid" ] && kill "$copy_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'echo "wayland_test: line $LINENO failed: $BASH_COMMAND" >&2' ERR
fail() {
  echo "wayland_test: $*" >&2
  [ -f "$dir/weston.log" ] && tail -n 20 "$dir/weston.log" >&2
  exit 1
}

magick_tool() { command -v "$1-im6.q16" || command -v "$1" || fail "ImageMagick's $1 is not installed"; }
im_compare=$(magick_tool compare)
im_convert=$(magick_tool convert)

# No panel, no animations, no screen lock: the screen holds the window alone.
cat >"$dir/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
EOF

# Weston renders with GL (llvmpipe here): its pixman renderer's screenshots
# of a window framed by libdecor show the window's content white, while the
# X window shows it right.
#
# Each weston has its own runtime folder (mode 0700), and each part its own
# settings, lock and state folders.
start_weston() {   # start_weston NAME BACKEND-ARGS...
  local name=$1
  shift
  mkdir -p -m 700 "$dir/$name/run"
  mkdir -p "$dir/$name/config" "$dir/$name/state"
  export XDG_RUNTIME_DIR=$dir/$name/run XDG_CONFIG_HOME=$dir/$name/config XDG_STATE_HOME=$dir/$name/state
  export VAZUVEVO2_REGISTRY=$dir/$name/registry.reg WAYLAND_DISPLAY=vz-wayland
  weston --socket=vz-wayland --config="$dir/weston.ini" --debug --idle-time=0 "$@" >"$dir/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/vz-wayland" ] && grep -q "launching.*weston-desktop-shell\|Output .* enabled" "$dir/weston.log" &&
      break
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/vz-wayland" ] || fail "weston did not start: $(tail -n 5 "$dir/weston.log")"
  sleep 0.5
}

stop_weston() {
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
}

headless() {   # headless SCALE SCRIPT: the calculator in the headless host, own registry and lock folder
  mkdir -p -m 700 "$dir/headless/run"
  rm -f "$dir/headless/registry.reg"
  printf '%s' "$2" | env -u VAZUVEVO2_SCRIPT -u WAYLAND_DISPLAY VAZUVEVO2_HOST=headless VAZUVEVO2_SCALE="$1" \
    VAZUVEVO2_REGISTRY=$dir/headless/registry.reg XDG_RUNTIME_DIR=$dir/headless/run \
    XDG_CONFIG_HOME=$dir/headless XDG_STATE_HOME=$dir/headless "$calculator"
}

saved_history() {   # saved_history: the newest history entry of the current settings
  printf 'key UP\nprint text 1003\n' | env -u VAZUVEVO2_SCRIPT -u WAYLAND_DISPLAY VAZUVEVO2_HOST=headless "$calculator"
}

start_calculator() {   # start_calculator [VAR=VALUE...]: the calculator on weston, with no X display
  env -u DISPLAY -u VAZUVEVO2_HOST "$@" "$calculator" 2>"$dir/stderr" &
  pid=$!
}

close_calculator() {   # SIGTERM, and the program ends in order with status 0
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the calculator ended with status $status after SIGTERM: $(cat "$dir/stderr")"
}

screenshot() {   # screenshot FILE: the compositor's output, through weston's screenshooter
  mkdir -p "$dir/shots"
  rm -f "$dir/shots"/*.png
  (cd "$dir/shots" && weston-screenshooter >/dev/null 2>&1) || fail "weston-screenshooter failed"
  mv "$dir/shots"/*.png "$1"
}

# The top-left corner of the calculator's picture in a screenshot: where
# its top bar (navy) begins. Empty when it is not there.
picture_corner() {
  local box
  box=$("$im_convert" "$1" -fill black +opaque "#000080" -fill white -opaque "#000080" -format "%@" info:)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
  [ "${BASH_REMATCH[1]}" -gt 1 ] || return 0
  echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
}

# What may differ in a picture at scale 2: the editor's caret, which
# blinks (one unit by 14), and the pointer, which weston draws into its
# output where it last was (it does not hide it when the X pointer leaves
# its window, and at output scale 2 it draws it at half the X position).
allowed2=$((28 * 4 + 48 * 48 / 2))

# wait_for_picture REFERENCE SCALE [ALLOWED]: screenshots until the picture
# at that scale equals the reference (up to ALLOWED pixels, for the
# editor's blinking caret); sets corner_x and corner_y.
wait_for_picture() {
  local reference=$1 scale=$2 allowed=${3:-0} d=none corner
  # The pointer is moved off the window where weston lets it (a corner).
  xdotool mousemove 1199 999
  for _ in $(seq 50); do
    screenshot "$dir/screen.png"
    corner=$(picture_corner "$dir/screen.png")
    if [ -n "$corner" ]; then
      read -r corner_x corner_y <<<"$corner"
      "$im_convert" "$dir/screen.png" -crop "$((240 * scale))x$((320 * scale))+$corner_x+$corner_y" +repage \
        "$dir/window.png"
      d=$("$im_compare" -metric AE "$reference" "$dir/window.png" null: 2>&1 || true)
      [ "${d%%.*}" -le "$allowed" ] 2>/dev/null && return 0
    fi
    sleep 0.2
  done
  cp "$dir/screen.png" /tmp/vz-wayland-last-screen.png 2>/dev/null || true
  fail "the window's picture at scale $scale differs from the headless one in $d pixels (corner '${corner:-none}'; screen kept in /tmp/vz-wayland-last-screen.png)"
}

# A click at a device point of the picture at its scale (the screenshot's
# pixels are the X window's, which lies at the screen's corner). Weston
# takes the motion in before the button.
click_device() {   # click_device X Y SCALE
  local s=$3
  xdotool mousemove $((corner_x + $1 * s + s / 2)) $((corner_y + $2 * s + s / 2))
  sleep 0.1
  xdotool click 1
}

# The device rectangles the checks look at.
rects=$(headless 1 $'print rect 1002\nprint rect 1003\n')
read -r _ dx0 dy0 dx1 dy1 _ ex0 ey0 ex1 ey1 <<<"$(echo $rects)"
[ -n "$ey1" ] || fail "no display or editor rectangle: $rects"

# ---------------------------------------------------------------- no compositor

# Asked for by name where no compositor answers: one line, status 1, and
# no settings written.
mkdir -p -m 700 "$dir/none/run"
status=0
env -u DISPLAY VAZUVEVO2_HOST=wayland WAYLAND_DISPLAY=vz-nobody XDG_RUNTIME_DIR=$dir/none/run \
  XDG_CONFIG_HOME=$dir/none VAZUVEVO2_REGISTRY=$dir/none/registry.reg "$calculator" >"$dir/out" 2>"$dir/err" ||
  status=$?
[ "$status" -eq 1 ] || fail "with no compositor the status was $status, not 1"
[ "$(cat "$dir/err")" = "vazuvevo2: cannot open display" ] || fail "with no compositor it said: $(cat "$dir/err")"
[ ! -e "$dir/none/registry.reg" ] || fail "a start that found no compositor wrote the settings"

# ---------------------------------------------------------------- weston in Xvfb, scale 1

start_weston nested --backend=x11-backend.so --width=1200 --height=1000
headless 2 "shot $dir/reference2.png"$'\n' >/dev/null
start_calculator
wait_for_picture "$dir/reference2.png" 2 "$allowed2"
grep -q "libdecor" /proc/"$pid"/maps || fail "the window is not framed by libdecor"
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
[ "$threads" -eq 1 ] || fail "the Wayland host runs $threads threads"
! grep -qi "libSDL" "/proc/$pid/maps" || fail "the Wayland host maps SDL"

# Keys through weston: the editor is clicked (weston gives the window the
# keyboard), then 7 * 6 Enter.
click_device $(((ex0 + ex1) / 2)) $(((ey0 + ey1) / 2)) 2
xdotool key --delay 50 7 asterisk 6 Return
headless 2 $'type 7*6\nkey RETURN\n'"shot $dir/answer2.png"$'\n' >/dev/null
display_crop="$((2 * (dx1 - dx0)))x$((2 * (dy1 - dy0)))+$((2 * dx0))+$((2 * dy0))"
for _ in $(seq 50); do
  screenshot "$dir/screen.png"
  "$im_convert" "$dir/screen.png" -crop "480x640+$corner_x+$corner_y" +repage "$dir/window.png"
  d=$("$im_compare" -metric AE \( "$dir/answer2.png" -crop "$display_crop" \) \( "$dir/window.png" -crop "$display_crop" \) null: 2>&1 || true)
  [ "$d" = 0 ] && break
  sleep 0.2
done
[ "$d" = 0 ] || fail "after 7 * 6 Enter the display strip differs from the headless one in $d pixels (42 expected)"

# The clipboard out: Ctrl+C copies the evaluated expression (selected).
xdotool key ctrl+c
out=
for _ in $(seq 20); do
  out=$(timeout 5 wl-paste --no-newline 2>/dev/null || true)
  [ "$out" = "7*6" ] && break
  sleep 0.2
done
[ "$out" = "7*6" ] || fail "wl-paste gave '$out', not the copied 7*6"
# And in: wl-copy's text pasted with Ctrl+V, then evaluated. (wl-copy and
# wl-paste take the keyboard for a moment: the editor is clicked again.)
# (wl-copy serves the text in the foreground, so that it is ended by its pid.)
printf '12+30' >"$dir/copied"
wl-copy --foreground <"$dir/copied" &
copy_pid=$!
sleep 0.5
click_device $(((ex0 + ex1) / 2)) $(((ey0 + ey1) / 2)) 2
# The click put the caret in the editor: its 7*6 is deleted first.
xdotool key --delay 50 End BackSpace BackSpace BackSpace ctrl+v Return
sleep 1
close_calculator
out=$(saved_history)
[ "$out" = "text: 12+30" ] || fail "after the paste and Enter the newest history entry is: $out"
kill "$copy_pid" 2>/dev/null || true
wait "$copy_pid" 2>/dev/null || true
copy_pid=

# ---------------------------------------------------------------- a second copy

start_calculator
wait_for_picture "$dir/reference2.png" 2 "$allowed2"
status=0
env -u DISPLAY -u VAZUVEVO2_HOST XDG_ACTIVATION_TOKEN=xyz "$calculator" >"$dir/second.out" 2>"$dir/second.err" ||
  status=$?
[ "$status" -eq 0 ] || fail "the second copy ended with status $status: $(cat "$dir/second.err")"
for _ in $(seq 50); do
  grep -q "raise requested with an activation token" "$dir/stderr" && break
  sleep 0.1
done
grep -q "raise requested with an activation token" "$dir/stderr" ||
  fail "the first copy did not say it received the token: $(cat "$dir/stderr")"
kill -0 "$pid" || fail "the first copy ended when the second started"
close_calculator
stop_weston

# ---------------------------------------------------------------- an output of scale 2

# Weston's output is 600 x 500 logical in a 1200 x 1000 X window: the start
# scale that fits is 1, and the buffer has twice its size.
start_weston scaled --backend=x11-backend.so --width=600 --height=500 --scale=2
start_calculator
wait_for_picture "$dir/reference2.png" 2 "$allowed2"
close_calculator
stop_weston

# ---------------------------------------------------------------- no seat

start_weston seatless --backend=headless-backend.so --use-gl --width=1000 --height=1000
start_calculator WAYLAND_DEBUG=client
wait_for_picture "$dir/reference2.png" 2 "$allowed2"
close_calculator
grep -q 'set_app_id("vazuvevo2")' "$dir/stderr" || fail "the window's app id is not vazuvevo2"
grep -q 'wl_seat' "$dir/stderr" && fail "a seat was bound on a compositor that has none"
stop_weston
echo "wayland_test: ok"
