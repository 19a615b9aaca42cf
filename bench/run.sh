#!/usr/bin/env bash
# Benchmark of rastrel-convert against netpbm and ImageMagick: builds the program (Release, in
# build/bench), writes the input bitmaps into a temporary folder, times every tool on every input
# and variant in interleaved rounds and prints the medians, the ratios to the fastest peer and to
# the I/O floor, and the peak memory. A whole run writes the table to docs/benchmark.txt and
# draws it beside, docs/benchmark.svg (python3-matplotlib), which README shows; a narrowed one
# writes them to build/bench/.
#
#   bench/run.sh [ROUNDS]            ROUNDS defaults to 5
#   RASTREL_CONVERT=path bench/run.sh  times that rastrel-convert instead of building one
#
# Extra arguments after ROUNDS go to compare.py (e.g. --tools rastrel --inputs big24,folder).
# Exit status 0 when every target is met: every row 2x as fast as the fastest peer and within
# 1.5x of its I/O floor, peak memory at most 8 MiB a thread. Not part of the tests: timings belong here only.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-5}
shift || true

for tool in hyperfine /usr/bin/time /usr/bin/bmptopnm /usr/bin/convert; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install hyperfine time netpbm imagemagick)" >&2; exit 2; }
done

rastrel=${RASTREL_CONVERT:-}
if [[ -z $rastrel ]]; then
    cmake -S "$repo" -B "$repo/build/bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$repo/build/bench" --target rastrel-convert -j "$(nproc)" >/dev/null
    rastrel=$repo/build/bench/tools/rastrel-convert
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rastrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder"
c++ -O2 -std=c++20 -o "$work/make_bitmaps" "$repo/bench/make_bitmaps.cpp"
c++ -O2 -std=c++20 -o "$work/io_floor" "$repo/bench/io_floor.cpp"
echo "bench: writing the inputs into $work" >&2
"$work/make_bitmaps" "$work"

save=$repo/docs/benchmark
if [[ $# -gt 0 ]]; then
    mkdir -p "$repo/build/bench"
    save=$repo/build/bench/benchmark
fi
# Debian's own python3, whose matplotlib draws the chart, wherever another one comes first.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
"$python" "$repo/bench/compare.py" --rastrel "$rastrel" --work "$work" --rounds "$rounds" \
    --floor "$work/io_floor" --save "$save" "$@"
