/*
 * Runs queued drops one batch at a time; messages dispatched during a conversion can re-enter
 * these methods, and running_ and closing_ tell them so.
 */
#include "batch_runner.h"

#include "shell_drop_list.h"

bool BatchRunner::OnDrop(HDROP drop) {
    waiting_.emplace_back(drop);
    // A nested call returns false even when closing, so the window is destroyed only after the
    // outer call's batch has unwound.
    if (running_) return false;
    running_ = true;
    while (!waiting_.empty() && !closing_) {
        // Popping before the batch runs lets nested drops append to a queue holding only waiting
        // ones.
        ShellDropList files(waiting_.front().release());
        waiting_.pop_front();
        controller_.OnFilesDropped(files);
    }
    // Drops that came after the close are handed back unread.
    waiting_.clear();
    running_ = false;
    return closing_;
}

bool BatchRunner::OnClose() {
    if (!running_) return true;
    closing_ = true;
    controller_.StopBatch();
    view_.DismissBox();
    return false;
}

void BatchRunner::OnEndSession() {
    if (OnClose()) return;
    conversion_.WaitForCurrentFile();
}
