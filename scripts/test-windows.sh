#!/bin/bash
# The Windows build (cmake/toolchain-mingw-i686.cmake) and its tests under Wine through ctest
# (the toolchain's emulator): engine, front end, fault injection, the window in-process; then
# the ZIP package (scripts/check-package.sh).
#   scripts/test-windows.sh BUILD_DIR
# JOBS: the parallel jobs of the build (default: the processors); the tests run one at a time.
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
cd "$lib_root" || exit 1
build=$1
scripts/configure-windows.sh "$build" &&
    cmake --build "$build" -j"$JOBS" || exit 1
. scripts/wine-env.sh "$build" || exit 1
# One Wine prefix serves every test; tests that open windows share the virtual desktop, so
# they run one at a time.
ctest --test-dir "$build" --output-on-failure --timeout 300 &&
    scripts/check-package.sh "$(cd "$build" && pwd)"
