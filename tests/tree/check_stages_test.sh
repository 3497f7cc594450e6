#!/usr/bin/env bash
# check.sh's stages: the plan for a table of requests (each stage asked for
# brings the ones it needs, in the stages' own order, and nothing else),
# the refusals, and one real run of "format tests" with stand-in tools on
# the PATH, which must run those stages and build, and nothing more.
#
# check.sh is run from a copy whose cmake/deps.sh is a stand-in, so the
# dry runs prove that they install nothing, and nothing here builds.
#
#   check_stages_test.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/cmake" "$work/bin"
cp "$src/check.sh" "$work/tree/"
check=$work/tree/check.sh
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Sourcing deps.sh is the first thing a real run does; in a dry run or a
# listing it must never happen.
cat >"$work/tree/cmake/deps.sh" <<'STUB'
echo "deps.sh sourced" >>"$VZ_TEST_LOG"
vz_need_packages() { echo "vz_need_packages $*" >>"$VZ_TEST_LOG"; }
VZ_BUILD_PACKAGES=(build-packages)
VZ_TEST_PACKAGES=(test-packages)
STUB
export VZ_TEST_LOG=$work/log

all="format build tests nogtest packaging san-build san-tests fuzz web"
# request | the stages planned
plans=(
  "|$all"
  "format tests|format build tests"
  "tests format|format build tests"
  "tests|build tests"
  "build|build"
  "build tests build|build tests"
  "san-tests|san-build san-tests"
  "fuzz|san-build fuzz"
  "fuzz san-tests|san-build san-tests fuzz"
  "san-build|san-build"
  "web packaging nogtest|nogtest packaging web"
  "format|format"
  "$all|$all"
)
for row in "${plans[@]}"; do
  request=${row%%|*}
  want=${row#*|}
  for flag in -n --dry-run; do
    : >"$VZ_TEST_LOG"
    # shellcheck disable=SC2086
    got=$("$check" $flag $request | awk '{print $1}' | paste -sd' ') || { fail "$flag $request: exit $?"; continue; }
    [ "$got" = "$want" ] || fail "check.sh $flag $request planned '$got', not '$want'"
    [ ! -s "$VZ_TEST_LOG" ] || fail "check.sh $flag $request sourced deps.sh"
  done
done

# --list names every stage, each with what it checks, in the order a full run takes.
: >"$VZ_TEST_LOG"
listed=$("$check" --list)
[ "$(awk '{print $1}' <<<"$listed" | paste -sd' ')" = "$all" ] || fail "--list names: $listed"
if awk 'NF < 3' <<<"$listed" | grep -q .; then fail "--list leaves a stage without its description"; fi
[ ! -s "$VZ_TEST_LOG" ] || fail "--list sourced deps.sh"

# A stage that does not exist, alone or among real ones, is refused with exit
# status 2 and a pointer to --list, before anything runs.
for request in "bogus" "format bogus" "Tests" "-x"; do
  : >"$VZ_TEST_LOG"
  status=0
  # shellcheck disable=SC2086
  said=$("$check" $request 2>&1 >/dev/null) || status=$?
  [ $status -eq 2 ] || fail "check.sh $request: exit $status, not 2"
  grep -q -- "--list\|usage" <<<"$said" || fail "check.sh $request said '$said', without --list"
  [ ! -s "$VZ_TEST_LOG" ] || fail "check.sh $request sourced deps.sh"
done

# A real run of "format tests": every tool a stage calls is a stand-in that
# notes its call, so the run is quick and its record says what ran.
for tool in git clang-format cmake ctest lintian appstreamcli groff; do
  printf '#!/bin/sh\necho "%s $*" >>"$VZ_TEST_LOG"\n' "$tool" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
: >"$VZ_TEST_LOG"
said=$(PATH=$work/bin:$PATH "$check" format tests) || fail "check.sh format tests: exit $?"
titles=$(grep '^== ' <<<"$said" | paste -sd'|')
[ "$titles" = "== format|== build|== tests|== stage times" ] || fail "check.sh format tests ran: $titles"
ran=$(cut -d' ' -f1-4 "$VZ_TEST_LOG" | paste -sd'|')
want="deps.sh sourced|vz_need_packages build-packages test-packages|git ls-files -z *.cpp|clang-format --dry-run --Werror|cmake -S . -B|cmake --build build-check -j$(nproc)|ctest --test-dir build-check --output-on-failure"
[ "$ran" = "$want" ] || fail "check.sh format tests called: $ran"

[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "check.sh plans every request as it should"
