// The main window as the program makes it: its class, frame, children, tools and the routing of
// the notifications to the controller. Texts are compiled to code page 932, as the window gets them.
#include <string>
#include <vector>

#include "main_window_layout.h"
#include "rastrel/threshold.h"
#include "win32_test_support.h"

namespace {

TEST_F(MainWindowTest, ClassIsRegisteredAsTheWindowNeedsIt) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExA(Self(), "form01", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);
    EXPECT_NE(info.hIcon, nullptr);
    EXPECT_NE(info.hIconSm, nullptr);
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));  // the shared system arrow
    ASSERT_NE(info.lpszMenuName, nullptr);
    EXPECT_STREQ(info.lpszMenuName, "IDM_MAIN");
    // A brush of its own in the menu colour, not a system colour index (those are 1 to 31).
    ASSERT_GT(reinterpret_cast<UINT_PTR>(info.hbrBackground), 0x100u);
    LOGBRUSH brush{};
    ASSERT_EQ(GetObjectA(info.hbrBackground, sizeof brush, &brush), static_cast<int>(sizeof brush));
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(brush.lbColor, GetSysColor(COLOR_MENU));
}

TEST_F(MainWindowTest, FrameIsSmallFixedAndTopmost) {
    EXPECT_EQ(WindowText(window), "Rastrel コンバータ");
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, kMainWindowWidth);
    EXPECT_EQ(outer.bottom - outer.top, kMainWindowHeight);
    const DWORD style = GetWindowLongA(window, GWL_STYLE);
    const DWORD wanted = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_POPUP | WS_CHILD), 0u);
    const DWORD extended = GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_TRUE(extended & WS_EX_TOPMOST);
    EXPECT_TRUE(extended & WS_EX_ACCEPTFILES);
    EXPECT_NE(GetMenu(window), nullptr);  // the class's menu
}

TEST_F(MainWindowTest, ChildrenInOrderOfCreation) {
    struct Child {
        const char* className;
        std::string text;
        DWORD style;
        const ControlPlace* place;  // nullptr: the control places itself
        bool ownHeight;             // the control chooses its own height
        int id;
        bool enabled;
    };
    // The combo box's height includes its drop-down list: closed, it is as high as it likes.
    const Child expected[] = {
        {"msctls_statusbar32", "アスキーPGM(グレイスケール)に変換します", 0x50000103, nullptr, true,
         IDC_STATUS, true},
        // WS_VSCROLL (0x00200000) goes to the combo box's list.
        {"ComboBox", "P2", 0x50000103, &kFormatSelectorPlace, true, IDC_FORMAT, true},
        {"ScrollBar", "", 0x58000000, &kSliderPlace, false, IDC_THRESHOLD, false},
        {"Static", "フォーマット", 0x50000100, &kFormatCaptionPlace, false, 0, true},
        {"Static", "白黒閾値：", 0x58000100, &kThresholdCaptionPlace, false, 0, false},
        {"Static", std::to_string(kDefaultThreshold), 0x58000100, &kThresholdValuePlace, false,
         IDC_THRESHOLD_VALUE, false},
        {"Static", "D&D BMP Here!", 0x50000180, &kDropHintPlace, false, 0, true},
    };
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    // Each new child goes to the bottom of the z-order, so this is the order of creation.
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        const Child& want = expected[i];
        HWND child = children[i];
        SCOPED_TRACE(want.text.c_str());
        EXPECT_TRUE(SameClass(child, want.className)) << ClassName(child);
        EXPECT_EQ(WindowText(child), want.text);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), want.style);
        EXPECT_EQ(GetWindowLongA(child, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
        EXPECT_EQ(GetDlgCtrlID(child), want.id);
        EXPECT_EQ(IsWindowEnabled(child) != FALSE, want.enabled);
        if (want.place == nullptr) continue;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, want.place->x);
        EXPECT_EQ(r.top, want.place->y);
        EXPECT_EQ(r.right - r.left, want.place->width);
        if (!want.ownHeight) {
            EXPECT_EQ(r.bottom - r.top, want.place->height);
        }
    }
}

TEST_F(MainWindowTest, StatusBarRunsAlongTheBottom) {
    RECT client, bar;
    GetClientRect(window, &client);
    GetWindowRect(status, &bar);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(SendMessageA(status, SB_GETPARTS, 0, 0), 1);
    EXPECT_FALSE(SendMessageA(status, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(StatusText(status), "アスキーPGM(グレイスケール)に変換します");
}

TEST_F(MainWindowTest, FormatSelectorListsTheSixFormats) {
    // Sorted, the list keeps this order, so a list index is the format code less one; each item
    // carries its code as item data.
    const char* const items[] = {"P1", "P2", "P3", "P4", "P5", "P6"};
    ASSERT_EQ(SendMessageA(format, CB_GETCOUNT, 0, 0), 6);
    for (int i = 0; i < 6; ++i) {
        char item[16] = "";
        SendMessageA(format, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, items[i]);
        EXPECT_EQ(SendMessageA(format, CB_GETITEMDATA, i, 0), i + 1) << items[i];
    }
    EXPECT_EQ(SendMessageA(format, CB_GETCURSEL, 0, 0), 1);
    // Its height reaches to the bottom of the open list, which scrolls.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    ASSERT_TRUE(GetComboBoxInfo(format, &parts));
    SendMessageA(format, CB_SHOWDROPDOWN, TRUE, 0);
    RECT closed, list;
    GetWindowRect(format, &closed);
    GetWindowRect(parts.hwndList, &list);
    SendMessageA(format, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(list.bottom - closed.top, kFormatSelectorPlace.height);
    EXPECT_TRUE(GetWindowLongA(parts.hwndList, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(MainWindowTest, SliderHoldsTheThresholdRange) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(slider, SB_CTL, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 255);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(info.nPos, kDefaultThreshold);
}

// The tools of the one tooltip control, in the order of registration.
struct ToolSeen {
    HWND window;
    std::string text;
    UINT flags;
    UINT_PTR id;
    RECT rect;
};

// A tip's text in code page 932. Read through the wide call: the narrow one gives at most 80
// bytes, and the drop hint is longer.
std::string TipText(HWND tooltip, HWND window, UINT_PTR id) {
    wchar_t text[256] = L"";
    TOOLINFOW query{};
    query.cbSize = 44;
    query.hwnd = window;
    query.uId = id;
    query.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&query));
    char bytes[512] = "";
    WideCharToMultiByte(932, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

std::vector<ToolSeen> Tools(HWND tooltip) {
    std::vector<ToolSeen> tools;
    const auto count = SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        TOOLINFOA tool{};
        tool.cbSize = 44;
        SendMessageA(tooltip, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&tool));
        tools.push_back({tool.hwnd, TipText(tooltip, tool.hwnd, tool.uId), tool.uFlags, tool.uId, tool.rect});
    }
    return tools;
}

TEST_F(MainWindowTest, FiveToolsAndTheFormatTipFollowsTheSelection) {
    HWND tooltip = ThreadWindow(GetCurrentThreadId(), TOOLTIPS_CLASSA, false);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(GetWindow(tooltip, GW_OWNER), window);
    EXPECT_TRUE(GetWindowLongA(tooltip, GWL_STYLE) & TTS_ALWAYSTIP);
    const char* const tip =
        "グレイスケール換算で\r\n指定した値以下の色を黒(1)\r\nそれより大きい数を白(0)とします。";
    const char* const hint =
        "ここに変換したいビットマップファイルを\r\nドラッグアンドドロップしてください\r\n複数のファイルの一括"
        "変換も可";
    const struct {
        HWND window;
        const char* text;
    } expected[] = {{window, hint},
                    {format, "アスキーPGM(グレイスケール)"},
                    {slider, tip},
                    {Label("白黒閾値："), tip},
                    {value, tip}};
    RECT client;
    GetClientRect(window, &client);

    std::vector<ToolSeen> tools = Tools(tooltip);
    ASSERT_EQ(tools.size(), std::size(expected));
    for (size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(tools[i].window, expected[i].window);
        EXPECT_EQ(tools[i].text, expected[i].text);
        EXPECT_EQ(tools[i].flags, static_cast<UINT>(TTF_SUBCLASS));
        EXPECT_EQ(tools[i].id, 0u);
        EXPECT_TRUE(EqualRect(&tools[i].rect, &client));
    }
    EXPECT_EQ(SendMessageA(tooltip, TTM_GETMAXTIPWIDTH, 0, 0), 200);

    SelectFormat(3);  // P4
    tools = Tools(tooltip);
    ASSERT_EQ(tools.size(), 5u);
    EXPECT_EQ(tools[1].window, format);
    EXPECT_EQ(tools[1].text, "バイナリPBM(白黒２色)");
    EXPECT_TRUE(EqualRect(&tools[1].rect, &client));
}

TEST_F(MainWindowTest, ChoosingAFormatReachesTheControls) {
    const struct {
        int listIndex;
        const char* status;
        bool threshold;
    } cases[] = {
        {3, "バイナリPBM(白黒２色)に変換します", true},
        {5, "バイナリPPM(フルカラー)に変換します", false},
        {0, "アスキーPBM(白黒２色)に変換します", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listIndex);
        SelectFormat(c.listIndex);
        EXPECT_EQ(StatusText(status), c.status);
        EXPECT_EQ(IsWindowEnabled(slider) != FALSE, c.threshold);
        EXPECT_EQ(IsWindowEnabled(value) != FALSE, c.threshold);
        EXPECT_EQ(IsWindowEnabled(Label("白黒閾値：")) != FALSE, c.threshold);
        EXPECT_TRUE(IsWindowEnabled(format));
        EXPECT_EQ(WindowText(value), std::to_string(kDefaultThreshold));
    }
}

// The window takes the format from the selected item's data, never from its position: an item
// made to carry another code converts to that code; with nothing selected nothing changes.
TEST_F(MainWindowTest, SelectionTakesTheFormatFromTheItem) {
    SendMessageA(format, CB_SETITEMDATA, 0, 6);  // P6 on the item "P1"
    SelectFormat(0);
    EXPECT_EQ(StatusText(status), "バイナリPPM(フルカラー)に変換します");
    EXPECT_FALSE(IsWindowEnabled(slider));
    SelectFormat(-1);
    EXPECT_EQ(StatusText(status), "バイナリPPM(フルカラー)に変換します");
}

TEST_F(MainWindowTest, OtherSelectorNotificationsChangeNothing) {
    SendMessageA(format, CB_SETCURSEL, 3, 0);
    for (WORD notification : {CBN_DROPDOWN, CBN_CLOSEUP, CBN_SETFOCUS, CBN_SELENDOK}) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, notification),
                     reinterpret_cast<LPARAM>(format));
        EXPECT_EQ(StatusText(status), "アスキーPGM(グレイスケール)に変換します") << notification;
        EXPECT_FALSE(IsWindowEnabled(slider)) << notification;
    }
}

TEST_F(MainWindowTest, ScrollRequestsReachTheThreshold) {
    // The low word is the request, unchanged, and the high word the thumb position.
    const struct {
        WORD code;
        WORD thumb;
        int want;
    } cases[] = {
        {SB_LINERIGHT, 0, 129},
        {SB_THUMBTRACK, 200, 200},
        {SB_PAGELEFT, 0, 190},
        {0x0101, 0, 190},  // above 8, so no move; not taken for 1 (a line right)
        {SB_THUMBPOSITION, 246, 255},
        {SB_LEFT, 0, 0},
    };
    SelectFormat(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SendMessageA(window, WM_HSCROLL, MAKEWPARAM(c.code, c.thumb), reinterpret_cast<LPARAM>(slider));
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_POS;
        GetScrollInfo(slider, SB_CTL, &info);
        EXPECT_EQ(info.nPos, std::min(c.want, 246));  // a page of 10 stops the thumb at 246
        EXPECT_EQ(WindowText(value), std::to_string(c.want));
    }
}

TEST_F(MainWindowTest, ExitCommandEndsTheMessageLoopWithZero) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MainWindowTest, ClosingDestroysTheWindowAndPostsQuitZero) {
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

}  // namespace
