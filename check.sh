#!/usr/bin/env bash
# Checks everything: the format of every tracked source, the normal build
# (warnings as errors, benchmarks included) and its suite, a configure
# without GoogleTest, Google Benchmark and libedit that must still build
# the two programs (and the evaluator's session at a terminal reads plain
# lines), the packaging (the Debian package through lintian, the
# AppStream metadata, the manual pages through groff), the suite once more
# under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzz target
# for a bounded time on its committed seed corpus, and the web page built
# and tested in headless chromium (tests/web/run.sh).
#
#   check.sh [-n | --dry-run] [STAGE ...]    check.sh --list
#
# Named stages run alone, with the stages they need (tests needs build;
# san-tests and fuzz need san-build), always in the order below; with no
# stage every stage runs, as CI does. --list names the stages; --dry-run
# prints the plan and stops. Neither installs or builds anything.
#
# Its build folders are its own (build-check, build-nogtest, build-deb,
# build-san; the page's build-web), and every option is given, so nothing
# cached by start.sh's build/ changes what is checked.
set -euo pipefail
cd "$(dirname "$0")"
fuzz_seconds=${VZ_FUZZ_SECONDS:-30}

# The stages in the order they run: the name to ask for, the title the run
# prints, what it checks (for --list) and what must run before it. Each
# runs as the function stage_NAME (a dash becomes an underscore).
stage_order=(format build tests nogtest packaging san-build san-tests fuzz web)
declare -A stage_title=(
  [format]="format"
  [build]="build"
  [tests]="tests"
  [nogtest]="build without GoogleTest"
  [packaging]="packaging"
  [san-build]="sanitizer build"
  [san-tests]="tests under sanitizers"
  [fuzz]="fuzz (${fuzz_seconds}s each)"
  [web]="web page in headless chromium"
)
declare -A stage_about=(
  [format]="every tracked C++ source against .clang-format"
  [build]="build-check/: warnings as errors, tests and benchmarks included"
  [tests]="the whole suite on build-check/"
  [nogtest]="build-nogtest/: without GoogleTest and Google Benchmark, both off with a message, the two programs built"
  [packaging]="the Debian package through lintian, the AppStream metadata, the manual pages through groff"
  [san-build]="build-san/: AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets included"
  [san-tests]="the suite on build-san/, less the tests labelled nosan"
  [fuzz]="each fuzz target for ${fuzz_seconds}s (VZ_FUZZ_SECONDS) from its seed corpus"
  [web]="the page built and tested in headless chromium (tests/web/run.sh)"
)
declare -A stage_needs=([tests]=build [san-tests]=san-build [fuzz]=san-build)

usage() {
  echo "usage: $0 [-n | --dry-run] [STAGE ...]" >&2
  echo "       $0 --list" >&2
}
list_stages() {   # names...
  local name
  for name in "$@"; do printf '%-10s %s\n' "$name" "${stage_about[$name]}"; done
}

dry_run=
asked=()
for arg in "$@"; do
  case $arg in
    --list) list_stages "${stage_order[@]}"; exit 0 ;;
    -n | --dry-run) dry_run=1 ;;
    -h | --help) { usage; echo "stages:"; list_stages "${stage_order[@]}"; } 2>&1; exit 0 ;;
    -*) echo "check.sh: unknown option $arg" >&2; usage; exit 2 ;;
    *)
      if [ -z "${stage_title[$arg]+set}" ]; then
        echo "check.sh: no stage named '$arg' (./check.sh --list names them)" >&2
        exit 2
      fi
      asked+=("$arg") ;;
  esac
done

# The plan: what was asked and what it needs, in the stages' own order.
declare -A planned=()
plan_stage() {   # name
  planned[$1]=1
  if [ -n "${stage_needs[$1]:-}" ]; then plan_stage "${stage_needs[$1]}"; fi
}
if [ ${#asked[@]} -eq 0 ]; then asked=("${stage_order[@]}"); fi
for name in "${asked[@]}"; do plan_stage "$name"; done
plan=()
for name in "${stage_order[@]}"; do
  if [ -n "${planned[$name]:-}" ]; then plan+=("$name"); fi
done
if [ -n "$dry_run" ]; then
  list_stages "${plan[@]}"
  exit 0
fi

. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}" "${VZ_TEST_PACKAGES[@]}"
jobs=$(nproc)
status=0

stage_format() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

stage_build() {
  cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_TESTS=ON -DVZ_BENCH=ON \
        -DVZ_FUZZ=OFF -DVZ_SANITIZE=OFF -DVZ_WERROR=ON >/dev/null
  cmake --build build-check -j"$jobs"
}

stage_tests() {
  ctest --test-dir build-check --output-on-failure -j"$jobs"
}

# Neither GoogleTest, Google Benchmark nor libedit is needed for the
# programs: each option turns itself off with a message when its package
# is missing, and the evaluator's session then reads plain lines.
stage_nogtest() {
  local configured
  configured=$(cmake -S . -B build-nogtest -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_TESTS=ON -DVZ_BENCH=ON \
                     -DVZ_FUZZ=OFF -DVZ_SANITIZE=OFF -DVZ_WERROR=ON \
                     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
                     -DVZ_LIBEDIT=ON -DCMAKE_DISABLE_FIND_PACKAGE_LibEdit=ON)
  grep -q "GoogleTest not found: the tests are off" <<<"$configured" || {
    echo "the configure without GoogleTest did not say that the tests are off" >&2; exit 1; }
  grep -q "Google Benchmark not found: the benchmarks are off" <<<"$configured" || {
    echo "the configure without Google Benchmark did not say that the benchmarks are off" >&2; exit 1; }
  grep -q "libedit not found: vazuvevo2-eval reads plain lines" <<<"$configured" || {
    echo "the configure without libedit did not say that vazuvevo2-eval reads plain lines" >&2; exit 1; }
  cmake --build build-nogtest -j"$jobs" --target vazuvevo2 vazuvevo2-eval
  tests/tools/interactive_test.sh build-nogtest/tools/vazuvevo2-eval --plain
}

stage_packaging() {
  local deb page said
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
}

# The sanitizer build runs sanitized tools itself (the keyboard bitmap
# generator), so its options hold for it and for every stage after it.
sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/tests/asan.supp
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

stage_san_build() {
  sanitizer_options
  cmake -S . -B build-san -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DVZ_TESTS=ON -DVZ_SANITIZE=ON -DVZ_FUZZ=ON -DVZ_BENCH=OFF -DVZ_WERROR=ON >/dev/null
  cmake --build build-san -j"$jobs"
}

stage_san_tests() {
  sanitizer_options
  ctest --test-dir build-san --output-on-failure -j"$jobs" -LE nosan
}

# A failing target is reported and the others still run; the run's status
# says it at the end.
stage_fuzz() {
  sanitizer_options
  local run target flags name corpus work fuzz_status=0 ran=0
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
      tail -n 60 "$work.log"; echo "$name: FAILED"; fuzz_status=1
    else
      grep -E '^(#[0-9]+ *DONE|Done)' "$work.log" | tail -n 1 || true
    fi
    rm -rf "$work" "$work.log"
  done
  [ $ran -gt 0 ] || { echo "fuzz: no target was built" >&2; fuzz_status=1; }
  [ $fuzz_status -eq 0 ] && echo "fuzz: all $ran targets ran clean"
  [ $fuzz_status -eq 0 ] || status=1
}

stage_web() {
  tests/web/run.sh || status=1
}

# Each stage says its title; the summary at the end gives how long each took.
times=()
for name in "${plan[@]}"; do
  echo "== ${stage_title[$name]}"
  start=$SECONDS
  "stage_${name//-/_}"
  times+=("$(printf '%5ds  %s' $((SECONDS - start)) "${stage_title[$name]}")")
done
echo "== stage times"
printf '%s\n' "${times[@]}"
exit $status
