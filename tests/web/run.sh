#!/usr/bin/env bash
# The page's tests in a real browser: builds the site with web.sh and the
# native program (the tests compare the page with its headless host) in
# web.sh's own native build folder, build-web/native, so start.sh's build/
# and check.sh's folders are never changed; then runs tests/web/*.test.js
# with node's test runner in the system's chromium through puppeteer-core
# (installed by npm ci from the committed lock file), which downloads no
# browser. Installs the Debian packages it misses as start.sh does. Prints
# the time of each stage; exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}" "${VZ_WEB_PACKAGES[@]}" chromium
# node and npm: Debian's packages, unless a node that brings its own npm is installed.
command -v npm >/dev/null || vz_need_packages nodejs npm
jobs=${VZ_JOBS:-$(nproc)}
stage_start=0
stage() {
  local now
  now=$(date +%s)
  [ "$stage_start" -ne 0 ] && printf '== %s: %ds\n' "$stage_name" $((now - stage_start))
  stage_name=${1:-}
  stage_start=$now
}

stage "native build"
native=build-web/native
cmake -S . -B "$native" -G Ninja -DVZ_BENCH=OFF -DVZ_TESTS=OFF >/dev/null
cmake --build "$native" -j"$jobs" --target vazuvevo2 >/dev/null
export VZ_NATIVE=$PWD/$native/ui/vazuvevo2
stage "web build"
./web.sh >/dev/null
stage "browser test tools (npm)"
# Installed again only when the lock file changed since the last install.
if [ ! -f tests/web/node_modules/.package-lock.json ] ||
  [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --silent)
fi
stage "browser tests"
status=0
(cd tests/web && node --test) || status=$?
stage
gz=0
while IFS= read -r -d '' f; do gz=$((gz + $(gzip -9c "$f" | wc -c))); done < <(find build-web/site -type f ! -name '*.gz' -print0)
echo "site: $(du -sb build-web/site | cut -f1) bytes, $gz gzip-compressed"
exit $status
