#!/bin/sh
# Builds the Debian package build/packages/kestal_<version>_<arch>.deb with
# CPack: the normal build in build/ (configured and brought up to date
# first), installed under /usr with its programs stripped. The web player
# goes in when scripts/build-web.sh has built it. Prints the package's path
# last.
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "package: dpkg-shlibdeps is missing (dpkg-dev, see scripts/install-deps.sh)" >&2
  exit 1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Everything: CPack would build the rest before installing anyway.
cmake --build build -j "$JOBS"
# Only the .deb of this version: an older one left there is not this build's.
rm -f build/packages/kestal_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/packages/kestal_*.deb
