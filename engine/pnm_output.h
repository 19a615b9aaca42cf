// The output of one conversion, written through one fixed buffer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "kept_threads.h"
#include "reused_blocks.h"

#include "stream_seams.h"

// Takes bytes through a buffer of its own into a file of a given name, or into a stream it is
// lent. A named output is written as a new file beside the name (an unfinished output, see
// unfinished_outputs.h), which takes the name only once Finish() has seen every byte reach it
// and closed it: until then, and for good when anything fails, the name holds exactly what it
// held before (nothing, or the old file), and the new file is removed. A link at the name is
// replaced as a name, never written through; a folder, a read-only file or anything else that
// is not a plain file (a FIFO, a device) is refused and never opened for writing.
class PnmOutput {
public:
    explicit PnmOutput(const std::string& name);
    // Writes to stream, which stays open and stays the caller's.
    explicit PnmOutput(std::FILE* stream);
    // Keeps the bytes in memory, room for bytes of them at first and more as they come: the text
    // of a piece of the picture that a helper thread converts (parallel_pieces.h). Created when
    // the memory could be had.
    struct InMemory {
        std::size_t bytes;
    };
    explicit PnmOutput(InMemory memory);
    PnmOutput(const PnmOutput&) = delete;
    PnmOutput& operator=(const PnmOutput&) = delete;
    ~PnmOutput();

    bool Created() const { return file_ != nullptr; }
    // The output buffer could not be had: nothing was created, and the file is not to blame.
    bool OutOfMemory() const { return !buffer_; }
    // Not created because the name holds something other than a plain file, a link or a folder.
    bool NameIsNoFile() const { return nameIsNoFile_; }
    // errno's value for the failure to create the file, or for the first failed write.
    int Error() const { return error_; }

    // The write position; a caller fills up to Room(cursor) bytes from it and hands the moved
    // cursor back through Drain (which makes the whole buffer free again) or Done. A drained
    // buffer of an output expected larger than two buffers (Expect) is written by a thread of the
    // output's own while the caller fills another one: the encoding of the next half MiB costs no
    // more than its writing, so the two overlap. An output expected to take a few buffers (up to
    // kMostBytesInPieces) has them drained in pieces that grow from kLeastOutputDrainBytes to a
    // whole buffer and get smaller again towards the expected end, so that the writer neither
    // waits long for its first piece nor is left with much to write once the encoding is done.
    char* Cursor() { return buffer_.get() + used_; }
    std::size_t Room(const char* cursor) const {
        return static_cast<std::size_t>(buffer_.get() + capacity_ - cursor);
    }
    char* Drain(char* cursor);
    void Done(char* cursor) { used_ = static_cast<std::size_t>(cursor - buffer_.get()); }

    // The output is to take about bytes in all. One of two buffers or less, as a 640 x 480
    // picture's binary PPM, is written in turn with the encoding: waking a writer thread for it,
    // and waiting for the thread at the end, cost more than the two overlapping gains.
    void Expect(std::uint64_t bytes);
    static constexpr std::uint64_t kMostBytesWrittenInTurn = 2 * kOutputBufferBytes;
    static constexpr std::uint64_t kMostBytesInPieces = 16 * kOutputBufferBytes;

    // Adds text.
    void Append(const std::string& text);
    // Adds count bytes of any length.
    void Put(const char* bytes, std::size_t count);

    // In memory: the bytes so far, and a fresh start.
    const char* Bytes() const { return buffer_.get(); }
    std::size_t Size() const { return used_; }
    void Clear() { used_ = 0; }

    // Writes out the rest, closes the file and puts it in place (flushes a lent stream) and
    // returns 1, or removes the file and returns 0.
    int Finish();

private:
    // On the heap: a Windows stack is 1 MiB. Its size is one of the seams (stream_seams.h).
    static constexpr std::size_t kCapacity = kOutputBufferBytes;

    // In memory, where a drained buffer makes room by growing: false when it cannot.
    bool Grow();
    // Writes bytes 0 to used of buffer, or nothing once a write has failed.
    void Write(const char* buffer, std::size_t used);
    void Fail();
    void Discard();
    // Waits until the writer has written what it was handed, and stops it.
    void StopWriter();
    void Writer();

    std::string name_;       // empty for a lent stream
    std::string temporary_;  // the unfinished output's own name, while it is written
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool replaces_ = false;  // something stands at the name, which the output is to replace
    bool nameIsNoFile_ = false;
    bool inMemory_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::size_t used_ = 0;
    std::size_t capacity_ = kCapacity;
    ReusedArray<char> buffer_;

    // The buffers filled and not yet written, oldest first, which the writer thread (started at
    // the first Drain) writes in turn while the caller fills another. With a few in the queue the
    // writer goes from one to the next without waiting for the caller to wake and hand it one:
    // on a fast disk those waits, one a buffer, had left it idle a quarter of the time.
    static constexpr std::size_t kBuffers = 3;  // the one filled, and the written or waiting ones
    struct Filled {
        ReusedArray<char> bytes;
        std::size_t used = 0;
    };
    Filled queue_[kBuffers];
    std::size_t queueFirst_ = 0;
    std::size_t queueCount_ = 0;
    ReusedArray<char> free_[kBuffers];  // written, to be filled again
    std::size_t freeCount_ = 0;
    std::size_t buffers_ = 1;  // the buffers this output has taken
    bool writesInTurn_ = false;
    std::uint64_t expected_ = 0;  // bytes in all (Expect); 0 when handed over in whole buffers
    std::uint64_t handed_ = 0;    // bytes handed to the writer so far
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    KeptThread writer_;
};
