#!/bin/bash
# A long fuzzing campaign: both targets of fuzz/, each with WORKERS parallel jobs (default 4) that
# share its corpus, for SECONDS (default 3600) at low priority, then the executions, the
# coverage figures and every finding, and the engine's line coverage over the grown corpus
# (scripts/fuzz-coverage.sh). Run it for hours to look for rare faults:
#   scripts/fuzz-long.sh BUILD_DIR [SECONDS [WORKERS]]
# Jobs log to BUILD_DIR/long/TARGET/fuzz-N.log; an input that breaks the engine is kept in
# BUILD_DIR/artifacts (add it to fuzz/regressions once it is fixed).
# JOBS: the parallel jobs of the build (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 3 "$@"
cd "$lib_root" || exit 1
. scripts/fuzz-lib.sh "$1"
seconds=${2:-3600}
workers=${3:-4}

fuzz_build_targets && fuzz_prepare_corpus || { echo "fuzz: build failed"; exit 1; }
status=0
fuzz_convert_big_pictures || status=1
pids=()
for target in "${fuzz_targets[@]}"; do
    logs=$fuzz_build/long/$target
    rm -rf "$logs" && mkdir -p "$logs"
    fuzz_corpus_of "$target"
    (cd "$logs" && exec nice -n 10 "$fuzz_build/$target" "${fuzz_options[@]}" -max_total_time="$seconds" \
        -jobs="$workers" -workers="$workers" -artifact_prefix="$fuzz_build/artifacts/$target-" \
        "${fuzz_corpus[@]}" >"$logs/main.log" 2>&1) &
    pids+=($!)
done
echo "fuzz: ${#fuzz_targets[@]} targets x $workers jobs for $seconds s; logs in $fuzz_build/long"
for pid in "${pids[@]}"; do wait "$pid"; done

for target in "${fuzz_targets[@]}"; do
    logs=("$fuzz_build/long/$target"/fuzz-*.log)
    if fuzz_log_findings "${logs[@]}" >/dev/null; then
        status=1
        echo "fuzz: $target FOUND PROBLEMS"
        fuzz_log_findings "${logs[@]}" | sort | uniq -c | head -40
    fi
    fuzz_log_summary "$target" "${logs[@]}"
    echo "  corpus: $(ls "$fuzz_build/corpus/$target" | wc -l) inputs"
done
scripts/fuzz-coverage.sh "$fuzz_build" || status=1
exit $status
