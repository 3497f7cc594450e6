#!/usr/bin/env bash
# Builds the calculator for the browser and writes the site into
# build-web/site/: index.html with everything beside it, for any static file
# server, with a .gz copy beside each file that compresses. `./web.sh --serve
# [PORT]` also serves it on 127.0.0.1 (web/serve.py).
#
# The program is compiled with Debian's emscripten. FreeType is built with
# emcc from Debian's own source package of the version the desktop uses (the
# same glyphs, pixel for pixel), with only the modules that draw a TrueType
# face (web/freetype/vzftmodule.h); the page carries DejaVu Sans (the
# characters the layer draws it for) and the device folder in the module. The icons are drawn by the native mkkeyboard.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
OUT=$ROOT/build-web
. cmake/deps.sh
vz_need_packages "${VZ_BUILD_PACKAGES[@]}" "${VZ_WEB_PACKAGES[@]}"
export NODE_PATH=/usr/share/nodejs
stamp() { printf '%s %s\n' "$(date +%T)" "$*"; }

# ---- FreeType for WebAssembly, from the source package of the installed version
FT_VERSION=$(dpkg-query -W -f='${Version}' libfreetype6)
FT=$OUT/freetype-$FT_VERSION-$(sha256sum web/freetype/vzftmodule.h | cut -c1-8)
if [ ! -f "$FT/lib/libfreetype.a" ]; then
  stamp "FreeType $FT_VERSION from Debian's source"
  APT=$OUT/apt
  mkdir -p "$APT/lists/partial" "$OUT/src"
  {
    echo "deb-src http://deb.debian.org/debian bookworm main"
    echo "deb-src http://deb.debian.org/debian bookworm-updates main"
    echo "deb-src http://deb.debian.org/debian-security bookworm-security main"
  } >"$APT/sources.list"
  O=(-o "Dir::Etc::SourceList=$APT/sources.list" -o Dir::Etc::SourceParts=/dev/null -o "Dir::State::Lists=$APT/lists")
  apt-get "${O[@]}" update -qq
  rm -rf "$OUT/src/freetype"
  (cd "$OUT/src" && apt-get "${O[@]}" source -qq --download-only "freetype=$FT_VERSION" 2>/dev/null &&
    dpkg-source -x --no-check freetype_*.dsc freetype >/dev/null)
  cp web/freetype/vzftmodule.h "$OUT/src/freetype/include/freetype/config/ftmodule.h"
  rm -rf "$OUT/src/freetype-build"
  emcmake cmake -S "$OUT/src/freetype" -B "$OUT/src/freetype-build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DCMAKE_INSTALL_PREFIX="$FT" >/dev/null
  cmake --build "$OUT/src/freetype-build" -j4 >/dev/null
  cmake --install "$OUT/src/freetype-build" >/dev/null
fi

# ---- the program
stamp "the program (emcc)"
# The face with the characters the layer draws it for (FaceCovers in
# platform/gdi/text.cpp; code page 437's upper half lies in Latin-1, U+0192,
# Greek, punctuation, U+207F, U+20A7, the operators, U+2310, U+2320-2321 and
# U+2500-25FF). Glyphs, hinting and metrics stay as in the desktop's file.
FONT=$OUT/DejaVuSans-page.ttf
/usr/bin/python3 -m fontTools.subset "$(fc-match -f '%{file}' 'DejaVu Sans')" --output-file="$FONT" \
  --unicodes="U+0000-00FF,U+0192,U+0370-03FF,U+2000-206F,U+207F,U+20A7,U+2190-22FF,U+2310,U+2320-2321,U+2500-25FF,U+FFFD" \
  --layout-features='' --name-IDs='*' --notdef-outline --recommended-glyphs --hinting 2>/dev/null
emcmake cmake -S . -B "$OUT/wasm" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DVZ_FREETYPE_DIR="$FT" \
  -DVZ_FONT_FILE="$FONT" >/dev/null
cmake --build "$OUT/wasm" -j4 --target vazuvevo2

# ---- the icons
stamp "the icons (native mkkeyboard)"
cmake -S . -B "$OUT/native" -G Ninja -DVZ_BENCH=OFF -DVZ_TESTS=OFF >/dev/null
cmake --build "$OUT/native" --target mkkeyboard >/dev/null

# ---- the site
stamp "the site"
SITE=$OUT/site
rm -rf "$SITE"
mkdir -p "$SITE/device/Program Files/vazuvevo2"
cp web/index.html web/page.js web/mirror.js web/manifest.webmanifest "$OUT/wasm/web/vazuvevo2.js" "$OUT/wasm/web/vazuvevo2.wasm" "$SITE/"
cp res/device/* "$SITE/device/Program Files/vazuvevo2/"
for size in 192 512; do "$OUT/native/tools/mkkeyboard" png $size "$SITE/icon-$size.png"; done
FILES=$(cd "$SITE" && find . -type f ! -name sw.js | sort | sed 's|^\./||' |
  python3 -c 'import sys, urllib.parse; print(", ".join("\"./" + urllib.parse.quote(l.strip()) + "\"" for l in sys.stdin))')
VERSION=vazuvevo2-$(cd "$SITE" && find . -type f -print0 | sort -z | xargs -0 cat | sha256sum | cut -c1-16)
sed -e "s|@VERSION@|$VERSION|" -e "s|@FILES@|\"./\", $FILES|" web/sw.js >"$SITE/sw.js"
# A compressed copy beside each file that compresses, for servers that serve
# pre-compressed files (nginx's gzip_static, web/serve.py).
find "$SITE" -type f ! -name '*.gz' -print0 | while IFS= read -r -d '' f; do
  gzip -9 -n -c "$f" >"$f.gz"
  [ "$(stat -c %s "$f.gz")" -lt "$(stat -c %s "$f")" ] || rm "$f.gz"
done
stamp "site written to $SITE ($(du -sh "$SITE" | cut -f1))"

if [ "${1:-}" = "--serve" ]; then
  PORT=${2:-8015}
  exec python3 web/serve.py "$SITE" "$PORT"
fi
