#!/usr/bin/env python3
"""Types and clicks at the X display as a person would, through the XTEST extension
(python3-xlib).

usage: xkeys.py STEP...   with STEP one of
  click:X,Y      move the pointer to X,Y (root coordinates) and click button 1
  move:X,Y       move the pointer only
  drag:X,Y,U,V   press button 1 at X,Y, move to U,V in a few steps and release it there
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


def perform(d, steps, pause=STEP_PAUSE):
    """Performs the steps in order (see the module's usage), pause seconds apart."""
    for step in steps:
        if step.startswith('drag:'):
            x, y, u, v = (int(n) for n in step[5:].split(','))
            d.screen().root.warp_pointer(x, y)
            d.sync()
            xtest.fake_input(d, X.ButtonPress, 1)
            for k in range(1, 6):
                d.sync()
                time.sleep(0.05)
                d.screen().root.warp_pointer(x + (u - x) * k // 5, y + (v - y) * k // 5)
            d.sync()
            time.sleep(0.05)
            xtest.fake_input(d, X.ButtonRelease, 1)
        elif step.startswith(('click:', 'move:')):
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
        time.sleep(pause)


if __name__ == '__main__':
    perform(display.Display(), sys.argv[1:])
