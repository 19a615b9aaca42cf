#!/bin/bash
# The native build once more with ThreadSanitizer (-DRASTREL_TSAN=ON), and the tests that run
# conversions side by side under it: the engine on eight threads, the bands of one picture on
# helper threads, the ordered run, and
# rastrel-convert with several jobs (the companion's own run of a thousand files included).
# Any data race it reports fails its test. The tests carry the label "tsan" (tests/CMakeLists.txt);
# finding none is an error, not a pass.
#   scripts/test-tsan.sh BUILD_DIR
# JOBS: the parallel jobs of the build and of ctest (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
cd "$lib_root" || exit 1
build=$1
# A report ends the program with an error; the process's exit status then fails the test.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}
# Debug information for readable reports, optimised as the shipped build is.
cmake -S . -B "$build" -DRASTREL_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$build" -j"$JOBS" --target engine_tests tools_tests rastrel_convert_tests rastrel_fault_tests &&
    ctest --test-dir "$build" -j"$JOBS" --output-on-failure --timeout 600 -L tsan --no-tests=error
