/*
 * Holds one process-wide spelling of names, which a SpelledHere overrides for its own thread alone
 * while it lives.
 */
#include "rastrel/name_bytes.h"

#include <atomic>

namespace {

std::atomic<NameBytes> processSpelling{NameBytes::SystemCodePage};
constexpr int kNoneHere = -1;
thread_local int spellingHere = kNoneHere;  // a NameBytes while a SpelledHere lives

}  // namespace

void SpellNamesIn(NameBytes spelling) {
    processSpelling.store(spelling);
}

NameBytes NameSpelling() {
    return spellingHere == kNoneHere ? processSpelling.load() : static_cast<NameBytes>(spellingHere);
}

SpelledHere::SpelledHere(NameBytes spelling) : previous_(spellingHere) {
    spellingHere = static_cast<int>(spelling);
}

// Puts back what the constructor found, so nested ones must end in reverse order, on the thread
// that made them.
SpelledHere::~SpelledHere() {
    spellingHere = previous_;
}
