// Forward-only, buffered reading of an input stream.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Reads a stream strictly forwards through a fixed buffer of its own: a byte costs a compare and
// an increment, and a decoder can look at a run of buffered bytes at once. A read error counts
// as the end of the data and is remembered.
class ByteSource {
public:
    static constexpr std::size_t kCapacity = 64 * 1024;

    explicit ByteSource(std::FILE* stream) : stream_(stream) {}
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Makes up to wanted (at most kCapacity) bytes contiguous at Data() and returns how many are
    // there: fewer than wanted only when the stream has ended.
    std::size_t Peek(std::size_t wanted) {
        if (static_cast<std::size_t>(end_ - next_) < wanted) Refill();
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

    bool ReadFailed() const { return failed_; }
    int ReadError() const { return error_; }  // errno's value after the failed read

private:
    void Refill() {
        const std::size_t kept = static_cast<std::size_t>(end_ - next_);
        consumed_ += static_cast<std::uint64_t>(next_ - buffer_);
        std::memmove(buffer_, next_, kept);
        next_ = buffer_;
        end_ = buffer_ + kept;
        while (!ended_ && end_ < buffer_ + kCapacity) {
            errno = 0;
            const std::size_t got =
                std::fread(end_, 1, static_cast<std::size_t>(buffer_ + kCapacity - end_), stream_);
            end_ += got;
            if (got == 0) {
                ended_ = true;
                // Not every stream sets its error indicator for a failed read; errno tells all the
                // same, and stays 0 at the end of the data.
                error_ = errno;
                failed_ = std::ferror(stream_) != 0 || error_ != 0;
            }
        }
    }

    std::FILE* stream_;
    std::uint8_t buffer_[kCapacity];
    std::uint8_t* next_ = buffer_;
    std::uint8_t* end_ = buffer_;
    std::uint64_t consumed_ = 0;  // bytes that went through the buffer before buffer_[0]
    bool ended_ = false;
    bool failed_ = false;
    int error_ = 0;
};
