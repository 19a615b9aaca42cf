#include "shell_drop_list.h"

#include <string>

#include "exact_code_page.h"

namespace {

// The narrow calls take paths of at most 259 bytes.
constexpr size_t kLongestPath = MAX_PATH - 1;

// The longest beginning of a code page path that fits the narrow calls and ends on a whole
// character, so that the warning naming it shows no half of a double-byte one.
size_t FittingLength(const std::string& path) {
    size_t length = 0;
    while (length < path.size()) {
        const size_t next = length + (IsDBCSLeadByte(static_cast<BYTE>(path[length])) ? 2 : 1);
        if (next > kLongestPath) break;
        length = next;
    }
    return length;
}

}  // namespace

std::uint32_t ShellDropList::Count() {
    return DragQueryFileW(drop_.get(), 0xFFFFFFFF, nullptr, 0);
}

DroppedPath ShellDropList::PathAt(std::uint32_t index) {
    // Taken wide: the shell's narrow copy best-fits what the code page lacks (é becomes e).
    std::wstring wide(DragQueryFileW(drop_.get(), index, nullptr, 0) + 1, L'\0');
    wide.resize(DragQueryFileW(drop_.get(), index, wide.data(), static_cast<UINT>(wide.size())));
    CodePageText path = ToCodePage(wide);
    const size_t length = FittingLength(path.bytes);
    const bool cut = !path.exact || length < path.bytes.size();
    path.bytes.resize(length);
    return DroppedPath{std::move(path.bytes), cut};
}

void ShellDropList::Release() {
    drop_.reset();
}
