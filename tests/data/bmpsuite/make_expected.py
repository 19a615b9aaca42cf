#!/usr/bin/env python3
"""Makes expected.tsv from the bitmaps in this folder, following the rules that README.md writes
out, and nothing of Rastrel's code: a second reading of those rules, so that the table checks the
program rather than repeats it.

    make_expected.py            prints the table
    make_expected.py --check    compares it with expected.tsv; exits 1, naming the rows, if any differ
"""
import hashlib
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDERS = ('g', 'q', 'b')
HEADER = 'path\toutcome\tp6_sha256\tp2_sha256\tp4_sha256'
THRESHOLD = 128
LARGEST_BUFFER = 2**32 - 1  # bytes; the reader holds 12 a pixel


def u32(data, offset):
    return struct.unpack_from('<I', data, offset)[0]


def s32(data, offset):
    return struct.unpack_from('<i', data, offset)[0]


def decode(data):
    """The picture as rows of (red, green, blue), top row first; None when the file is refused."""
    if len(data) < 50:  # every field read ends by offset 50
        return None
    off_bits, info_size = u32(data, 10), u32(data, 14)
    width, height = s32(data, 18), s32(data, 22)
    bits, compression, colours_used = data[28], u32(data, 30), u32(data, 46)
    if info_size < 40 or bits not in (1, 4, 8, 24) or compression != 0:
        return None
    if width < 1 or height < 1 or width * height * 12 > LARGEST_BUFFER:
        return None
    palette_start = 14 + info_size
    entries = 0
    if bits != 24:
        entries = colours_used if 1 <= colours_used <= 2**bits else 2**bits
    palette_end = palette_start + 4 * entries
    if off_bits < palette_end or len(data) <= off_bits or len(data) < palette_end:
        return None
    palette = [(data[palette_start + 4 * i + 2], data[palette_start + 4 * i + 1], data[palette_start + 4 * i])
               for i in range(entries)]
    stride = (width * bits + 31) // 32 * 4
    black = (0, 0, 0)
    rows = []
    for stored in range(height):
        start = off_bits + stored * stride
        row = []
        for x in range(width):
            if bits == 24:
                at = start + 3 * x
                row.append((data[at + 2], data[at + 1], data[at]) if at + 3 <= len(data) else black)
                continue
            at = start + x * bits // 8
            if at >= len(data):
                row.append(black)
                continue
            shift = 8 - bits - (x * bits) % 8
            index = (data[at] >> shift) & (2**bits - 1)
            row.append(palette[index] if index < entries else black)
        rows.append(row)
    rows.reverse()  # stored bottom row first
    return rows


def gray(pixel):
    red, green, blue = pixel
    return (60 * red + 117 * green + 23 * blue) // 200


def p6(rows):
    body = bytes(channel for row in rows for pixel in row for channel in pixel)
    return b'P6\n%d %d\n255\n' % (len(rows[0]), len(rows)) + body


def p2(rows):
    out = [b'P2\r\n%d %d\r\n255\r\n' % (len(rows[0]), len(rows))]
    count = 0
    for row in rows:
        for pixel in row:
            count += 1
            out.append(b'%d' % gray(pixel) + (b'\r\n' if count % 17 == 0 else b' '))
    return b''.join(out)


def p4(rows):
    out = bytearray(b'P4\n%d %d\n' % (len(rows[0]), len(rows)))
    for row in rows:
        for first in range(0, len(row), 8):
            byte = 0
            for bit, pixel in enumerate(row[first:first + 8]):
                if gray(pixel) <= THRESHOLD:
                    byte |= 0x80 >> bit
            out.append(byte)
    return bytes(out)


def table():
    lines = [HEADER]
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(HERE, folder))):
            if not name.endswith('.bmp'):
                continue
            with open(os.path.join(HERE, folder, name), 'rb') as f:
                rows = decode(f.read())
            path = folder + '/' + name
            if rows is None:
                lines.append(path + '\tfail\t-\t-\t-')
            else:
                hashes = [hashlib.sha256(write(rows)).hexdigest() for write in (p6, p2, p4)]
                lines.append('\t'.join([path, 'convert'] + hashes))
    return lines


def main():
    made = table()
    if sys.argv[1:] != ['--check']:
        print('\n'.join(made))
        return 0
    with open(os.path.join(HERE, 'expected.tsv'), encoding='ascii') as f:
        committed = f.read().splitlines()
    if made == committed:
        print('expected.tsv: all %d rows made again from the rules' % (len(made) - 1))
        return 0
    made_rows, committed_rows = set(made), set(committed)
    for line in committed:
        if line not in made_rows:
            print('in expected.tsv, not made:', line)
    for line in made:
        if line not in committed_rows:
            print('made, not in expected.tsv:', line)
    if made_rows == committed_rows:
        print('the same rows in another order')
    return 1


if __name__ == '__main__':
    sys.exit(main())
