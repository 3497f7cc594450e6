# Sourced by start.sh and check.sh: makes sure the Debian packages that the
# build and the tests need are installed. As root it installs what is
# missing with apt-get; otherwise it prints the exact install line and stops.

# apt-get waiting for the package lock: on a fresh machine unattended
# upgrades may hold it for minutes after boot. DPkg::Lock::Timeout makes
# install wait for dpkg's lock; update takes the lists' lock, which apt
# (2.6) never waits for, so update is tried again while that one is held.
VZ_APT=(apt-get -o DPkg::Lock::Timeout=300)
vz_apt_update() {
  local said waited=0
  until said=$("${VZ_APT[@]}" update -qq 2>&1); do
    if [ $waited -ge 300 ] || ! grep -q 'Could not get lock' <<<"$said"; then
      printf '%s\n' "$said" >&2
      return 1
    fi
    [ $waited -eq 0 ] && echo "waiting for the package lists' lock" >&2
    sleep 5
    waited=$((waited + 5))
  done
  [ -z "$said" ] || printf '%s\n' "$said" >&2
}

vz_need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    vz_apt_update && "${VZ_APT[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
      echo "apt-get could not install: ${missing[*]}" >&2; return 1; }
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

VZ_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libfreetype-dev libfontconfig-dev
                   fonts-dejavu-core libpng-dev zlib1g-dev
                   libxkbcommon-dev libxcb1-dev libxcb-shm0-dev libxcb-xkb-dev libxkbcommon-x11-dev
                   libwayland-dev libwayland-bin wayland-protocols libdecor-0-dev
                   libdbus-1-dev libatk1.0-dev libatk-bridge2.0-dev libedit-dev)
# web.sh: the compiler for WebAssembly, what unpacks FreeType's source
# package, and the font subsetter.
VZ_WEB_PACKAGES=(emscripten dpkg-dev xz-utils fontconfig python3-fonttools)
VZ_TEST_PACKAGES=(clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libmuparser-dev
                  xvfb xauth xdotool imagemagick clang-format libx11-dev libxtst-dev x11-apps x11-utils
                  x11-xkb-utils weston wl-clipboard libdecor-0-plugin-1-cairo
                  lintian appstream dpkg-dev file groff-base xz-utils
                  at-spi2-core python3-pyatspi dbus-x11 tmux bc)
