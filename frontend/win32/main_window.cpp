#include "main_window.h"

#include <shellapi.h>

#include <memory>
#include <vector>

#include "about_dialog.h"
#include "background_conversion.h"
#include "batch_runner.h"
#include "front_end_controller.h"
#include "input_hold.h"
#include "main_window_layout.h"
#include "main_window_view.h"
#include "resource_ids.h"
#include "unique_handles.h"

const char kMainWindowClass[] = "form01";
const char kMainWindowTitle[] = "Rastrel コンバータ";

namespace {

// The window's state, from WM_CREATE to WM_DESTROY. Each part refers to those made before it,
// so it is made after them and discarded before them.
std::unique_ptr<MainWindowView> g_view;
std::unique_ptr<BackgroundConversion> g_conversion;
std::unique_ptr<FrontEndController> g_controller;
std::unique_ptr<BatchRunner> g_batches;

// No thick frame and no minimise or maximise box: the window keeps its size
// (main_window_layout.h) and has only the close button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;

// The windows of this thread that the main window owns: its tooltip control.
BOOL CALLBACK CollectOwnedWindow(HWND candidate, LPARAM parameter) {
    auto* owned = reinterpret_cast<std::vector<HWND>*>(parameter);
    if (GetWindow(candidate, GW_OWNER) == owned->front()) owned->push_back(candidate);
    return TRUE;
}

// Wine keeps every owned popup above its owner and, in doing so, places the owner right below
// its tooltip control instead of at the top of the topmost band, so the owner stays an ordinary
// window. Windows does not do this, and this never runs there. The owned windows are let go
// while the main window moves and are taken back at once.
void JoinTopmostBandDespiteOwnedPopups(HWND window) {
    if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) return;
    std::vector<HWND> owned{window};
    EnumThreadWindows(GetCurrentThreadId(), CollectOwnedWindow, reinterpret_cast<LPARAM>(&owned));
    for (size_t i = 1; i < owned.size(); ++i)
        SetWindowLongPtrA(owned[i], GWLP_HWNDPARENT, 0);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    for (size_t i = 1; i < owned.size(); ++i)
        SetWindowLongPtrA(owned[i], GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(window));
}

void OnCreate(HWND window, const CREATESTRUCTA& creation) {
    g_view = std::make_unique<MainWindowView>(window);
    g_conversion = std::make_unique<BackgroundConversion>(
        [window](const MSG& message) { return IsHeldDuringBatch(window, message); });
    g_controller = std::make_unique<FrontEndController>(*g_view, g_conversion->Hook());
    g_batches = std::make_unique<BatchRunner>(*g_view, *g_controller, *g_conversion);
    g_view->CreateControls(creation.hInstance, g_controller->Settings());
}

void OnDestroy() {
    g_batches.reset();
    g_controller.reset();
    g_conversion.reset();
    g_view.reset();
    PostQuitMessage(0);
}

// Closed during a batch, the window goes once the batch has stopped (see OnDropFiles).
void OnClose(HWND window) {
    if (!g_batches || g_batches->OnClose()) DestroyWindow(window);
}

void OnDropFiles(HWND window, HDROP drop) {
    if (!g_batches) {
        DragFinish(drop);
        return;
    }
    if (g_batches->OnDrop(drop)) DestroyWindow(window);
}

void OnCommand(HWND window, WORD id, WORD notification) {
    switch (id) {
        case IDC_FORMAT:
            if (notification == CBN_SELCHANGE) g_controller->OnFormatChosen(g_view->SelectedFormat());
            break;
        case IDM_EXIT:
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case IDM_ABOUT:
            OpenAboutBox(window);
            break;
    }
}

}  // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance) {
    // A brush of the menu colour as it is now, not the system colour index, so a later change of
    // the colour scheme does not reach the window.
    UniqueBrush background(CreateSolidBrush(GetSysColor(COLOR_MENU)));
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
    windowClass.hCursor =
        static_cast<HCURSOR>(LoadImageA(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    windowClass.hbrBackground = background.get();
    windowClass.lpszMenuName = "IDM_MAIN";
    windowClass.lpszClassName = kMainWindowClass;
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
    const ATOM atom = RegisterClassExA(&windowClass);
    // From here the class owns the brush; the system deletes it when the class goes.
    if (atom != 0) background.release();
    return atom;
}

int CreateMainWindow(HINSTANCE instance, int showCommand) {
    // The class supplies the menu; WM_CREATE builds the contents before this call returns.
    HWND window = CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  kMainWindowWidth, kMainWindowHeight, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 0;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    DragAcceptFiles(window, TRUE);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    JoinTopmostBandDespiteOwnedPopups(window);
    return 1;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_CLOSE:
            OnClose(window);
            return 0;
        case WM_ENDSESSION:
            if (wParam && g_batches) g_batches->OnEndSession();
            return 0;
        case WM_COMMAND:
            if (g_controller) OnCommand(window, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_HSCROLL:
            // The slider is the window's only scroll bar; the request code goes on unchanged.
            if (g_controller) g_controller->OnThresholdScroll(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_DROPFILES:
            // The batch releases the drop itself.
            OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunMessageLoop() {
    // No accelerators and no dialog keys: the about box is modal and runs its own loop.
    MSG message{};
    for (;;) {
        const BOOL result = GetMessageA(&message, nullptr, 0, 0);
        if (result == 0 || result == -1) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
