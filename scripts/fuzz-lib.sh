# Sourced by test-fuzz.sh, fuzz-long.sh and fuzz-coverage.sh: builds the libFuzzer targets of
# fuzz/ into a build folder and gives the scripts the same seeds, corpus folders, options and
# verdict.
#   . scripts/fuzz-lib.sh BUILD_DIR      (from the repository's root)
fuzz_root=$(pwd)
mkdir -p "$1" || exit 1
fuzz_build=$(cd "$1" && pwd)
fuzz_targets=(read_bitmap_fuzzer convert_file_fuzzer)

# The engine may ask for a picture of up to 4 GiB - 1 (the 32-bit program's limit), taken lazily
# from the system: only the memory really touched (rss) counts against a run, not the size asked.
fuzz_options=(-malloc_limit_mb=4200 -rss_limit_mb=2560 -timeout=20 -dict="$fuzz_root/fuzz/bmp.dict"
    -print_final_stats=1)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

fuzz_build_targets() {
    command -v clang++-14 >/dev/null || { echo "clang++-14 is missing (scripts/setup-debian.sh)"; return 1; }
    cmake -S "$fuzz_root/fuzz" -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null &&
        cmake --build "$fuzz_build" -j"$JOBS" >"$fuzz_build/build.log" 2>&1 ||
        { cat "$fuzz_build/build.log"; return 1; }
}

# Seeds: the public suite and the builder's bitmaps (remade every time); the corpus each target
# grows lives beside them and carries over from run to run; inputs that once broke the engine
# stay in fuzz/regressions and are run again every time. Apart from those, seeds-big holds a few
# big pictures whose outputs cross the writers' buffer, for fuzz_convert_big_pictures.
fuzz_prepare_corpus() {
    rm -rf "$fuzz_build/seeds" "$fuzz_build/seeds-big" &&
        mkdir -p "$fuzz_build/seeds" "$fuzz_build/seeds-big" "$fuzz_build/artifacts" "$fuzz_build/logs" || return 1
    "$fuzz_build/make_seeds" "$fuzz_build/seeds" "$fuzz_build/seeds-big" >/dev/null || return 1
    for file in "$fuzz_root"/tests/data/bmpsuite/*/*.bmp; do
        cp "$file" "$fuzz_build/seeds/suite-$(basename "$(dirname "$file")")-$(basename "$file")"
    done
    for target in "${fuzz_targets[@]}"; do mkdir -p "$fuzz_build/corpus/$target"; done
}

# Sets the array fuzz_corpus to the corpus folders of a target, the one new inputs go to first.
fuzz_corpus_of() {
    fuzz_corpus=("$fuzz_build/corpus/$1" "$fuzz_build/seeds")
    if [ -d "$fuzz_root/fuzz/regressions" ]; then fuzz_corpus+=("$fuzz_root/fuzz/regressions"); fi
}

# Converts each big picture once in every format, with the conversion fuzzer's checks: the
# outputs are too big for the fuzzer to make often, the writers' buffer boundaries need them.
fuzz_convert_big_pictures() {
    local log=$fuzz_build/logs/convert_file_fuzzer-big.log
    RASTREL_FUZZ_MAX_PIXELS=1000000 "$fuzz_build/convert_file_fuzzer" "${fuzz_options[@]}" -runs=0 \
        -artifact_prefix="$fuzz_build/artifacts/convert_file_fuzzer-big-" "$fuzz_build/seeds-big" >"$log" 2>&1 &&
        ! fuzz_log_findings "$log" >/dev/null && return 0
    echo "fuzz: a big picture FAILED (log: $log)"
    fuzz_log_findings "$log" | head -40
    return 1
}

# A log is bad when libFuzzer or a sanitizer reported anything.
fuzz_log_findings() {
    grep -hE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: |^(read_bitmap|convert_file)_fuzzer: |Test unit written" "$@"
}

# Executions and the last coverage figures of a target's logs.
fuzz_log_summary() {
    local target=$1
    shift
    local runs
    runs=$(grep -h "stat::number_of_executed_units" "$@" | awk '{sum += $2} END {print sum + 0}')
    local last
    last=$(grep -hE "^#[0-9]+" "$@" | grep -oE "cov: [0-9]+ ft: [0-9]+" | sort -t' ' -k2,2n -k4,4n | tail -1)
    echo "$target: $runs executions, ${last:-no coverage line}"
}
