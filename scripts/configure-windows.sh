#!/bin/bash
# Configures BUILD_DIR as the Windows build: cross-built with mingw-w64 for 32-bit Windows
# (cmake/toolchain-mingw-i686.cmake), its tests run under Wine through CTest's emulator. The one
# place that says how; scripts/run.sh, scripts/test-windows.sh and scripts/package.sh call it.
#   scripts/configure-windows.sh BUILD_DIR
set -u
[ $# -eq 1 ] || { echo "usage: scripts/configure-windows.sh BUILD_DIR"; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd) || exit 1
exec cmake -S "$source_dir" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-mingw-i686.cmake" >/dev/null
