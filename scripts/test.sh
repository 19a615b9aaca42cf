#!/bin/bash
# Every test of Rastrel, as CI runs them: installs what is missing (Debian packages, the
# Japanese locale, the Wine prefix), builds the native and the Windows flavours and runs
#   native      engine, front-end and fault-injection tests, the acceptance suite (ctest);
#               the manual page and `cmake --install` (scripts/check-release.sh)
#   sanitizers  the native tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan        the tests of conversions side by side (rastrel-convert -j) under ThreadSanitizer
#   fuzz        about a minute of coverage-guided fuzzing of the reader and the conversion
#   windows     the cross-built tests under Wine: engine, front end, the window in-process;
#               the ZIP package (scripts/check-package.sh)
#   e2e         the real Rastrel.exe in Xvfb: files dropped from outside, boxes answered
# Usage: scripts/test.sh [STAGE...]   (default: all stages, in that order)
#        scripts/test.sh --help        (this text; nothing is installed or built)
# Every stage script takes --help too. JOBS is how many jobs every stage's builds and tests run
# in parallel: the processors by default (JOBS=4 scripts/test.sh, on a machine that is shared).
. "$(dirname "$0")/lib.sh"
lib_arguments 0 "$#" "$@"
cd "$lib_root" || exit 1
root=$lib_root
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native sanitizers tsan fuzz windows e2e)
for stage in "${stages[@]}"; do
    [ -x "scripts/test-$stage.sh" ] || { echo "no such stage: $stage (scripts/test.sh --help)"; exit 2; }
done


scripts/setup-debian.sh test || { echo "setup failed"; exit 1; }

# Every stage is scripts/test-STAGE.sh BUILD_DIR; e2e runs the Windows stage's build.
build_of() {
    case $1 in
        e2e) echo "$root/build/windows" ;;
        *) echo "$root/build/$1" ;;
    esac
}
failed=()
for stage in "${stages[@]}"; do
    echo "=== $stage"
    start=$(date +%s)
    if "scripts/test-$stage.sh" "$(build_of "$stage")"; then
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
