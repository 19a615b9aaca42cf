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
scripts/configure-windows.sh "$build"
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target Rastrel
exe_dir=$(cd "$build/frontend/win32" && pwd)

user_display=${DISPLAY:-}
# Sets up Wine (prefix, locale for code page 932) and, when there is no display, starts Xvfb.
. scripts/wine-env.sh "$build" || exit 1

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
/usr/bin/python3 - "$shot" "$root/tests/e2e/tools" <<'PY'
"""Waits for Rastrel's main window on the X display and saves it as a PNG, through the same
screenshot tool as the tests."""
import sys
import time

from Xlib import X, display

sys.path.insert(0, sys.argv[2])
import xshot  # noqa: E402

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
xshot.grab(d, -origin.x, -origin.y, geometry.width, geometry.height).save_png(sys.argv[1])
PY
echo "No display: Rastrel ran in a virtual one (Xvfb). Its window: $shot"
