#!/usr/bin/env bash
# The calculator's window read by a screen reader's client through AT-SPI,
# in a virtual X display inside a session bus of its own:
#   atspi_test.sh CALCULATOR SOURCE_DIR DISPLAY CASE
#  on      accessibility is on before the start (org.a11y.Status.IsEnabled,
#          through the bus's launcher): atspi_client.py walks the whole tree
#          at scale 2, and the failed save's alert ends the program, which
#          stays single-threaded and exits 0;
#  wayland the same walk on the Wayland host, on weston's headless
#          backend: the same tree, with extents in the buffer's pixels;
#  later   accessibility off at the start, so no ATK library is mapped,
#          then on; the tree appears, and ATK is mapped. Three ways: the
#          launcher running with IsEnabled false, then set true
#          (PropertiesChanged); no launcher at the start, then IsEnabled set,
#          which starts it (in both, the launcher does not know the display,
#          so only the session bus tells); the launcher running, then its
#          bus's address put on the X root window (AT_SPI_BUS);
#  off     a session bus with no accessibility on it, and then no session
#          bus at all: neither maps an ATK library or a second thread, and
#          the run without a bus launches none for the display, nor maps
#          libdbus; and a module that cannot be loaded (a copy of the
#          program beside one cut short) with accessibility on: one line
#          says so, and the calculator goes on, answering keys typed in its
#          window.
set -euo pipefail
calculator=$1
source_dir=$2
display=$3
case_name=$4
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${VZ_ATSPI_INNER:-}" ]; then
  # The server picks a free display number itself (-displayfd) and writes
  # it when it is ready: a number another run still holds is never taken
  # (the number the suite passes only names the case's run in its logs).
  number_file=$(mktemp /tmp/vz-atspi-display-XXXXXX)
  Xvfb -displayfd 3 -screen 0 800x800x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; rm -f "$number_file"' EXIT
  for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
  display=$(tr -dc 0-9 <"$number_file")
  export DISPLAY=:$display
  if [ -z "$display" ] || ! kill -0 $xvfb 2>/dev/null || ! xdpyinfo >/dev/null 2>&1; then
    echo "atspi_test: Xvfb did not start" >&2
    exit 1
  fi
  export VZ_ATSPI_INNER=1
  case $case_name in
  on) runs=(on) ;;
  wayland) runs=(wayland) ;;
  later) runs=(changed launched root) ;;
  off) runs=(nobus off broken) ;;
  *) echo "atspi_test: no case $case_name" >&2; exit 2 ;;
  esac
  for run in "${runs[@]}"; do
    if [ "$run" = nobus ]; then
      env -u DBUS_SESSION_BUS_ADDRESS "$0" "$@" "$run"
    else
      # The bus's own chatter (activations) is not the test's. For
      # "changed" and "launched" the bus and what it starts do not know the
      # display, so the launcher puts no AT_SPI_BUS on its root: only the
      # bus can tell the program.
      bus_env=()
      [ "$run" != changed ] && [ "$run" != launched ] || bus_env=(-u DISPLAY VZ_ATSPI_DISPLAY="$DISPLAY")
      env "${bus_env[@]}" dbus-run-session -- "$0" "$@" "$run" \
        2> >(grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon' >&2)
    fi
  done
  exit
fi

dir=$(mktemp -d /tmp/vz-atspi-XXXXXX)
pid=
weston=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$weston" ] && kill "$weston" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
run=$5
export DISPLAY=${VZ_ATSPI_DISPLAY:-$DISPLAY}
fail() { echo "atspi_test ($case_name, $run): $*" >&2; exit 1; }

mkdir -p -m 700 "$dir/run"
mkdir -p "$dir/config" "$dir/cache"
# Folders of its own: the single-instance lock lies in the cache folder.
export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache VAZUVEVO2_HOST=x11 VAZUVEVO2_SCALE=2
# A registry file whose name is too long for the temporary file beside it:
# the save at the end fails and shows its box.
registry=$dir/$(printf 'r%.0s' $(seq 245)).reg
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n' >"$registry"
export VAZUVEVO2_REGISTRY=$registry

set_enabled() {   # set_enabled true|false: through the launcher, which the call starts
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:"$1" >/dev/null
}
start() {
  "${program:-$calculator}" 2>"$dir/err" &
  pid=$!
  timeout 20 xdotool search --sync --name DolmCalculator2 >/dev/null || fail "no window: $(cat "$dir/err")"
}
maps_atk() { grep -q 'libatk' "/proc/$pid/maps"; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$pid/status"; }
client() { /usr/bin/python3 "$here/atspi_client.py" "$@"; }

case $run in
on | wayland)
  set_enabled true
  if [ "$run" = wayland ]; then
    printf '[core]\nidle-time=0\n' >"$dir/weston.ini"
    weston --socket=vz-atspi --backend=headless-backend.so --width=1280 --height=1024 --config="$dir/weston.ini" \
      >"$dir/weston.log" 2>&1 &
    weston=$!
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/vz-atspi" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/vz-atspi" ] || fail "weston did not start: $(tail -n 5 "$dir/weston.log")"
    export WAYLAND_DISPLAY=vz-atspi VAZUVEVO2_HOST=wayland
    "$calculator" 2>"$dir/err" &
    pid=$!
  else
    start
  fi
  client full "$pid" "$source_dir/tests/ui/cases" || fail "the client failed; the program said: $(cat "$dir/err")"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "the program ended with $status: $(cat "$dir/err")"
  grep -q 'could not save the registry file' "$dir/err" || fail "the failed save was not reported: $(cat "$dir/err")"
  ;;
changed | launched | root)
  [ "$run" = launched ] || set_enabled false
  start
  sleep 1
  ! maps_atk || fail "ATK is mapped before accessibility is on: $(cat "$dir/err")"
  if [ "$run" = root ]; then
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
    xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$(echo $address)"
  else
    set_enabled true
  fi
  client find "$pid" || fail "the client failed; the program said: $(cat "$dir/err")"
  maps_atk || fail "ATK is not mapped"
  ;;
off | nobus)
  start
  # Time for the question to be asked and answered.
  sleep 1.5
  ! maps_atk || fail "ATK is mapped with accessibility off"
  [ "$(threads)" = 1 ] || fail "$(threads) threads: $(cat "$dir/err")"
  # A bus launched for the X display would have interned its selection.
  [ "$run" = off ] || ! xlsatoms | grep -q _DBUS_SESSION_BUS || fail "a session bus was launched"
  # libdbus is loaded to ask a bus, and only then.
  if [ "$run" = off ]; then
    grep -q 'libdbus-1' "/proc/$pid/maps" || fail "libdbus is not mapped, so no question was asked"
  else
    ! grep -q 'libdbus-1' "/proc/$pid/maps" || fail "libdbus is mapped with no session bus named"
  fi
  ;;
broken)
  set_enabled true
  # The copy finds its modules in its own folder: the X11 host's whole,
  # the accessibility module cut short inside its loadable part.
  mkdir "$dir/bin"
  cp "$calculator" "$(dirname "$calculator")/vazuvevo2-x11.so" "$dir/bin/"
  head -c 4096 "$(dirname "$calculator")/vazuvevo2-a11y.so" >"$dir/bin/vazuvevo2-a11y.so"
  program=$dir/bin/vazuvevo2
  export VAZUVEVO2_REGISTRY=$dir/saved.reg
  start
  xdotool search --sync --name DolmCalculator2 windowfocus --sync type '6*7'
  xdotool key Return
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$dir/err")"
  ! maps_atk || fail "ATK is mapped"
  [ "$(grep -c '' "$dir/err")" = 1 ] && grep -qx "vazuvevo2: the desktop module $dir/bin/vazuvevo2-a11y.so is damaged (cut short inside a loadable segment)" "$dir/err" ||
    fail "not one line on the module: $(cat "$dir/err")"
  kill -TERM "$pid"
  wait "$pid" || fail "the program ended with $?: $(cat "$dir/err")"
  pid=
  # The history saved on the way out holds what was typed (UTF-16 "6*7").
  grep -q '"History"=hex(7):36,00,2a,00,37,00,' "$VAZUVEVO2_REGISTRY" || fail "6*7 never reached the calculator"
  ;;
esac
echo "atspi_test ($case_name, $run): ok"
