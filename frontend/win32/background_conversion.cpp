// What runs on two threads, and why it is safe: the worker gets its own copy of the path and
// the settings, runs only the conversion (the engine's ConvertFile shares no state between
// calls), and writes its result into the Job. The window's thread reads the result only after
// the worker thread has ended (its handle signalled), which orders every write of the worker
// before that read. Nothing else is shared: the controller, the view and the windows are only
// ever touched by the window's thread.
#include "background_conversion.h"

#include <memory>
#include <string>

#include "unique_handles.h"

namespace {

struct Job {
    const ConvertFunction* convert;
    std::string path;
    int format;
    int threshold;
    int result = 0;
};

DWORD WINAPI ConvertOnWorker(void* parameter) {
    Job& job = *static_cast<Job*>(parameter);
    job.result = (*job.convert)(job.path.c_str(), job.format, job.threshold);
    return 0;
}

}  // namespace

void DispatchMessagesUntil(HANDLE object, const BackgroundConversion::MessageFilter& held) {
    bool quit = false;
    WPARAM quitCode = 0;
    const auto done = [object] { return WaitForSingleObject(object, 0) != WAIT_TIMEOUT; };
    // What is already queued is served first, however soon the object is signalled: a close or
    // a drop that came before a quick file still reaches the window during that file.
    for (;;) {
        MSG message;
        bool finished = false;
        while (!finished && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = message.wParam;
                continue;
            }
            if (held && held(message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            // A message may take long (a box's own loop); the object may be signalled by now.
            finished = done();
        }
        if (finished || done()) break;
        // MWMO_INPUTAVAILABLE: a message already in the queue, though seen before, wakes the wait.
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(1, &object, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_FAILED) break;  // nothing that can be waited for
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

int BackgroundConversion::operator()(const char* path, int format, int threshold) {
    if (worker_ != nullptr) return convert_(path, format, threshold);
    auto job = std::make_unique<Job>(Job{&convert_, path, format, threshold});
    const UniqueKernelHandle worker(CreateThread(nullptr, 0, ConvertOnWorker, job.get(), 0, nullptr));
    // Without a thread the file still converts, as it always could, on this one.
    if (!worker) return convert_(path, format, threshold);
    worker_ = worker.get();
    DispatchMessagesUntil(worker_, held_);
    // The wait above ends only when the thread has, unless waiting itself failed.
    WaitForSingleObject(worker_, INFINITE);
    worker_ = nullptr;
    return job->result;
}

void BackgroundConversion::WaitForCurrentFile() {
    if (worker_ != nullptr) DispatchMessagesUntil(worker_, held_);
}
