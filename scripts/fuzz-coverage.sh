#!/bin/bash
# Line coverage of the engine over what the fuzzers have found: builds fuzz/ once more with
# source-based coverage (clang 14) in BUILD_DIR/coverage, runs every input of both targets'
# corpora and the seeds once, and prints llvm-cov's report for engine/ (the lines never reached
# are listed in BUILD_DIR/coverage/uncovered.txt).
#   scripts/fuzz-coverage.sh BUILD_DIR     (a folder test-fuzz.sh or fuzz-long.sh has used)
# JOBS: the parallel jobs of the build (default: the processors).
. "$(dirname "$0")/lib.sh"
lib_arguments 1 1 "$@"
cd "$lib_root" || exit 1
command -v llvm-cov-14 >/dev/null || { echo "llvm-cov-14 is missing: apt-get install llvm-14"; exit 1; }
. scripts/fuzz-lib.sh "$1"
cov=$fuzz_build/coverage
mkdir -p "$cov"
cmake -S fuzz -B "$cov" -DCMAKE_CXX_COMPILER=clang++-14 -DRASTREL_FUZZ_COVERAGE=ON >/dev/null &&
    cmake --build "$cov" -j"$JOBS" >"$cov/build.log" 2>&1 || { cat "$cov/build.log"; exit 1; }
rm -rf "$cov/profiles" && mkdir -p "$cov/profiles"
objects=()  # the first binary, then -object for the others
for target in "${fuzz_targets[@]}"; do
    fuzz_corpus_of "$target"
    dirs=()
    for dir in "${fuzz_corpus[@]}"; do [ -d "$dir" ] && dirs+=("$dir"); done
    [ "$target" = convert_file_fuzzer ] && [ -d "$fuzz_build/seeds-big" ] && dirs+=("$fuzz_build/seeds-big")
    LLVM_PROFILE_FILE="$cov/profiles/$target-%p.profraw" "$cov/$target" -runs=0 -malloc_limit_mb=4200 \
        -rss_limit_mb=4096 "${dirs[@]}" >"$cov/$target.log" 2>&1 || { tail "$cov/$target.log"; exit 1; }
    [ ${#objects[@]} -eq 0 ] && objects=("$cov/$target") || objects+=(-object "$cov/$target")
done
llvm-profdata-14 merge -sparse "$cov"/profiles/*.profraw -o "$cov/engine.profdata" || exit 1
llvm-cov-14 report "${objects[@]}" -instr-profile="$cov/engine.profdata" "$fuzz_root/engine"
llvm-cov-14 show "${objects[@]}" -instr-profile="$cov/engine.profdata" -show-line-counts-or-regions \
    -region-coverage-lt=100 "$fuzz_root/engine" >"$cov/uncovered.txt"
