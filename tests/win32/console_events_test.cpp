// The exit status of rastrel-convert.exe stopped by a console event, as scripts read it: 128 +
// the signal the C runtime names the event by. (Wine delivers no console event that a test
// could send: GenerateConsoleCtrlEvent fails there.)
#include <windows.h>

#include <gtest/gtest.h>

#include "interruption.h"

namespace {

TEST(ConsoleEvents, EachStopEndsWithItsSignalsStatus) {
    const struct {
        DWORD event;
        int status;
    } cases[] = {
        {CTRL_C_EVENT, 130},         // SIGINT
        {CTRL_BREAK_EVENT, 149},     // SIGBREAK, 21: not Ctrl+C's
        {CTRL_CLOSE_EVENT, 129},     // SIGHUP
        {CTRL_LOGOFF_EVENT, 129},    //
        {CTRL_SHUTDOWN_EVENT, 129},  //
        {3, 0},                      // no event Windows sends: left to the next handler
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(ExitStatusOfConsoleEvent(c.event), c.status);
    }
}

}  // namespace
