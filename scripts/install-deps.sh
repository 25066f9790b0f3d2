#!/bin/sh
# Installs everything the build, tests, benchmarks and fuzzers need.
# Debian/Ubuntu: run as root or with sudo available. Other systems: install
# the equivalents by hand (see README.md, "Other systems").
set -e

PACKAGES="build-essential cmake pkg-config git
  libsdl2-dev libsdl2-mixer-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libgif-dev liblua5.4-dev nlohmann-json3-dev libarchive-dev
  libpugixml-dev libzstd-dev tiled
  imagemagick python3 python3-pil gifsicle sox vorbis-tools
  emscripten chromium
  xvfb xauth xdotool
  help2man desktop-file-utils
  g++-arm-linux-gnueabihf qemu-user
  gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib"

# Libraries the console-CPU build (scripts/build-console-cpu.sh) links, for
# the armhf architecture. Only -dev packages that are multi-arch
# co-installable belong here: SDL 1.2's is not, and its armhf package would
# remove the native one.
ARMHF_PACKAGES="libsdl2-dev:armhf libsdl2-mixer-dev:armhf libpng-dev:armhf
  zlib1g-dev:armhf libgif-dev:armhf libgtest-dev:armhf libarchive-dev:armhf libpugixml-dev:armhf libzstd-dev:armhf"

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

missing_of() {
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      printf ' %s' "$p"
    fi
  done
}

# shellcheck disable=SC2086
missing=$(missing_of $PACKAGES)
# shellcheck disable=SC2086
missing_armhf=$(missing_of $ARMHF_PACKAGES)

if [ -z "$missing" ] && [ -z "$missing_armhf" ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

if [ -n "$missing_armhf" ] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
  echo "install-deps: adding the armhf architecture"
  $SUDO dpkg --add-architecture armhf
fi
$SUDO apt-get update -qq
if [ -n "$missing" ]; then
  echo "install-deps: installing$missing"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
if [ -n "$missing_armhf" ]; then
  # SDL2_mixer's armhf -dev needs a JACK -dev of the same flavour as the
  # native one (the two flavours conflict across architectures), which apt
  # does not work out alone.
  if dpkg-query -W -f='${Status}' libjack-jackd2-dev 2>/dev/null | grep -q "install ok installed"; then
    missing_armhf="$missing_armhf libjack-jackd2-dev:armhf"
  else
    missing_armhf="$missing_armhf libjack-dev:armhf"
  fi
  echo "install-deps: installing$missing_armhf"
  # A foreign-architecture package that is not co-installable would take
  # the native one's place: refuse any removal rather than let that happen.
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends --no-remove $missing_armhf
fi
