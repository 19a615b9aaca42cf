#!/bin/bash
# Rastrel.exe end to end under Wine, as a user meets it: started in a folder of its own, bitmap
# files dropped on its window from outside (XDND), its boxes read and answered by an observer
# process, its menu driven from the keyboard, every output compared byte for byte.
#   scripts/test-e2e.sh BUILD_DIR [--docs]
# BUILD_DIR is a configured cross build (cmake/toolchain-mingw-i686.cmake); Rastrel.exe and the
# observer are brought up to date first. The run always gets a private Xvfb, since it types into
# the display and counts on the screen's coordinates (RASTREL_XVFB=0 takes $DISPLAY).
# Screenshots and logs go to BUILD_DIR/e2e; --docs also copies the screenshots into docs/.
# Prints one line a check, then 'N passed, N failed'; exit code 1 on any failure. A failed run
# keeps its inputs and outputs in BUILD_DIR/e2e/kept. JOBS: the parallel jobs of the build
# (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 2 "$@"
cd "$lib_root" || exit 1
[ -d "$1" ] || { usage >&2; exit 2; }
case "${2:---docs}" in --docs) ;; *) usage >&2; exit 2 ;; esac
build=$(cd "$1" && pwd)
docs=()
[ "${2:-}" = --docs ] && docs=(--docs "$(pwd)/docs")

cmake --build "$build" -j"$JOBS" --target Rastrel rastrel_observer >"$build/e2e-build.log" 2>&1 ||
    { tail -20 "$build/e2e-build.log"; echo "0 passed, 1 failed"; exit 1; }

export RASTREL_XVFB=${RASTREL_XVFB:-1}
. scripts/wine-env.sh "$build" || exit 1
# Debian's Python: python3-xlib is installed for it, not for another python3 on PATH. No
# bytecode caches in the source tree.
export PYTHONDONTWRITEBYTECODE=1
/usr/bin/python3 tests/e2e/e2e_test.py "$build" "$build/e2e" "${docs[@]}"
