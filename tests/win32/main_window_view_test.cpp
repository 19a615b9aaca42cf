// MainWindowView's operations on real controls: each has its effect, and has been painted when
// it returns. A batch blocks the message loop, so anything left to a later WM_PAINT would not
// show while files convert.
#include <functional>
#include <memory>
#include <string>

#include "main_window_view.h"
#include "unique_handles.h"
#include "win32_test_support.h"

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A visible window of the main window's size with the view's controls on it, and no controller:
// the test calls the view itself.
class MainWindowViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXA info{};
        info.cbSize = sizeof info;
        info.lpfnWndProc = PlainWindowProc;
        info.hInstance = Self();
        info.hbrBackground = GetSysColorBrush(COLOR_MENU);
        info.lpszClassName = "view-test";
        RegisterClassExA(&info);  // fails harmlessly when an earlier test of this process made it
    }

    void SetUp() override {
        window.reset(CreateWindowExA(0, "view-test", "view", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0,
                                     270, 270, nullptr, nullptr, Self(), nullptr));
        ASSERT_NE(window, nullptr);
        view = std::make_unique<MainWindowView>(window.get());
        view->CreateControls(Self(), ConverterSettings{});
        status = GetDlgItem(window.get(), IDC_STATUS);
        slider = GetDlgItem(window.get(), IDC_THRESHOLD);
        value = GetDlgItem(window.get(), IDC_THRESHOLD_VALUE);
        RedrawWindow(window.get(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }

    // A child whose contents wait for WM_PAINT, or nullptr.
    HWND FirstUnpaintedChild() const {
        for (HWND child = GetWindow(window.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetUpdateRect(child, nullptr, FALSE)) return child;
        return nullptr;
    }

    HWND Label(const char* text) const {
        for (HWND child = GetWindow(window.get(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (WindowText(child) == text) return child;
        return nullptr;
    }

    UniqueWindow window;  // destroyed after the view that refers to it
    std::unique_ptr<MainWindowView> view;
    HWND status = nullptr;
    HWND slider = nullptr;
    HWND value = nullptr;
};

TEST_F(MainWindowViewTest, AChangeLeftToWmPaintIsSeen) {
    // The check below can fail: a control changed without being painted is found.
    ASSERT_EQ(FirstUnpaintedChild(), nullptr);
    EnableWindow(GetDlgItem(window.get(), IDC_FORMAT), FALSE);
    SendMessageA(status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_NE(FirstUnpaintedChild(), nullptr);
}

TEST_F(MainWindowViewTest, EveryOperationTakesEffectAndIsPainted) {
    const auto position = [this] {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_POS;
        GetScrollInfo(slider, SB_CTL, &info);
        return info.nPos;
    };
    HWND format = GetDlgItem(window.get(), IDC_FORMAT);
    HWND formatCaption = Label("フォーマット");
    HWND thresholdCaption = Label("白黒閾値：");
    const struct {
        const char* name;
        std::function<void()> run;
        std::function<bool()> done;
    } cases[] = {
        {"SetStatusText", [&] { view->SetStatusText("3個中1個目を変換中"); },
         [&] { return StatusText(status) == "3個中1個目を変換中"; }},
        {"SetThresholdText", [&] { view->SetThresholdText("42"); },
         [&] { return WindowText(value) == "42"; }},
        {"SetSliderPosition", [&] { view->SetSliderPosition(42); }, [&] { return position() == 42; }},
        {"EnableThresholdControls(true)", [&] { view->EnableThresholdControls(true); },
         [&] {
             return IsWindowEnabled(slider) && IsWindowEnabled(value) && IsWindowEnabled(thresholdCaption);
         }},
        {"EnableFormatControls(false)", [&] { view->EnableFormatControls(false); },
         [&] { return !IsWindowEnabled(format) && !IsWindowEnabled(formatCaption); }},
        {"EnableThresholdControls(false)", [&] { view->EnableThresholdControls(false); },
         [&] {
             return !IsWindowEnabled(slider) && !IsWindowEnabled(value) && !IsWindowEnabled(thresholdCaption);
         }},
        {"EnableFormatControls(true)", [&] { view->EnableFormatControls(true); },
         [&] { return IsWindowEnabled(format) && IsWindowEnabled(formatCaption); }},
        {"SetStatusText again", [&] { view->SetStatusText("アスキーPGM(グレイスケール)に変換します"); },
         [&] { return StatusText(status) == "アスキーPGM(グレイスケール)に変換します"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RedrawWindow(window.get(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        c.run();
        EXPECT_TRUE(c.done());
        HWND unpainted = FirstUnpaintedChild();
        EXPECT_EQ(unpainted, nullptr) << ClassName(unpainted) << " " << WindowText(unpainted);
    }
    // The status bar shows what it was sent, also to a reader outside the process.
    EXPECT_EQ(WindowText(status), "アスキーPGM(グレイスケール)に変換します");
}

TEST_F(MainWindowViewTest, BoxesAreOwnedByTheMainWindowWithTheirIcon) {
    std::vector<MessageBoxSeen> seen;
    {
        BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
            seen.push_back(ReadMessageBox(box));
            BoxAnswerer::PressOk(box);
        });
        view->ShowWarning("C:\\a.bmp\r\nはBMPファイルでないか異常な形式です。", "変換失敗");
        view->ShowMessage("1個中1個のファイルを変換しました。", "変換完了");
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "変換失敗");
    EXPECT_EQ(seen[0].text, "C:\\a.bmp\r\nはBMPファイルでないか異常な形式です。");
    EXPECT_TRUE(seen[0].icon);
    EXPECT_EQ(seen[0].owner, window.get());
    EXPECT_EQ(seen[1].caption, "変換完了");
    EXPECT_EQ(seen[1].text, "1個中1個のファイルを変換しました。");
    EXPECT_FALSE(seen[1].icon);
    EXPECT_EQ(seen[1].owner, window.get());
}

}  // namespace
