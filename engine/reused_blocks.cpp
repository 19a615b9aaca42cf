#include "reused_blocks.h"

#include <new>

#include "system_file.h"

namespace {

// The blocks of one conversion: its output's two buffers, the streamed rows' read block and row.
constexpr std::size_t kShelfPlaces = 4;

struct Shelf : ThreadEndRelease {
    Shelf();
    struct Place {
        void* block = nullptr;
        std::size_t bytes = 0;
    };
    Place places[kShelfPlaces];
    void Empty() {
        for (Place& p : places) {
            ::operator delete(p.block, std::nothrow);
            p.block = nullptr;
        }
    }
};

void FreeShelf(ThreadEndRelease* shelf) {
    Shelf* s = static_cast<Shelf*>(shelf);
    s->Empty();
    delete s;
}

Shelf::Shelf() {
    release = FreeShelf;
}

// Null when no shelf could be had: blocks are then taken and freed as they come. The pointer is
// the thread's own, and the shelf goes with the thread (system_file.h), not with a thread_local
// object's destructor.
Shelf* ThisThreadsShelf() {
    thread_local Shelf* shelf = nullptr;
    thread_local bool tried = false;
    if (!shelf && !tried) {
        tried = true;
        shelf = new (std::nothrow) Shelf;
        if (shelf && !ReleaseWhenThreadEnds(*shelf)) {
            delete shelf;
            shelf = nullptr;
        }
    }
    return shelf;
}

}  // namespace

void* TakeBlock(std::size_t bytes) {
    Shelf* shelf = ThisThreadsShelf();
    if (!shelf) return ::operator new(bytes, std::nothrow);
    for (Shelf::Place& p : shelf->places) {
        if (p.block && p.bytes == bytes) {
            void* block = p.block;
            p.block = nullptr;
            return block;
        }
    }
    return ::operator new(bytes, std::nothrow);
}

void ShelveBlock::operator()(void* block) const {
    if (!block) return;
    Shelf* shelf = ThisThreadsShelf();
    if (!shelf) {
        ::operator delete(block, std::nothrow);
        return;
    }
    for (Shelf::Place& p : shelf->places) {
        if (!p.block) {
            p.block = block;
            p.bytes = bytes;
            return;
        }
    }
    ::operator delete(block, std::nothrow);
}

void EmptyThisThreadsShelf() {
    if (Shelf* shelf = ThisThreadsShelf()) shelf->Empty();
}
