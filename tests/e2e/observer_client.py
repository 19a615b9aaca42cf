"""Talks to the observer (observer.cpp), a Windows process kept running beside Rastrel in the
same Wine prefix: one command a line in, "key<TAB>value" lines back up to "end"."""
import os
import select
import subprocess
import time


class Window:
    """One child window as the observer reported it."""

    def __init__(self, line):
        fields = dict(part.split('=', 1) for part in line.split(' '))
        self.id = int(fields['id'])
        self.cls = fields['class']
        self.style = int(fields['style'], 16)
        self.enabled = fields['enabled'] == '1'
        self.visible = fields['visible'] == '1'
        self.rect = tuple(int(v) for v in fields['rect'].split(','))
        self.icon = fields.get('icon') == '1'    # an icon frame that holds an icon
        # WM_GETTEXT's answer, or the text the system keeps, as bytes; None when not answered.
        text = fields.get('text', fields.get('kept'))
        self.text = None if text in (None, 'timeout') else bytes.fromhex(text)


class Reply:
    def __init__(self, lines):
        self.lines = lines
        self.values, self.children = {}, []
        for line in lines:
            key, _, value = line.partition('\t')
            if key == 'child':
                self.children.append(Window(value))
            else:
                self.values.setdefault(key, value)

    def __getitem__(self, key):
        return self.values.get(key)

    def flag(self, key):
        return self.values.get(key) == '1'

    def text(self, key):
        value = self.values.get(key)
        return bytes.fromhex(value) if value is not None else None

    def rect(self, key):
        """(left, top, right, bottom) of 'rect', or (x, y, x + width, y + height) of 'client'."""
        a, b, c, d = (int(v) for v in self.values[key].split())
        return (a, b, a + c, b + d) if key == 'client' else (a, b, c, d)

    def child(self, ident):
        """The child with this control id, or (for the id-0 labels) whose text is these bytes."""
        for c in self.children:
            if (c.id == ident) if isinstance(ident, int) else (c.text == ident):
                return c
        return None

    def __str__(self):
        return ' | '.join(self.lines)


class Observer:
    def __init__(self, exe, log_path):
        self._log = open(log_path, 'wb')
        self._proc = subprocess.Popen(['wine', exe, 'serve'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self._log)
        self._pending = b''

    def ask(self, command, timeout=30.0):
        """Sends one command and returns its Reply; raises TimeoutError when no answer comes."""
        self._proc.stdin.write(command.encode('ascii') + b'\n')
        self._proc.stdin.flush()
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            while b'\n' in self._pending:
                raw, self._pending = self._pending.split(b'\n', 1)
                line = raw.rstrip(b'\r').decode('ascii', 'replace')
                if line == 'end':
                    return Reply(lines)
                lines.append(line)
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._proc.stdout], [], [], left)[0]:
                raise TimeoutError('observer gave no answer to %r within %.0f s' % (command, timeout))
            data = os.read(self._proc.stdout.fileno(), 65536)
            if not data:
                raise EOFError('observer ended while answering %r' % command)
            self._pending += data

    def close(self):
        try:
            if self._proc.poll() is None:
                self.ask('quit', timeout=5)
        except (OSError, TimeoutError, EOFError):
            pass
        try:
            self._proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self._proc.kill()
        self._log.close()
