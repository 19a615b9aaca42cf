#!/usr/bin/env python3
"""Draw Rastrel's icon and write the two icon files the resource script takes in.

The picture: a small landscape (sky, sun, two hills) on a rounded tile, whose right part is
shown in gray, as the converter turns it into a gray map. It is drawn from shapes at every
size with 8 x 8 samples per pixel, so each size is sharp rather than scaled down from another.

  rastrel-main.ico   48, 32, 24 and 16 px (icon group 400)
  rastrel-small.ico  16 px (icon group 500), the same bytes as the 16 px image above

Every image is an uncompressed 24-bit DIB (one plane, no colour table) followed by its 1-bit
AND mask, the form the resource compiler stores as it is.
Usage: make_icons.py OUT_DIR
"""
import math
import re
import struct
import sys
from pathlib import Path

SIZES = (48, 32, 24, 16)
SAMPLES = 8  # per pixel and axis

OUTLINE = (0x2B, 0x3A, 0x55)
SKY_TOP = (0x3E, 0x8A, 0xE6)
SKY_HORIZON = (0xC4, 0xE6, 0xFF)
SUN = (0xFF, 0xC4, 0x2E)
FAR_HILL = (0x5C, 0xB0, 0x3C)
NEAR_HILL = (0x23, 0x72, 0x2C)
SEAM = (0xFF, 0xFF, 0xFF)


# The converter's gray rule, read from the engine's header so that the icon's gray part is the
# gray map the program itself would make of it.
GRAY_RULE = Path(__file__).resolve().parent.parent / 'engine' / 'include' / 'rastrel' / 'gray_levels.h'


def gray_weights(header):
    """The red, green and blue weights of the gray level and their divisor, as the header defines them."""
    text = header.read_text(encoding='utf-8')
    names = ('kGrayRedWeight', 'kGrayGreenWeight', 'kGrayBlueWeight', 'kGrayDivisor')
    found = [re.search(r'\b%s = (\d+);' % name, text) for name in names]
    missing = [name for name, match in zip(names, found) if not match]
    if missing:
        sys.exit('make_icons.py: %s does not define %s' % (header, ', '.join(missing)))
    return tuple(int(match[1]) for match in found)


RED_WEIGHT, GREEN_WEIGHT, BLUE_WEIGHT, GRAY_DIVISOR = gray_weights(GRAY_RULE)


def gray(colour):
    """The converter's own gray level of a colour."""
    r, g, b = colour
    level = (RED_WEIGHT * r + GREEN_WEIGHT * g + BLUE_WEIGHT * b) // GRAY_DIVISOR
    return (level, level, level)


def inside_rounded_square(x, y, lo, hi, radius):
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def landscape(x, y):
    """The picture in unit coordinates, x to the right and y downwards."""
    if (x - 0.55) ** 2 + (y - 0.33) ** 2 <= 0.16 ** 2:
        return SUN
    if y > 0.72 + 0.80 * (x - 0.15) ** 2:
        return NEAR_HILL
    if y > 0.52 + 0.90 * (x - 0.62) ** 2:
        return FAR_HILL
    t = min(max((y - 0.08) / 0.62, 0.0), 1.0)
    return tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_HORIZON))


def sample(x, y, size):
    """The colour at (x, y) in pixels of an image of size px, or None outside the tile. Lines
    are whole pixels wide and lie on pixel edges, so they stay crisp at 16 px."""
    radius = 0.2 * size
    if not inside_rounded_square(x, y, 0.0, size, radius):
        return None
    outline = 2.0 if size >= 48 else 1.0
    if not inside_rounded_square(x, y, outline, size - outline, radius - outline):
        return OUTLINE
    seam = round(0.55 * size)  # the right part shows the picture as the gray map makes it
    if seam <= x < seam + 1:
        return SEAM
    colour = landscape(x / size, y / size)
    return gray(colour) if x >= seam + 1 else colour


def render(size):
    """Rows of (r, g, b) or None (transparent), top row first."""
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            hits = []
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    c = sample(i + (si + 0.5) / SAMPLES, j + (sj + 0.5) / SAMPLES, size)
                    if c is not None:
                        hits.append(c)
            # A pixel at least half covered is opaque and takes the mean of its covered part; the
            # 1-bit mask cannot blend the edge with whatever lies behind the icon.
            if len(hits) * 2 >= SAMPLES * SAMPLES:
                row.append(tuple(round(sum(c[k] for c in hits) / len(hits)) for k in range(3)))
            else:
                row.append(None)
        rows.append(row)
    return rows


def icon_image(size):
    """The DIB of one icon image: header, 24-bit colour rows, then the AND mask, bottom row first."""
    rows = render(size)
    colour_stride = (size * 3 + 3) // 4 * 4
    mask_stride = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray()
        bits = bytearray(mask_stride)
        for i, c in enumerate(row):
            if c is None:
                line += bytes(3)  # black under a set mask bit leaves the screen as it is
                bits[i // 8] |= 0x80 >> (i % 8)
            else:
                line += bytes((c[2], c[1], c[0]))
        colour += line + bytes(colour_stride - len(line))
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 24, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def icon_file(images):
    """An .ico file of (size, image) pairs, in the order given."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 24, len(image), offset)
        offset += len(image)
    return out + b''.join(image for _, image in images)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else '.')
    out.mkdir(parents=True, exist_ok=True)
    images = [(size, icon_image(size)) for size in SIZES]
    (out / 'rastrel-main.ico').write_bytes(icon_file(images))
    (out / 'rastrel-small.ico').write_bytes(icon_file([images[-1]]))


if __name__ == '__main__':
    main()
