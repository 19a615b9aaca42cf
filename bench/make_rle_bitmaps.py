#!/usr/bin/env python3
"""Writes the RLE bitmaps of bench/rle_wide_rows.sh into a folder:
  wide-N.bmp   one RLE8 row of 357,913,941 pixels (the largest picture the engine takes) whose
               codes take about N bytes: runs and deltas in turn, of up to 255 pixels each,
               then an end of bitmap (N 0: the end of bitmap alone);
  empty-rle8.bmp, empty-rle4.bmp
               16000 x 16000 pictures whose codes are one end of bitmap (1,080 and 120 bytes):
               every pixel palette colour 0.
  python3 bench/make_rle_bitmaps.py FOLDER SIZE..."""
import struct
import sys

WIDE = 357913941  # 2^32 / 12 pixels


def bitmap(bits, width, height, codes):
    colours = 1 << bits
    palette = b"".join(struct.pack("<BBBB", i, 255 - i, (7 * i) & 255, 0) for i in range(colours))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2, len(codes), 2835,
                       2835, colours, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(codes), 0, 0, offset) + info + palette + codes


def wide_codes(size):
    if size == 0:
        return bytes([0, 1])
    # A run (2 bytes) and a delta (4 bytes) cover their pixels in 6 bytes: short enough that the
    # codes fill the row when there are many, at most 255 pixels each.
    pairs = max(1, size // 6)
    span = min(510, WIDE // pairs)
    run, step = span - span // 2, span // 2
    pair = bytes([run, 7, 0, 2, step, 0])
    return pair * min(pairs, (WIDE - 1) // span) + bytes([0, 1])


def main():
    folder = sys.argv[1]
    for size in sys.argv[2:]:
        with open(f"{folder}/wide-{size}.bmp", "wb") as out:
            out.write(bitmap(8, WIDE, 1, wide_codes(int(size))))
    for bits in (8, 4):
        with open(f"{folder}/empty-rle{bits}.bmp", "wb") as out:
            out.write(bitmap(bits, 16000, 16000, bytes([0, 1])))


if __name__ == "__main__":
    main()
