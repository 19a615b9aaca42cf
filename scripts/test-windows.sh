#!/bin/bash
# Runs the cross-built tests of BUILD_DIR under Wine through ctest (the toolchain's emulator).
#   scripts/test-windows.sh BUILD_DIR
set -u
cd "$(dirname "$0")/.."
. scripts/wine-env.sh "$1"
# One Wine prefix serves every test; tests that open windows share the virtual desktop, so
# they run one at a time.
ctest --test-dir "$1" --output-on-failure --timeout 300
