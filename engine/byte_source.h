// Forward-only, buffered reading of an input stream.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "stream_seams.h"
#include "system_file.h"

// A file that several threads read at offsets of their own: the bitmap from offset start on.
// The system reads most files at any offset at once; any other stream is read one seek and
// read at a time.
struct SharedFile {
    std::FILE* file = nullptr;
    std::uint64_t start = 0;
    bool atOffsets = false;  // ReadsAtOffsets(file)
    std::mutex lock;
};

// Bytes of a stream kept in memory, in pieces of a fixed size so that keeping more never copies
// what is kept already (a growing array would hold twice the bytes while it moves them).
class KeptBytes {
public:
    static constexpr std::size_t kPieceBytes = kKeptPieceBytes;

    // Appends count bytes; false when the memory for them could not be had.
    bool Append(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            const std::size_t used = static_cast<std::size_t>(size_ % kPieceBytes);
            if (used == 0) {
                try {
                    pieces_.emplace_back(new (std::nothrow) std::uint8_t[kPieceBytes]);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                if (!pieces_.back()) {
                    pieces_.pop_back();
                    return false;
                }
            }
            const std::size_t step = count < kPieceBytes - used ? count : kPieceBytes - used;
            std::memcpy(pieces_.back().get() + used, bytes, step);
            size_ += step;
            bytes += step;
            count -= step;
        }
        return true;
    }

    // Copies up to count bytes from offset on to out; returns how many there were.
    std::size_t CopyOut(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
        std::size_t done = 0;
        while (done < count && offset < size_) {
            const std::size_t at = static_cast<std::size_t>(offset % kPieceBytes);
            std::uint64_t step = kPieceBytes - at;
            if (step > count - done) step = count - done;
            if (step > size_ - offset) step = size_ - offset;
            std::memcpy(out + done, pieces_[static_cast<std::size_t>(offset / kPieceBytes)].get() + at,
                        static_cast<std::size_t>(step));
            done += static_cast<std::size_t>(step);
            offset += step;
        }
        return done;
    }

    std::uint64_t Size() const { return size_; }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> pieces_;
    std::uint64_t size_ = 0;
};

// Reads a stream strictly forwards through a fixed buffer of its own: a byte costs a compare and
// an increment, and a decoder can look at a run of buffered bytes at once. A read error counts
// as the end of the data and is remembered.
class ByteSource {
public:
    static constexpr std::size_t kCapacity = kReadBufferBytes;

    explicit ByteSource(std::FILE* stream) : stream_(stream) {}
    // Reads kept bytes from offset on, as the stream they were kept from would give them again.
    ByteSource(const KeptBytes& kept, std::uint64_t offset)
        : stream_(nullptr), kept_(&kept), nextAt_(offset) {}
    // Reads a file that other sources read too from offset on; Restart moves it.
    ByteSource(SharedFile& shared, std::uint64_t offset)
        : stream_(nullptr), shared_(&shared), nextAt_(offset) {}
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Makes up to wanted (at most kCapacity) bytes contiguous at Data() and returns how many are
    // there: fewer than wanted only when the stream has ended.
    std::size_t Peek(std::size_t wanted) {
        if (static_cast<std::size_t>(end_ - next_) < wanted) Refill(wanted);
        const std::size_t available = static_cast<std::size_t>(end_ - next_);
        return available < wanted ? available : wanted;
    }
    const std::uint8_t* Data() const { return next_; }
    // Passes over count bytes of those that the last Peek made available, and no more.
    void Advance(std::size_t count) { next_ += count; }

    // How many bytes of the stream have been passed over since the source was made.
    std::uint64_t Position() const { return consumed_ + static_cast<std::uint64_t>(next_ - buffer_); }

    // Passes over count bytes; false when the stream ends first.
    bool Skip(std::uint64_t count) {
        while (count > 0) {
            const std::size_t step = count < kCapacity ? static_cast<std::size_t>(count) : kCapacity;
            const std::size_t got = Peek(step);
            Advance(got);
            count -= got;
            if (got < step) return false;
        }
        return true;
    }

    // Copies count bytes to out; false when the stream ends first.
    bool Read(void* out, std::size_t count) {
        auto* bytes = static_cast<std::uint8_t*>(out);
        while (count > 0) {
            const std::size_t step = count < kCapacity ? count : kCapacity;
            const std::size_t got = Peek(step);
            std::memcpy(bytes, next_, got);
            Advance(got);
            bytes += got;
            count -= got;
            if (got < step) return false;
        }
        return true;
    }

    // Forgets what the buffer holds and reads on from where the stream stands now (after a
    // seek), or, for kept bytes and a shared file, from offset on; positions count from here
    // again.
    void Restart(std::uint64_t offset = 0) {
        next_ = end_ = buffer_;
        consumed_ = 0;
        nextAt_ = offset;
        ended_ = failed_ = false;
        error_ = 0;
    }

    // Moves back or on to position, where the buffer still holds it; false when it does not.
    bool MoveTo(std::uint64_t position) {
        if (position < consumed_ || position > consumed_ + static_cast<std::uint64_t>(end_ - buffer_))
            return false;
        next_ = buffer_ + (position - consumed_);
        return true;
    }

    // From the current position on, every byte passed over is appended to kept as well, until
    // StopKeeping. False from StopKeeping when memory ran out on the way.
    void StartKeeping(KeptBytes& kept) {
        keeping_ = &kept;
        keepFrom_ = next_;
        keptAll_ = true;
    }
    bool StopKeeping() {
        Keep();
        keeping_ = nullptr;
        return keptAll_;
    }

    // Whether Restart takes the offset to read from (kept bytes, a shared file) rather than read
    // on from where the stream stands.
    bool ReadsAtOffsets() const { return kept_ || shared_; }

    bool ReadFailed() const { return failed_; }
    int ReadError() const { return error_; }  // errno's value after the failed read

private:
    void Keep() {
        if (keeping_ && next_ > keepFrom_)
            keptAll_ = keeping_->Append(keepFrom_, static_cast<std::size_t>(next_ - keepFrom_)) && keptAll_;
        keepFrom_ = next_;
    }

    void Refill(std::size_t wanted) {
        Keep();
        keepFrom_ = buffer_;
        const std::size_t kept = static_cast<std::size_t>(end_ - next_);
        consumed_ += static_cast<std::uint64_t>(next_ - buffer_);
        std::memmove(buffer_, next_, kept);
        next_ = buffer_;
        end_ = buffer_ + kept;
        std::uint8_t* const fillTo = buffer_ + (wanted > reach_ ? wanted : reach_);
        reach_ = kCapacity;
        while (!ended_ && end_ < fillTo) {
            const std::size_t room = static_cast<std::size_t>(fillTo - end_);
            if (kept_) {
                const std::size_t got = kept_->CopyOut(nextAt_, end_, room);
                nextAt_ += got;
                end_ += got;
                ended_ = got < room;
                continue;
            }
            std::FILE* stream = stream_;
            std::unique_lock<std::mutex> lock;
            errno = 0;
            if (shared_ && shared_->atOffsets) {
                const long long got = ReadAtOffset(shared_->file, shared_->start + nextAt_, end_, room);
                if (got <= 0) {
                    ended_ = true;
                    failed_ = got < 0;
                    error_ = got < 0 ? errno : 0;
                    break;
                }
                nextAt_ += static_cast<std::uint64_t>(got);
                end_ += got;
                continue;
            }
            if (shared_) {
                lock = std::unique_lock<std::mutex>(shared_->lock);
                stream = shared_->file;
                if (!SeekTo(stream, shared_->start + nextAt_)) {
                    ended_ = failed_ = true;
                    error_ = errno;
                    break;
                }
            }
            const std::size_t got = std::fread(end_, 1, room, stream);
            nextAt_ += got;
            end_ += got;
            if (got == 0) {
                ended_ = true;
                // Not every stream sets its error indicator for a failed read; errno tells all the
                // same, and stays 0 at the end of the data.
                error_ = errno;
                failed_ = std::ferror(stream) != 0 || error_ != 0;
            }
        }
    }

    std::FILE* stream_;
    const KeptBytes* kept_ = nullptr;  // read instead of the stream, from nextAt_ on
    SharedFile* shared_ = nullptr;     // read instead of the stream, from nextAt_ on
    std::uint64_t nextAt_ = 0;
    KeptBytes* keeping_ = nullptr;  // where the bytes passed over go, from keepFrom_ on
    const std::uint8_t* keepFrom_ = nullptr;
    bool keptAll_ = true;
    std::uint8_t buffer_[kCapacity];
    // How far the next refill fills the buffer: the first one reads no more than a file's headers
    // and palette take, which is all a bitmap's rows, read on their own, need of it (a read of the
    // whole buffer had cost a small bitmap a fourteenth more bytes to copy); then all of it.
    std::size_t reach_ = kFirstReadBytes;
    std::uint8_t* next_ = buffer_;
    std::uint8_t* end_ = buffer_;
    std::uint64_t consumed_ = 0;  // bytes that went through the buffer before buffer_[0]
    bool ended_ = false;
    bool failed_ = false;
    int error_ = 0;
};
