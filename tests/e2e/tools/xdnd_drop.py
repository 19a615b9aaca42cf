#!/usr/bin/env python3
"""Drops files onto the X window at a screen position, as a file manager does: an XDND drag
source that offers text/uri-list. Needs python3-xlib (Debian's, /usr/bin/python3).

usage: xdnd_drop.py [--timeout S] X Y PATH...
Exit code 0: the target accepted the drop and sent XdndFinished; 2: no XDND-aware window at
X,Y; 3: the target refused the drop; 4: it did not answer in time.
"""
import argparse
import os
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

XDND_VERSION = 5
NO_TARGET, REFUSED, TIMED_OUT = 2, 3, 4


def file_uri(path):
    """file:///abs/path with the UTF-8 bytes percent-encoded, as file managers write it."""
    return 'file://' + urllib.parse.quote(os.path.abspath(path).encode('utf-8'), safe='/')


class _Source:
    ATOMS = ('XdndAware', 'XdndProxy', 'XdndSelection', 'XdndEnter', 'XdndPosition', 'XdndStatus',
             'XdndLeave', 'XdndDrop', 'XdndFinished', 'XdndActionCopy', 'TARGETS', 'text/uri-list')

    def __init__(self, disp, paths):
        self.d = disp
        self.root = disp.screen().root
        self.atom = {name: disp.intern_atom(name) for name in self.ATOMS}
        self.payload = ''.join(file_uri(p) + '\r\n' for p in paths).encode('ascii')
        self.win = self.root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
        self.time = self._server_time()
        self.win.set_selection_owner(self.atom['XdndSelection'], self.time)
        self.d.flush()

    def _server_time(self):
        """A real server timestamp: change a property of our window and read the PropertyNotify."""
        self.win.change_property(Xatom.WM_NAME, Xatom.STRING, 8, b'xdnd-source')
        self.d.flush()
        while True:
            ev = self.d.next_event()
            if ev.type == X.PropertyNotify:
                return ev.time

    def target_at(self, x, y):
        """The deepest XdndAware window at root point (x, y), or the window its XdndProxy names,
        with its XDND version. Deepest, not outermost as a file manager would take: under Wine's
        virtual desktop the desktop's X window is XdndAware too, and a drop on it reaches the
        program with a drop handle that belongs to explorer.exe. The program's own X window, a
        child of the desktop's, delivers a drop that works."""
        win, found = self.root, (None, 0)
        while True:
            child = win.translate_coords(self.root, x, y).child
            if not child or child == X.NONE:
                return found
            aware = child.get_full_property(self.atom['XdndAware'], X.AnyPropertyType)
            if aware and len(aware.value):
                proxy = child.get_full_property(self.atom['XdndProxy'], Xatom.WINDOW)
                target = (self.d.create_resource_object('window', proxy.value[0])
                          if proxy and len(proxy.value) else child)
                found = (target, int(aware.value[0]))
            win = child

    def send(self, target, name, data):
        ev = event.ClientMessage(window=target, client_type=self.atom[name], data=(32, (data + [0] * 5)[:5]))
        target.send_event(ev, event_mask=X.NoEventMask)
        self.d.flush()

    def answer(self, req):
        """Answers a SelectionRequest for XdndSelection with the uri list or the TARGETS list."""
        prop = req.property or req.target
        if req.target == self.atom['text/uri-list']:
            req.requestor.change_property(prop, req.target, 8, self.payload)
        elif req.target == self.atom['TARGETS']:
            req.requestor.change_property(prop, Xatom.ATOM, 32, [self.atom['TARGETS'], self.atom['text/uri-list']])
        else:
            prop = X.NONE
        note = event.SelectionNotify(time=req.time, requestor=req.requestor, selection=req.selection,
                                     target=req.target, property=prop)
        req.requestor.send_event(note, event_mask=X.NoEventMask)
        self.d.flush()

    def wait_for(self, name, deadline):
        """Serves selection requests until the ClientMessage `name` arrives; its data, or None."""
        while time.monotonic() < deadline:
            while self.d.pending_events():
                ev = self.d.next_event()
                if ev.type == X.SelectionRequest:
                    self.answer(ev)
                elif ev.type == X.ClientMessage and ev.client_type == self.atom[name]:
                    return ev.data[1]
            select.select([self.d], [], [], 0.05)
        return None

    def drop(self, x, y, timeout):
        target, version = self.target_at(x, y)
        if target is None:
            return NO_TARGET, 'no XdndAware window at %d,%d' % (x, y)
        version = min(version, XDND_VERSION)
        deadline = time.monotonic() + timeout
        src = self.win.id
        self.send(target, 'XdndEnter', [src, version << 24, self.atom['text/uri-list']])
        self.send(target, 'XdndPosition', [src, 0, (x << 16) | y, self.time, self.atom['XdndActionCopy']])
        status = self.wait_for('XdndStatus', deadline)
        if status is None or not status[1] & 1:
            self.send(target, 'XdndLeave', [src])
            return (TIMED_OUT, 'no XdndStatus') if status is None else (REFUSED, '0x%x refused' % target.id)
        self.send(target, 'XdndDrop', [src, 0, self.time])
        if self.wait_for('XdndFinished', deadline) is None:
            return TIMED_OUT, 'no XdndFinished from 0x%x' % target.id
        return 0, 'dropped %d file(s) on 0x%x at %d,%d' % (self.payload.count(b'\r\n'), target.id, x, y)

    def close(self):
        self.win.destroy()
        self.d.flush()


def drop(disp, x, y, paths, timeout=10.0):
    """Drops `paths`, in this order, at root point (x, y). Returns (exit code, message)."""
    source = _Source(disp, paths)
    try:
        return source.drop(x, y, timeout)
    finally:
        source.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--timeout', type=float, default=10.0)
    ap.add_argument('x', type=int)
    ap.add_argument('y', type=int)
    ap.add_argument('paths', nargs='+')
    args = ap.parse_args()
    code, message = drop(display.Display(), args.x, args.y, args.paths, args.timeout)
    print(message, file=sys.stderr if code else sys.stdout)
    return code


if __name__ == '__main__':
    sys.exit(main())
