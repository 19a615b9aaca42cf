#!/usr/bin/env python3
"""Types and clicks at the X display as a person would, through the XTEST extension
(python3-xlib).

usage: xkeys.py STEP...   with STEP one of
  click:X,Y      move the pointer to X,Y (root coordinates) and click button 1
  move:X,Y       move the pointer only
  alt+f          a key with modifiers (alt, ctrl, shift); key names are X keysym names
  x              a single key (Return, Escape, Down, ...)
"""
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

MODIFIERS = {'alt': 'Alt_L', 'ctrl': 'Control_L', 'shift': 'Shift_L'}
# Between two steps: the program reads X events in order, but a menu or a list that a step
# opens must exist before the next key reaches it.
STEP_PAUSE = 0.15


def _keycode(d, name):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    if not code:
        raise ValueError('unknown key: %s' % name)
    return code


def perform(d, steps):
    """Performs the steps in order (see the module's usage)."""
    for step in steps:
        if step.startswith(('click:', 'move:')):
            kind, _, where = step.partition(':')
            x, y = (int(v) for v in where.split(','))
            d.screen().root.warp_pointer(x, y)
            d.sync()
            if kind == 'click':
                xtest.fake_input(d, X.ButtonPress, 1)
                xtest.fake_input(d, X.ButtonRelease, 1)
        else:
            *mods, key = step.split('+')
            codes = [_keycode(d, MODIFIERS.get(m, m)) for m in mods] + [_keycode(d, key)]
            for c in codes:
                xtest.fake_input(d, X.KeyPress, c)
            for c in reversed(codes):
                xtest.fake_input(d, X.KeyRelease, c)
        d.sync()
        time.sleep(STEP_PAUSE)


if __name__ == '__main__':
    perform(display.Display(), sys.argv[1:])
