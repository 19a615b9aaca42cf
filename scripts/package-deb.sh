#!/bin/bash
# Builds the Debian package of rastrel-convert: configures BUILD_DIR natively for the package's
# layout (-DRASTREL_DEBIAN_PACKAGE=ON, prefix /usr) with Debian's hardening flags from
# dpkg-buildflags, builds the program and runs `cpack -G DEB`, which writes
# rastrel-convert_VERSION_ARCH.deb into OUT_DIR; prints the package's path last.
#   scripts/package-deb.sh BUILD_DIR [OUT_DIR]      (OUT_DIR: default BUILD_DIR)
# Needs cmake, g++, dpkg-dev and gzip (scripts/setup-debian.sh installs them).
set -eu
usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; }
case "${1:-}" in -h | --help) usage; exit 0 ;; esac
[ $# -ge 1 ] && [ $# -le 2 ] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."
build=$1
mkdir -p "$build"
build=$(cd "$build" && pwd)
out=${2:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Every hardening feature, bindnow too; the flags name the source folder only as ".".
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DRASTREL_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target rastrel-convert rastrel_debian_files >/dev/null
# cpack reports its steps ("CPackDeb: - Generating dependency list") on standard error: shown
# only when it fails, so that the package's path is all a good run prints.
if ! log=$(cd "$build" && cpack -G DEB -B "$out" 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$out/rastrel-convert_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package-deb.sh: cpack made no $deb" >&2; exit 1; }
echo "$deb"
