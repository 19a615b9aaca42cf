#!/usr/bin/env python3
"""rastrel-convert --all-bitmaps on every file of the public BMP suite, against independent decodings.

data/bmpsuite/all-bitmaps.tsv says what becomes of each file: converted, with pixels equal to
every decoding its reference column names (joined by +): Pillow's and ImageMagick's where the two
agree, the one that follows the rules where they disagree or one refuses the file, and this
script's own model of the rules for bit fields and RLE codes ("model": each field scaled as
round(v x 255 / max), RLE pixels the codes never set in palette colour 0, pixels after codes that
end early or leave the picture black), or, for the files neither peer reads, the default mode's
output (whose hashes data/bmpsuite/expected.tsv pins); or refused, with the message given.
Wherever the default mode converts a file, --all-bitmaps writes the same bytes. Every file is
converted in a copy of the suite, so nothing of the suite changes; none may crash.

    all_bitmaps_suite.py RASTREL_CONVERT SUITE_FOLDER TABLE
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

MAGICK = "/usr/bin/convert"  # Debian's ImageMagick


def ppm_pixels(data):
    """(width, height, rgb bytes) of a P6 file."""
    fields, i = [], 2
    while len(fields) < 3:
        while data[i:i + 1].isspace():
            i += 1
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        fields.append(int(data[start:i]))
    width, height, _ = fields
    return width, height, data[i + 1:i + 1 + width * height * 3]


def pillow_pixels(path):
    from PIL import Image
    with Image.open(path) as image:
        image.load()
        rgb = image.convert("RGB")
        return rgb.width, rgb.height, rgb.tobytes()


def magick_pixels(path):
    result = subprocess.run([MAGICK, path, "-depth", "8", "ppm:-"], capture_output=True)
    if result.returncode != 0 or not result.stdout:
        return None
    return ppm_pixels(result.stdout)


class Model:
    """The conversion rules for bit fields and RLE codes, written out once more on their own."""

    def __init__(self, data):
        self.data = data
        u32 = lambda at: struct.unpack_from("<I", data, at)[0]
        self.offset = u32(10)
        self.header = u32(14)
        self.width, self.height = struct.unpack_from("<ii", data, 18)
        self.bits = struct.unpack_from("<H", data, 28)[0]
        self.compression = u32(30)
        used = u32(46)
        if self.compression in (3, 6):
            at = 54 if self.header >= 52 else 14 + self.header
            self.masks = [u32(at), u32(at + 4), u32(at + 8)]
        else:
            self.masks = [0x7C00, 0x3E0, 0x1F] if self.bits == 16 else [0xFF0000, 0xFF00, 0xFF]
        full = 1 << self.bits if self.bits <= 8 else 0
        entries = used if 1 <= used <= full else full
        start = 14 + self.header
        self.palette = [(data[start + 4 * i + 2], data[start + 4 * i + 1], data[start + 4 * i])
                        for i in range(entries) if start + 4 * i + 3 < len(data)]
        self.palette += [(0, 0, 0)] * (256 - len(self.palette))

    def pixels(self):
        if self.compression in (1, 2):
            return self.rle()
        return self.fields()

    @staticmethod
    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return (((value & mask) >> shift) * 510 + top) // (2 * top)  # round(v x 255 / top), halves up

    def fields(self):
        step = self.bits // 8
        stride = (self.width * step + 3) // 4 * 4
        rows = abs(self.height)
        out = []
        for y in range(rows):
            stored = y if self.height < 0 else rows - 1 - y
            at = self.offset + stored * stride
            for x in range(self.width):
                value = int.from_bytes(self.data[at + x * step:at + x * step + step], "little")
                out.append(bytes(self.channel(value, m) for m in self.masks))
        return self.width, rows, b"".join(out)

    def rle(self):
        four = self.compression == 2
        colour0 = bytes(self.palette[0])
        grid = [[colour0] * self.width for _ in range(self.height)]  # rows from the bottom
        data, i, x, y = self.data, self.offset, 0, 0
        cut = None

        def put(indices):
            """Sets the pixels from x on; False when they run past the row's end."""
            nonlocal x
            for n in indices:
                if x >= self.width:
                    return False
                grid[y][x] = bytes(self.palette[n])
                x += 1
            return True

        while cut is None:
            if i + 2 > len(data):
                cut = (x, y)
                break
            count, code = data[i], data[i + 1]
            if count:  # a run
                i += 2
                pair = [code >> 4, code & 15] if four else [code, code]
                if not put(pair[k % 2] for k in range(count)):
                    cut = (x, y)
            elif code == 0:  # end of line
                i += 2
                x, y = 0, y + 1
                if y >= self.height:
                    break
            elif code == 1:  # end of bitmap
                break
            elif code == 2:  # delta
                if i + 4 > len(data) or x + data[i + 2] > self.width or y + data[i + 3] >= self.height:
                    cut = (x, y)
                else:
                    x, y, i = x + data[i + 2], y + data[i + 3], i + 4
            else:  # an absolute run
                length = (code + 1) // 2 if four else code
                padded = (length + 1) // 2 * 2
                body = data[i + 2:i + 2 + length]
                indices = ([n for b in body for n in (b >> 4, b & 15)] if four else list(body))[:code]
                if not put(indices) or len(indices) < code or i + 2 + padded > len(data):
                    cut = (x, y)
                i += 2 + padded
        if cut:
            cx, cy = cut
            for yy in range(cy, self.height):
                for xx in range(cx if yy == cy else 0, self.width):
                    grid[yy][xx] = b"\0\0\0"
        return self.width, self.height, b"".join(b"".join(row) for row in reversed(grid))


def main():
    rastrel, suite, table = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []
    with open(table) as f:
        rows = [line.rstrip("\n").split("\t") for line in f
                if line.strip() and not line.startswith(("path\t", "#"))]
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "suite")
        shutil.copytree(suite, copy)
        listed = {row[0] for row in rows}
        present = {os.path.join(d, f) for d in ("g", "q", "b") for f in os.listdir(os.path.join(copy, d))
                   if f.endswith(".bmp")}
        if listed != present:
            failures.append(f"the table lists {sorted(listed ^ present)} differently from the suite")
        for path, outcome, reference, words in rows:
            source = os.path.join(copy, path)
            target = source[:-3] + "ppm"
            before = open(source, "rb").read()
            default = subprocess.run([rastrel, "-q", "-f", "P6", source], capture_output=True, cwd=work)
            by_default = open(target, "rb").read() if default.returncode == 0 else None
            if os.path.exists(target):
                os.remove(target)
            run = subprocess.run([rastrel, "-a", "-q", "-f", "P6", source], capture_output=True, cwd=work)
            problems = []
            if run.returncode not in (0, 1):
                problems.append(f"exit status {run.returncode}")
            if open(source, "rb").read() != before:
                problems.append("the input changed")
            if outcome == "fail":
                message = run.stderr.decode(errors="replace").splitlines()[0] if run.stderr else ""
                if run.returncode != 1 or os.path.exists(target):
                    problems.append("converted, but should be refused")
                elif not message.endswith(": " + words):
                    problems.append(f"refused with '{message}', not '{words}'")
            elif run.returncode != 0 or not os.path.exists(target):
                problems.append("refused: " + run.stderr.decode(errors="replace").strip())
            else:
                written = open(target, "rb").read()
                os.remove(target)
                ours = ppm_pixels(written)
                if by_default is not None and written != by_default:
                    problems.append("other bytes than the default mode's")
                decoders = {"pillow": ("Pillow", pillow_pixels), "imagemagick": ("ImageMagick", magick_pixels),
                            "model": ("the model", lambda _: Model(before).pixels()),
                            "default": ("the default mode", lambda _: by_default and ppm_pixels(by_default))}
                for key in reference.split("+"):
                    name, decode = decoders[key]
                    if decode(source) != ours:
                        problems.append(f"pixels differ from {name}'s")
            if problems:
                failures.append(f"{path}: " + "; ".join(problems))
    for line in failures:
        print(line)
    print(f"{len(rows)} files, {len(failures)} not as the table says")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
