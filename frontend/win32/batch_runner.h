// The main window's batches while its thread keeps serving messages: a drop that comes during
// a batch waits for it and becomes the next batch, and a close during a batch lets the file in
// progress finish and starts no other. (What input is held off the window meanwhile:
// input_hold.h.)
#pragma once

#include <windows.h>

#include <deque>

#include "background_conversion.h"
#include "front_end_controller.h"
#include "main_window_view.h"
#include "unique_handles.h"

class BatchRunner {
public:
    // Everything given must outlive the runner; the controller converts through conversion.
    BatchRunner(MainWindowView& view, FrontEndController& controller, BackgroundConversion& conversion)
        : view_(view), controller_(controller), conversion_(conversion) {}
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Runs the drop as a batch, and then every drop that came meanwhile, each as its own batch;
    // a drop that comes while a batch runs only waits its turn. true when the window was asked
    // to close meanwhile and should now go.
    bool OnDrop(HDROP drop);

    // true when the window may close now; otherwise it is to close once the batch has stopped
    // after its current file (OnDrop then says so), and an open box of the batch is dismissed.
    bool OnClose();

    // The session is ending: as OnClose, and this returns only once the file in progress is
    // finished, since the system may end the process as soon as this message is answered.
    void OnEndSession();

private:
    MainWindowView& view_;
    FrontEndController& controller_;
    BackgroundConversion& conversion_;
    std::deque<UniqueDrop> waiting_;
    bool running_ = false;
    bool closing_ = false;
};
