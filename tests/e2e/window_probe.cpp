/*
 * Finds the program's main window and dialog box from outside and prints what they hold as lines
 * for a test to parse. Two ways of reading run side by side: messages that the program's own
 * thread must answer, each sent with a timeout, and calls that read what the system keeps, which
 * work while that thread is busy. Children are printed by enumeration callbacks that share one
 * line head and then add their own fields.
 */
#include "window_probe.h"

#include <cstdio>
#include <cstring>

#include "resource_ids.h"

namespace probe {
namespace {

// Long enough for a loaded two-core machine to answer, short enough that a hung program fails
// the test instead of stalling it.
constexpr UINT kAnswerTimeoutMs = 5000;

void PrintHex(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        std::printf("%02x", static_cast<unsigned char>(text[i]));
}

// WM_GETTEXT through the program's thread; false when it did not answer in time.
bool AskText(HWND window, char (&buffer)[1024], size_t& length) {
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                             SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &copied)) {
        return false;
    }
    // The answer counts characters without the closing null, so a full buffer gives 1023. The
    // clamp keeps PrintHex inside the buffer whatever count the window's procedure returns.
    length = copied < sizeof buffer ? copied : sizeof buffer - 1;
    return true;
}

// The text the system keeps for a window; for another process's window no message is sent.
size_t KeptText(HWND window, char (&buffer)[1024]) {
    const int n = GetWindowTextA(window, buffer, sizeof buffer);
    // An empty text and a failed call both give 0, and the buffer is then not read.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Carries the owner into the EnumWindows callback and the match back out, through its LPARAM. box
// stays null when nothing matches.
struct BoxSearch {
    HWND owner;
    HWND box;
};

BOOL CALLBACK MatchOwnedBox(HWND window, LPARAM param) {
    BoxSearch& search = *reinterpret_cast<BoxSearch*>(param);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    // The class alone is not enough, as dialogs of other programs have it too; the owner ties the
    // box to this main window.
    if (std::strcmp(className, "#32770") == 0 && GetWindow(window, GW_OWNER) == search.owner &&
        IsWindowVisible(window)) {
        search.box = window;
        // FALSE ends the enumeration, so the first match is the one kept.
        return FALSE;
    }
    return TRUE;
}

void PrintChildHead(HWND child) {
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    RECT r{};
    GetWindowRect(child, &r);
    // Leaves the line open: each caller adds its own fields and then the newline.
    std::printf("child\tid=%d class=%s style=%08lx enabled=%d visible=%d rect=%ld,%ld,%ld,%ld",
                GetDlgCtrlID(child), className, static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)),
                IsWindowEnabled(child) ? 1 : 0, IsWindowVisible(child) ? 1 : 0, r.left, r.top, r.right,
                r.bottom);
}

BOOL CALLBACK ReportChild(HWND child, LPARAM) {
    PrintChildHead(child);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    // The low style bits hold the kind of static control as a number, not as flags, so they are
    // masked and compared whole.
    if (lstrcmpiA(className, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // Message boxes keep their icon frame even when they show no icon: ask what it holds.
        DWORD_PTR icon = 0;
        // When no answer comes, icon keeps its 0 and the line says icon=0, the same as for an
        // empty frame.
        SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &icon);
        std::printf(" icon=%d", icon != 0 ? 1 : 0);
    }
    char text[1024];
    size_t length = 0;
    if (AskText(child, text, length)) {
        std::printf(" text=");
        PrintHex(text, length);
    } else {
        std::printf(" text=timeout");
    }
    std::printf("\n");
    return TRUE;
}

BOOL CALLBACK ReportChildState(HWND child, LPARAM) {
    PrintChildHead(child);
    char text[1024];
    std::printf(" kept=");
    // The order in which the two arguments are evaluated does not matter: text passes only its
    // address, and the bytes are read after KeptText has filled them.
    PrintHex(text, KeptText(child, text));
    std::printf("\n");
    return TRUE;
}

}  // namespace

HWND FindMainWindow() {
    HWND window = FindWindowA("form01", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

bool Answers(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                               &ignored) != 0;
}

HWND FindOwnedBox(HWND mainWindow) {
    BoxSearch search{mainWindow, nullptr};
    EnumWindows(MatchOwnedBox, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

void ReportWindow(HWND window) {
    char text[1024];
    std::printf("caption\t");
    PrintHex(text, KeptText(window, text));
    RECT r{}, client{};
    GetWindowRect(window, &r);
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0 in its own coordinates, so its corner is converted to
    // screen ones. The client line is therefore x, y, width, height, while the rect line is left,
    // top, right, bottom.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("\nrect\t%ld %ld %ld %ld\nclient\t%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom,
                origin.x, origin.y, client.right, client.bottom);
    std::printf("style\t%08lx\nexstyle\t%08lx\nenabled\t%d\n",
                static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)),
                IsWindowEnabled(window) ? 1 : 0);
    // Goes through children of children too, not only the direct ones.
    EnumChildWindows(window, ReportChild, 0);
}

void ReportState(HWND mainWindow) {
    std::printf("enabled\t%d\nbox\t%d\n", IsWindowEnabled(mainWindow) ? 1 : 0,
                FindOwnedBox(mainWindow) ? 1 : 0);
    EnumChildWindows(mainWindow, ReportChildState, 0);
}

void ReportSettings(HWND mainWindow) {
    HWND format = GetDlgItem(mainWindow, IDC_FORMAT);
    DWORD_PTR count = 0, selection = 0;
    // If the count is not answered the selection is not asked for, so a hung program costs one
    // timeout here instead of two.
    const bool answered = SendMessageTimeoutA(format, CB_GETCOUNT, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                              kAnswerTimeoutMs, &count) &&
                          SendMessageTimeoutA(format, CB_GETCURSEL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                              kAnswerTimeoutMs, &selection);
    // The signed cast makes CB_ERR, the answer when nothing is selected, print as -1.
    std::printf("combo\tanswered=%d count=%ld cursel=%ld\n", answered ? 1 : 0, static_cast<long>(count),
                static_cast<long>(static_cast<LRESULT>(selection)));
    SCROLLINFO info{};
    // GetScrollInfo needs the size and the mask set beforehand. If it fails, the zeros from the
    // initialiser are printed with ok=0.
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    const BOOL ok = GetScrollInfo(GetDlgItem(mainWindow, IDC_THRESHOLD), SB_CTL, &info);
    std::printf("slider\tok=%d min=%d max=%d page=%u pos=%d\n", ok ? 1 : 0, info.nMin, info.nMax, info.nPage,
                info.nPos);
}

bool ClickAndWaitClosed(HWND box, int buttonId) {
    HWND button = GetDlgItem(box, buttonId);
    if (!button) return false;
    DWORD_PTR ignored = 0;
    // The result is not checked, because the box itself shows whether the click worked. The
    // deadline below starts only after this returns, so the whole call can take twice the timeout.
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &ignored);
    const DWORD until = GetTickCount() + kAnswerTimeoutMs;
    while (IsWindow(box) && IsWindowVisible(box) && GetTickCount() < until)
        Sleep(5);
    // Looks once more after the loop, so a box that closed during the last sleep still counts.
    // Hidden counts as closed, just as destroyed does.
    return !IsWindow(box) || !IsWindowVisible(box);
}

}  // namespace probe
