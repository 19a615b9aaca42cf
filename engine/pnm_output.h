// The output of one conversion, written through one fixed buffer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// Takes bytes through a buffer of its own into a file it creates (replacing one of that name) or
// into a stream it is lent. A file it created is removed again unless Finish() confirms that
// every byte reached it and it was closed: an incomplete file never stays behind looking like a
// conversion. A name that leads to something other than a plain file (a device) is never
// removed.
class PnmOutput {
public:
    explicit PnmOutput(const std::string& name);
    // Writes to stream, which stays open and stays the caller's.
    explicit PnmOutput(std::FILE* stream);
    PnmOutput(const PnmOutput&) = delete;
    PnmOutput& operator=(const PnmOutput&) = delete;
    ~PnmOutput();

    bool Created() const { return file_ != nullptr; }
    // errno's value for the failure to create the file, or for the first failed write.
    int Error() const { return error_; }

    // The write position; a caller fills up to Room(cursor) bytes from it and hands the moved
    // cursor back through Drain (which makes the whole buffer free again) or Done.
    char* Cursor() { return buffer_.get() + used_; }
    std::size_t Room(const char* cursor) const {
        return static_cast<std::size_t>(buffer_.get() + kCapacity - cursor);
    }
    char* Drain(char* cursor);
    void Done(char* cursor) { used_ = static_cast<std::size_t>(cursor - buffer_.get()); }

    // Adds text; it must fit in an empty buffer (a header does, by far).
    void Append(const std::string& text);

    // Writes out the rest and closes the file (flushes a lent stream) and returns 1, or removes
    // the file and returns 0.
    int Finish();

private:
    // Large writes let the system take the file in fewer, larger pieces: 512 KiB writes the
    // 6000 x 4000 P6 file in 43 ms, 64 KiB in 71. On the heap: a Windows stack is 1 MiB.
    static constexpr std::size_t kCapacity = 512 * 1024;

    void Flush();
    void Fail();
    void Discard();

    std::string name_;  // empty for a lent stream
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool removable_ = false;  // a plain file, which an unfinished conversion removes
    bool failed_ = false;
    int error_ = 0;
    std::size_t used_ = 0;
    std::unique_ptr<char[]> buffer_;
};
