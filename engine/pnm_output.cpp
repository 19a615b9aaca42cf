#include "pnm_output.h"

#include "system_file.h"
#include "unfinished_output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

PnmOutput::PnmOutput(const std::string& name) : name_(name), buffer_(TakeArray<char>(kCapacity)) {
    if (!buffer_) {
        error_ = ENOMEM;
        return;
    }
    if (name_.empty()) {
        error_ = ENOENT;
        return;
    }
    const NameFacts replaced = FactsOfName(name_.c_str());
    if (replaced.kind == NameKind::Other) {
        nameIsNoFile_ = true;
        return;
    }
    replaces_ = replaced.kind != NameKind::Nothing;
    // A rename replaces a read-only file without asking; opening it would refuse.
    error_ = WriteRefusal(name_.c_str(), replaced);
    if (error_ != 0) return;
    file_ = CreateUnfinishedOutput(name_, replaced, temporary_, error_);
    if (!file_) return;
    owned_ = true;
    // Every write is already a whole buffer; a second buffer in the stream would only copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

PnmOutput::PnmOutput(std::FILE* stream) : buffer_(TakeArray<char>(kCapacity)) {
    if (!buffer_) {
        error_ = ENOMEM;
        return;
    }
    file_ = stream;
}

PnmOutput::PnmOutput(InMemory memory)
    : inMemory_(true), capacity_(memory.bytes), buffer_(TakeArray<char>(memory.bytes)) {
    if (!buffer_) error_ = ENOMEM;
}

PnmOutput::~PnmOutput() {
    StopWriter();
    if (file_ && owned_) Discard();
}

char* PnmOutput::Drain(char* cursor) {
    Done(cursor);
    if (inMemory_) {
        // The encoder counts on the room a drained buffer has: without it, it cannot go on.
        if (!Grow()) throw std::bad_alloc();
        return Cursor();
    }
    if (!writesInTurn_ && !writer_.joinable() && buffers_ == 1) {
        // Without a second buffer or a thread (or, expected small, on purpose) the output is
        // written in turn with the encoding: the same bytes.
        free_[0] = TakeArray<char>(kCapacity);
        if (free_[0]) {
            try {
                writer_ = KeptThread([this] { Writer(); });
                freeCount_ = 1;
                buffers_ = 2;
            } catch (const std::system_error&) {
                free_[0].reset();
            } catch (const std::bad_alloc&) {
                free_[0].reset();
            }
        }
    }
    if (!writer_.joinable()) {
        Write(buffer_.get(), used_);
        used_ = 0;
        capacity_ = kCapacity;  // no writer to hand pieces to
        return Cursor();
    }
    handed_ += used_;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        queue_[(queueFirst_ + queueCount_) % kBuffers] = Filled{std::move(buffer_), used_};
        ++queueCount_;
        if (freeCount_ == 0 && buffers_ < kBuffers) {
            // Another buffer while the writer is behind, taken outside the lock; where memory
            // is short the ones there are go round.
            lock.unlock();
            buffer_ = TakeArray<char>(kCapacity);
            lock.lock();
            if (buffer_) ++buffers_;
        }
        if (!buffer_) {
            changed_.wait(lock, [this] { return freeCount_ > 0; });
            buffer_ = std::move(free_[--freeCount_]);
        }
    }
    changed_.notify_all();
    used_ = 0;
    // The next piece for the writer: twice the last, up to a whole buffer, and at most half of
    // what is still expected. The writer starts soon after the encoding, and the last piece, whose
    // writing nothing overlaps, is small: in whole buffers, a 640 x 480 picture's ASCII PGM (1.1
    // MB) had its encoding done 0.16 ms before its last 0.6 MB were written.
    if (expected_ > 0) {
        const std::uint64_t left = expected_ > handed_ ? expected_ - handed_ : 0;
        const std::uint64_t wanted = std::min<std::uint64_t>(2 * std::uint64_t{capacity_}, left / 2);
        capacity_ =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(wanted, kLeastOutputDrainBytes, kCapacity));
    }
    return Cursor();
}

void PnmOutput::Writer() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return queueCount_ > 0 || stopping_; });
        if (queueCount_ == 0) return;
        Filled oldest = std::move(queue_[queueFirst_]);
        queueFirst_ = (queueFirst_ + 1) % kBuffers;
        --queueCount_;
        lock.unlock();
        Write(oldest.bytes.get(), oldest.used);
        lock.lock();
        free_[freeCount_++] = std::move(oldest.bytes);
        changed_.notify_all();
    }
}

void PnmOutput::StopWriter() {
    if (!writer_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void PnmOutput::Expect(std::uint64_t bytes) {
    writesInTurn_ = bytes <= kMostBytesWrittenInTurn;
    // The first piece is the smallest (what the header took so far is within it). Only an
    // output of a few buffers is handed over in pieces: a big one, whose first and last
    // buffers are a small part of it, took longer so (a 6000 x 4000 24-bit picture's P6, 72 MB,
    // 1.06 of the time).
    if (inMemory_ || writesInTurn_ || bytes > kMostBytesInPieces || used_ > kLeastOutputDrainBytes) return;
    expected_ = bytes;
    capacity_ = kLeastOutputDrainBytes;
}

bool PnmOutput::Grow() {
    const std::size_t capacity = capacity_ * 2;
    ReusedArray<char> grown = TakeArray<char>(capacity);
    if (!grown) return false;
    std::memcpy(grown.get(), buffer_.get(), used_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
    return true;
}

void PnmOutput::Append(const std::string& text) {
    Put(text.data(), text.size());
}

void PnmOutput::Put(const char* bytes, std::size_t count) {
    while (count > 0) {
        if (used_ == capacity_) Drain(Cursor());
        const std::size_t step = count < capacity_ - used_ ? count : capacity_ - used_;
        std::memcpy(buffer_.get() + used_, bytes, step);
        used_ += step;
        bytes += step;
        count -= step;
    }
}

void PnmOutput::Fail() {
    if (!failed_) error_ = errno;
    failed_ = true;
}

void PnmOutput::Write(const char* buffer, std::size_t used) {
    errno = 0;
    if (!failed_ && used > 0) {
        const std::size_t written = std::fwrite(buffer, 1, used, file_);
        if (written != used) {
            // A write that stops short does not always say why (Wine's C library gives EINVAL
            // when the disk fills up); a second one, of the rest, does. The output is lost
            // either way. A lent stream is left alone: its reader would get the bytes.
            const int first = errno;
            errno = 0;
            const bool secondFailed =
                owned_ && std::fwrite(buffer + written, 1, used - written, file_) != used - written;
            if (!secondFailed || errno == 0) errno = first;
            Fail();
        }
    }
}

int PnmOutput::Finish() {
    if (!file_) return 0;
    StopWriter();
    Write(buffer_.get(), used_);
    used_ = 0;
    errno = 0;
    if (std::fflush(file_) != 0) Fail();
    if (!owned_) {
        file_ = nullptr;
        return failed_ ? 0 : 1;
    }
    // The bytes reach the disk before the name is given to them: after a power cut the name
    // holds the old file or the new one, whole, never a new one still empty. With nothing to
    // replace there is nothing to lose, and no wait.
    errno = 0;
    if (!failed_ && replaces_ && !SyncToDisk(file_)) Fail();
    // A full disk may only show when the file is closed.
    errno = 0;
    if (std::fclose(file_) != 0) Fail();
    file_ = nullptr;
    if (failed_) {
        DiscardUnfinishedOutput(temporary_);
        return 0;
    }
    const int error = PutUnfinishedOutputInPlace(temporary_, name_);
    if (error != 0) {
        error_ = error;
        return 0;
    }
    return 1;
}

void PnmOutput::Discard() {
    std::fclose(file_);
    file_ = nullptr;
    DiscardUnfinishedOutput(temporary_);
}
