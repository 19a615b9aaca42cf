#!/usr/bin/env python3
"""Times rastrel-convert against netpbm and ImageMagick on the inputs that make_bitmaps wrote.

Every round runs every command once (one hyperfine call per round), so that drift of the
machine touches all tools alike; the table shows the median over the rounds. The targets: every
row at least 2x as fast as the fastest peer and within 1.5x of its I/O floor, the RLE picture
within 1.5x of the same picture stored uncompressed, peak memory at most 8 MiB a thread. With --save
PREFIX the table goes to PREFIX.txt and a chart of it to PREFIX.svg (python3-matplotlib; the
rest is the standard library). Called by bench/run.sh, which builds the program and makes the
inputs.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys

VARIANTS = ["P6", "P5", "P4", "P3", "P2", "P1"]
INPUTS = ["big24", "big8", "big4", "big1", "big32", "rle8", "folder"]
# The inputs only --all-bitmaps reads.
ALL_BITMAPS = {"big32", "rle8"}
TOOLS = ["rastrel", "netpbm", "magick"]
SUFFIX = {"P1": "pbm", "P2": "pgm", "P3": "ppm", "P4": "pbm", "P5": "pgm", "P6": "ppm"}
# What rastrel-convert may hold at once on any input, whatever the picture's size: 8 MiB for each
# thread the conversion may run on, its own and the helpers that convert a big picture's pieces
# (one a processor but one, at most 8).
PEAK_LIMIT_KIB_A_THREAD = 8 * 1024
CPUS = os.cpu_count() or 1
THREADS = 1 + (min(8, CPUS - 1) if CPUS >= 3 else 0)
PEAK_LIMIT_KIB = PEAK_LIMIT_KIB_A_THREAD * THREADS
# How much faster than the fastest peer, and how near the I/O floor, every row must be.
PEER_SPEED_UP = 2
FLOOR_RATIO = 1.5
# The RLE picture against the same picture stored uncompressed.
RLE_PAIR = ("rle8", "big8")
# The folder once more with rastrel-convert's default -j (one job per processor): shown beside
# the table, against no target, since the peers convert one file at a time.
PARALLEL = ("folder", "P2", "rastrel-default-j")
MAGICK = "/usr/bin/convert"  # Debian's ImageMagick; /usr/local/bin/convert is something else
NETPBM = "/usr/bin"


def netpbm_pipeline(variant, source, bits):
    """The netpbm stages that give the variant; -plain on the last one for the ASCII variants."""
    plain = " -plain" if variant in ("P1", "P2", "P3") else ""
    stages = [f"{NETPBM}/bmptopnm {source}"]
    if variant in ("P6", "P3") and bits == 1:
        # bmptopnm writes a 1-bit bitmap as PBM; a colour file takes one stage more.
        stages.append(f"{NETPBM}/ppmtoppm")
    if variant in ("P5", "P2", "P4", "P1"):
        stages.append(f"{NETPBM}/ppmtopgm")
    if variant in ("P4", "P1"):
        stages.append(f"{NETPBM}/pgmtopbm -threshold")
    stages[-1] += plain
    return " | ".join(stages)


def magick_command(variant, source, target):
    options = ""
    if variant in ("P4", "P1"):
        options += " -threshold 50%"
    if variant in ("P1", "P2", "P3"):
        options += " -compress none"
    return f"{MAGICK} {source}{options} {target}"


def commands(work, rastrel, input_name, variant):
    """The shell command of each tool for one input and variant."""
    fmt = variant[1]
    out = os.path.join(work, "peers")
    suffix = SUFFIX[variant]
    if input_name == "folder":
        folder = os.path.join(work, "folder")
        bits = 24
        each_out = f'{out}/folder/${{n%.bmp}}.{suffix}'
        loop = f'for f in {folder}/*.bmp; do n=${{f##*/}}; '
        return {
            "rastrel": f"{rastrel} -j 1 -f {fmt} {folder}/*.bmp",
            "netpbm": loop + f'{netpbm_pipeline(variant, "$f", bits)} > "{each_out}"; done',
            "magick": loop + f'{magick_command(variant, "$f", chr(34) + each_out + chr(34))}; done',
        }
    source = os.path.join(work, input_name + ".bmp")
    bits = int(input_name[3:])
    all_bitmaps = " -a" if input_name in ALL_BITMAPS else ""
    return {
        "rastrel": f"{rastrel}{all_bitmaps} -j 1 -f {fmt} {source}",
        "netpbm": f"{netpbm_pipeline(variant, source, bits)} > {out}/netpbm-{input_name}.{suffix}",
        "magick": magick_command(variant, source, f"{out}/magick-{input_name}.{suffix}"),
    }


def run_round(cases, work, number):
    """Runs every command once; returns {(input, variant, tool): seconds}."""
    keys = list(cases)
    # Start each round with a different tool, so none always runs on the heels of the same one.
    shift = number % len(TOOLS)

    def order(key):
        if key == PARALLEL:
            return (len(INPUTS), 0, 0)
        turn = len(TOOLS) if key[2] == "floor" else (TOOLS.index(key[2]) + shift) % len(TOOLS)
        return (INPUTS.index(key[0]), VARIANTS.index(key[1]), turn)

    keys.sort(key=order)
    report = os.path.join(work, f"round{number}.json")
    # Every tool writes a new file, as for a bitmap converted the first time: replacing the
    # previous run's output would time the file system's truncation and its flush of replaced
    # files on close as well.
    outputs = " ".join(f"{work}/{d}*.p[bgp]m" for d in ("", "folder/", "peers/", "peers/folder/"))
    argv = ["hyperfine", "--runs", "1", "--style", "none", "--export-json", report, "--prepare", f"rm -f {outputs}"]
    for key in keys:
        argv += ["-n", "/".join(key), cases[key]]
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        results = json.load(f)["results"]
    return {tuple(r["command"].split("/")): r["median"] for r in results}


def floor_command(floor, rastrel, work, input_name, variant):
    """io_floor over the input (or each file of the folder) and the sizes of Rastrel's outputs."""
    if input_name == "folder":
        folder = os.path.join(work, "folder")
        sources = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".bmp"))
    else:
        sources = [os.path.join(work, input_name + ".bmp")]
    subprocess.run([rastrel, "-q", "-a", "-f", variant[1]] + sources, check=True, stderr=subprocess.DEVNULL)
    triples = []
    for n, source in enumerate(sources):
        output = source[:-3] + SUFFIX[variant]
        triples += [source, str(os.path.getsize(output)), f"{work}/peers/floor-{input_name}-{n}.{SUFFIX[variant]}"]
        os.remove(output)
    return " ".join([floor] + triples)


def peak_memory_kib(rastrel, source, variant):
    result = subprocess.run(["/usr/bin/time", "-v", rastrel, "-a", "-j", "1", "-f", variant[1], source],
                            check=True, capture_output=True, text=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rastrel", required=True, help="the rastrel-convert to time")
    parser.add_argument("--work", required=True, help="folder holding the inputs")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--floor", help="io_floor, to time merely reading each big input and writing its output's bytes")
    parser.add_argument("--tools", default=",".join(TOOLS), help="comma-separated subset of " + ",".join(TOOLS))
    parser.add_argument("--inputs", default=",".join(INPUTS), help="comma-separated subset of " + ",".join(INPUTS))
    parser.add_argument("--save", help="write the table to SAVE.txt and its chart to SAVE.svg")
    args = parser.parse_args()
    tools = args.tools.split(",")
    inputs = args.inputs.split(",")
    os.makedirs(os.path.join(args.work, "peers", "folder"), exist_ok=True)

    cases = {}
    for input_name in inputs:
        for variant in VARIANTS:
            for tool, command in commands(args.work, args.rastrel, input_name, variant).items():
                if tool in tools:
                    cases[(input_name, variant, tool)] = command

    if args.floor and "rastrel" in tools:
        # The floor moves as many bytes as rastrel-convert's own outputs hold.
        for input_name in inputs:
            for variant in VARIANTS:
                cases[(input_name, variant, "floor")] = floor_command(args.floor, args.rastrel, args.work,
                                                                     input_name, variant)
    if "rastrel" in tools and "folder" in inputs:
        cases[PARALLEL] = f"{args.rastrel} -f {PARALLEL[1][1]} {os.path.join(args.work, 'folder')}/*.bmp"
    times = {key: [] for key in cases}
    # Round 0 warms the page cache and every program's code; it is not counted.
    for number in range(args.rounds + 1):
        print(f"round {number} of {args.rounds}{' (warm-up)' if number == 0 else ''}", file=sys.stderr, flush=True)
        measured = run_round(cases, args.work, number)
        if number > 0:
            for key, seconds in measured.items():
                times[key].append(seconds)

    median = {key: statistics.median(values) * 1000 for key, values in times.items()}
    lines = []

    def say(text=""):
        print(text)
        lines.append(text)

    peers = [t for t in tools if t != "rastrel"]
    say(f"Medians of {args.rounds} interleaved rounds, milliseconds "
        f"(folder: 100 files of 640 x 480, one call of rastrel-convert, one peer run per file; "
        f"rastrel-convert with -j 1)")
    say()
    floors = any(key[2] == "floor" for key in median if len(key) == 3)
    header = f"{'input':<8}{'variant':<9}" + "".join(f"{t:>10}" for t in tools)
    if "rastrel" in tools and peers:
        header += f"   {'fastest peer':<14}{'rastrel/peer':>13}{'speed-up':>10}  target    "
    if floors:
        header += f"{'I/O floor':>10}{'rastrel/floor':>15}  target"
    say(header)
    failures = 0
    for input_name in inputs:
        for variant in VARIANTS:
            line = f"{input_name:<8}{variant:<9}" + "".join(
                f"{median[(input_name, variant, t)]:>10.1f}" for t in tools)
            if "rastrel" in tools and peers:
                best = min(peers, key=lambda t: median[(input_name, variant, t)])
                ratio = median[(input_name, variant, "rastrel")] / median[(input_name, variant, best)]
                met = 1 / ratio >= PEER_SPEED_UP
                failures += not met
                line += (f"   {best:<14}{ratio:>13.3f}{1 / ratio:>9.1f}x  {PEER_SPEED_UP:>2}x "
                         f"{'met   ' if met else 'MISSED'}")
            floor = median.get((input_name, variant, "floor"))
            if floor is not None:
                ratio = median[(input_name, variant, "rastrel")] / floor
                met = ratio <= FLOOR_RATIO
                failures += not met
                line += f"{floor:>10.1f}{ratio:>15.2f}  {'met' if met else 'MISSED'}"
            say(line)

    if PARALLEL in median:
        say(f"{PARALLEL[0]:<8}{PARALLEL[1]:<9}{median[PARALLEL]:>10.1f}   rastrel-convert at its default -j "
            f"({os.cpu_count()} processors here), no target")
    if floors:
        say()
        say(f"I/O floor: reading the input and writing as many bytes as Rastrel's output, half a MiB at a "
            f"time, computing nothing, in one process for the whole folder (bench/io_floor.cpp); target: "
            f"rastrel-convert within {FLOOR_RATIO}x of it.")
    if "rastrel" in tools and all(i in inputs for i in RLE_PAIR):
        say()
        say(f"{RLE_PAIR[0]} against {RLE_PAIR[1]}, the same picture stored uncompressed (target {FLOOR_RATIO}x):")
        line = ""
        for variant in VARIANTS:
            ratio = median[(RLE_PAIR[0], variant, "rastrel")] / median[(RLE_PAIR[1], variant, "rastrel")]
            failures += ratio > FLOOR_RATIO
            line += f"  {variant} {ratio:.2f}{'' if ratio <= FLOOR_RATIO else '!'}"
        say(line)

    big_inputs = [i for i in inputs if i != "folder"]
    if "rastrel" in tools and big_inputs:
        say()
        say(f"Peak resident memory of rastrel-convert (GNU time), KiB; limit {PEAK_LIMIT_KIB} KiB on every input "
            f"({PEAK_LIMIT_KIB_A_THREAD} KiB for each of the {THREADS} threads a conversion may run on here):")
        say(f"{'input':<8}" + "".join(f"{v:>8}" for v in VARIANTS))
        for input_name in big_inputs:
            source = os.path.join(args.work, input_name + ".bmp")
            line = f"{input_name:<8}"
            for variant in VARIANTS:
                kib = peak_memory_kib(args.rastrel, source, variant)
                failures += kib > PEAK_LIMIT_KIB
                line += f"{kib:>8}" if kib <= PEAK_LIMIT_KIB else f"{str(kib) + '!':>8}"
            say(line)
    say()
    say(f"{'all targets met' if failures == 0 else f'{failures} target(s) missed'}")
    if args.save:
        with open(args.save + ".txt", "w") as f:
            f.write("\n".join(lines) + "\n")
        draw_chart(median, tools, inputs, args.save + ".svg", args.rounds)
    return 0 if failures == 0 else 1


def draw_chart(median, tools, inputs, path, rounds):
    """Each tool's time as a multiple of the row's I/O floor, a panel for each variant."""
    try:
        import matplotlib
        matplotlib.use("svg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("bench: python3-matplotlib is missing, so no chart (apt-get install python3-matplotlib)",
              file=sys.stderr)
        return
    shown = [i for i in inputs if (i, VARIANTS[0], "floor") in median]
    if not shown:
        return
    matplotlib.rcParams["svg.hashsalt"] = "rastrel-bench"  # the same table gives the same file
    figure, axes = plt.subplots(2, 3, figsize=(13, 7), sharey=True)
    width = 0.8 / len(tools)
    for panel, variant in zip(axes.flat, VARIANTS):
        for n, tool in enumerate(tools):
            ratios = [median[(i, variant, tool)] / median[(i, variant, "floor")] for i in shown]
            panel.bar([x + (n - (len(tools) - 1) / 2) * width for x in range(len(shown))], ratios, width,
                      label=tool)
        panel.axhline(FLOOR_RATIO, color="black", linestyle="--", linewidth=1)
        panel.axhline(1, color="gray", linewidth=0.8)
        panel.set_yscale("log")
        panel.set_title(variant)
        panel.set_xticks(range(len(shown)))
        panel.set_xticklabels(shown, rotation=30)
        panel.grid(axis="y", which="both", alpha=0.3)
    for panel in axes[:, 0]:
        panel.set_ylabel("time / I/O floor")
    axes.flat[0].legend(loc="upper left")
    figure.suptitle(f"Each tool's time as a multiple of the I/O floor (medians of {rounds} rounds; "
                    f"dashed: the {FLOOR_RATIO}x target)")
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})
    plt.close(figure)


if __name__ == "__main__":
    sys.exit(main())
