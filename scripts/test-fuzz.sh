#!/bin/bash
# The test command's fuzzing: builds the engine's two libFuzzer targets with clang 14, ASan and
# UBSan (fuzz/), converts a few big pictures once with the conversion's checks, and runs both
# targets side by side for SECONDS: the bitmap reader over raw bytes, and the whole conversion
# of one file in a folder of its own, each checking its invariants; the conversion once for each
# version of the engine's vector kernels (RASTREL_KERNELS), as the processor has them. Fails
# on any crash, sanitizer report, leak, timeout or memory exhaustion; the input that caused it
# is kept under BUILD_DIR/artifacts. The corpus grows in BUILD_DIR from run to run.
#   scripts/test-fuzz.sh BUILD_DIR [SECONDS]      (default 60)
# JOBS: the parallel jobs of the build (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 2 "$@"
cd "$lib_root" || exit 1
. scripts/fuzz-lib.sh "$1"
seconds=${2:-60}

fuzz_build_targets && fuzz_prepare_corpus || { echo "fuzz: build failed"; exit 1; }
status=0
fuzz_convert_big_pictures || status=1
pids=()
runs=()
for target in "${fuzz_targets[@]}"; do
    levels=(best)
    [ "$target" = convert_file_fuzzer ] && levels=(plain sse2 ssse3 avx2)
    for level in "${levels[@]}"; do
        run=$target
        [ "$level" = best ] || run=$target-$level
        fuzz_corpus_of "$target"
        RASTREL_KERNELS=$level "$fuzz_build/$target" "${fuzz_options[@]}" -max_total_time="$seconds" \
            -artifact_prefix="$fuzz_build/artifacts/$run-" "${fuzz_corpus[@]}" \
            >"$fuzz_build/logs/$run.log" 2>&1 &
        pids+=($!)
        runs+=("$run")
    done
done
for i in "${!pids[@]}"; do
    target=${runs[$i]}
    log=$fuzz_build/logs/$target.log
    if ! wait "${pids[$i]}"; then
        status=1
        echo "fuzz: $target FAILED (log: $log)"
        fuzz_log_findings "$log" | head -40
    elif fuzz_log_findings "$log" >/dev/null; then
        status=1
        echo "fuzz: $target reported a problem (log: $log)"
        fuzz_log_findings "$log" | head -40
    fi
    fuzz_log_summary "$target" "$log"
done
exit $status
