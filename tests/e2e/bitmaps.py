"""Bitmap files for the end-to-end test: written here from a few fields, and read back by
netpbm's bmptopnm, a decoder that owes nothing to Rastrel, for the pixels that the expected
outputs are computed from."""
import struct
import subprocess
import tempfile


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


def write_sparse_24bit(path, width, height):
    """A black 24-bit bitmap whose pixels are a hole in the file: it takes a few bytes of disk
    however large it is. Its pixels are those of black_pixels."""
    size = _row_size(width, 24)
    with open(path, 'wb') as f:
        f.write(_headers(width, height, 24, 0, size))
        f.truncate(f.tell() + size * height)


def write_sparse_8bit(path, width, height, palette):
    """An 8-bit bitmap whose pixels, all of palette entry 0, are a hole in the file."""
    size = _row_size(width, 8)
    with open(path, 'wb') as f:
        f.write(_headers(width, height, 8, 256, size))
        f.write(b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette))
        f.truncate(f.tell() + size * height)


def black_pixels(width, height):
    """The pixels of write_sparse_24bit's bitmap, one row object for all rows."""
    return Pixels(width, height, [bytes(width * 3)] * height)


def write_header_only(path, width, height):
    """A 24-bit bitmap cut off after its headers: it promises pixels that the file does not hold."""
    with open(path, 'wb') as f:
        f.write(_headers(width, height, 24, 0, _row_size(width, 24)))


class Pixels:
    """Width, height and the RGB bytes of a picture, rows top first. Equal rows are one object:
    a tall picture whose rows repeat costs memory for its distinct rows only, and each row's hash
    is computed once however often it is looked up."""

    def __init__(self, width, height, rows):
        self.width, self.height, self._rows = width, height, rows

    def row(self, y):
        return self._rows[y]


def _read_exactly(stream, size):
    data = stream.read(size)
    while len(data) < size:
        more = stream.read(size - len(data))
        if not more:
            break
        data += more
    return data


def decode(path):
    """The pixels of a bitmap file as netpbm reads it (bmptopnm, then ppmtoppm for a P6 whatever
    the bit depth). netpbm's output is read row by row as it comes, so that every row it
    decodes is compared, while only the distinct ones are kept."""
    errors = tempfile.TemporaryFile()            # what netpbm says, kept for a failure's report
    bmp = subprocess.Popen(['bmptopnm', path], stdout=subprocess.PIPE, stderr=errors)
    ppm = subprocess.Popen(['ppmtoppm'], stdin=bmp.stdout, stdout=subprocess.PIPE, stderr=errors)
    bmp.stdout.close()                           # ppmtoppm holds the pipe now
    try:
        stream = ppm.stdout
        fields = []
        while len(fields) < 4:                   # magic, width, height, maxval; no comments from netpbm
            c = stream.read(1)
            while c.isspace():
                c = stream.read(1)
            field = b''
            while c and not c.isspace():
                field, c = field + c, stream.read(1)
            fields.append(field)
        # The one whitespace byte after maxval has been read with it.
        if fields[0] != b'P6' or fields[3] != b'255':
            raise ValueError('%s: netpbm gave %r' % (path, fields))
        width, height = int(fields[1]), int(fields[2])
        stride, distinct, rows = width * 3, {}, []
        for y in range(height):
            row = _read_exactly(stream, stride)
            if len(row) != stride:
                raise ValueError('%s: netpbm gave %d rows of pixels for %dx%d' % (path, y, width, height))
            rows.append(distinct.setdefault(row, row))
        extra = stream.read(1)
        if extra:
            raise ValueError('%s: netpbm gave more pixel bytes than %dx%d' % (path, width, height))
    except ValueError as e:
        problem = str(e)
    else:
        problem = None
    finally:
        ppm.stdout.close()
        codes = ppm.wait(), bmp.wait()
        errors.seek(0)
        said = errors.read().decode('utf-8', 'replace').strip()
        errors.close()
    if problem or any(codes):
        raise ValueError('%s (netpbm ended with %r: %s)' % (problem or path, codes, said))
    return Pixels(width, height, rows)
