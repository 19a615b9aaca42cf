// The output file of one conversion, written through one fixed buffer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Creates the file (replacing one of that name) and takes bytes through a buffer of its own.
// Unless Finish() confirms that every byte reached the file and the file was closed, the
// output is removed again: an incomplete file never stays behind looking like a conversion.
class PnmOutput {
public:
    // Room a caller may fill past Cursor() before it has to call Drain().
    static constexpr std::size_t kSlack = 64;

    explicit PnmOutput(const std::string& name);
    PnmOutput(const PnmOutput&) = delete;
    PnmOutput& operator=(const PnmOutput&) = delete;
    ~PnmOutput();

    bool Created() const { return file_ != nullptr; }

    // Write position for up to kSlack bytes; hand the moved cursor back through Drain or Done.
    char* Cursor() { return buffer_ + used_; }
    bool NeedsDrain(const char* cursor) const { return cursor >= buffer_ + kCapacity - kSlack; }
    char* Drain(char* cursor);
    void Done(char* cursor) { used_ = static_cast<std::size_t>(cursor - buffer_); }

    void Append(const char* text);

    // Writes out the rest, closes the file and returns 1, or removes it and returns 0.
    int Finish();

private:
    static constexpr std::size_t kCapacity = 64 * 1024;

    void Flush();
    void Discard();

    std::string name_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::size_t used_ = 0;
    char buffer_[kCapacity];
};
