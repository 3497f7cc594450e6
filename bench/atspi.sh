#!/usr/bin/env bash
# What accessibility costs the desktop window (the X11 host at scale 2, in
# an Xvfb of its own inside a session bus of its own):
#  - the time from the decision to load the accessibility module to the
#    tree being exported (the program's own VAZUVEVO2_A11Y_TIMING line),
#    the median of RUNS starts;
#  - the peak RSS (VmHWM) once the window has settled: with no session bus
#    (nothing asked), with a bus where accessibility is off (the question
#    asked and answered), and on (the module loaded and the tree read by a
#    client that found the frame); each the median of RUNS starts, and the
#    differences;
#  - with BUILD's bench_a11y built (VZ_BENCH=ON), the in-process time of one
#    walk of the tree beside the floor of composing the screen once.
#   bench/atspi.sh [BUILD] [RUNS] [DISPLAY]   (displays from 620 apart from the tests')
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
display=${3:-620}
here=$(cd "$(dirname "$0")" && pwd)
calculator=$build/ui/vazuvevo2

if [ -z "${VZ_ATSPI_BENCH_INNER:-}" ]; then
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  kill -0 $xvfb 2>/dev/null || { echo "bench/atspi.sh: Xvfb :$display did not start" >&2; exit 1; }
  export VZ_ATSPI_BENCH_INNER=1
  read -r nobus dbus < <(env -u DBUS_SESSION_BUS_ADDRESS "$0" "$build" "$runs" "$display" nobus)
  read -r off on load < <(dbus-run-session -- "$0" "$build" "$runs" "$display" bus 2> >(grep -v -e '^dbus-daemon\[' >&2) | grep -v '^Spi')
  echo "peak RSS (VmHWM, KiB, median of $runs, scale 2):"
  echo "  no session bus             $nobus  (of which libdbus resident: $dbus)"
  echo "  accessibility off (asked)  $off  (+$((off - nobus)) over no bus)"
  echo "  accessibility on           $on  (+$((on - off)) over off)"
  echo "module load to tree exported: $load ms (median of $runs)"
  if [ -x "$build/bench/bench_a11y" ]; then
    "$build/bench/bench_a11y" --benchmark_color=false 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | grep -E 'BM_BuildTree.*median|tree build' || true
  else
    echo "(bench_a11y not built in $build: configure with -DVZ_BENCH=ON for the tree's build time)"
  fi
  exit
fi

dir=$(mktemp -d /tmp/vz-atspi-bench-XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
export VAZUVEVO2_HOST=x11 VAZUVEVO2_SCALE=2 VAZUVEVO2_A11Y_TIMING=1

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

one_run() {   # one_run on|off: the peak RSS after the window settled (and the client read the tree)
  local run=$dir/$RANDOM
  mkdir -p -m 700 "$run/run" && mkdir -p "$run/config" "$run/cache"
  XDG_RUNTIME_DIR=$run/run XDG_CONFIG_HOME=$run/config XDG_CACHE_HOME=$run/cache \
    VAZUVEVO2_REGISTRY=$run/registry.reg "$calculator" 2>"$run/err" &
  pid=$!
  timeout 20 xdotool search --sync --name DolmCalculator2 >/dev/null
  if [ "$1" = on ]; then
    /usr/bin/python3 "$here/../tests/platform/host/atspi_client.py" find "$pid" >/dev/null
  else
    sleep 1
  fi
  awk '/^VmHWM:/ {print $2}' "/proc/$pid/status"
  # What libdbus (mapped by the host for the question) holds resident.
  awk '/^[0-9a-f]+-/ {lib = ($6 ~ /libdbus-1/)} lib && /^Rss:/ {kib += $2} END {print kib + 0}' \
    "/proc/$pid/smaps" >"$dir/dbus_rss"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  sed -n 's/^vazuvevo2: accessibility on in \([0-9.]*\) ms$/\1/p' "$run/err" >>"$dir/load"
}

set_enabled() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:"$1" >/dev/null
}

if [ "$4" = nobus ]; then
  echo "$(for _ in $(seq "$runs"); do one_run off; done | median) $(cat "$dir/dbus_rss")"
  exit
fi
set_enabled false
off=$(for _ in $(seq "$runs"); do one_run off; done | median)
set_enabled true
on=$(for _ in $(seq "$runs"); do one_run on; done | median)
echo "$off $on $(median <"$dir/load")"
