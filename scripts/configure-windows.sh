#!/bin/bash
# Configures BUILD_DIR as the Windows build: cross-built with mingw-w64 for 32-bit Windows
# (cmake/toolchain-mingw-i686.cmake), its tests run under Wine through CTest's emulator. The one
# place that says how; scripts/run.sh, scripts/test-windows.sh and scripts/package.sh call it.
#   scripts/configure-windows.sh BUILD_DIR
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
exec cmake -S "$lib_root" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$lib_root/cmake/toolchain-mingw-i686.cmake" >/dev/null
