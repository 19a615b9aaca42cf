#!/usr/bin/env bash
# Benchmark of the RLE conversion's cost against its input: one RLE8 row of 357,913,941 pixels
# (the largest picture there is) with 0.1, 1 and 10 MB of codes, converted to P5 from a file and
# through a pipe, against the same row with no codes but its end of bitmap. The output is the
# same 357 MB each time, so what the codes add, divided by their bytes, should stay about the
# same from 0.1 to 10 MB: time grows with the input and the output, not with their product.
# Then the memory of RLE through a pipe: a 16000 x 16000 picture from 1 KB of codes, and the row
# with 10 MB of them, against the targets of at most 16 MiB and the input's bytes + 16 MiB.
#
#   bench/rle_wide_rows.sh [ROUNDS]          ROUNDS defaults to 5 (the median is printed)
#   RASTREL_CONVERT=path bench/rle_wide_rows.sh    times that rastrel-convert instead of building one
#   RASTREL_BASELINE=path bench/rle_wide_rows.sh   times that one too, side by side
#
# Not part of the tests: timings belong here only. Exit status 0 when the memory targets are met.
set -euo pipefail
command -v /usr/bin/time >/dev/null || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-5}

rastrel=${RASTREL_CONVERT:-}
if [[ -z $rastrel ]]; then
    cmake -S "$repo" -B "$repo/build/bench-rle" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$repo/build/bench-rle" --target rastrel-convert -j "$(nproc)" >/dev/null
    rastrel=$repo/build/bench-rle/tools/rastrel-convert
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rastrel-bench-rle.XXXXXX")
trap 'rm -rf "$work"' EXIT
sizes=(0 100000 1000000 10000000)
python3 "$repo/bench/make_rle_bitmaps.py" "$work" "${sizes[@]}"

python3 - "$work" "$rounds" "$rastrel" ${RASTREL_BASELINE:+"$RASTREL_BASELINE"} <<'PY'
import os, statistics, subprocess, sys, time

work, rounds, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
MIB = 1024 * 1024


def run(program, bitmap, piped):
    """Seconds and peak KiB of one conversion to P5 on standard output (/dev/null). The peak
    comes from /usr/bin/time, a small process of its own: a child of this one would count
    Python's pages as its own."""
    peak = f"{work}/peak"
    with open(bitmap, "rb") as file, open(os.devnull, "wb") as null:
        feeder = subprocess.Popen(["cat", bitmap], stdout=subprocess.PIPE) if piped else None
        start = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak, program, "-a", "-f", "P5", "-"],
                               stdin=feeder.stdout if piped else file, stdout=null)
        seconds = time.perf_counter() - start
        if feeder:
            feeder.stdout.close()
            feeder.wait()
    if child.returncode != 0:
        sys.exit(f"bench: {program} failed on {bitmap}")
    with open(peak) as text:
        return seconds, int(text.read().split()[-1])


def median(program, bitmap, piped):
    runs = [run(program, bitmap, piped) for _ in range(rounds)]
    return statistics.median(r[0] for r in runs), max(r[1] for r in runs)


status = 0
for program in programs:
    print(f"\n{program}")
    for piped in (False, True):
        how = "through a pipe" if piped else "from a file"
        print(f"  one row of 357,913,941 pixels, {how}:")
        print(f"  {'codes':>10} {'seconds':>8} {'beyond the empty row':>21} {'ns a code byte':>15} {'peak MiB':>9}")
        empty, _ = median(program, f"{work}/wide-0.bmp", piped)
        per_byte = []
        for size in (0, 100000, 1000000, 10000000):
            bitmap = f"{work}/wide-{size}.bmp"
            seconds, kib = median(program, bitmap, piped)
            codes = os.path.getsize(bitmap) - 1078
            extra = max(seconds - empty, 0.0)
            ns = f"{extra / codes * 1e9:15.1f}" if size else f"{'':15}"
            if size:
                per_byte.append(extra / codes)
            print(f"  {codes:>10,} {seconds:8.3f} {extra:21.3f} {ns} {kib / 1024:9.1f}")
            if piped and size == 10000000 and kib * 1024 > os.path.getsize(bitmap) + 16 * MIB:
                print("  ^ above the input's bytes + 16 MiB")
                status = 1
        if min(per_byte) > 0:
            print(f"  time a code byte, 10 MB against 0.1 MB: {per_byte[-1] / per_byte[0]:.2f}")
    print("  16000 x 16000 through a pipe, codes of one end of bitmap:")
    for name in ("empty-rle8", "empty-rle4"):
        bitmap = f"{work}/{name}.bmp"
        seconds, kib = median(program, bitmap, True)
        verdict = "within 16 MiB" if kib * 1024 <= 16 * MIB else "ABOVE 16 MiB"
        if kib * 1024 > 16 * MIB and program == programs[0]:
            status = 1
        print(f"  {name} ({os.path.getsize(bitmap):,} bytes): {seconds:.2f} s, peak {kib / 1024:.1f} MiB, {verdict}")
sys.exit(status)
PY
