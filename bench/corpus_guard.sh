#!/usr/bin/env bash
# The output guard of vazuvevo2-eval: generates the fixed-seed corpora
# (the plain one shared with muparser and the wild one of every token
# kind), runs the program on them in every angle mode with --raw and in
# the display bases, and compares the SHA-256 of each output with the
# recorded ones. Any change to the evaluator, the conversions or the
# formatting must leave every output byte-identical.
#
#   corpus_guard.sh GEN_CORPUS VAZUVEVO2_EVAL COUNT SUMS [--record]
#
# With --record it writes SUMS instead of checking it. The sums depend on
# the C library's mathematical functions (Debian 12's glibc here).
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 GEN_CORPUS VAZUVEVO2_EVAL COUNT SUMS [--record]" >&2
  exit 2
fi
gen=$(realpath "$1")
eval_cli=$(realpath "$2")
count=$3
sums=$(realpath -m "$4")
record=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$gen" 14 "$count" plain.txt plain-muparser.txt
"$gen" --wild 14 "$count" wild.txt

run() {   # output name, corpus, options...
  local name=$1 corpus=$2
  shift 2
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
if [ "$record" = "--record" ]; then
  sha256sum "${outputs[@]}" >"$sums"
  echo "recorded $(wc -l <"$sums") sums of $count-line corpora in $sums"
else
  sha256sum --quiet -c "$sums"
  echo "all $(wc -l <"$sums") outputs of $count-line corpora are byte-identical"
fi
