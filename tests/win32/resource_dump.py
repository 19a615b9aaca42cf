#!/usr/bin/env python3
"""Decode Rastrel's compiled resources (a 32-bit .res file, as `windres -O res` writes it):
every resource with its type, name and language, and the menu, dialog, version and icon group
templates. Texts are shown as Unicode and as their code page 932 bytes, so the check needs no
Wine. With --expect, compares the dump with a reviewed one and fails on any difference.
Usage: resource_dump.py FILE.res [--expect EXPECTED.txt]"""
import argparse
import difflib
import struct
import sys

RT = {1: 'CURSOR', 2: 'BITMAP', 3: 'ICON', 4: 'MENU', 5: 'DIALOG', 6: 'STRING',
      14: 'GROUP_ICON', 16: 'VERSION', 24: 'MANIFEST'}


def sz_or_ord(data, pos):
    """Read a name: 0xFFFF + ordinal, or a NUL-terminated UTF-16 string."""
    (first,) = struct.unpack_from('<H', data, pos)
    if first == 0xFFFF:
        return struct.unpack_from('<H', data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from('<H', data, end)[0] != 0:
        end += 2
    return data[pos:end].decode('utf-16-le'), end + 2


def align4(pos):
    return (pos + 3) & ~3


def entries(data):
    pos = 0
    while pos < len(data):
        size, hsize = struct.unpack_from('<II', data, pos)
        rtype, p = sz_or_ord(data, pos + 8)
        name, p = sz_or_ord(data, p)
        p = align4(p)
        _dver, _flags, lang = struct.unpack_from('<IHH', data, p)
        body = data[pos + hsize:pos + hsize + size]
        if not (size == 0 and rtype == 0):
            yield rtype, name, lang, body
        pos = align4(pos + hsize + size)


def text(s):
    if isinstance(s, int):
        return '#%d' % s
    try:
        raw = s.encode('cp932').hex(' ')
    except UnicodeEncodeError:
        raw = 'NOT ENCODABLE'
    return '"%s" [cp932 %s]' % (s, raw)


def menu(body, out):
    _ver, off = struct.unpack_from('<HH', body, 0)
    pos, depth = 4 + off, 0
    ends = []
    while pos < len(body):
        (flags,) = struct.unpack_from('<H', body, pos)
        pos += 2
        ident = None
        if not flags & 0x10:
            (ident,) = struct.unpack_from('<H', body, pos)
            pos += 2
        label, pos = sz_or_ord(body, pos)
        out.append('  %s%s flags=0x%04X%s %s' % ('  ' * depth, 'POPUP' if flags & 0x10 else 'ITEM',
                                                 flags, '' if ident is None else ' id=%d' % ident, text(label)))
        if flags & 0x10:
            ends.append(bool(flags & 0x80))
            depth += 1
        elif flags & 0x80:
            while True:
                depth -= 1
                if not ends or not ends.pop():
                    break


def dialog(body, out):
    style, exstyle, count, x, y, cx, cy = struct.unpack_from('<IIHhhhh', body, 0)
    pos = 18
    menu_name, pos = sz_or_ord(body, pos)
    cls, pos = sz_or_ord(body, pos)
    title, pos = sz_or_ord(body, pos)
    out.append('  style=0x%08X exstyle=0x%08X items=%d rect=(%d,%d,%d,%d) menu=%r class=%r'
               % (style, exstyle, count, x, y, cx, cy, menu_name, cls))
    out.append('  caption %s' % text(title))
    if style & 0x40:                                   # DS_SETFONT
        (points,) = struct.unpack_from('<H', body, pos)
        face, pos = sz_or_ord(body, pos + 2)
        out.append('  font %d pt %s' % (points, text(face)))
    for _ in range(count):
        pos = align4(pos)
        style, exstyle, x, y, cx, cy, ident = struct.unpack_from('<IIhhhhH', body, pos)
        cls, pos = sz_or_ord(body, pos + 18)
        label, pos = sz_or_ord(body, pos)
        (extra,) = struct.unpack_from('<H', body, pos)
        pos += 2 + extra
        out.append('  control id=%d class=%s style=0x%08X exstyle=0x%X rect=(%d,%d,%d,%d) text=%s extra=%d'
                   % (ident, ('0x%04X' % cls) if isinstance(cls, int) else cls, style, exstyle,
                      x, y, cx, cy, text(label), extra))


def version_node(body, pos, depth, out):
    length, vlen, vtype = struct.unpack_from('<HHH', body, pos)
    key, p = sz_or_ord(body, pos + 6)
    p = align4(p)
    end = pos + length
    if key == 'VS_VERSION_INFO':
        sig, _sv, fms, fls, pms, pls, mask, flags, fos, ftype, fsub = struct.unpack_from('<11I', body, p)
        out.append('  fixed sig=0x%08X file=0x%08X,0x%08X product=0x%08X,0x%08X mask=%d flags=%d os=0x%08X type=%d sub=%d'
                   % (sig, fms, fls, pms, pls, mask, flags, fos, ftype, fsub))
        p = align4(p + vlen)
    elif vtype == 1 and depth >= 3:                     # string value, vlen counts UTF-16 units incl. NUL
        raw = body[p:p + vlen * 2].decode('utf-16-le')
        out.append('  %s%s = %s (wValueLength=%d)' % ('  ' * depth, key, text(raw.rstrip('\0')), vlen))
        return end
    elif key == 'Translation':
        pairs = [struct.unpack_from('<HH', body, p + i) for i in range(0, vlen, 4)]
        out.append('  %s%s = %s' % ('  ' * depth, key, ', '.join('0x%04X/%d' % pr for pr in pairs)))
        return end
    else:
        out.append('  %sBLOCK "%s"' % ('  ' * depth, key))
        p = align4(p + (vlen * 2 if vtype == 1 else vlen))
    while p < end:
        p = align4(version_node(body, p, depth + 1, out))
    return end


def group_icon(body, out):
    _res, _type, count = struct.unpack_from('<HHH', body, 0)
    for i in range(count):
        w, h, colors, _r, planes, bits, size, ident = struct.unpack_from('<BBBBHHIH', body, 6 + 14 * i)
        out.append('  image %dx%d planes=%d bits=%d bytes=%d icon=#%d' % (w or 256, h or 256, planes, bits, size, ident))


def dump(data):
    out = []
    for rtype, name, lang, body in entries(data):
        tname = RT.get(rtype, rtype) if isinstance(rtype, int) else rtype
        out.append('%s %s lang=0x%04X size=%d' % (tname, text(name) if isinstance(name, str) else '#%d' % name, lang, len(body)))
        if rtype == 4:
            menu(body, out)
        elif rtype == 5:
            dialog(body, out)
        elif rtype == 16:
            version_node(body, 0, 0, out)
        elif rtype == 14:
            group_icon(body, out)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('res')
    parser.add_argument('--expect')
    args = parser.parse_args()
    with open(args.res, 'rb') as f:
        got = dump(f.read())
    if not args.expect:
        print('\n'.join(got))
        return 0
    with open(args.expect, encoding='utf-8') as f:
        want = f.read().splitlines()
    diff = list(difflib.unified_diff(want, got, args.expect, args.res, lineterm=''))
    print('\n'.join(diff) if diff else 'the resources match %s' % args.expect)
    return 1 if diff else 0


if __name__ == '__main__':
    sys.exit(main())
