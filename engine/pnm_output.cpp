#include "pnm_output.h"

#include <cstring>
#include <new>

PnmOutput::PnmOutput(const std::string& name) : name_(name), buffer_(new (std::nothrow) char[kCapacity]) {
    if (name_.empty() || !buffer_) return;
    file_ = std::fopen(name_.c_str(), "wb");
    // Every write is already a whole buffer; a second buffer in the stream would only copy.
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

PnmOutput::~PnmOutput() {
    if (file_) Discard();
}

char* PnmOutput::Drain(char* cursor) {
    Done(cursor);
    Flush();
    return Cursor();
}

void PnmOutput::Append(const char* text) {
    const std::size_t length = std::strlen(text);
    if (used_ + length > kCapacity) Flush();
    std::memcpy(buffer_.get() + used_, text, length);
    used_ += length;
}

void PnmOutput::Flush() {
    if (!failed_ && used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) failed_ = true;
    used_ = 0;
}

int PnmOutput::Finish() {
    if (!file_) return 0;
    Flush();
    if (std::fflush(file_) != 0) failed_ = true;
    // A full disk may only show when the file is closed.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) {
        std::remove(name_.c_str());
        return 0;
    }
    return 1;
}

void PnmOutput::Discard() {
    std::fclose(file_);
    file_ = nullptr;
    std::remove(name_.c_str());
}
