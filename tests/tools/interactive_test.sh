#!/usr/bin/env bash
# vazuvevo2-eval at a terminal, as a user meets it: the program runs in a
# tmux pane of its own server, keys go in through send-keys and what the
# pane shows comes back through capture-pane. HOME and XDG_STATE_HOME are
# temporary folders, so the history file and ~/.editrc are the test's own.
#
#   interactive_test.sh VAZUVEVO2_EVAL [--plain]
#
# --plain checks a build without libedit: the same session reading plain
# lines, with no editing and no history file.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 VAZUVEVO2_EVAL [--plain]" >&2
  exit 2
fi
eval_cli=$(realpath "$1")
plain=${2:-}
work=$(mktemp -d)
server="vz-eval-test-$$"
tmx() { tmux -L "$server" "$@"; }
trap 'tmx kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

export HOME=$work/home XDG_STATE_HOME=$work/state
mkdir -p "$HOME" "$XDG_STATE_HOME"
unset EDITRC VAZUVEVO2_REGISTRY XDG_CONFIG_HOME
history_file=$XDG_STATE_HOME/vazuvevo2/eval_history
failures=0
session=
starts=0

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  screen >&2 || true
  echo "---" >&2
  failures=$((failures + 1))
}

# The pane as it shows, trailing blanks kept (the prompt ends in one).
screen() { tmx capture-pane -p -N -J -t "$session" -S -200 | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
last_line() { screen | tail -n 1; }

# Waits until the pane shows a line equal to $1, $2 times (1 unless given).
wait_line() {
  local want=$1 times=${2:-1} i
  for i in $(seq 100); do
    [ "$(screen | grep -cxF -- "$want")" -ge "$times" ] && return 0
    sleep 0.05
  done
  return 1
}

# Waits until the pane's last line is $1.
wait_last() {
  local i
  for i in $(seq 100); do
    [ "$(last_line)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Starts the program with these arguments in a fresh pane and waits for
# the prompt $1; the exit status lands in $work/status.
start() {
  local prompt=$1
  shift
  rm -f "$work/status"
  local command="cd '$work' && '$eval_cli'"
  local arg
  for arg in "$@"; do command+=" '$arg'"; done
  # A new session before the old one goes, so the server never stops
  # between two runs (a client that comes while it stops finds it gone).
  local old=$session
  starts=$((starts + 1))
  session=vz$starts
  tmx new-session -d -s "$session" -x 100 -y 50 "$command; echo \$? >'$work/status'; sleep 60"
  [ -z "$old" ] || tmx kill-session -t "$old"
  wait_last "$prompt" || fail "no prompt \"$prompt\" at the start"
}

# The exit status once the program has ended, or "running".
exit_status() {
  local i
  for i in $(seq 100); do
    [ -s "$work/status" ] && { cat "$work/status"; return; }
    sleep 0.05
  done
  echo running
}

keys() { tmx send-keys -t "$session" "$@"; }
type_text() { tmx send-keys -t "$session" -l -- "$1"; }

if [ "$plain" = "--plain" ]; then
  start "D D> "
  type_text '2*3'; keys Enter
  wait_line "6" || fail "2*3 did not give 6"
  type_text ':base hex'; keys Enter
  wait_last "D H> " || fail ":base hex did not change the prompt to \"D H> \""
  type_text '255'; keys Enter
  wait_line "#FF" || fail "255 did not give #FF in hex"
  type_text '12+'; keys C-c
  wait_last "D H> " || fail "Ctrl+C did not give a fresh prompt"
  type_text '1'; keys Enter
  wait_line "#1" || fail "the line after Ctrl+C was not read alone"
  type_text '1/0'; keys Enter
  wait_line "Error:zero divide" || fail "1/0 did not give its error"
  keys C-d
  [ "$(exit_status)" = 0 ] || fail "Ctrl+D did not exit 0"
  [ ! -e "$history_file" ] || fail "the plain build wrote a history file"
  [ $failures -eq 0 ] && echo "the plain session passed"
  exit $((failures > 0))
fi

# The prompt, then line editing: 2*3, Left, Left, Backspace, 4 is 4*3.
start "D D> "
[ "$(last_line)" = "D D> " ] || fail "the prompt is not \"D D> \""
type_text '2*3'; keys Left Left BSpace; type_text '4'; keys Enter
wait_line "12" || fail "2*3 Left Left Backspace 4 did not give 12"
wait_line "D D> 4*3" || fail "the edited line does not read 4*3"

# Up recalls the line, Enter evaluates it again.
keys Up Enter
wait_line "12" 2 || fail "Up, Enter did not evaluate 4*3 again"

# Tab completes a function name.
type_text 'sq'; keys Tab
wait_last "D D> sqrt" || fail "sq Tab did not complete to sqrt"
type_text '(16)'; keys Enter
wait_line "4" || fail "sqrt(16) did not give 4"
# A second Tab lists the candidates.
type_text 'sin'; keys Tab Tab
wait_line "sin  sinh" || fail "sin Tab Tab did not list sin and sinh"
keys C-u

# :base hex changes the prompt; 255 is #FF.
type_text ':base hex'; keys Enter
wait_last "D H> " || fail ":base hex did not change the prompt to \"D H> \""
type_text '255'; keys Enter
wait_line "#FF" || fail "255 did not give #FF"
type_text ':angle rad'; keys Enter
wait_last "R H> " || fail ":angle rad did not change the prompt to \"R H> \""

# Ctrl+C mid-line abandons it: a fresh prompt, and the program goes on.
type_text '12+'; keys C-c
wait_last "R H> " || fail "Ctrl+C did not give a fresh prompt"
type_text '1'; keys Enter
wait_line "#1" || fail "the line after Ctrl+C was not read alone"

# An operator typed first after an answer puts the answer in front, on the
# line; any other character does not.
type_text ':base dec'; keys Enter
type_text '6*7'; keys Enter
wait_line "42" || fail "6*7 did not give 42"
type_text '+1'
wait_last "R D> 42+1" || fail "+1 after the answer 42 does not show 42+1 on the line"
keys Enter
wait_line "43" || fail "42+1 did not give 43"
type_text '5'; keys Enter
wait_line "R D> 5" || fail "5 after an answer was not left alone"
type_text '1/0'; keys Enter
wait_line "Error:zero divide" || fail "1/0 did not give its error"
type_text '-1'
wait_last "R D> -1" || fail "an operator after an error brought an answer back"
keys C-u

# Commands: one error line for an unknown one; :vars lists what is set.
type_text 'b:=2'; keys Enter
type_text ':vars'; keys Enter
wait_line "b:=2" || fail ":vars did not list b:=2"
type_text ':nosuch'; keys Enter
wait_line "vazuvevo2-eval: unknown command :nosuch" || fail "an unknown command gave no error line"
[ "$(last_line)" = "R D> " ] || fail "the unknown command's error is not one line before the prompt"

# Ctrl+D on an empty line exits 0, the errors on the way notwithstanding.
keys C-d
[ "$(exit_status)" = 0 ] || fail "Ctrl+D did not exit 0"

# The history survives a restart; its file has mode 0600.
[ -f "$history_file" ] || fail "no history file at $history_file"
[ "$(stat -c %a "$history_file" 2>/dev/null)" = 600 ] || fail "the history file's mode is not 0600"
start "D D> "
keys Up
wait_last "D D> :nosuch" || fail "Up after a restart did not show the last line of the session before"
keys C-u
type_text ':quit'; keys Enter
[ "$(exit_status)" = 0 ] || fail ":quit did not exit 0"

# At most 1,000 lines are kept, the newest.
seq 1 1200 >"$history_file"
start "D D> "
type_text '7*6'; keys Enter
wait_line "42" || fail "7*6 did not give 42"
keys C-d
exit_status >/dev/null
[ "$(wc -l <"$history_file")" = 1000 ] || fail "the history file does not hold 1000 lines"
[ "$(head -n 1 "$history_file")" = 202 ] || fail "the history file did not keep the newest lines"
[ "$(tail -n 1 "$history_file")" = "7*6" ] || fail "the history file does not end with the newest line"
ls "$XDG_STATE_HOME/vazuvevo2" | grep -q new && fail "a temporary history file was left behind"

# A binding of ~/.editrc takes effect: Ctrl+X types a text.
printf 'bind -s ^X 6*8\n' >"$HOME/.editrc"
start "D D> "
keys C-x
wait_last "D D> 6*8" || fail "the ~/.editrc binding of Ctrl+X did not take effect"
keys Enter
wait_line "48" || fail "the bound text did not give 48"
keys C-d
exit_status >/dev/null
rm "$HOME/.editrc"

# A damaged history file: one line says so, and the session goes on.
printf '1+1\n2\0+2\n' >"$history_file"
start "D D> "
[ "$(screen | grep -c damaged)" = 1 ] || fail "a damaged history file did not give one line"
[ "$(screen | wc -l)" = 2 ] || fail "more than the one line before the prompt"
type_text '3+3'; keys Enter
wait_line "6" || fail "the session did not go on after a damaged history file"
keys C-d
[ "$(exit_status)" = 0 ] || fail "Ctrl+D did not exit 0 after a damaged history file"
[ "$(tr -d '\000' <"$history_file" | wc -c)" = "$(wc -c <"$history_file")" ] || fail "the damaged file was not replaced"

# --registry starts from the stored modes and variables and never writes
# the registry; the history is saved all the same.
mkdir -p "$HOME/.config/vazuvevo2"
registry=$HOME/.config/vazuvevo2/registry.reg
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n"DRG"=dword:00000002\r\n"BASE"=dword:00000003\r\n' >"$registry"
before=$(ls -l --time-style=full-iso "$HOME/.config/vazuvevo2"; sha256sum "$registry")
start "G H> " --registry
type_text ':base dec'; keys Enter
type_text '9*9'; keys Enter
wait_line "81" || fail "9*9 did not give 81"
keys C-d
exit_status >/dev/null
after=$(ls -l --time-style=full-iso "$HOME/.config/vazuvevo2"; sha256sum "$registry")
[ "$before" = "$after" ] || fail "--registry wrote the registry"
[ "$(tail -n 1 "$history_file")" = "9*9" ] || fail "--registry did not save the history"

# Ctrl+Z hands the terminal back to the shell, and fg takes it again with
# the editing on.
starts=$((starts + 1))
old=$session
session=vz$starts
tmx new-session -d -s "$session" -x 100 -y 50 "cd '$work' && HISTFILE= PS1='shell\$ ' bash --norc --noprofile"
tmx kill-session -t "$old"
wait_last 'shell$ ' || fail "no shell prompt"
type_text "'$eval_cli'"; keys Enter
wait_last "D D> " || fail "no prompt under the shell"
keys C-z
wait_last 'shell$ ' || fail "Ctrl+Z did not give the shell back"
type_text 'fg'; keys Enter
sleep 0.2
type_text '2*3'; keys Left Left BSpace; type_text '5'; keys Enter
wait_line "15" || fail "after Ctrl+Z and fg, 2*3 Left Left Backspace 5 did not give 15"
keys C-d
wait_last 'shell$ ' || fail "Ctrl+D after fg did not end the program"

[ $failures -eq 0 ] && echo "the interactive session passed"
exit $((failures > 0))
