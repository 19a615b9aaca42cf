#!/bin/bash
# The native build once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (-DRASTREL_SANITIZE=ON), and every native test under them: any report fails its test.
#   scripts/test-sanitizers.sh BUILD_DIR
# JOBS: the parallel jobs of the build and of ctest (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
cd "$lib_root" || exit 1
build=$1
# A report ends the program with an error (leaks included), with the stack that led there.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Debug information for readable reports, optimised as the shipped build is.
cmake -S . -B "$build" -DRASTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$build" -j"$JOBS" &&
    ctest --test-dir "$build" -j"$JOBS" --output-on-failure --timeout 600
