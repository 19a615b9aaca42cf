#!/usr/bin/env python3
"""Screenshots of the X display with python3-xlib alone, as RGB pixels or PNG files.

usage: xshot.py OUT.png [X Y W H]   (DISPLAY from the environment)
"""
import struct
import sys
import zlib

from Xlib import X, display


class Shot:
    """An RGB picture: width, height and 3 bytes a pixel, rows top first."""

    def __init__(self, x, y, width, height, rgb):
        self.x, self.y, self.width, self.height, self.rgb = x, y, width, height, rgb

    def region(self, left, top, right, bottom):
        """The part within the root rectangle (left, top, right, bottom), as bytes, row by row."""
        left, top = max(left, self.x), max(top, self.y)
        right, bottom = min(right, self.x + self.width), min(bottom, self.y + self.height)
        rows = []
        for r in range(top - self.y, bottom - self.y):
            start = (r * self.width + left - self.x) * 3
            rows.append(self.rgb[start:start + (right - left) * 3])
        return b''.join(rows)

    def crop(self, left, top, right, bottom):
        left, top = max(left, self.x), max(top, self.y)
        right, bottom = min(right, self.x + self.width), min(bottom, self.y + self.height)
        return Shot(left, top, right - left, bottom - top, self.region(left, top, right, bottom))

    def save_png(self, path):
        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
        stride = self.width * 3
        raw = b''.join(b'\0' + self.rgb[r * stride:(r + 1) * stride] for r in range(self.height))
        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n'
                    + chunk(b'IHDR', struct.pack('>IIBBBBB', self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))


def grab(d, x=0, y=0, width=None, height=None):
    """The root window's pixels in the rectangle (the whole screen by default), cut to the screen."""
    root = d.screen().root
    geo = root.get_geometry()
    x, y = max(0, x), max(0, y)
    width = geo.width - x if width is None else min(width, geo.width - x)
    height = geo.height - y if height is None else min(height, geo.height - y)
    img = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = img.data if isinstance(img.data, bytes) else img.data.encode('latin-1')
    stride = len(data) // height                 # 32 bits a pixel, BGRX on a little-endian server
    rgb = bytearray(width * height * 3)
    for r in range(height):
        line = data[r * stride:r * stride + width * 4]
        row = memoryview(rgb)[r * width * 3:(r + 1) * width * 3]
        row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
    return Shot(x, y, width, height, bytes(rgb))


if __name__ == '__main__':
    box = [int(v) for v in sys.argv[2:6]] if len(sys.argv) >= 6 else []
    grab(display.Display(), *box).save_png(sys.argv[1])
