#!/usr/bin/env bash
# Help > Manual in the desktop window under Xvfb, with the desktop's opener
# stood in for by a script on the PATH, as a user meets it:
#  - an opener that exits 4 at once: a message box "cannot open PATH"
#    shows, PATH being the file on disk that the opener was handed, and the
#    window's picture is the headless host's picture of that box;
#  - an opener that exits 4 only after 10 seconds (xdg-open waiting for
#    the viewer it started): no box shows, neither before its end nor
#    after, and the opener is reaped (no zombie stays);
#  - a PATH that is empty: the same box as the first, at once;
#  - without VAZUVEVO2_DEVICE_DIR, the path the opener is handed and the
#    box names is the build's own manual, which exists.
# The box's picture in the headless host is taken with the manual moved
# away, so that ShellExecuteEx fails there on the same path.
#   opener_xvfb_test.sh CALCULATOR
set -euo pipefail
calculator=$1

dir=$(mktemp -d /tmp/vz-opener-xvfb-XXXXXX)
pid=
xvfb=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'echo "opener_xvfb_test: line $LINENO failed: $BASH_COMMAND" >&2' ERR
fail() { echo "opener_xvfb_test: $*" >&2; exit 1; }

magick_tool() { command -v "$1-im6.q16" || command -v "$1" || fail "ImageMagick's $1 is not installed"; }
im_import=$(magick_tool import)
im_compare=$(magick_tool compare)

# A display of its own: Xvfb names the number it took.
Xvfb -displayfd 3 -screen 0 800x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || fail "Xvfb named no display: $(cat "$dir/xvfb.log")"
export DISPLAY=":$(head -n 1 "$dir/display")"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The device folder: a copy of the build's, so the manual can be moved away.
built_device=$(dirname "$calculator")/../share/vazuvevo2/device
cp -r "$built_device" "$dir/device"
manual="$dir/device/Program Files/vazuvevo2/vazuvevo2.txt"
[ -f "$manual" ] || fail "the build has no manual in $built_device"
export VAZUVEVO2_DEVICE_DIR=$dir/device

# The stand-in openers: each notes the argument it was handed.
stand_in() {   # stand_in NAME BODY: $dir/NAME/xdg-open
  mkdir -p "$dir/$1"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s"\n%s\n' "$dir/opener.log" "$2" >"$dir/$1/xdg-open"
  chmod +x "$dir/$1/xdg-open"
}
stand_in now 'exit 4'
stand_in late '/bin/sleep 10; exit 4'
mkdir -p "$dir/empty"

settings() {   # settings NAME: a fresh registry, lock and configuration folder
  mkdir -p -m 700 "$dir/$1/run"
  echo VAZUVEVO2_REGISTRY="$dir/$1/registry.reg" XDG_RUNTIME_DIR="$dir/$1/run" \
    XDG_CONFIG_HOME="$dir/$1" XDG_STATE_HOME="$dir/$1/state"
}

headless() {   # headless SCRIPT
  printf '%s' "$1" | env -u VAZUVEVO2_SCRIPT $(settings "headless$RANDOM") VAZUVEVO2_HOST=headless \
    VAZUVEVO2_SCALE=1 "$calculator" 2>/dev/null
}

# Help > Manual from the keyboard: Alt+H opens Help, Up wraps to its last
# item, Manual.
open_manual_keys=$'alt H\nkey UP\nkey RETURN\n'
mv "$manual" "$dir/manual.txt"
headless "${open_manual_keys}print message"$'\n'"shot $dir/box.png"$'\n' >"$dir/box.txt"
mv "$dir/manual.txt" "$manual"
[ "$(cat "$dir/box.txt")" = "message: cannot open $manual" ] ||
  fail "the headless host's box says: $(cat "$dir/box.txt")"
headless "${open_manual_keys}print message"$'\n'"shot $dir/nobox.png"$'\n' >"$dir/nobox.txt"
[ "$(cat "$dir/nobox.txt")" = "message: none" ] || fail "with the manual there the headless host says: $(cat "$dir/nobox.txt")"

start_window() {   # start_window NAME PATH [-u VAR...]: the desktop window; sets pid and wid
  local name=$1 path=$2
  shift 2
  rm -f "$dir/opener.log"
  (cd "$dir" && exec env -u VAZUVEVO2_HOST "$@" $(settings "$name") VAZUVEVO2_SCALE=1 PATH="$path" \
    "$calculator" 2>"$dir/stderr") &
  pid=$!
  wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --name '^DolmCalculator2$' 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "$name: the calculator's window did not appear: $(cat "$dir/stderr")"
  sleep 0.5
  # Keys that came before the window took the keyboard are sent again,
  # once the menu they may have opened is closed.
  local try
  for try in 1 2 3; do
    xdotool mousemove --window "$wid" 120 40 key alt+h Up Return
    for _ in $(seq 30); do
      [ -e "$dir/opener.log" ] || grep -q 'cannot open' "$dir/stderr" && return
      sleep 0.1
    done
    xdotool key Escape Escape
  done
  fail "$name: Help > Manual opened nothing: $(cat "$dir/stderr")"
}

close_window() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the calculator ended with status $status after SIGTERM: $(cat "$dir/stderr")"
}

# differs REFERENCE: pixels in which the window's picture differs from it
# beyond the editor's caret (one unit by 14), which may blink
differs() {
  "$im_import" -window "$wid" "$dir/window.png"
  local d
  d=$("$im_compare" -metric AE "$1" "$dir/window.png" null: 2>&1 || true)
  d=${d%%.*}
  [[ "$d" =~ ^[0-9]+$ ]] || return 0
  [ "$d" -gt 28 ]
}

shows_box() {   # shows_box NAME: the box shows within 5 s and names the manual
  for _ in $(seq 50); do differs "$dir/box.png" || break; sleep 0.1; done
  ! differs "$dir/box.png" || fail "$1: the window does not show the box of the headless host"
  grep -qxF "vazuvevo2: cannot open $manual" "$dir/stderr" || fail "$1: standard error says: $(cat "$dir/stderr")"
}

# ---------------------------------------------------------------- an opener that fails at once

start_window now "$dir/now"
shows_box "an opener that exits 4"
[ "$(cat "$dir/opener.log")" = "$manual" ] || fail "the opener was handed: $(cat "$dir/opener.log")"
close_window

# ---------------------------------------------------------------- an opener that fails after 10 s

start_window late "$dir/late"
for _ in $(seq 100); do [ -s "$dir/opener.log" ] && break; sleep 0.1; done
[ "$(cat "$dir/opener.log")" = "$manual" ] || fail "the late opener was handed: $(cat "$dir/opener.log")"
opener=$(pgrep -P "$pid" || true)
[ -n "$opener" ] || fail "the late opener is not the calculator's child"
# Up to 7 s from its start, and after it ended: never a box.
started=$SECONDS
while [ $((SECONDS - started)) -lt 7 ]; do
  differs "$dir/nobox.png" && fail "the window changed while the late opener ran"
  sleep 0.5
done
for _ in $(seq 60); do
  kill -0 "$opener" 2>/dev/null && [[ "$(ps -o stat= -p "$opener")" != Z* ]] || break
  sleep 0.1
done
sleep 1
differs "$dir/nobox.png" && fail "the window changed when the late opener ended"
! grep -q 'cannot open' "$dir/stderr" || fail "the late opener's end was reported: $(cat "$dir/stderr")"
# It was reaped: no child of the calculator is left, not even a zombie.
[ -z "$(pgrep -P "$pid" || true)" ] || fail "a child stays: $(ps -o pid,stat,args --ppid "$pid")"
threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
[ "$threads" -eq 1 ] || fail "the calculator runs $threads threads"
close_window

# ---------------------------------------------------------------- no opener at all

start_window empty ""
shows_box "an empty PATH"
close_window
start_window nothing "$dir/empty"
shows_box "a PATH without an opener"
close_window

# ---------------------------------------------------------------- the build's own device folder

start_window own "$dir/now" -u VAZUVEVO2_DEVICE_DIR
for _ in $(seq 50); do grep -q 'cannot open' "$dir/stderr" && break; sleep 0.1; done
handed=$(cat "$dir/opener.log")
[ -f "$handed" ] || fail "the opener was handed $handed, which is no file"
grep -qxF "vazuvevo2: cannot open $handed" "$dir/stderr" || fail "standard error says: $(cat "$dir/stderr")"
close_window
echo "opener_xvfb_test: passed"
