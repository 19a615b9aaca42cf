#!/bin/bash
# Builds the packages. The Windows one: configures BUILD_DIR with the mingw-w64 toolchain, builds
# it and zips, through CPack, Rastrel.exe and rastrel-convert.exe (stripped), LICENSE and the
# read-me for Windows users into BUILD_DIR/Rastrel-VERSION-win32.zip. The Debian one, of
# rastrel-convert: scripts/package-deb.sh DEB_BUILD_DIR makes
# DEB_BUILD_DIR/rastrel-convert_VERSION_ARCH.deb. Prints the ZIP's path, then the package's.
#   scripts/package.sh [BUILD_DIR [DEB_BUILD_DIR]]   (default: build/windows build/deb)
# Installs what is missing first (Debian packages): root or sudo.
set -eu
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
fi
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/windows}
deb_build=${2:-build/deb}

scripts/setup-debian.sh run
scripts/configure-windows.sh "$build"
cmake --build "$build" -j"${JOBS:-$(nproc)}"
build=$(cd "$build" && pwd)
(cd "$build" && cpack -G ZIP >/dev/null)
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
zip=$build/$name.zip
[ -f "$zip" ] || { echo "package.sh: cpack made no $zip" >&2; exit 1; }
echo "$zip"
scripts/package-deb.sh "$deb_build" | tail -n 1
