"""How fast the engine writes P2 under this Wine on this machine, measured with the cross-built
rastrel-convert.exe, and how tall a bitmap must be for its conversion to last a given time.

The first batch of the end-to-end test is watched while it converts, so each of its bitmaps must
take long enough, whatever the speed of the engine and of the machine: their heights are derived
from a measurement taken just before, not fixed."""
import math
import os
import statistics
import subprocess
import time


class MeasurementError(Exception):
    pass


def _convert_once(exe, folder, name, log):
    """Seconds of wall clock for `wine rastrel-convert.exe -f P2 name`, Wine's start-up included."""
    output = os.path.join(folder, os.path.splitext(name)[0] + '.pgm')
    if os.path.exists(output):
        os.remove(output)
    begun = time.monotonic()
    # Output to a file: Wine's background processes would hold a pipe open.
    code = subprocess.run(['wine', exe, '-f', 'P2', name], cwd=folder, stdin=subprocess.DEVNULL, stdout=log,
                          stderr=subprocess.STDOUT).returncode
    took = time.monotonic() - begun
    if code != 0 or not os.path.exists(output):
        raise MeasurementError('wine %s -f P2 %s ended with %d and %s (see %s)' % (
            exe, name, code, 'wrote its output' if os.path.exists(output) else 'wrote nothing', log.name))
    return took


def seconds_a_row(exe, folder, write, short, tall, log, repetitions=5):
    """The seconds a row that P2 takes for bitmaps that write(path, height) makes. `short` and
    `tall` rows are converted one right after the other, `repetitions` times, after one run that
    is not counted. Wine's start-up and the per-file costs are in both times of a pair and cancel
    out in their difference; the median difference is taken, since on a shared machine Wine's
    start-up alone can vary by more than the difference. Gives (seconds a row, quickest short
    time, quickest tall time)."""
    if not os.path.exists(exe):
        raise MeasurementError('no %s: is the cross build complete?' % exe)
    names = []
    for height in (short, tall):
        name = 'speed-%d.bmp' % height
        write(os.path.join(folder, name), height)
        names.append(name)
    try:
        _convert_once(exe, folder, names[0], log)   # not counted: the first run loads what the others find loaded
        pairs = [(_convert_once(exe, folder, names[0], log), _convert_once(exe, folder, names[1], log))
                 for _ in range(repetitions)]
    finally:
        for name in names:
            for path in (name, os.path.splitext(name)[0] + '.pgm'):
                if os.path.exists(os.path.join(folder, path)):
                    os.remove(os.path.join(folder, path))
    rate = statistics.median(t - s for s, t in pairs) / (tall - short)
    quickest = min(s for s, _ in pairs), min(t for _, t in pairs)
    if rate <= 0:
        raise MeasurementError('%d rows took %.3f s and %d rows %.3f s at the quickest: no time a row to be '
                               'measured' % (short, quickest[0], tall, quickest[1]))
    return (rate,) + quickest


def height_for(rate, seconds, floor, step, cap):
    """The least height of `floor` plus a whole number of `step` rows whose conversion takes at
    least `seconds` at `rate` seconds a row, and whether it is within `cap` (if not, the cap)."""
    needed = math.ceil(seconds / rate)
    height = floor + max(0, math.ceil((needed - floor) / step)) * step
    return (height, True) if height <= cap else (cap, False)
