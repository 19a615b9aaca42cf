// The main window while a batch converts: which input reaches it and which is held off, and
// what a close does to a drop that waits. The messages are posted before the drop, so they wait
// in the queue when the first file starts and the batch's own wait serves them, as it serves a
// user's; the file is big enough to convert for longer than that takes.
#include <map>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "unique_handles.h"
#include "win32_test_support.h"

namespace {

// The test's own messages carry this lParam: their window procedures take them to the record
// and go no further, so Alt+F4 closes nothing and a click on the caption moves nothing.
constexpr LPARAM kMark = 0x5A5A0000;

struct Arrival {
    HWND window;
    UINT message;
    WPARAM wParam;
    bool duringTheFile;  // the batch's first file converting, and no box open
};

std::vector<Arrival> g_arrivals;
std::map<HWND, WNDPROC> g_procedures;  // each recorded window's own procedure
HWND g_main = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (lParam == kMark) {
        // A box is modal to the main window: while one is open the main window is disabled.
        const bool converting = StatusText(GetDlgItem(g_main, IDC_STATUS)) == "1個中1個目を変換中";
        g_arrivals.push_back({window, message, wParam, converting && IsWindowEnabled(g_main) != FALSE});
        return 0;
    }
    const auto own = g_procedures.find(window);
    return own == g_procedures.end() ? DefWindowProcA(window, message, wParam, lParam)
                                     : CallWindowProcA(own->second, window, message, wParam, lParam);
}

// Ten rows of a thousand pixels each for every row asked.
std::vector<std::uint8_t> BigBitmap(int rows) {
    BmpRecipe recipe;
    recipe.width = 1000;
    recipe.height = rows * 10;
    for (int y = 0; y < recipe.height; ++y) {
        std::vector<std::uint8_t> row(3 * 1000);
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<std::uint8_t>(x + y);
        recipe.rows.push_back(row);
    }
    return BuildBmp(recipe);
}

class BusyWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        g_main = window;
        g_arrivals.clear();
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = RecordingProc;
        info.hInstance = Self();
        info.lpszClassName = "busy-window-test-other";
        RegisterClassExA(&info);  // fails harmlessly when an earlier test of this process made it
        other.reset(CreateWindowExA(0, info.lpszClassName, "other", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    nullptr, Self(), nullptr));
        ASSERT_NE(other, nullptr);
        Record(window);
        Record(format);
    }

    void TearDown() override {
        for (const auto& [recorded, procedure] : g_procedures)
            if (IsWindow(recorded))
                SetWindowLongPtrA(recorded, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
        g_procedures.clear();
        MainWindowTest::TearDown();
    }

    static void Record(HWND target) {
        g_procedures[target] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
    }

    // Drops the paths and answers every box with OK; the boxes' texts.
    std::vector<std::string> Drop(const std::vector<std::string>& paths) {
        std::vector<std::string> boxes;
        BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
            boxes.push_back(ReadMessageBox(box).text);
            BoxAnswerer::PressOk(box);
        });
        SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
        return boxes;
    }

    TempDir folder;
    UniqueWindow other;  // another window of the thread, which the batch leaves alone
};

// What a user can still do to the busy window (move it, close it by its button or Alt+F4) and
// what it holds off (keys, clicks and the wheel on it and on its controls, the menu bar, the
// system menu), one row each; input for another window and messages that are not input pass.
TEST_F(BusyWindowTest, WhatIsHeldDuringABatch) {
    enum Target { Main, Control, Other };
    const struct {
        const char* name;
        Target target;
        UINT message;
        WPARAM wParam;
        bool held;
    } cases[] = {
        {"Alt+F4", Main, WM_SYSKEYDOWN, VK_F4, false},
        {"Alt+F, the menu", Main, WM_SYSKEYDOWN, 'F', true},
        {"a key on the window", Main, WM_KEYDOWN, VK_F5, true},
        {"a character on the window", Main, WM_CHAR, 'a', true},
        {"a key on the format selector", Control, WM_KEYDOWN, VK_DOWN, true},
        {"a click on the format selector", Control, WM_LBUTTONDOWN, MK_LBUTTON, true},
        {"a right click on the window", Main, WM_RBUTTONUP, 0, true},
        {"the wheel on the window", Main, WM_MOUSEWHEEL, 0, true},
        {"the caption pressed, to move the window", Main, WM_NCLBUTTONDOWN, HTCAPTION, false},
        {"the close button pressed", Main, WM_NCLBUTTONDOWN, HTCLOSE, false},
        {"the close button released", Main, WM_NCLBUTTONUP, HTCLOSE, false},
        {"the pointer over the close button", Main, WM_NCMOUSEMOVE, HTCLOSE, false},
        {"the menu bar pressed", Main, WM_NCLBUTTONDOWN, HTMENU, true},
        {"the system menu's icon pressed", Main, WM_NCLBUTTONDOWN, HTSYSMENU, true},
        {"a double click on the caption", Main, WM_NCLBUTTONDBLCLK, HTCAPTION, true},
        {"a right click on the caption", Main, WM_NCRBUTTONDOWN, HTCAPTION, true},
        {"a message that is not input", Main, WM_APP, 0, false},
        {"a key on another window", Other, WM_KEYDOWN, VK_F5, false},
        {"a click on another window", Other, WM_LBUTTONDOWN, MK_LBUTTON, false},
    };
    const HWND targets[] = {window, format, other.get()};
    for (const auto& c : cases)
        ASSERT_TRUE(PostMessageA(targets[c.target], c.message, c.wParam, kMark)) << c.name;

    const std::string big = folder.Write("big.bmp", BigBitmap(100));
    EXPECT_EQ(Drop({big}), std::vector<std::string>{"1個中1個のファイルを変換しました。"});

    for (const Arrival& arrival : g_arrivals)
        EXPECT_TRUE(arrival.duringTheFile)
            << "message " << arrival.message
            << " came after the file: the file converted too fast for this test";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int arrived = 0;
        for (const Arrival& arrival : g_arrivals)
            if (arrival.window == targets[c.target] && arrival.message == c.message &&
                arrival.wParam == c.wParam)
                ++arrived;
        EXPECT_EQ(arrived, c.held ? 0 : 1);
    }
}

// A drop that waits for the batch in progress when the window is asked to close is handed back
// unread: it neither converts nor opens a box, and the window goes once the file in progress is
// finished.
TEST_F(BusyWindowTest, CloseWhileADropWaitsRunsNoFurtherBatch) {
    const std::string big = folder.Write("big.bmp", BigBitmap(100));
    const std::string waiting = folder.Write("waiting.bmp", ReadBytes(RASTREL_BMPSUITE "/g/pal8.bmp"));
    PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({waiting})), 0);
    PostMessageA(window, WM_CLOSE, 0, 0);

    EXPECT_EQ(Drop({big}), std::vector<std::string>{});

    EXPECT_TRUE(Exists(folder.File("big.pgm")));
    EXPECT_FALSE(Exists(folder.File("waiting.pgm")));
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
