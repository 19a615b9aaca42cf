#!/usr/bin/env python3
"""Rastrel.exe end to end, as a user meets it: started with plain `wine` in a folder of its own,
bitmap files dropped on its window from outside through XDND, its boxes answered, its menu
driven from the keyboard. A second Windows process, the observer, reads the windows; netpbm
decodes the bitmaps on its own and pnm_expected.py computes the bytes every output must hold.

usage: e2e_test.py BUILD_DIR OUT_DIR [--docs DIR]
Wine's environment and a display must be set up (scripts/test-e2e.sh does it). Screenshots and
logs go to OUT_DIR; --docs also copies the screenshots there. Prints one line a check and ends
with 'N passed, N failed'; exit code 1 on any failure.
"""
import argparse
import functools
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'tools'))

from Xlib import display  # noqa: E402

import bitmaps  # noqa: E402
import busy_window  # noqa: E402
import pnm_expected  # noqa: E402
import xdnd_drop  # noqa: E402
import xkeys  # noqa: E402
import xshot  # noqa: E402
from checks import Checks  # noqa: E402
from observer_client import Observer  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
# Where a failed run leaves its inputs and outputs, in the folder of its screenshots and logs.
KEPT_FOLDER = 'kept'
SCREENSHOTS = ('idle.png', 'batch.png', 'summary.png', 'about.png')

# The program's texts, as its user reads them; the windows hand them over in code page 932.
TITLE = 'Rastrel コンバータ'
LABELS = {2: 'アスキーPGM(グレイスケール)', 4: 'バイナリPBM(白黒２色)'}
FORMAT_CAPTION, THRESHOLD_CAPTION, DROP_HINT = 'フォーマット', '白黒閾値：', 'D&D BMP Here!'
WARNING_TEXT, WARNING_CAPTION = '%s\r\nはBMPファイルでないか異常な形式です。', '変換失敗'
SUMMARY_TEXT, SUMMARY_CAPTION = '%d個中%d個のファイルを変換しました。', '変換完了'
ABOUT_CAPTION = 'バージョン情報'
RED = b'\xff\x00\x00'
MESSAGE_TEXT_ID, OK_ID = 0xFFFF, 1
WS_EX_TOPMOST, WS_EX_ACCEPTFILES = 0x8, 0x10


def cp932(text):
    return text.encode('cp932')


def idle_text(fmt):
    return cp932(LABELS[fmt] + 'に変換します')


def progress_text(count, position):
    return cp932('%d個中%d個目を変換中' % (count, position))


def dos_path(path):
    """The name Wine's shell gives a dropped Linux file: drive Z: is the root."""
    return cp932('Z:' + os.path.abspath(path).replace('/', '\\'))


def shown_path(path):
    """How the program names a dropped file whose name code page 932 cannot hold: '?' for every
    character the code page lacks."""
    return ('Z:' + os.path.abspath(path).replace('/', '\\')).encode('cp932', errors='replace')


def resource_ids():
    """The control and command numbers, read from the header that the program is built with."""
    with open(os.path.join(REPO, 'resources', 'resource_ids.h'), encoding='utf-8') as f:
        return {m[1]: int(m[2]) for m in re.finditer(r'^#define (\w+) (\d+)', f.read(), re.M)}


ID = resource_ids()


def wait_until(probe, timeout, interval=0.02):
    """Polls probe() until it gives something true or the time is up; its last result."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(interval)


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def union(*rects, margin=0):
    return (max(0, min(r[0] for r in rects) - margin), max(0, min(r[1] for r in rects) - margin),
            max(r[2] for r in rects) + margin, max(r[3] for r in rects) + margin)


def red_share(shot, rect):
    pixels = shot.region(*rect)
    count = len(pixels) // 3
    return sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == RED) / max(count, 1)


def digest(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


# The bitmaps of the first batch are small, so that their outputs are checked byte for byte at
# little cost; two periods of rows each, so that both end at the bottom row.
LARGE_ROWS, JAPANESE_ROWS = 120, 34
# The batch that is watched while it converts (see watched_batch) is of two sparse bitmaps in the
# binary PBM: they take a few bytes of disk and their outputs (8 and 32 MB) are removed at once.
# The second must convert for many times Wine's 50 ms paint delay, so that it is looked at many
# times: about 0.5 s on a fast machine.
WATCHED_FIRST_SIDE, WATCHED_SECOND_SIDE = 8000, 16000
# The 8-bit one's pixels are its palette's entry 0: gray level 169, white at the threshold 138.
WATCHED_PALETTE = [(200, 180, 40)] + [(i, i, i) for i in range(1, 256)]

# 4080 = 17 x 240: every row's P2 text starts a line of its own. Rows repeat every 60.
LARGE_WIDTH, LARGE_PERIOD = 4080, 60
# 4081 wide: its rows need padding and its P2 lines run across row ends; rows repeat every 17, as
# the line breaks do, which keeps the expected text cheap to compute.
JAPANESE_WIDTH, JAPANESE_PERIOD = 4081, 17
JAPANESE_PALETTE = [(i, (i * 7) & 255, 255 - i) for i in range(256)]


@functools.lru_cache(maxsize=None)
def large_rows():
    return [bytes(v for x in range(LARGE_WIDTH) for v in (x * 255 // (LARGE_WIDTH - 1), k * 4, (x + 3 * k) & 255))
            for k in range(LARGE_PERIOD)]


@functools.lru_cache(maxsize=None)
def japanese_rows():
    return [bytes((x * 3 + k * 5 + (x * k) // 64) & 255 for x in range(JAPANESE_WIDTH)) for k in range(JAPANESE_PERIOD)]


def write_large(path, height):
    rows = large_rows()
    bitmaps.write_24bit(path, LARGE_WIDTH, height, lambda y: rows[y % LARGE_PERIOD])


def write_japanese(path, height):
    rows = japanese_rows()
    bitmaps.write_8bit(path, JAPANESE_WIDTH, height, JAPANESE_PALETTE, lambda y: rows[y % JAPANESE_PERIOD])


class Fixtures:
    """The bitmaps a user drops, in a folder of their own, and the pixels netpbm reads in them."""

    def __init__(self, work):
        self.folder = folder = os.path.join(work, 'in')
        os.makedirs(folder)
        # 表 and ソ are double-byte characters whose trail byte is 0x5C, the byte of '\\'.
        self.japanese = os.path.join(folder, '表示ソ.bmp')
        write_japanese(self.japanese, JAPANESE_ROWS)
        self.large = os.path.join(folder, 'large.bmp')
        write_large(self.large, LARGE_ROWS)
        self.bad = os.path.join(folder, 'bad.bmp')
        bitmaps.write_header_only(self.bad, 64, 64)
        # Gray levels from 120 to 156 around the threshold 138, and coloured pixels, 37 wide so that
        # the PBM rows end in padding bits.
        self.ramp = os.path.join(folder, 'ramp.bmp')
        bitmaps.write_24bit(self.ramp, 37, 23, lambda y: bytes(
            v for x in range(37)
            for v in ((120 + x,) * 3 if y % 2 == 0 else ((255 - 5 * x) & 255, (90 + 3 * x + y) & 255, (7 * y) & 255))))
        self.inputs = sorted(os.listdir(folder))
        self.digests = {name: digest(os.path.join(folder, name)) for name in self.inputs}
        # A path longer than the 259 bytes that the shell hands over, and beside it a bitmap whose
        # whole path is the cut one: a batch that took the cut path would convert the wrong file.
        self.long_folder = os.path.join(work, 'long')
        deep = os.path.join(self.long_folder, 'd' * max(1, 180 - len(dos_path(self.long_folder))))
        os.makedirs(deep)
        self.decoy = os.path.join(deep, 'cut' + 'x' * (259 - len(dos_path(deep)) - 1 - 3))
        self.too_long = self.decoy + '-the-whole-name.bmp'
        for path in (self.decoy, self.too_long):
            bitmaps.write_24bit(path, 5, 5, lambda y: bytes(range(y * 15, y * 15 + 15)))
        assert len(dos_path(self.decoy)) == 259 < len(dos_path(self.too_long))
        self.long_digests = {p: digest(p) for p in (self.decoy, self.too_long)}
        # Names that code page 932 cannot hold, and beside them cafe.bmp, the name that best fit
        # makes of café.bmp: a batch that took the shell's narrow names would convert it instead.
        self.names_folder = os.path.join(work, 'names')
        os.makedirs(self.names_folder)
        self.korean, self.accented, self.best_fit = (os.path.join(self.names_folder, name)
                                                     for name in ('한국.bmp', 'caf\u00e9.bmp', 'cafe.bmp'))
        for path in (self.korean, self.accented, self.best_fit):
            bitmaps.write_24bit(path, 5, 5, lambda y: bytes(range(y * 15, y * 15 + 15)))
        self.names_digests = {name: digest(os.path.join(self.names_folder, name))
                              for name in os.listdir(self.names_folder)}
        self._pixels = {}

    def pixels(self, path):
        if path not in self._pixels:
            self._pixels[path] = bitmaps.decode(path)
        return self._pixels[path]


class Run:
    def __init__(self, build, out, checks):
        self.build, self.out, self.checks = build, out, checks
        self.d = display.Display()
        self.app = None
        self.observer = None
        self.work = tempfile.mkdtemp(prefix='rastrel-e2e-')
        try:
            self.files = Fixtures(self.work)
        except BaseException:
            self.close(keep=True)
            raise

    # --- helpers ----------------------------------------------------------------------------

    def ask(self, command, timeout=30.0):
        return self.observer.ask(command, timeout)

    def controls(self, reply):
        """Whether each of the main window's five setting controls is enabled ('missing' if not found)."""
        found = {
            'format selector': reply.child(ID['IDC_FORMAT']),
            'format caption': reply.child(cp932(FORMAT_CAPTION)),
            'slider': reply.child(ID['IDC_THRESHOLD']),
            'threshold caption': reply.child(cp932(THRESHOLD_CAPTION)),
            'threshold value': reply.child(ID['IDC_THRESHOLD_VALUE']),
        }
        return {name: c.enabled if c else 'missing' for name, c in found.items()}

    @staticmethod
    def expected_controls(format_enabled, threshold_enabled):
        return {'format selector': format_enabled, 'format caption': format_enabled, 'slider': threshold_enabled,
                'threshold caption': threshold_enabled, 'threshold value': threshold_enabled}

    def status(self, reply):
        bar = reply.child(ID['IDC_STATUS'])
        return bar.text if bar else None

    def settled_shot(self, rect, timeout=3.0):
        """The rectangle once two grabs 60 ms apart agree: the screen has finished painting."""
        deadline = time.monotonic() + timeout
        shot = xshot.grab(self.d, *rect[:2], rect[2] - rect[0], rect[3] - rect[1])
        while time.monotonic() < deadline:
            time.sleep(0.06)
            again = xshot.grab(self.d, *rect[:2], rect[2] - rect[0], rect[3] - rect[1])
            if again.rgb == shot.rgb:
                break
            shot = again
        return shot

    def save(self, shot, name):
        path = os.path.join(self.out, name)
        shot.save_png(path)
        return path

    def user(self, *steps, pause=xkeys.STEP_PAUSE):
        """Clicks and keys; the pointer then leaves the window, so that no tooltip covers it."""
        xkeys.perform(self.d, list(steps) + ['move:790,590'], pause)

    def poll(self, command, test, timeout):
        """Asks the observer again and again until test(reply) holds; that reply, or None."""
        return wait_until(lambda: (lambda reply: reply if test(reply) else None)(self.ask(command)), timeout)

    def wait_idle(self):
        """Polls until no box is open and the format selector and the main window are enabled
        again: the batch is over."""
        return self.poll('state', lambda s: not s.flag('box') and s.flag('enabled') and
                         self.controls(s)['format selector'] is True, 15)

    def outputs_match(self, names_and_expected):
        for name, path, variant, threshold in names_and_expected:
            self.file_matches(os.path.join(self.files.folder, name), path, variant, threshold)

    def file_matches(self, output, source, variant, threshold):
        """Checks that output holds exactly what source converts to; whether it does."""
        name = os.path.basename(output)
        if not os.path.exists(output):
            return self.checks.check('%s written' % name, False, 'no such file: %s' % output)
        expected = pnm_expected.chunks(self.files.pixels(source), variant, threshold)
        problem = pnm_expected.compare_file(output, expected)
        return self.checks.check('%s holds exactly the expected %s bytes (%d bytes)' % (name, variant,
                                 os.path.getsize(output)), problem is None, problem or '')

    # --- the scenario -------------------------------------------------------------------------

    def start(self, again=False):
        app_dir = os.path.join(self.work, 'app')
        if not again:
            os.makedirs(app_dir)
            # The exe alone in a folder: it needs nothing beside it.
            shutil.copy(os.path.join(self.build, 'frontend', 'win32', 'Rastrel.exe'), app_dir)
            self.observer = Observer(os.path.join(self.build, 'tests', 'e2e', 'rastrel_observer.exe'),
                                     os.path.join(self.out, 'observer.log'))
            self.starts = 0
        else:
            self.app_log.close()
        self.starts += 1
        self.app_log = open(os.path.join(self.out, 'rastrel-%d.log' % self.starts if again else 'rastrel.log'), 'wb')
        self.app = subprocess.Popen(['wine', 'Rastrel.exe'], cwd=app_dir, stdout=self.app_log,
                                    stderr=subprocess.STDOUT)
        reply = self.ask('wait-main 60', timeout=90)
        found = reply.flag('main') and reply.flag('answers')
        self.checks.check('Rastrel.exe started %swith plain wine shows its main window and runs its loop' %
                          ('again ' if again else ''), found, str(reply))
        if found and again:
            m = self.ask('main')
            self.main_rect, self.client_rect = m.rect('rect'), m.rect('client')
        return found

    def idle_window(self):
        c = self.checks
        m, s = self.ask('main'), self.ask('settings')
        self.main_rect, self.client_rect = m.rect('rect'), m.rect('client')
        left, top, right, bottom = self.main_rect
        c.equal('caption', m.text('caption'), cp932(TITLE))
        c.equal('outer size', (right - left, bottom - top), (270, 270))
        ex = int(m['exstyle'], 16)
        c.equal('topmost and a drop target', (bool(ex & WS_EX_TOPMOST), bool(ex & WS_EX_ACCEPTFILES)), (True, True))
        c.equal('idle status text for P2', self.status(m), idle_text(2))
        c.equal('format selector holds six items with P2 selected', s['combo'], 'answered=1 count=6 cursel=1')
        c.equal('slider range 0 to 255, page 10, at 128', s['slider'], 'ok=1 min=0 max=255 page=10 pos=128')
        value, hint = m.child(ID['IDC_THRESHOLD_VALUE']), m.child(cp932(DROP_HINT))
        c.equal('at start the format controls are enabled, the threshold controls disabled',
                self.controls(m), self.expected_controls(True, False))
        c.equal('threshold value reads 128, the drop hint is there and enabled',
                (value and value.text, hint is not None and hint.enabled), (b'128', True))
        self.idle_shot = self.settled_shot(self.main_rect)
        self.save(self.idle_shot, 'idle.png')

    def drop(self, paths, label):
        x, y = centre(self.client_rect)
        code, message = xdnd_drop.drop(self.d, x, y, paths)
        return self.checks.check('%s dropped from outside through XDND' % label, code == 0, message)

    def looks(self, reply):
        """Where the screen shows the progress text and the five setting controls."""
        sl, st, sr, sb = reply.child(ID['IDC_STATUS']).rect
        regions = {'status text': (sl + 2, st + 2, sr - 20, sb - 2)}
        for name, ident in (('format selector', ID['IDC_FORMAT']), ('format caption', cp932(FORMAT_CAPTION)),
                            ('slider', ID['IDC_THRESHOLD']), ('threshold caption', cp932(THRESHOLD_CAPTION)),
                            ('threshold value', ID['IDC_THRESHOLD_VALUE'])):
            regions[name] = reply.child(ident).rect
        return regions

    def watch_conversion(self, status, idle_shot):
        """Looks at the screen and at the controls again and again while the program's thread is
        busy converting, until a box opens. Gives the last look taken while the state still said
        'converting' (all five disabled, no box), the number of such looks and of those whose
        status text region still showed the idle text, the states that broke the batch's rule,
        and the seconds it took."""
        last, looks, stale, wrong, begun = None, 0, 0, [], time.monotonic()
        idle = idle_shot.region(*status)
        while time.monotonic() < begun + 60:
            shot = xshot.grab(self.d, *self.main_rect[:2], 270, 270)
            state = self.ask('state')
            if state.flag('box'):
                break
            controls = self.controls(state)
            if controls == self.expected_controls(False, False):
                last, looks, stale = shot, looks + 1, stale + (shot.region(*status) == idle)
            elif looks:
                wrong.append(controls)           # enabled again in the middle of the batch
            time.sleep(0.01)
        return last, looks, stale, wrong, time.monotonic() - begun

    def first_batch(self):
        """large.bmp, then 表示ソ.bmp, in the format P2 that the program starts with: the summary,
        the state under it and after it, and both outputs byte for byte."""
        c, f = self.checks, self.files
        if not self.drop([f.large, f.japanese], 'large.bmp and 表示ソ.bmp'):
            return
        box = self.ask('wait-box 30', timeout=40)
        if not c.check('the summary box opens', box.flag('found'), str(box)):
            return
        text = box.child(MESSAGE_TEXT_ID)
        c.equal('summary caption and text', (box.text('caption'), text and text.text),
                (cp932(SUMMARY_CAPTION), cp932(SUMMARY_TEXT % (2, 2))))
        c.check('summary box shows no icon', not any(w.visible and w.icon for w in box.children))
        m = self.ask('main')
        c.equal('while the summary is open the status bar still reads 2 and 2', self.status(m), progress_text(2, 2))
        c.equal('while the summary is open the controls are still disabled, the main window too',
                (self.controls(m), m.flag('enabled')), (self.expected_controls(False, False), False))
        c.check('OK of the summary pressed from outside', self.ask('click %d' % OK_ID).flag('closed'))

        c.check('the batch ends: no box open, the format selector and the window enabled again', self.wait_idle())
        m = self.ask('main')
        c.equal('after the batch the status bar reads the idle text for P2 again', self.status(m), idle_text(2))
        c.equal('after the batch in P2 the threshold controls are disabled again, the main window enabled',
                (self.controls(m), m.flag('enabled')), (self.expected_controls(True, False), True))
        c.equal('the folder holds the inputs, large.pgm and 表示ソ.pgm', sorted(os.listdir(f.folder)),
                sorted(f.inputs + ['large.pgm', '表示ソ.pgm']))
        self.outputs_match([('large.pgm', f.large, 'P2', 128), ('表示ソ.pgm', f.japanese, 'P2', 128)])

    def watched_batch(self):
        """Two sparse bitmaps in P4 at 138, looked at on the screen while they convert: what the
        screen shows meanwhile is what the program painted for each change of the batch, drawn
        at once whatever its thread is doing. The first is small, the second takes long enough to
        be looked at many times: while it converts the screen shows the progress text 2 and 2 and
        the disabled controls, as under the summary box. Their outputs are compared and removed
        whatever the result."""
        c = self.checks
        folder = os.path.join(self.work, 'watched')
        os.makedirs(folder)
        first, second = os.path.join(folder, 'wide.bmp'), os.path.join(folder, '表示.bmp')
        bitmaps.write_sparse_24bit(first, WATCHED_FIRST_SIDE, WATCHED_FIRST_SIDE)
        bitmaps.write_sparse_8bit(second, WATCHED_SECOND_SIDE, WATCHED_SECOND_SIDE, WATCHED_PALETTE)
        try:
            self.watch_batch(first, second)
            for path, pixels in ((first, bitmaps.black_pixels(WATCHED_FIRST_SIDE, WATCHED_FIRST_SIDE)),
                                 (second, bitmaps.Pixels(WATCHED_SECOND_SIDE, WATCHED_SECOND_SIDE,
                                                         [bytes(WATCHED_PALETTE[0]) * WATCHED_SECOND_SIDE] *
                                                         WATCHED_SECOND_SIDE))):
                output = os.path.splitext(path)[0] + '.pbm'
                problem = pnm_expected.compare_file(output, pnm_expected.chunks(pixels, 'P4', 138)) \
                    if os.path.exists(output) else 'not written'
                c.check('%s holds exactly the expected P4 bytes' % os.path.basename(output), problem is None,
                        problem or '')
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def watch_batch(self, first, second):
        c = self.checks
        idle_shot = self.settled_shot(self.main_rect)
        regions = self.looks(self.ask('main'))
        if not self.drop([first, second], 'two sparse bitmaps of %d and %d pixels square' %
                         (WATCHED_FIRST_SIDE, WATCHED_SECOND_SIDE)):
            return
        during, looks, stale, wrong, seconds = self.watch_conversion(regions['status text'], idle_shot)
        c.check('while the two files convert, all five setting controls are disabled (%d looks in %.1f s)' %
                (looks, seconds), looks > 0 and not wrong, str(wrong[:3]) if wrong else 'not one look')
        box = self.ask('wait-box 30', timeout=40)
        if not c.check('the summary box opens', box.flag('found'), str(box)):
            return
        text = box.child(MESSAGE_TEXT_ID)
        m = self.ask('main')
        c.equal('summary of the watched batch, with the status bar at 2 and 2 under it',
                (text and text.text, self.status(m)), (cp932(SUMMARY_TEXT % (2, 2)), progress_text(2, 2)))
        box_rect = box.rect('rect')
        summary = self.settled_shot(union(self.main_rect, box_rect, margin=8))
        self.save(summary, 'summary.png')
        if during is not None:
            self.save(during, 'batch.png')
        # Any part a box covers is left out.
        visible = {name: r for name, r in regions.items()
                   if not (box_rect[0] < r[2] and r[0] < box_rect[2] and box_rect[1] < r[3] and r[1] < box_rect[3])}
        unlike = [name for name, r in visible.items() if during is None or during.region(*r) != summary.region(*r)]
        status, combo = visible.get('status text'), visible.get('format selector')
        c.check('on the screen while 表示.bmp converted: the progress text 2 and 2 and the five controls drawn '
                'disabled, as while the summary is open (%d of 6 parts compared, %d looks)' % (len(visible), looks),
                during is not None and not unlike and len(visible) == 6 and
                summary.region(*status) != idle_shot.region(*status) and
                summary.region(*combo) != idle_shot.region(*combo),
                'not on the screen during the conversion: %s (see batch.png, summary.png)' % ', '.join(unlike))
        c.note('%d of %d looks during the batch still showed the idle status text' % (stale, looks))
        c.check('OK of the summary pressed from outside', self.ask('click %d' % OK_ID).flag('closed'))
        c.check('the watched batch ends', self.wait_idle())

    def answer_warning(self, dropped_text, count, position, label, shot_name=None):
        """Checks the open warning box for the file at `position` of `count` and presses its OK."""
        c = self.checks
        box = self.ask('wait-box 30', timeout=40)
        if not c.check('a warning box opens for %s' % label, box.flag('found'), str(box)):
            return False
        text = box.child(MESSAGE_TEXT_ID)
        c.equal('warning for %s: caption, text naming the path, icon' % label,
                (box.text('caption'), text and text.text, any(w.visible and w.icon for w in box.children)),
                (cp932(WARNING_CAPTION), cp932(WARNING_TEXT) % dropped_text, True))
        m = self.ask('main')
        c.equal('under the warning for %s: status %d and %d, the five controls and the main window disabled' %
                (label, count, position), (self.status(m), self.controls(m), m.flag('enabled')),
                (progress_text(count, position), self.expected_controls(False, False), False))
        client = box.rect('client')
        shot = self.settled_shot(union(self.main_rect, box.rect('rect')))
        share = red_share(shot, client)
        c.check('the warning box is not red, though the about box was open before', share == 0,
                '%.0f%% of it is red' % (share * 100))
        self.save(shot, shot_name or 'warning-%d.png' % position)
        return c.check('OK of the warning pressed from outside', self.ask('click %d' % OK_ID).flag('closed'))

    def answer_summary(self, count, converted, box=None, more=False):
        """Checks the summary box of a batch of count files (the one given, or the next to
        open) and presses its OK; true once the batch has ended (with more, once the box has
        closed: another batch waits to start)."""
        c = self.checks
        box = box or self.ask('wait-box 30', timeout=40)
        if not c.check('the summary box opens', box.flag('found'), str(box)):
            return False
        text = box.child(MESSAGE_TEXT_ID)
        m = self.ask('main')
        c.equal('summary: %d of %d converted, status bar at %d and %d' % (converted, count, count, count),
                (box.text('caption'), text and text.text, self.status(m)),
                (cp932(SUMMARY_CAPTION), cp932(SUMMARY_TEXT % (count, converted)), progress_text(count, count)))
        closed = c.check('OK of the summary pressed from outside', self.ask('click %d' % OK_ID).flag('closed'))
        return closed if more else c.check('the batch ends', self.wait_idle())

    ids, progress = ID, staticmethod(progress_text)

    def about_box(self):
        c = self.checks
        self.user('click:%d,%d' % centre(self.client_rect), 'alt+h', 'v')
        box = self.ask('wait-box 10')
        if not c.check('Alt+H, V opens the about box', box.flag('found'), str(box)):
            return
        c.equal('about box caption', box.text('caption'), cp932(ABOUT_CAPTION))
        # The template's position 0, 0 is where the system puts the box's client area: the owner's
        # client origin.
        box_rect = box.rect('rect')
        c.equal('about box opens at the main window\'s client area (client origins)', box.rect('client')[:2],
                self.client_rect[:2])
        shot = self.settled_shot(union(self.main_rect, box_rect, margin=8))
        self.save(shot, 'about.png')
        inner = box.rect('client')
        share = red_share(shot, inner)
        c.check('about box background is red (%.0f%% of its client area)' % (share * 100), share > 0.3)
        c.check('about box ended by its OK button', self.ask('click %d' % ID['IDC_ABOUT_OK']).flag('closed'))

    def second_batch(self):
        """P4 picked with the mouse and the keys, the threshold moved to 138 by a click on the
        slider's track; 表示ソ.bmp, bad.bmp, a bitmap whose path is too long and ramp.bmp dropped."""
        c, f = self.checks, self.files
        m = self.ask('main')
        combo, slider = m.child(ID['IDC_FORMAT']), m.child(ID['IDC_THRESHOLD'])
        self.user('click:%d,%d' % centre(combo.rect), 'Down', 'Down', 'Return')
        c.check('P4 picked with a click and the arrow keys',
                self.poll('settings', lambda s: 'cursel=3' in (s['combo'] or ''), 5) is not None)
        m = self.ask('main')
        c.equal('P4: idle status text and the threshold controls enabled', (self.status(m), self.controls(m)),
                (idle_text(4), self.expected_controls(True, True)))
        # A click on the track right of the thumb: one page, 128 + 10.
        self.user('click:%d,%d' % (slider.rect[2] - 20, (slider.rect[1] + slider.rect[3]) // 2))
        m = self.poll('main', lambda m: m.child(ID['IDC_THRESHOLD_VALUE']).text == b'138', 5)
        c.equal('a click on the track moves the threshold a page to 138', (m is not None, self.ask('settings')['slider']),
                (True, 'ok=1 min=0 max=255 page=10 pos=138'))

        if not self.drop([f.japanese, f.bad, f.too_long, f.ramp], 'four files in P4, one with a %d-byte path' %
                         len(dos_path(f.too_long))):
            return
        if not self.answer_warning(dos_path(f.bad), 4, 2, 'bad.bmp'):
            return
        # The shell hands over 259 bytes of the path, which name the decoy.
        if not self.answer_warning(dos_path(f.decoy), 4, 3, 'the over-long path, cut to 259 bytes'):
            return
        if not self.answer_summary(4, 2):
            return
        m = self.ask('main')
        c.equal('after a batch in P4 the status reads P4 and the threshold controls are enabled',
                (self.status(m), self.controls(m)), (idle_text(4), self.expected_controls(True, True)))
        c.equal('the folder holds the inputs, the two P2 outputs, 表示ソ.pbm and ramp.pbm, no bad.pbm',
                sorted(os.listdir(f.folder)), sorted(f.inputs + ['large.pgm', '表示ソ.pgm', '表示ソ.pbm', 'ramp.pbm']))
        self.outputs_match([('表示ソ.pbm', f.japanese, 'P4', 138), ('ramp.pbm', f.ramp, 'P4', 138)])
        c.check('the inputs are unchanged', all(digest(os.path.join(f.folder, n)) == f.digests[n] for n in f.inputs))
        written = [os.path.join(d, n) for d, _, names in os.walk(f.long_folder) for n in names]
        c.equal('nothing converted for the over-long path, neither it nor the file its cut path names',
                (sorted(written), all(digest(p) == h for p, h in f.long_digests.items())),
                (sorted(f.long_digests), True))

    def names_the_code_page_lacks(self):
        """한국.bmp and café.bmp dropped beside cafe.bmp: neither converts, each gets the warning
        naming it with '?' for what code page 932 lacks, and nothing in their folder changes."""
        c, f = self.checks, self.files
        if not self.drop([f.korean, f.accented], '한국.bmp and café.bmp beside cafe.bmp'):
            return
        for position, path, label in ((1, f.korean, '한국.bmp'), (2, f.accented, 'café.bmp')):
            if not self.answer_warning(shown_path(path), 2, position, label, 'warning-names-%d.png' % position):
                return
        if not self.answer_summary(2, 0):
            return
        folder = f.names_folder
        c.equal('nothing written beside 한국.bmp and café.bmp, cafe.bmp and both of them unchanged',
                {name: digest(os.path.join(folder, name)) for name in os.listdir(folder)}, f.names_digests)

    def quit_by_menu(self):
        self.user('click:%d,%d' % centre(self.client_rect), 'alt+f', 'x')
        try:
            code = self.app.wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = 'still running after 30 s'
        self.checks.equal('Alt+F, X ends the program with exit code 0', code, 0)
        self.checks.check('the main window is gone', not self.ask('main').flag('main'))

    def close(self, keep):
        if self.observer:
            self.observer.close()
        if self.app:
            if self.app.poll() is None:
                self.app.kill()
            self.app_log.close()
        if keep:
            # Into the build folder, where a failed run's leavings belong; the run itself worked
            # in the temporary folder, whose short path its warnings and screenshots show.
            kept = os.path.join(self.out, KEPT_FOLDER)
            shutil.move(self.work, kept)
            self.checks.note('inputs and outputs kept in %s' % kept)
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('build')
    ap.add_argument('out')
    ap.add_argument('--docs', help='copy the screenshots into this folder')
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):           # no screenshot of an earlier run passes for this one's
        if old.endswith('.png'):
            os.remove(os.path.join(args.out, old))
    shutil.rmtree(os.path.join(args.out, KEPT_FOLDER), ignore_errors=True)  # nor what it kept
    checks = Checks()
    started = time.monotonic()
    failures = pnm_expected.self_check()
    checks.check('the expected-output oracle reproduces the hand-worked cases', not failures, '; '.join(failures))
    run = None
    try:
        run = Run(os.path.abspath(args.build), os.path.abspath(args.out), checks)
        if run.start():
            run.idle_window()
            run.first_batch()
            run.about_box()
            run.second_batch()
            run.names_the_code_page_lacks()
            run.watched_batch()
            busy = busy_window.BusyWindow(run)
            try:
                busy.many_photos()
                busy.big_bitmap()
                busy.user_acts_during_batch()
                run.quit_by_menu()
                busy.closed_during_batch('end-session')
                busy.closed_during_batch('alt+F4')
                busy.closed_during_batch('close-button')
            finally:
                busy.remove()                    # its big files go even when the run's are kept
    except Exception:                            # a broken step fails the run; the report goes on
        checks.check('the run goes to its end', False, traceback.format_exc().replace('\n', '\n      '))
    finally:
        if run:
            run.close(keep=checks.failed > 0)
    shots = [os.path.join(args.out, n) for n in SCREENSHOTS if os.path.exists(os.path.join(args.out, n))]
    checks.note('screenshots: %s' % ' '.join(shots))
    if args.docs:
        os.makedirs(args.docs, exist_ok=True)
        for shot in shots:
            shutil.copy(shot, args.docs)
    checks.note('run took %.1f s' % (time.monotonic() - started))
    print(checks.summary())
    return 0 if checks.failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
