#!/usr/bin/env bash
# Builds everything and runs every test: the normal build's suite, the same
# suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzz target for a bounded time on its committed seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}" "${VZ_TEST_PACKAGES[@]}"
jobs=$(nproc)
fuzz_seconds=${VZ_FUZZ_SECONDS:-30}

echo "== build"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== sanitizer build"
# The build itself runs sanitized tools (the keyboard bitmap generator), so
# the sanitizer options apply from here on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-san -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=ON -DVZ_FUZZ=ON -DVZ_BENCH=OFF >/dev/null
cmake --build build-san -j"$jobs"
echo "== tests under sanitizers"
ctest --test-dir build-san --output-on-failure -j"$jobs" -LE nosan

echo "== fuzz (${fuzz_seconds}s each)"
status=0
# The hive parser runs once more on inputs up to 1 MiB, where an input that
# outlasts the per-input timeout is a finding.
for run in build-san/fuzz/fuzz_* "build-san/fuzz/fuzz_hive -max_len=1048576"; do
  target=${run%% *}; flags=${run#"$target"}
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name$flags"
  if ! "$target" $flags -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       "$work" >"$work.log" 2>&1; then
    tail -n 60 "$work.log"; echo "$name: FAILED"; status=1
  else
    grep -E '^(#[0-9]+ *DONE|Done)' "$work.log" | tail -n 1 || true
  fi
  rm -rf "$work" "$work.log"
done
[ $status -eq 0 ] && echo "fuzz: all targets ran clean"
exit $status
