#!/usr/bin/env bash
# The output guard of vazuvevo2-eval: generates the fixed-seed corpora
# (the plain one shared with muparser and the wild one of every token
# kind), runs the program on them in every angle mode with --raw and in
# the display bases, and compares the SHA-256 of each output with the
# recorded ones. Any change to the evaluator, the conversions or the
# formatting must leave every output byte-identical.
#
#   corpus_guard.sh GEN_CORPUS VAZUVEVO2_EVAL COUNT SUMS [OUTPUTS] [--record]
#
# OUTPUTS is an archive (.tar.xz) of the outputs the sums were taken of,
# on COUNT lines or fewer: a corpus of fewer lines is the first lines of a
# longer one, so it serves every COUNT. For each output whose sum differs,
# the first line that differs from the archive's is printed, beside the
# recorded line and the corpus line that produced both. A sum alone says
# only that something changed; the archive says where, for the price of a
# compressed copy of the outputs (the suite's 4,000-line one is some
# 170 KB). When COUNT is the archive's own, its outputs must have the
# recorded sums, so it cannot drift from SUMS.
#
# With --record it writes SUMS (and OUTPUTS, when given) instead of
# checking them. The outputs depend on the C library's mathematical
# functions (Debian 12's glibc here).
set -euo pipefail
record=
args=()
for arg in "$@"; do
  if [ "$arg" = --record ]; then record=1; else args+=("$arg"); fi
done
if [ ${#args[@]} -lt 4 ] || [ ${#args[@]} -gt 5 ]; then
  echo "usage: $0 GEN_CORPUS VAZUVEVO2_EVAL COUNT SUMS [OUTPUTS] [--record]" >&2
  exit 2
fi
gen=$(realpath "${args[0]}")
eval_cli=$(realpath "${args[1]}")
count=${args[2]}
sums=$(realpath -m "${args[3]}")
archive=
if [ ${#args[@]} -eq 5 ]; then archive=$(realpath -m "${args[4]}"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$gen" 14 "$count" plain.txt plain-muparser.txt
"$gen" --wild 14 "$count" wild.txt

# Each output is named CORPUS.FORM.ANGLE; options_of gives the options it
# was made with.
declare -A options_of=()
run() {   # output name, corpus, options...
  local name=$1 corpus=$2
  shift 2
  options_of[$name]="$*"
  local status=0
  "$eval_cli" "$@" <"$corpus" >"$name" 2>/dev/null || status=$?
  if [ "$status" -gt 1 ]; then
    echo "vazuvevo2-eval $* < $corpus exited with $status" >&2
    exit 1
  fi
}

for corpus in plain wild; do
  for angle in rad deg grad; do
    run "$corpus.raw.$angle" "$corpus.txt" --raw --angle "$angle"
    run "$corpus.dec.$angle" "$corpus.txt" --angle "$angle"
  done
  for base in bin oct hex; do
    run "$corpus.$base.rad" "$corpus.txt" --base "$base" --angle rad
  done
done

outputs=(plain.raw.* plain.dec.* plain.bin.* plain.oct.* plain.hex.* wild.*.*)
if [ -n "$record" ]; then
  sha256sum "${outputs[@]}" >"$sums"
  echo "recorded $(wc -l <"$sums") sums of $count-line corpora in $sums"
  if [ -n "$archive" ]; then
    # The same outputs give the same bytes, so an unchanged archive does not
    # show as changed.
    echo "$count" >lines
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - lines "${outputs[@]}" | xz -9 -T1 >"$archive"
    echo "recorded the outputs in $archive ($(wc -c <"$archive") bytes)"
  fi
  exit 0
fi

# The recorded outputs, cut to COUNT lines when they have more. Beyond the
# archive's lines nothing can be compared (whole is 0). Of as many lines as
# the corpora, they must have the recorded sums, whether the outputs pass
# or not.
recorded=
whole=1
if [ -n "$archive" ]; then
  if [ ! -f "$archive" ]; then
    echo "no recorded outputs at $archive (record them with --record)" >&2
    exit 1
  fi
  mkdir archive recorded
  tar -xJf "$archive" -C archive
  archive_count=$(cat archive/lines)
  if [ "$archive_count" -eq "$count" ] && ! (cd archive && sha256sum --quiet -c "$sums" >/dev/null 2>&1); then
    echo "the outputs in $archive are not those of $sums: record both together (--record)" >&2
    exit 1
  fi
  [ "$count" -le "$archive_count" ] || whole=0
  for name in "${outputs[@]}"; do
    if [ -f "archive/$name" ]; then head -n "$count" "archive/$name" >"recorded/$name"; fi
  done
  recorded=$work/recorded
fi

if said=$(sha256sum -c "$sums" 2>&1); then
  echo "all $(wc -l <"$sums") outputs of $count-line corpora are byte-identical"
  exit 0
fi
failed=()
while IFS= read -r line; do
  case $line in *": FAILED"*) failed+=("${line%%: FAILED*}") ;; esac
done <<<"$said"
[ ${#failed[@]} -gt 0 ] || { echo "$said" >&2; exit 1; }

# The first line of GOT that is not RECORDED's: a line that changed, one
# printed where none was, or none where one was; with whole 0, only within
# RECORDED's lines.
first_difference() {   # recorded got
  awk -v whole="$whole" '
       FILENAME == ARGV[1] { want[FNR] = $0; n = FNR; next }
       FNR > n { if (whole) { print FNR; found = 1 } exit }
       $0 != want[FNR] { print FNR; found = 1; exit }
       { seen = FNR }
       END { if (!found && seen < n) print seen + 1 }' "$1" "$2"
}
# A line as it is printed: quoted, its control characters (the wild corpus
# has some) as \xHH, other bytes as they are; or "no line".
line_of() {   # file, number
  if [ "$(wc -l <"$1")" -lt "$2" ]; then echo "no line"; return; fi
  sed -n "$2p" "$1" | perl -ne 'chomp; s/([\x00-\x1f\x7f])/sprintf("\\x%02x", ord $1)/ge; print "\"$_\""'
}

for name in "${failed[@]}"; do
  corpus=${name%%.*}.txt
  echo "$name: the sum differs (vazuvevo2-eval ${options_of[$name]} < $corpus)"
  if [ -z "$recorded" ]; then
    echo "  (give the recorded outputs as OUTPUTS to see the first line that differs)"
    continue
  fi
  if [ ! -f "$recorded/$name" ]; then
    echo "  (not among the recorded outputs)"
    continue
  fi
  at=$(first_difference "$recorded/$name" "$name")
  if [ -z "$at" ] && [ $whole -eq 1 ]; then
    echo "  its lines are those in $archive: $sums holds the sums of other corpora than $count lines"
    continue
  elif [ -z "$at" ]; then
    echo "  its first $(wc -l <"$recorded/$name") lines are as recorded: the first difference lies after them"
    continue
  fi
  echo "  line $at: $(line_of "$name" "$at")"
  echo "  recorded: $(line_of "$recorded/$name" "$at")"
  echo "  corpus line $at: $(line_of "$corpus" "$at")"
done
echo "${#failed[@]} of $(wc -l <"$sums") outputs of $count-line corpora differ" >&2
exit 1
