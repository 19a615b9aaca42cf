// The menu bar of the main window and the about box: texts, layout, how the box ends, and its
// red background, which must not reach the message boxes that share the system's dialog class.
#include <string>
#include <vector>

#include "about_dialog.h"
#include "resource_ids.h"
#include "win32_test_support.h"

namespace {

// Opens the real main window and its about box and checks their texts, their layout and how the
// box ends. An open about box blocks the thread that opened it, so its state is read on a
// BoxAnswerer's helper thread: ReadAboutBox copies it into an AboutSeen, the handler ends the box,
// and the test thread then checks the copy, because the box's window is gone by that time. The
// background test also compares the dialog class's brush before and after.
std::string MenuText(HMENU menu, UINT position) {
    char buffer[128] = "";
    GetMenuStringA(menu, position, buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
}

TEST_F(MainWindowTest, MenuBarHasFileAndHelpWithOneCommandEach) {
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const struct {
        const char* popup;
        const char* item;
        UINT id;
    } expected[] = {{"ファイル(&F)", "終了(&X)", IDM_EXIT}, {"ヘルプ(&H)", "バージョン情報(&V)", IDM_ABOUT}};
    for (UINT i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].popup);
        EXPECT_EQ(MenuText(bar, i), expected[i].popup);
        HMENU popup = GetSubMenu(bar, i);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(GetMenuItemCount(popup), 1);
        EXPECT_EQ(MenuText(popup, 0), expected[i].item);
        EXPECT_EQ(GetMenuItemID(popup, 0), expected[i].id);
        // GetMenuState returns -1 when there is no such item, which has all of these bits set, so
        // a missing item fails here just as a greyed one does.
        EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED | MF_SEPARATOR), 0u);
    }
}

// What the helper thread saw of an open about box.
struct AboutSeen {
    std::string caption;
    DWORD style = 0;
    DWORD extendedStyle = 0;
    std::string fontFace;
    LONG fontHeight = 0;
    RECT client{};  // pixels
    // Starts in dialog units; MapDialogRect in ReadAboutBox turns it into pixels in place, because
    // the size of a unit depends on the box's font.
    RECT expectedClient{0, 0, 180, 72};
    POINT clientOrigin{};  // screen
    HWND owner = nullptr;
    struct Control {
        int id;
        std::string className, text;
        DWORD style;
        RECT rect;    // pixels, in the box's client area
        RECT wanted;  // the template's dialog units, mapped to pixels
    };
    std::vector<Control> controls;
    int children = 0;
    bool frameShowsAnIcon = false;
    HBRUSH colourBrush = nullptr;  // the box's answer to WM_CTLCOLORDLG
    COLORREF backgroundPixel = 0;
};

// Runs on the helper thread while the box is open; the messages it sends are handled by the
// blocked thread inside the box's modal loop. The order of layout becomes the order of
// seen.controls, and AboutBoxLayout relies on it to find the text at index 1 and the OK button at
// index 2.
AboutSeen ReadAboutBox(HWND box) {
    AboutSeen seen;
    seen.caption = WindowText(box);
    seen.style = GetWindowLongA(box, GWL_STYLE);
    seen.extendedStyle = GetWindowLongA(box, GWL_EXSTYLE);
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)), sizeof font, &font);
    seen.fontFace = font.lfFaceName;
    seen.fontHeight = font.lfHeight;
    GetClientRect(box, &seen.client);
    MapDialogRect(box, &seen.expectedClient);
    ClientToScreen(box, &seen.clientOrigin);
    seen.owner = GetWindow(box, GW_OWNER);
    const struct {
        int id;
        RECT units;
    } layout[] = {{IDC_ABOUT_ICON, {6, 6, 42, 42}},
                  {IDC_ABOUT_TEXT, {48, 6, 174, 42}},
                  {IDC_ABOUT_OK, {69, 51, 105, 63}}};
    for (const auto& item : layout) {
        HWND control = GetDlgItem(box, item.id);
        AboutSeen::Control c{item.id,
                             ClassName(control),
                             WindowText(control),
                             static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)),
                             {},
                             item.units};
        GetWindowRect(control, &c.rect);
        // A RECT is passed as two points, its left-top and right-bottom corners; the null source
        // window means screen coordinates, so the result can be compared with wanted.
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&c.rect), 2);
        MapDialogRect(box, &c.wanted);
        seen.controls.push_back(c);
    }
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++seen.children;
    seen.frameShowsAnIcon = SendDlgItemMessageA(box, IDC_ABOUT_ICON, STM_GETICON, 0, 0) != 0;
    HDC dc = GetDC(box);
    seen.colourBrush = reinterpret_cast<HBRUSH>(
        SendMessageA(box, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    // RDW_ERASE works only together with RDW_INVALIDATE, and RDW_UPDATENOW has the painting done
    // before the call returns; without it GetPixel could read a box that is not painted yet.
    RedrawWindow(box, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    seen.backgroundPixel = GetPixel(dc, 2, seen.client.bottom - 2);  // left of OK, below the frame
    ReleaseDC(box, dc);
    return seen;
}

TEST_F(MainWindowTest, AboutBoxLayout) {
    AboutSeen seen;
    INT_PTR result = 0;
    {
        // The inner scope matters: the destructor of answerer joins the helper thread, so seen is
        // completely written before the checks below read it. The answerer must also exist before
        // DialogBoxParamA, which does not return until the box has been ended.
        BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
            seen = ReadAboutBox(box);
            BoxAnswerer::PressOk(box, IDC_ABOUT_OK);
        });
        result = DialogBoxParamA(Self(), "IDD_ABOUT", window, AboutDialogProc, 0);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen.caption, "バージョン情報");
    EXPECT_EQ(seen.owner, window);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    // Only the listed bits are required, since the open box carries others too, such as
    // WS_VISIBLE; the controls' styles below are compared whole.
    EXPECT_EQ(seen.style & style, style);
    EXPECT_TRUE(seen.extendedStyle & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(seen.fontFace, "ＭＳ ゴシック");
    HDC screen = GetDC(nullptr);
    // A negative lfHeight gives the character height without internal leading. At 96 dots per inch
    // 10 points are 10 * 96 / 72 = 13.3, rounded to 13, so -13 is expected.
    EXPECT_EQ(seen.fontHeight, -MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72));  // 10 point
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(EqualRect(&seen.client, &seen.expectedClient));
    // The template's 0, 0 places the box's client area at the owner's: the frame sticks out.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(seen.clientOrigin.x, origin.x);
    EXPECT_EQ(seen.clientOrigin.y, origin.y);

    EXPECT_EQ(seen.children, 3);
    ASSERT_EQ(seen.controls.size(), 3u);
    const struct {
        const char* className;
        DWORD style;
    } expected[] = {{"Static", 0x50001303}, {"Static", 0x50000100}, {"Button", 0x50000001}};
    for (size_t i = 0; i < 3; ++i) {
        const AboutSeen::Control& c = seen.controls[i];
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(lstrcmpiA(c.className.c_str(), expected[i].className) == 0) << c.className;
        EXPECT_EQ(c.style, expected[i].style);
        EXPECT_TRUE(EqualRect(&c.rect, &c.wanted));
    }
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(seen.controls[1].text.rfind("Rastrel コンバータ ver.1.00 ", 0), 0u) << seen.controls[1].text;
    EXPECT_EQ(seen.controls[2].text, "OK");
    EXPECT_TRUE(seen.frameShowsAnIcon);
}

TEST_F(MainWindowTest, AboutBoxEndsWithOneByOkOrEnterOnly) {
    // Escape, IDCANCEL and the close button leave the box open; the key that follows ends it.
    const struct {
        const char* name;
        void (*end)(HWND box);
    } cases[] = {
        {"OK button", [](HWND box) { BoxAnswerer::PressOk(box, IDC_ABOUT_OK); }},
        {"Enter", [](HWND box) { PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0); }},
        {"Escape, then Enter",
         [](HWND box) {
             // Posted, not sent: the keys must pass through the modal loop, where the dialog
             // keyboard handling turns Escape into IDCANCEL and Enter into the default button's
             // command. Posted messages keep their order, so Escape is dealt with first.
             PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
             PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool openAfterCancel = false;
        INT_PTR result = 0;
        {
            BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
                SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                SendMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
                openAfterCancel = IsWindowVisible(box) != FALSE;
                c.end(box);
            });
            result = DialogBoxParamA(Self(), "IDD_ABOUT", window, AboutDialogProc, 0);
        }
        EXPECT_TRUE(openAfterCancel);
        EXPECT_EQ(result, 1);
    }
}

// AboutBoxLayout calls DialogBoxParamA itself; this test goes through the main window's
// WM_COMMAND, as a menu choice does, with 0 in the high word.
TEST_F(MainWindowTest, AboutCommandOpensTheBoxOverTheWindow) {
    std::string caption;
    HWND owner = nullptr;
    BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
        caption = WindowText(box);
        owner = GetWindow(box, GW_OWNER);
        BoxAnswerer::PressOk(box, IDC_ABOUT_OK);
    });
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(caption, "バージョン情報");
    EXPECT_EQ(owner, window);
    EXPECT_TRUE(IsWindow(window));
}

HBRUSH DialogClassBrush() {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    GetClassInfoExA(nullptr, MAKEINTATOM(0x8002), &info);  // the system's dialog class, #32770
    return info.hbrBackground;
}

TEST_F(MainWindowTest, RedBackgroundBelongsToTheAboutBoxAlone) {
    const HBRUSH classBrush = DialogClassBrush();
    std::vector<AboutSeen> openings;
    for (int i = 0; i < 2; ++i) {
        // A new answerer for each opening: BoxAnswerer skips a handle equal to the last one it
        // answered, and the system may give the second box the first one's handle again.
        BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
            openings.push_back(ReadAboutBox(box));
            BoxAnswerer::PressOk(box, IDC_ABOUT_OK);
        });
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 0), 0);
    }
    ASSERT_EQ(openings.size(), 2u);
    for (const AboutSeen& seen : openings) {
        EXPECT_EQ(seen.colourBrush, AboutBackgroundBrush());  // one brush for every opening
        EXPECT_EQ(seen.backgroundPixel, RGB(255, 0, 0));
    }
    LOGBRUSH brush{};
    // Both about boxes are closed by now. If closing one had deleted the brush, GetObjectA would
    // fail and leave lbColor 0, which differs from RGB(255, 0, 0), that is 0x0000FF.
    GetObjectA(AboutBackgroundBrush(), sizeof brush, &brush);
    EXPECT_EQ(brush.lbColor, RGB(255, 0, 0));

    // A message box opened afterwards keeps the dialog class's own background.
    EXPECT_EQ(DialogClassBrush(), classBrush);
    COLORREF boxPixel = 0;
    HBRUSH boxClassBrush = nullptr;
    {
        BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
            boxClassBrush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(box, GCLP_HBRBACKGROUND));
            HDC dc = GetDC(box);
            boxPixel = GetPixel(dc, 1, 1);
            ReleaseDC(box, dc);
            BoxAnswerer::PressOk(box);
        });
        MessageBoxA(window, "1個中1個のファイルを変換しました。", "変換完了", MB_OK);
    }
    EXPECT_EQ(boxClassBrush, classBrush);
    EXPECT_NE(boxPixel, RGB(255, 0, 0));
}

}  // namespace
