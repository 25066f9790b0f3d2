#!/bin/sh
# Installs everything the build, tests, benchmarks and fuzzers need.
# Debian/Ubuntu: run as root or with sudo available. Other systems: install
# the equivalents by hand (see README.md, "Other systems").
set -e

PACKAGES="build-essential cmake pkg-config git
  libsdl2-dev libsdl2-mixer-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libgif-dev liblua5.4-dev nlohmann-json3-dev
  imagemagick python3 python3-pil gifsicle sox vorbis-tools
  emscripten chromium
  xvfb xauth xdotool"

if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: this script knows apt-get (Debian/Ubuntu) only." >&2
  echo "install-deps: install these (or your system's equivalents) by hand:" >&2
  echo "  $PACKAGES" | tr -s ' \n' ' ' >&2
  echo >&2
  exit 1
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
fi

missing=
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "install-deps: installing$missing"
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
else
  echo "install-deps: everything is installed"
fi
