#include "shell_drop_list.h"

std::uint32_t ShellDropList::Count() {
    return DragQueryFileA(drop_.get(), 0xFFFFFFFF, nullptr, 0);
}

DroppedPath ShellDropList::PathAt(std::uint32_t index) {
    char buffer[MAX_PATH] = "";
    DragQueryFileA(drop_.get(), index, buffer, MAX_PATH);
    // The copy stops at 259 bytes without a word; asked without a buffer, the shell tells the
    // full length, so a longer path is known to be cut.
    const UINT fullLength = DragQueryFileA(drop_.get(), index, nullptr, 0);
    return DroppedPath{buffer, fullLength >= MAX_PATH};
}

void ShellDropList::Release() {
    drop_.reset();
}
