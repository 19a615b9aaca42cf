#!/bin/bash
# The native build and its tests: engine, front end, fault injection, the acceptance suite and
# the companion (ctest), then the manual page, the version everywhere and `cmake --install`
# (scripts/check-release.sh), and the Debian package, built in BUILD_DIR-deb (scripts/check-deb.sh).
#   scripts/test-native.sh BUILD_DIR
# JOBS: the parallel jobs of the build and of ctest (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
cd "$lib_root" || exit 1
build=$1
cmake -S . -B "$build" >/dev/null &&
    cmake --build "$build" -j"$JOBS" &&
    ctest --test-dir "$build" -j"$JOBS" --output-on-failure &&
    scripts/check-release.sh "$(cd "$build" && pwd)" &&
    scripts/check-deb.sh "$build" "$build-deb"
