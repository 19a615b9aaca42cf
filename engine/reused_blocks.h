// Large buffers that a thread's conversions take one after another: a conversion of a folder
// would otherwise have the system map fresh pages for every file's buffers (on 100 files of
// 640 x 480, the page faults took a quarter of the time).
#pragma once

#include <cstddef>
#include <memory>

// Gives a block back to the shelf of the thread that frees it, which keeps a few.
struct ShelveBlock {
    std::size_t bytes = 0;
    void operator()(void* block) const;
};

template <class T>
using ReusedArray = std::unique_ptr<T[], ShelveBlock>;

// count uninitialised Ts from this thread's shelf, or new ones; empty when memory is short.
void* TakeBlock(std::size_t bytes);
template <class T>
ReusedArray<T> TakeArray(std::size_t count) {
    return ReusedArray<T>(static_cast<T*>(TakeBlock(count * sizeof(T))), ShelveBlock{count * sizeof(T)});
}

// Frees the blocks on this thread's shelf, as its end would: a thread kept for another task
// (kept_threads.h) holds no memory between tasks.
void EmptyThisThreadsShelf();
