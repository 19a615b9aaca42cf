// The files of one WM_DROPFILES, as the batch reads them.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "dropped_files.h"
#include "unique_handles.h"

class ShellDropList final : public DroppedFiles {
public:
    // Takes over the drop handle of the notification: Release hands it back to the shell, and
    // so does the destructor if Release was never called.
    explicit ShellDropList(HDROP drop) : drop_(drop) {}

    std::uint32_t Count() override;
    // The path in the system code page, cut to 259 bytes. It is marked cut when the full path
    // was longer, or when it holds a character the code page lacks (shown as '?'): the shell's
    // own narrow copy would then best-fit it into the name of another file.
    DroppedPath PathAt(std::uint32_t index) override;
    void Release() override;

private:
    UniqueDrop drop_;
};
