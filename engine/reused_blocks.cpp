#include "reused_blocks.h"

#include <new>

namespace {

// The blocks of one conversion: its output's two buffers, the streamed rows' read block and row.
constexpr std::size_t kShelfPlaces = 4;

struct Shelf {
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
    ~Shelf() { Empty(); }
};

Shelf& ThisThreadsShelf() {
    thread_local Shelf shelf;
    return shelf;
}

}  // namespace

void* TakeBlock(std::size_t bytes) {
    for (Shelf::Place& p : ThisThreadsShelf().places) {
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
    for (Shelf::Place& p : ThisThreadsShelf().places) {
        if (!p.block) {
            p.block = block;
            p.bytes = bytes;
            return;
        }
    }
    ::operator delete(block, std::nothrow);
}

void EmptyThisThreadsShelf() {
    ThisThreadsShelf().Empty();
}
