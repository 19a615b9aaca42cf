#!/bin/bash
# Every test of Rastrel, as CI runs them: installs what is missing (Debian packages, the
# Japanese locale, the Wine prefix), builds the native and the Windows flavours and runs
#   native      engine, front-end and fault-injection tests, the acceptance suite (ctest);
#               the manual page and `cmake --install` (scripts/check-release.sh)
#   sanitizers  the native tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz        about a minute of coverage-guided fuzzing of the reader and the conversion
#   windows     the cross-built tests under Wine: engine, front end, the window in-process;
#               the ZIP package (scripts/check-package.sh)
#   e2e         the real Rastrel.exe in Xvfb: files dropped from outside, boxes answered
# Usage: scripts/test.sh [STAGE...]   (default: all stages, in that order)
#        scripts/test.sh --help        (this text; nothing is installed or built)
set -u
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
fi
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native sanitizers fuzz windows e2e)

scripts/setup-debian.sh test || { echo "setup failed"; exit 1; }

native() {
    cmake -S . -B build/native >/dev/null && cmake --build build/native -j"$jobs" &&
        ctest --test-dir build/native -j"$jobs" --output-on-failure &&
        scripts/check-release.sh "$root/build/native"
}
sanitizers() { scripts/test-sanitizers.sh "$root/build/sanitizers"; }
fuzz() { scripts/test-fuzz.sh "$root/build/fuzz" 60; }
windows() {
    cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null &&
        cmake --build build/windows -j"$jobs" && scripts/test-windows.sh "$root/build/windows" &&
        scripts/check-package.sh "$root/build/windows"
}
e2e() { scripts/test-e2e.sh "$root/build/windows"; }

failed=()
for stage in "${stages[@]}"; do
    echo "=== $stage"
    start=$(date +%s)
    if "$stage"; then
        echo "=== $stage passed ($(($(date +%s) - start)) s)"
    else
        echo "=== $stage FAILED ($(($(date +%s) - start)) s)"
        failed+=("$stage")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed stages: ${failed[*]}"
    exit 1
fi
echo "all stages passed: ${stages[*]}"
