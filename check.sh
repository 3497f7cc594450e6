#!/usr/bin/env bash
# Checks everything: the format of every tracked source, the normal build
# (warnings as errors, benchmarks included) and its suite, a configure
# without GoogleTest and libedit that must still build the two programs
# (and the evaluator's session at a terminal reads plain lines), the packaging
# (the Debian package through lintian, the AppStream metadata, the manual
# pages through groff), the suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, each fuzz target for a bounded time on its
# committed seed corpus, and the web page built and tested in headless
# chromium (tests/web/run.sh).
#
# Its build folders are its own (build-check, build-nogtest, build-deb,
# build-san; the page's build-web), and every option is given, so nothing
# cached by start.sh's build/ changes what is checked.
set -euo pipefail
cd "$(dirname "$0")"
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}" "${VZ_TEST_PACKAGES[@]}"
jobs=$(nproc)
fuzz_seconds=${VZ_FUZZ_SECONDS:-30}

# Each stage says its name; the summary at the end gives how long each took.
stages=()
stage_name=
stage_start=$SECONDS
stage() {
  if [ -n "$stage_name" ]; then stages+=("$(printf '%5ds  %s' $((SECONDS - stage_start)) "$stage_name")"); fi
  stage_name=$1
  stage_start=$SECONDS
  if [ -n "$1" ]; then echo "== $1"; fi
}

stage "format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

stage "build"
cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_TESTS=ON -DVZ_BENCH=ON \
      -DVZ_FUZZ=OFF -DVZ_SANITIZE=OFF -DVZ_WERROR=ON >/dev/null
cmake --build build-check -j"$jobs"
stage "tests"
ctest --test-dir build-check --output-on-failure -j"$jobs"

stage "build without GoogleTest"
configured=$(cmake -S . -B build-nogtest -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_TESTS=ON -DVZ_BENCH=OFF \
                   -DVZ_FUZZ=OFF -DVZ_SANITIZE=OFF -DVZ_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
                   -DVZ_LIBEDIT=ON -DCMAKE_DISABLE_FIND_PACKAGE_LibEdit=ON)
grep -q "GoogleTest not found: the tests are off" <<<"$configured" || {
  echo "the configure without GoogleTest did not say that the tests are off" >&2; exit 1; }
grep -q "libedit not found: vazuvevo2-eval reads plain lines" <<<"$configured" || {
  echo "the configure without libedit did not say that vazuvevo2-eval reads plain lines" >&2; exit 1; }
cmake --build build-nogtest -j"$jobs" --target vazuvevo2 vazuvevo2-eval
tests/tools/interactive_test.sh build-nogtest/tools/vazuvevo2-eval --plain

stage "packaging"
deb=$(./package.sh | tail -n 1)
echo "-- lintian $deb"
lintian --fail-on error --display-info "$deb"
echo "-- appstreamcli"
appstreamcli validate --no-net res/org.vazuvevo2.VazuVevo2.metainfo.xml
for page in res/vazuvevo2.1 tools/vazuvevo2-eval.1; do
  echo "-- groff $page"
  said=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$said" ]; then echo "$said"; echo "$page: groff warnings"; exit 1; fi
done

stage "sanitizer build"
# The build itself runs sanitized tools (the keyboard bitmap generator), so
# the sanitizer options apply from here on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/tests/asan.supp
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-san -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DVZ_TESTS=ON -DVZ_SANITIZE=ON -DVZ_FUZZ=ON -DVZ_BENCH=OFF -DVZ_WERROR=ON >/dev/null
cmake --build build-san -j"$jobs"
stage "tests under sanitizers"
ctest --test-dir build-san --output-on-failure -j"$jobs" -LE nosan

stage "fuzz (${fuzz_seconds}s each)"
status=0
ran=0
# The hive parser runs once more on inputs up to 1 MiB, where an input that
# outlasts the per-input timeout is a finding.
for run in build-san/fuzz/fuzz_* "build-san/fuzz/fuzz_hive -max_len=1048576"; do
  target=${run%% *}; flags=${run#"$target"}
  [ -x "$target" ] || continue
  ran=$((ran + 1))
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
[ $ran -gt 0 ] || { echo "fuzz: no target was built" >&2; status=1; }
[ $status -eq 0 ] && echo "fuzz: all $ran targets ran clean"
stage "web page in headless chromium"
tests/web/run.sh || status=1
stage ""
echo "== stage times"
printf '%s\n' "${stages[@]}"
exit $status
