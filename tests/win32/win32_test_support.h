// Helpers of the in-process window tests: the main window made and found, texts read through
// the narrow calls, a shell drop built by hand, and a helper thread that reads and answers the
// modal boxes the thread under test opens. Files and folders come from the kit in tests/support.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "main_window.h"
#include "resource_ids.h"
#include "temp_dir.h"

inline HINSTANCE Self() {
    return GetModuleHandleA(nullptr);
}

inline std::string WindowText(HWND window) {
    char buffer[512] = "";
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

inline std::string ClassName(HWND window) {
    char buffer[64] = "";
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

inline bool SameClass(HWND window, const char* name) {
    return lstrcmpiA(ClassName(window).c_str(), name) == 0;
}

inline std::string StatusText(HWND status) {
    char buffer[256] = "";
    SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// The first top-level window of the thread whose class is className, or nullptr; with
// visibleOnly, the first one that is shown (a box whose initialisation has ended).
// Looking at one thread only keeps the test processes that share a Wine desktop apart.
// A named CALLBACK function, not a lambda: on i686 a lambda converts to a cdecl pointer only.
struct ThreadWindowQuery {
    const char* className;
    bool visibleOnly;
    HWND found;
};

inline BOOL CALLBACK MatchThreadWindow(HWND window, LPARAM parameter) {
    auto* query = reinterpret_cast<ThreadWindowQuery*>(parameter);
    if ((!query->visibleOnly || IsWindowVisible(window)) && SameClass(window, query->className))
        query->found = window;
    return query->found == nullptr;
}

inline HWND ThreadWindow(DWORD thread, const char* className, bool visibleOnly = true) {
    ThreadWindowQuery query{className, visibleOnly, nullptr};
    EnumThreadWindows(thread, MatchThreadWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// The main window's WM_DESTROY posts WM_QUIT; left in the queue, it would end the next modal
// loop of this thread (a message box, the about box) at once.
inline void DiscardQuitMessage() {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// The real main window, made as WinMain makes it, for one test.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Once per process; the class lives until the process ends, as in the program.
        static const ATOM atom = RegisterMainWindowClass(Self());
        ASSERT_NE(atom, 0);
    }

    void SetUp() override {
        ASSERT_EQ(CreateMainWindow(Self(), SW_SHOWNORMAL), 1);
        window = ThreadWindow(GetCurrentThreadId(), "form01");
        ASSERT_NE(window, nullptr);
        status = GetDlgItem(window, IDC_STATUS);
        format = GetDlgItem(window, IDC_FORMAT);
        slider = GetDlgItem(window, IDC_THRESHOLD);
        value = GetDlgItem(window, IDC_THRESHOLD_VALUE);
    }

    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        DiscardQuitMessage();
    }

    // The static label with this text among the window's children.
    HWND Label(const char* text) const {
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (SameClass(child, "Static") && WindowText(child) == text) return child;
        return nullptr;
    }

    void SelectFormat(int listIndex) const {
        SendMessageA(format, CB_SETCURSEL, listIndex, 0);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(format));
    }

    HWND window = nullptr;
    HWND status = nullptr;
    HWND format = nullptr;
    HWND slider = nullptr;
    HWND value = nullptr;
};

// A drop as the shell hands it over: a DROPFILES record, then the paths as a NUL-separated
// list that ends with an empty string, in UTF-16 as Wine's drag and drop and the Windows shell
// build it.
inline HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& path : paths) {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    const size_t bytes = list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
    auto* record = static_cast<DROPFILES*>(GlobalLock(memory));
    record->pFiles = sizeof(DROPFILES);
    record->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(record) + sizeof(DROPFILES), list.data(), bytes);
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// A code page 932 text as the system reads it.
inline std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

// The same drop with the paths given in code page 932.
inline HDROP MakeDrop(const std::vector<std::string>& paths) {
    std::vector<std::wstring> wide;
    for (const std::string& path : paths)
        wide.push_back(Wide(path));
    return MakeDrop(wide);
}

// Answers the modal boxes that the thread under test opens while it is blocked in them: a helper
// thread hands every new visible dialog of that thread to the handler, which reads it and ends
// it. It goes on until it is destroyed, so an unexpected box is answered too and the test ends
// instead of hanging.
class BoxAnswerer {
public:
    using Handler = std::function<void(HWND box)>;

    BoxAnswerer(DWORD thread, Handler handler)
        : thread_(thread), handler_(std::move(handler)), worker_([this] { Run(); }) {}
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;
    ~BoxAnswerer() {
        stop_ = true;
        worker_.join();
    }

    int Answered() const { return answered_; }

    // Presses a box's OK button (id 1 in a message box).
    static void PressOk(HWND box, int id = IDOK) { SendMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0); }

private:
    void Run() {
        HWND last = nullptr;
        while (!stop_) {
            HWND box = ThreadWindow(thread_, "#32770");
            if (box != nullptr && box != last) {
                last = box;
                handler_(box);
                ++answered_;
            }
            Sleep(10);
        }
    }

    const DWORD thread_;
    const Handler handler_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread worker_;
};

// The text of a message box and whether it shows an icon beside it.
struct MessageBoxSeen {
    std::string caption;
    std::string text;
    bool icon = false;
    HWND owner = nullptr;
};

inline BOOL CALLBACK FindVisibleIcon(HWND child, LPARAM parameter) {
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (SameClass(child, "Static") && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0)
        *reinterpret_cast<bool*>(parameter) = true;
    return TRUE;
}

inline MessageBoxSeen ReadMessageBox(HWND box) {
    MessageBoxSeen seen;
    seen.caption = WindowText(box);
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // the static control of the message
    seen.text = text;
    EnumChildWindows(box, FindVisibleIcon, reinterpret_cast<LPARAM>(&seen.icon));
    seen.owner = GetWindow(box, GW_OWNER);
    return seen;
}
