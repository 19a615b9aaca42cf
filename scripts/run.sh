#!/bin/bash
# Builds Rastrel.exe and opens it under Wine, as a user starts it.
#   scripts/run.sh [BUILD_DIR]          (default: build/windows, the Windows build of the tests)
#   scripts/run.sh --help               (this text; nothing is installed or built)
# With a display (DISPLAY set) the window opens there, inside Wine's 800 x 600 desktop, and the
# script waits until you close it. Without one it opens in a private virtual display (Xvfb),
# saves a screenshot of the window as BUILD_DIR/rastrel-window.png, says so, and ends the program.
# Installs what is missing first (Debian packages, the Japanese locale): root or sudo.
set -eu
if [ "${1:-}" = -h ] || [ "${1:-}" = --help ]; then
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
fi
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/windows}

scripts/setup-debian.sh run
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target Rastrel
exe_dir=$(cd "$build/frontend/win32" && pwd)

user_display=${DISPLAY:-}
# Sets up Wine (prefix, locale for code page 932) and, when there is no display, starts Xvfb.
. scripts/wine-env.sh "$build"

if [ -n "$user_display" ]; then
    echo "Rastrel is open on display $DISPLAY; close its window to end."
    set +e
    (cd "$exe_dir" && wine Rastrel.exe)
    status=$?
    echo "Rastrel ended with exit code $status."
    exit "$status"
fi

(cd "$exe_dir" && wine Rastrel.exe >/dev/null 2>&1) &
shot=$(cd "$build" && pwd)/rastrel-window.png
# python3-xlib belongs to Debian's Python, not to another python3 that may come first on PATH.
/usr/bin/python3 - "$shot" <<'PY'
"""Waits for Rastrel's main window on the X display and saves it as a PNG."""
import struct
import sys
import time
import zlib

from Xlib import X, display

d = display.Display()
root = d.screen().root
name_atom, utf8 = d.intern_atom('_NET_WM_NAME'), d.intern_atom('UTF8_STRING')


def find(window):
    try:
        prop = window.get_full_property(name_atom, utf8)
        name = prop.value.decode('utf-8', 'replace') if prop else window.get_wm_name() or ''
        if name.startswith('Rastrel') and window.get_attributes().map_state == X.IsViewable:
            return window
        for child in window.query_tree().children:
            found = find(child)
            if found:
                return found
    except Exception:  # a window that went away while being looked at
        pass
    return None


window = None
for _ in range(600):
    window = find(root)
    if window:
        break
    time.sleep(0.1)
if not window:
    sys.exit('Rastrel\'s window did not appear within 60 seconds')
time.sleep(1.5)  # let it paint
geometry = window.get_geometry()
origin = window.translate_coords(root, 0, 0)
x, y, w, h = -origin.x, -origin.y, geometry.width, geometry.height
image = root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
data = image.data if isinstance(image.data, bytes) else image.data.encode('latin-1')
stride = len(data) // h  # 32 bits a pixel, blue green red unused
rows = b''
for r in range(h):
    line = data[r * stride:r * stride + w * 4]
    rgb = bytearray(w * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    rows += b'\0' + bytes(rgb)


def chunk(kind, payload):
    return struct.pack('>I', len(payload)) + kind + payload + struct.pack('>I', zlib.crc32(kind + payload))


with open(sys.argv[1], 'wb') as out:
    out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
              + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
PY
echo "No display: Rastrel ran in a virtual one (Xvfb). Its window: $shot"
