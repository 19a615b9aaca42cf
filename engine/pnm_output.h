// The output file of one conversion, written through one fixed buffer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// Creates the file (replacing one of that name) and takes bytes through a buffer of its own.
// Unless Finish() confirms that every byte reached the file and the file was closed, the
// output is removed again: an incomplete file never stays behind looking like a conversion.
class PnmOutput {
public:
    explicit PnmOutput(const std::string& name);
    PnmOutput(const PnmOutput&) = delete;
    PnmOutput& operator=(const PnmOutput&) = delete;
    ~PnmOutput();

    bool Created() const { return file_ != nullptr; }

    // The write position; a caller fills up to Room(cursor) bytes from it and hands the moved
    // cursor back through Drain (which makes the whole buffer free again) or Done.
    char* Cursor() { return buffer_.get() + used_; }
    std::size_t Room(const char* cursor) const {
        return static_cast<std::size_t>(buffer_.get() + kCapacity - cursor);
    }
    char* Drain(char* cursor);
    void Done(char* cursor) { used_ = static_cast<std::size_t>(cursor - buffer_.get()); }

    void Append(const char* text);

    // Writes out the rest, closes the file and returns 1, or removes it and returns 0.
    int Finish();

private:
    // Large writes let the system take the file in fewer, larger pieces: 512 KiB writes the
    // 6000 x 4000 P6 file in 43 ms, 64 KiB in 71. A bigger buffer gains little more and eats
    // into the 4 MiB that may go beyond the picture. On the heap: a Windows stack is 1 MiB.
    static constexpr std::size_t kCapacity = 512 * 1024;

    void Flush();
    void Discard();

    std::string name_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::size_t used_ = 0;
    std::unique_ptr<char[]> buffer_;
};
