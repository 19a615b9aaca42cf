"""The bytes Rastrel must write for a picture, computed here on their own from the output
rules: ASCII variants with CR LF line ends and 17 gray values a line (P2), binary variants with
LF header line ends; the gray level (60 R + 117 G + 23 B) / 200 truncated; standard PBM, 1
(black) for a gray level at or below the threshold. Outputs are produced and compared row by
row, so a 12-megapixel picture costs neither its whole text in memory nor a Python loop per
pixel for rows that repeat."""

P2_VALUES_A_LINE = 17


def gray_levels(rgb):
    return [(60 * r + 117 * g + 23 * b) // 200 for r, g, b in zip(rgb[0::3], rgb[1::3], rgb[2::3])]


def _p2_row(rgb, first_index):
    """One row's text; first_index is the number of values that come before it in the file."""
    parts = []
    for i, level in enumerate(gray_levels(rgb), first_index):
        parts.append(str(level))
        parts.append('\r\n' if i % P2_VALUES_A_LINE == P2_VALUES_A_LINE - 1 else ' ')
    return ''.join(parts).encode('ascii')


def _p4_row(rgb, threshold):
    bits = [1 if level <= threshold else 0 for level in gray_levels(rgb)]
    bits += [0] * (-len(bits) % 8)               # the last byte of a row is padded with 0 bits
    return bytes(sum(bit << (7 - k) for k, bit in enumerate(bits[i:i + 8])) for i in range(0, len(bits), 8))


def chunks(pixels, variant, threshold=128):
    """The expected output file of `variant` ('P2', 'P4' or 'P6') as a sequence of byte strings:
    the header, then one string a row."""
    w, h = pixels.width, pixels.height
    if variant == 'P2':
        yield b'P2\r\n%d %d\r\n255\r\n' % (w, h)
        cache = {}
        for y in range(h):
            rgb, phase = pixels.row(y), (y * w) % P2_VALUES_A_LINE
            text = cache.get((rgb, phase))
            if text is None:
                text = cache.setdefault((rgb, phase), _p2_row(rgb, phase))
            yield text
    elif variant == 'P4':
        yield b'P4\n%d %d\n' % (w, h)
        cache = {}
        for y in range(h):
            rgb = pixels.row(y)
            packed = cache.get(rgb)
            if packed is None:
                packed = cache.setdefault(rgb, _p4_row(rgb, threshold))
            yield packed
    elif variant == 'P6':
        yield b'P6\n%d %d\n255\n' % (w, h)
        for y in range(h):
            yield pixels.row(y)
    else:
        raise ValueError(variant)


def compare_file(path, expected):
    """None when the file holds exactly the expected chunks, else where and how it differs."""
    offset = 0
    with open(path, 'rb') as f:
        for want in expected:
            got = f.read(len(want))
            if got != want:
                at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
                return 'differs at byte %d: got %s, want %s' % (
                    offset + at, got[at:at + 12].hex(' ') or 'end of file', want[at:at + 12].hex(' '))
            offset += len(want)
        extra = f.read(16)
        if extra:
            return '%d bytes expected, more follow: %s' % (offset, extra.hex(' '))
    return None


class _Picture:
    def __init__(self, width, rows):
        self.width, self.height, self._rows = width, len(rows), [bytes(v for p in r for v in p) for r in rows]

    def row(self, y):
        return self._rows[y]


def self_check():
    """The oracle against cases worked out by hand from the output rules; the failures."""
    white, black = (255, 255, 255), (0, 0, 0)
    ramp = [(v, v, v) for v in range(120, 140)]
    cases = [
        ('gray levels', bytes(gray_levels(bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 100, 50]))),
         bytes([76, 149, 29, 124])),
        ('P4 10x2 white, nothing set but the header', _Picture(10, [[white] * 10] * 2), 'P4', 128,
         bytes.fromhex('50 34 0a 31 30 20 32 0a 00 00 00 00')),
        ('P4 3x2 white black white / black white black', _Picture(3, [[white, black, white], [black, white, black]]),
         'P4', 128, bytes.fromhex('50 34 0a 33 20 32 0a 40 a0')),
        ('P4 gray 138 is black at threshold 138, 139 is white', _Picture(2, [[(138,) * 3, (139,) * 3]]), 'P4', 138,
         bytes.fromhex('50 34 0a 32 20 31 0a 80')),
        ('P2 20x1: 17 values, CR LF, 3 values each with a space',
         _Picture(20, [ramp]), 'P2', 128,
         b'P2\r\n20 1\r\n255\r\n' + ' '.join(str(v) for v in range(120, 137)).encode() + b'\r\n137 138 139 '),
        ('P2 the count of values goes on across rows', _Picture(10, [ramp[:10], ramp[10:]]), 'P2', 128,
         b'P2\r\n10 2\r\n255\r\n' + ' '.join(str(v) for v in range(120, 137)).encode() + b'\r\n137 138 139 '),
        ('P6 (10, 0, 255)', _Picture(1, [[(10, 0, 255)]]), 'P6', 128, bytes.fromhex('50 36 0a 31 20 31 0a 32 35 35 0a 0a 00 ff')),
    ]
    failures = []
    for name, *case in cases:
        if len(case) == 2:
            got, want = case
        else:
            picture, variant, threshold, want = case
            got = b''.join(chunks(picture, variant, threshold))
        if got != want:
            failures.append('%s: got %s, want %s' % (name, got.hex(' '), want.hex(' ')))
    return failures
