#!/bin/bash
# The native build and its tests: engine, front end, fault injection, the acceptance suite and
# the companion (ctest), then the manual page, the version everywhere and `cmake --install`
# (scripts/check-release.sh), and the Debian package, built in BUILD_DIR-deb (scripts/check-deb.sh).
#   scripts/test-native.sh BUILD_DIR
set -u
[ $# -eq 1 ] || { echo "usage: scripts/test-native.sh BUILD_DIR"; exit 2; }
cd "$(dirname "$0")/.." || exit 1
build=$1
cmake -S . -B "$build" >/dev/null &&
    cmake --build "$build" -j"$(nproc)" &&
    ctest --test-dir "$build" -j"$(nproc)" --output-on-failure &&
    scripts/check-release.sh "$(cd "$build" && pwd)" &&
    scripts/check-deb.sh "$build" "$build-deb"
