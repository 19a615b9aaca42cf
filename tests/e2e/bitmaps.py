"""Bitmap files for the end-to-end test: written here from a few fields, and read back by
netpbm's bmptopnm, a decoder that owes nothing to Rastrel, for the pixels that the expected
outputs are computed from."""
import struct
import subprocess


def _headers(width, height, bits, colours, row_size):
    offset = 14 + 40 + 4 * colours
    size = offset + row_size * height
    file_header = b'BM' + struct.pack('<IHHI', size, 0, 0, offset)
    # biClrUsed 0: a full palette of 2^bits entries, the classic layout.
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, row_size * height, 2835, 2835, 0, 0)
    return file_header + info


def _row_size(width, bits):
    return (width * bits + 31) // 32 * 4


def write_24bit(path, width, height, row_at):
    """row_at(y) gives row y (0 = top) as width RGB triplets; the file stores rows bottom first,
    each pixel blue, green, red, each row padded to 4 bytes."""
    size = _row_size(width, 24)
    with open(path, 'wb') as f:
        f.write(_headers(width, height, 24, 0, size))
        padding = bytes(size - width * 3)
        cache = {}
        for y in reversed(range(height)):
            rgb = row_at(y)
            bgr = cache.get(rgb)
            if bgr is None:
                swapped = bytearray(rgb)
                swapped[0::3], swapped[2::3] = rgb[2::3], rgb[0::3]
                bgr = cache.setdefault(rgb, bytes(swapped) + padding)
            f.write(bgr)


def write_8bit(path, width, height, palette, row_at):
    """palette: 256 (r, g, b); row_at(y) gives row y (0 = top) as width palette indices."""
    size = _row_size(width, 8)
    with open(path, 'wb') as f:
        f.write(_headers(width, height, 8, 256, size))
        f.write(b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette))
        padding = bytes(size - width)
        for y in reversed(range(height)):
            f.write(row_at(y) + padding)


def write_header_only(path, width, height):
    """A 24-bit bitmap cut off after its headers: it promises pixels that the file does not hold."""
    with open(path, 'wb') as f:
        f.write(_headers(width, height, 24, 0, _row_size(width, 24)))


class Pixels:
    """Width, height and the RGB bytes of a picture, rows top first."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def row(self, y):
        stride = self.width * 3
        return self.rgb[y * stride:(y + 1) * stride]


def decode(path):
    """The pixels of a bitmap file as netpbm reads it (bmptopnm, then ppmtoppm for a P6 whatever
    the bit depth)."""
    bmp = subprocess.run(['bmptopnm', path], check=True, capture_output=True).stdout
    ppm = subprocess.run(['ppmtoppm'], input=bmp, check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:                       # magic, width, height, maxval; no comments from netpbm
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    if fields[0] != b'P6' or fields[3] != b'255':
        raise ValueError('%s: netpbm gave %r' % (path, fields))
    width, height = int(fields[1]), int(fields[2])
    rgb = ppm[pos + 1:]
    if len(rgb) != width * height * 3:
        raise ValueError('%s: netpbm gave %d pixel bytes for %dx%d' % (path, len(rgb), width, height))
    return Pixels(width, height, rgb)
