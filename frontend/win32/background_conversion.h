// The conversion of a batch, run on a thread of its own while the window's thread goes on
// serving its messages: the window paints, moves and answers other programs however long a
// file takes. To the controller it is still one synchronous call per file.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "front_end_controller.h"

class BackgroundConversion {
public:
    // Whether a message taken from the queue while a file converts is dropped, not dispatched.
    using MessageFilter = std::function<bool(const MSG&)>;

    // convert runs on the worker thread; it must be safe to call there (ConvertFile is).
    explicit BackgroundConversion(MessageFilter held, ConvertFunction convert = ConvertFile)
        : held_(std::move(held)), convert_(std::move(convert)) {}
    BackgroundConversion(const BackgroundConversion&) = delete;
    BackgroundConversion& operator=(const BackgroundConversion&) = delete;
    ~BackgroundConversion() { WaitForCurrentFile(); }

    // Converts one file on a worker thread and returns its result; meanwhile this thread
    // dispatches every message that comes but those held, so window procedures may run inside
    // this call.
    // Only one file converts at a time: a call made while another waits (from a message it
    // dispatched) converts on this thread instead.
    int operator()(const char* path, int format, int threshold);

    // Returns once the file being converted, if any, is finished and in place, dispatching
    // messages meanwhile; for a session that ends while a file converts.
    void WaitForCurrentFile();

    // The hook for FrontEndController: a call of this object, which must outlive the controller.
    ConvertFunction Hook() {
        return
            [this](const char* path, int format, int threshold) { return (*this)(path, format, threshold); };
    }

private:
    MessageFilter held_;
    ConvertFunction convert_;
    HANDLE worker_ = nullptr;  // the thread of the file in progress; null between files
};

// Dispatches this thread's messages until object is signalled, dropping those held says so. A
// WM_QUIT that arrives meanwhile is posted again once the wait is over, for the message loop
// that it belongs to.
void DispatchMessagesUntil(HANDLE object, const BackgroundConversion::MessageFilter& held);
