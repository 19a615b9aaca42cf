#include "pnm_output.h"

#include "system_file.h"

#include <cerrno>
#include <cstring>
#include <new>

PnmOutput::PnmOutput(const std::string& name) : name_(name), buffer_(new (std::nothrow) char[kCapacity]) {
    if (!buffer_) {
        error_ = ENOMEM;
        return;
    }
    if (name_.empty()) {
        error_ = ENOENT;
        return;
    }
    errno = 0;
    file_ = std::fopen(name_.c_str(), "wb");
    if (!file_) {
        error_ = errno;
        return;
    }
    owned_ = true;
    // Only a plain file is this conversion's to remove again: a name that leads to a device
    // (a link to /dev/full, say) is left as it stood.
    removable_ = FactsOfOpenFile(file_).regular;
    // Every write is already a whole buffer; a second buffer in the stream would only copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

PnmOutput::PnmOutput(std::FILE* stream) : buffer_(new (std::nothrow) char[kCapacity]) {
    if (!buffer_) {
        error_ = ENOMEM;
        return;
    }
    file_ = stream;
}

PnmOutput::~PnmOutput() {
    if (file_ && owned_) Discard();
}

char* PnmOutput::Drain(char* cursor) {
    Done(cursor);
    Flush();
    return Cursor();
}

void PnmOutput::Append(const std::string& text) {
    if (used_ + text.size() > kCapacity) Flush();
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void PnmOutput::Fail() {
    if (!failed_) error_ = errno;
    failed_ = true;
}

void PnmOutput::Flush() {
    errno = 0;
    if (!failed_ && used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) Fail();
    used_ = 0;
}

int PnmOutput::Finish() {
    if (!file_) return 0;
    Flush();
    errno = 0;
    if (std::fflush(file_) != 0) Fail();
    if (!owned_) {
        file_ = nullptr;
        return failed_ ? 0 : 1;
    }
    // A full disk may only show when the file is closed.
    errno = 0;
    if (std::fclose(file_) != 0) Fail();
    file_ = nullptr;
    if (failed_) {
        if (removable_) std::remove(name_.c_str());
        return 0;
    }
    return 1;
}

void PnmOutput::Discard() {
    std::fclose(file_);
    file_ = nullptr;
    if (removable_) std::remove(name_.c_str());
}
