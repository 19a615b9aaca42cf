// How the bytes of a file name spell it. Natively a name is the system's own bytes and nothing
// here changes that. On Windows the system takes names wide (UTF-16), and each program says in
// which bytes it hands them to the engine: the window in the system code page (932), as its
// narrow calls give them and as it refuses what that code page cannot hold; rastrel-convert.exe
// in UTF-8, so that every name Windows can hold reaches the engine whole.
#pragma once

enum class NameBytes {
    SystemCodePage,  // the narrow calls' own bytes: what the window takes and shows
    Utf8,  // UTF-8, a lone surrogate (which a Windows name may hold) encoded as a character would be
};

// For the whole process; said once, before any name is used and before threads start.
void SpellNamesIn(NameBytes spelling);

// How names are spelt on this thread: the process's spelling, or the one a SpelledHere gives.
NameBytes NameSpelling();

// For its lifetime, names on this thread are spelt otherwise: rastrel-convert.exe asks what the
// window would call an output by handing the engine the name in the window's bytes.
class SpelledHere {
public:
    explicit SpelledHere(NameBytes spelling);
    ~SpelledHere();
    SpelledHere(const SpelledHere&) = delete;
    SpelledHere& operator=(const SpelledHere&) = delete;

private:
    int previous_;
};
