#!/usr/bin/env bash
# What corpus_guard.sh says when an output changes: for a table of faults,
# each put into vazuvevo2-eval's output by a stand-in that runs the real
# program, the guard must fail and name the first line that differs, what
# was recorded there and the corpus line, as the recorded outputs and
# gen_corpus have them. Outputs whose sums and archive disagree are refused.
#
#   corpus_guard_report_test.sh GUARD GEN_CORPUS VAZUVEVO2_EVAL SUMS OUTPUTS
set -euo pipefail
guard=$(realpath "$1")
gen=$(realpath "$2")
real=$(realpath "$3")
sums=$(realpath "$4")
archive=$(realpath "$5")
count=4000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$gen" 14 "$count" plain.txt plain-muparser.txt
"$gen" --wild 14 "$count" wild.txt
mkdir recorded
tar -xJf "$archive" -C recorded
# Line N of a file as the guard prints it: quoted, control characters as \xHH.
quoted() {   # file, number, text to put before it
  sed -n "$2p" "$1" | perl -ne 'chomp; s/([\x00-\x1f\x7f])/sprintf("\\x%02x", ord $1)/ge; print "\"'"${3:-}"'$_\""'
}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# fault | the options it touches (a shell pattern) | sed program | how many
# outputs that is | one of them | its first line that differs | what that
# line says now (@N: recorded line N, with what follows N put before it)
faults=(
  "a changed line|*--raw*--angle deg*|1234s/.*/changed/|2|plain.raw.deg|1234|\"changed\""
  "a lost line|*--base hex*|77d|2|wild.hex.rad|77|@78"
  "a line too many|*--angle grad|\$a extra|4|plain.dec.grad|4001|\"extra\""
  "a line cut short|*--base bin*|\$d|2|plain.bin.rad|4000|no line"
  "the first line|*--angle rad|1s/^/x/|10|wild.oct.rad|1|@1x"
)
for row in "${faults[@]}"; do
  IFS='|' read -r fault options program touched name at now <<<"$row"
  cat >stand-in <<STANDIN
#!/usr/bin/env bash
set -o pipefail
touched='$options'
case "\$*" in
  \$touched) "$real" "\$@" | sed '$program' ;;
  *) exec "$real" "\$@" ;;
esac
STANDIN
  chmod +x stand-in
  status=0
  said=$("$guard" "$gen" "$work/stand-in" "$count" "$sums" "$archive" 2>&1) || status=$?
  [ $status -eq 1 ] || { fail "$fault: the guard exited with $status"; continue; }
  corpus=${name%%.*}.txt
  case $now in
    @*) n=${now#@}; prefix=${n##*[0-9]}; n=${n%"$prefix"}
        now=$(quoted "recorded/$name" "$n" "$prefix") ;;
  esac
  if [ "$at" -le "$count" ]; then was=$(quoted "recorded/$name" "$at"); else was="no line"; fi
  want="$name: the sum differs"
  block=$(grep -a -A3 -F "$want" <<<"$said" | head -n 4) || { fail "$fault: $name not reported: $said"; continue; }
  expect="  line $at: $now"$'\n'"  recorded: $was"
  if [ "$at" -le "$count" ]; then
    expect+=$'\n'"  corpus line $at: $(quoted "$corpus" "$at")"
  else
    expect+=$'\n'"  corpus line $at: no line"
  fi
  [ "$(tail -n 3 <<<"$block")" = "$expect" ] || fail "$fault: the guard said"$'\n'"$block"$'\n'"not"$'\n'"$expect"
  # The outputs the fault touched are reported, and no others.
  reported=$(grep -ac ': the sum differs' <<<"$said" || true)
  [ "$reported" -eq "$touched" ] || fail "$fault: $reported outputs reported, not $touched"
done

# An archive that is not of the recorded sums is refused, whatever the outputs.
mkdir tampered
tar -xJf "$archive" -C tampered
sed -i '5s/.*/tampered/' tampered/wild.dec.rad
(cd tampered && tar -cJf ../tampered.tar.xz ./*)
status=0
said=$("$guard" "$gen" "$real" "$count" "$sums" tampered.tar.xz 2>&1) || status=$?
[ $status -eq 1 ] && grep -aq "are not those of" <<<"$said" || fail "a tampered archive: exit $status: $said"

[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "the guard names the first line that differs for every fault"
