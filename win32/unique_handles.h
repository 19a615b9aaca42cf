// Owning wrappers for the Win32 handles this program and its tests make: each frees its handle
// exactly once, when it goes, and none can be copied (a copy would free twice).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <type_traits>

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DropFinisher {
    void operator()(HDROP drop) const { DragFinish(drop); }
};
struct FindCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};
// Kernel handles: files, processes, threads, events. CreateFile fails with INVALID_HANDLE_VALUE
// and the others with null, so both are held as nothing to close.
struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

template <typename Handle, typename Deleter>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, Deleter>;

using UniqueBrush = UniqueHandle<HBRUSH, GdiObjectDeleter>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectDeleter>;
using UniqueWindow = UniqueHandle<HWND, WindowDestroyer>;
using UniqueIcon = UniqueHandle<HICON, IconDestroyer>;
using UniqueDrop = UniqueHandle<HDROP, DropFinisher>;
// FindFirstFile fails with INVALID_HANDLE_VALUE, not null: only a search that began is held.
using UniqueFind = UniqueHandle<HANDLE, FindCloser>;
using UniqueKernelHandle = UniqueHandle<HANDLE, HandleCloser>;
// Memory the system allocated for the caller with LocalAlloc (CommandLineToArgvW's list).
template <typename Pointer>
using UniqueLocal = std::unique_ptr<std::remove_pointer_t<Pointer>, LocalFreer>;
