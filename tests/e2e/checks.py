"""The tally of the end-to-end test: one line a check, and 'N passed, N failed' at the end."""


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail=''):
        if ok:
            self.passed += 1
            print('ok    %s' % name, flush=True)
        else:
            self.failed += 1
            print('FAIL  %s' % name, flush=True)
            if detail:
                print('      %s' % detail, flush=True)
        return ok

    def equal(self, name, got, want):
        return self.check(name, got == want, 'got  %r\n      want %r' % (got, want))

    def note(self, text):
        print('note  %s' % text, flush=True)

    def summary(self):
        return '%d passed, %d failed' % (self.passed, self.failed)
