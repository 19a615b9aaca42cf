"""The window while a batch keeps the program busy: the observer sends WM_NULL every 100 ms and
times the answers, as Windows does before it calls a window hung, while the user clicks, types
and drops more files; and the program closed in the middle of a batch. Its bitmaps are a
photo-sized one hard-linked many times and a sparse black one of 16000 x 16000 that takes a few
bytes of disk; every output is compared byte for byte and removed as soon as it is checked."""
import hashlib
import os
import shutil
import time

import bitmaps
import pnm_expected

# The slowest answer allowed: Windows waits 5 s; 100 ms is what the window is built to keep to,
# and the rest is room for a loaded two-core machine.
WORST_ANSWER_MS = 250
PHOTO_WIDTH, PHOTO_HEIGHT, PHOTO_COUNT = 3000, 2000, 200
BIG_SIDE = 16000
# The big bitmaps the user acts over: a 16000 x 16000 binary PBM takes well under a second under
# Wine, and the user's steps about a second; their sparse inputs cost no disk.
ACTED_OVER = 4


def write_photo(path):
    """A 24-bit photo-sized bitmap of colour ramps whose rows repeat every 50."""
    rows = [bytes(v for x in range(PHOTO_WIDTH) for v in ((x + 7 * k) & 255, (x // 12 + k) & 255, (3 * k) & 255))
            for k in range(50)]
    bitmaps.write_24bit(path, PHOTO_WIDTH, PHOTO_HEIGHT, lambda y: rows[y % 50])


def expected_bytes(pixels, variant, threshold):
    return b''.join(pnm_expected.chunks(pixels, variant, threshold))


class BusyWindow:
    """Runs on a Run (e2e_test.py) whose program is idle in P4 with the threshold at 138."""
    VARIANT, THRESHOLD = 'P4', 138

    def __init__(self, run):
        self.run, self.checks = run, run.checks
        self.folder = os.path.join(run.work, 'busy')
        os.makedirs(self.folder)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def big_bitmap_file(self, name):
        path = os.path.join(self.folder, name)
        bitmaps.write_sparse_24bit(path, BIG_SIDE, BIG_SIDE)
        return path

    def small_bitmap(self, name):
        path = os.path.join(self.folder, name)
        bitmaps.write_24bit(path, 9, 4, lambda y: bytes((x * 29 + y * 60) & 255 for x in range(27)))
        return path

    def big_output_matches(self, path):
        """Compares and removes the output of a big_bitmap_file; the problem, or None."""
        try:
            return pnm_expected.compare_file(path, pnm_expected.chunks(bitmaps.black_pixels(BIG_SIDE, BIG_SIDE),
                                                                       self.VARIANT, self.THRESHOLD))
        finally:
            if os.path.exists(path):
                os.remove(path)

    def watch_until_box(self, label, while_busy=lambda: None, timeout=300):
        """Times the answers from the drop that has just been made until a box opens, calling
        while_busy between looks. The box's reply, and checks the answers."""
        run, c = self.run, self.checks
        begun, box = time.monotonic(), None
        while time.monotonic() < begun + timeout:
            while_busy()
            if run.ask('state').flag('box'):
                box = run.ask('box')
                break
            time.sleep(0.05)
        times = run.ask('watch-stop')
        seconds = time.monotonic() - begun
        sent, unanswered, worst = int(times['sent']), int(times['unanswered']), float(times['worst-ms'])
        c.check('%s: the window answered every WM_NULL sent each 100 ms while it converted, the slowest in '
                '%.1f ms (under %d; %d sent in %.1f s)' % (label, worst, WORST_ANSWER_MS, sent, seconds),
                unanswered == 0 and worst < WORST_ANSWER_MS and sent >= seconds * 5,
                '%d of %d unanswered, the slowest took %.1f ms' % (unanswered, sent, worst))
        return box

    def start_watch(self):
        return self.checks.check('the observer times the window\'s answers', self.run.ask('watch-start').flag('started'))

    def many_photos(self):
        """PHOTO_COUNT photo-sized bitmaps in one drop. The outputs are checked and removed while
        the batch goes on, so that only a few of them are on the disk at any time."""
        run, c = self.run, self.checks
        folder = os.path.join(self.folder, 'photos')
        os.makedirs(folder)
        first = os.path.join(folder, 'photo-000.bmp')
        write_photo(first)
        paths = [first] + [os.path.join(folder, 'photo-%03d.bmp' % i) for i in range(1, PHOTO_COUNT)]
        for path in paths[1:]:
            os.link(first, path)
        want = expected_bytes(bitmaps.decode(first), self.VARIANT, self.THRESHOLD)
        want_digest, outputs = hashlib.sha256(want).hexdigest(), set()

        def collect():
            # An output is taken once it is in place under its own name (an unfinished one is a
            # dotted file that is renamed when complete), and its bytes are the expected.
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if not name.endswith('.pbm') or name.startswith('.') or os.path.getsize(path) != len(want):
                    continue
                with open(path, 'rb') as f:
                    if hashlib.sha256(f.read()).hexdigest() != want_digest:
                        continue
                outputs.add(name)
                os.remove(path)

        try:
            if not self.start_watch() or not run.drop(paths, '%d bitmaps of %d x %d (hard links of one)' %
                                                      (PHOTO_COUNT, PHOTO_WIDTH, PHOTO_HEIGHT)):
                return
            box = self.watch_until_box('%d photos' % PHOTO_COUNT, collect)
            if not run.answer_summary(PHOTO_COUNT, PHOTO_COUNT, box):
                return
            collect()
            left = sorted(n for n in os.listdir(folder) if not n.endswith('.bmp'))
            c.equal('every photo has its output, exactly the expected %s bytes, and nothing else was written' %
                    self.VARIANT, (len(outputs), left), (PHOTO_COUNT, []))
        finally:
            shutil.rmtree(folder, ignore_errors=True)  # 18 MB, not to be kept through the big ones

    def big_bitmap(self):
        """One 16000 x 16000 bitmap, its answers timed."""
        run, c = self.run, self.checks
        big = self.big_bitmap_file('big.bmp')
        if not self.start_watch() or not run.drop([big], 'a sparse bitmap of %d x %d' % (BIG_SIDE, BIG_SIDE)):
            return
        box = self.watch_until_box('one %d x %d bitmap' % (BIG_SIDE, BIG_SIDE))
        if not run.answer_summary(1, 1, box):
            return
        problem = self.big_output_matches(os.path.splitext(big)[0] + '.pbm')
        c.check('big.pbm held exactly the expected %s bytes' % self.VARIANT, problem is None, problem or '')

    def user_acts_during_batch(self):
        """Four 16000 x 16000 bitmaps. While they convert the user drags the window by its
        caption, which moves it, then clicks the format selector and the slider, opens the Help
        menu for the about box and the File menu for Exit, and drops two more files; none of that
        may reach the window, and the drop becomes the next batch."""
        run, c = self.run, self.checks
        bigs = [self.big_bitmap_file('big-%d.bmp' % (i + 1)) for i in range(ACTED_OVER)]
        outputs = [os.path.splitext(p)[0] + '.pbm' for p in bigs]
        later = [self.small_bitmap('later-1.bmp'), self.small_bitmap('later-2.bmp')]
        m = run.ask('main')
        combo, slider = m.child(run.ids['IDC_FORMAT']), m.child(run.ids['IDC_THRESHOLD'])
        if not self.start_watch() or not run.drop(bigs, '%d sparse bitmaps of %d x %d' %
                                                  (ACTED_OVER, BIG_SIDE, BIG_SIDE)):
            return
        acted, problems = [], {}

        def act():
            if not acted:
                self.act(combo, slider, later, acted)
                return
            # An output is complete once a later file has begun: checked and removed then, so
            # that few of them are on the disk at a time.
            status = run.status(run.ask('main'))
            for position in range(2, len(bigs) + 1):
                if status == run.progress(len(bigs), position):
                    for output in outputs[:position - 1]:
                        if output not in problems:
                            problems[output] = self.big_output_matches(output)

        box = self.watch_until_box('%d bitmaps of %d x %d, while the user acts' % (ACTED_OVER, BIG_SIDE, BIG_SIDE),
                                   act)
        c.check('the drag, the clicks, the keys and the drop were all made while the big bitmaps converted',
                acted[1:] == [True, True] and box is not None and not any(
                    os.path.exists(os.path.splitext(p)[0] + '.pbm') for p in later), str(acted))
        c.equal('the busy window moved with its caption, 40 pixels right and 30 down', acted[0] if acted else None,
                tuple(v + d for v, d in zip(run.main_rect, (40, 30, 40, 30))))
        m = run.ask('main')
        run.main_rect, run.client_rect = m.rect('rect'), m.rect('client')
        if not run.answer_summary(ACTED_OVER, ACTED_OVER, box, more=True):
            return
        for output in outputs:
            problem = problems[output] if output in problems else self.big_output_matches(output)
            c.check('%s held exactly the expected %s bytes' % (os.path.basename(output), self.VARIANT),
                    problem is None, problem or '')
        # The files dropped during the batch are the next batch, with a summary of its own.
        if not run.answer_summary(2, 2):
            return
        settings, m = run.ask('settings'), run.ask('main')
        c.equal('what was clicked and typed during the batch reached nothing: P4 and 138 still, no about box, '
                'the program still running', (settings['combo'], settings['slider'], run.app.poll()),
                ('answered=1 count=6 cursel=3', 'ok=1 min=0 max=255 page=10 pos=138', None))
        c.equal('after both batches the threshold controls are enabled, the main window too',
                (run.controls(m), m.flag('enabled')), (run.expected_controls(True, True), True))
        c.check('the files dropped during the batch converted exactly',
                all(run.file_matches(os.path.splitext(p)[0] + '.pbm', p, self.VARIANT, self.THRESHOLD) for p in later))

    def act(self, combo, slider, later, acted):
        """The user's steps, all within about a second, well inside the conversion: the window
        answers at once, so a list or a menu that a click or key opened would be there for the
        next step. acted gets the window's rectangle after the drag, whether the drop was made,
        and whether the batch was still converting after all that."""
        run = self.run
        left, top = run.main_rect[:2]
        run.user('drag:%d,%d,%d,%d' % (left + 60, top + 10, left + 100, top + 40), pause=0.05)
        moved = run.ask('main')
        acted.append(moved.rect('rect'))
        run.client_rect = moved.rect('client')  # where the next drop is aimed
        combo_at = '%d,%d' % ((combo.rect[0] + combo.rect[2]) // 2 + 40, (combo.rect[1] + combo.rect[3]) // 2 + 30)
        slider_at = '%d,%d' % (slider.rect[2] - 20 + 40, (slider.rect[1] + slider.rect[3]) // 2 + 30)
        run.user('click:' + combo_at, 'Down', 'Return', 'click:' + slider_at, 'alt+h', 'v', 'alt+f', 'x', pause=0.05)
        acted.append(run.drop(later, 'two more files during the batch'))
        acted.append(not run.ask('state').flag('box'))

    def closed_during_batch(self, how):
        """The big bitmap and a small one dropped on a program started afresh, and the program
        closed while the big one converts, by the end of the session, Alt+F4 or the close
        button: it finishes that file, starts nothing more and ends with exit code 0."""
        run, c = self.run, self.checks
        if not run.start(again=True):
            return
        folder = os.path.join(self.folder, how)
        os.makedirs(folder)
        big = os.path.join(folder, 'big.bmp')
        bitmaps.write_sparse_24bit(big, BIG_SIDE, BIG_SIDE)
        small = os.path.join(folder, 'small.bmp')
        bitmaps.write_24bit(small, 5, 5, lambda y: bytes(range(y * 15, y * 15 + 15)))
        # P4, as the user picks it: the big bitmap's output is then 32 MB, not the 512 MB of P2.
        combo = run.ask('main').child(run.ids['IDC_FORMAT'])
        run.user('click:%d,%d' % ((combo.rect[0] + combo.rect[2]) // 2, (combo.rect[1] + combo.rect[3]) // 2),
                 'Down', 'Down', 'Return')
        if not c.check('%s: P4 picked in the program started again' % how,
                       run.poll('settings', lambda s: 'cursel=3' in (s['combo'] or ''), 5) is not None):
            return
        if not run.drop([big, small], '%s: the big bitmap and a small one' % how):
            return
        converting = run.poll('main', lambda m: run.status(m) == run.progress(2, 1), 10)
        if not c.check('%s: the batch is at its first file' % how, converting is not None):
            return
        if how == 'end-session':
            ended = run.ask('end-session', timeout=90)
            c.equal('the window agrees to the end of the session and answers it once big.bmp is done',
                    (ended.flag('agreed'), ended.flag('ended')), (True, True))
            c.note('WM_ENDSESSION was answered after %s ms' % ended['ms'])
        elif how == 'alt+F4':
            run.user('alt+F4')
        else:
            # The close button at the caption's right end.
            run.user('click:%d,%d' % (run.main_rect[2] - 14, run.main_rect[1] + 12))
        try:
            code = run.app.wait(timeout=30)
        except Exception:
            code = 'still running after 30 s'
        c.equal('%s: the program then ends with exit code 0' % how, code, 0)
        written = sorted(n for n in os.listdir(folder) if not n.endswith('.bmp'))
        # The threshold of a program started afresh is 128; black is below every threshold.
        problem = self.big_output_matches(os.path.join(folder, 'big.pbm')) if 'big.pbm' in written else None
        c.check('%s: the file in progress was finished exactly and nothing else was written (%s)' %
                (how, ' '.join(written) or 'nothing'), written in ([], ['big.pbm']) and problem is None,
                problem or str(written))
