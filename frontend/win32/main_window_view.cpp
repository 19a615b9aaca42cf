// The main window's contents: the controls made once while it handles WM_CREATE, in the order in
// which the tools must be registered, and the operations through which the controller changes
// them.
#include "main_window_view.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "format_table.h"
#include "resource_ids.h"

namespace {

const char kFormatCaption[] = "フォーマット";
const char kThresholdCaption[] = "白黒閾値：";
const char kDropHint[] = "D&D BMP Here!";  // SS_NOPREFIX: the ampersand shows as written

// The tool record up to and including lParam, without the reserved pointer that later
// versions of the record append: 44 bytes.
constexpr UINT kToolInfoSize = offsetof(TOOLINFOA, lParam) + sizeof(LPARAM);
static_assert(kToolInfoSize == 44);
static_assert(sizeof(SCROLLINFO) == 28);

constexpr DWORD kStatusStyle = WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM;
constexpr DWORD kFormatStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_SORT | CBS_DROPDOWNLIST;
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY;

// The format selector sorts its items (CBS_SORT, part of the window's published style). Each
// item carries its format code as item data, so the window never works a format out of a
// position; and the items, "P1" to "P6", sort in the order of their codes, so the user meets
// them in that order.
constexpr bool ItemsSortInCodeOrder() {
    for (int i = 1; i < kPnmVariantCount; ++i) {
        if (std::string_view(kPnmVariants[i - 1].magic) >= std::string_view(kPnmVariants[i].magic))
            return false;
    }
    return true;
}
static_assert(ItemsSortInCodeOrder(), "a sorted format selector must keep the order of the codes");

// Paints a control now rather than when the message loop next runs: the batch's steps follow
// one another without a loop between them (a box may open right after a status change), so a
// change left to WM_PAINT could show late. The zero wait dispatches nothing and returns at once;
// it lets a compositing window system (Wine among them) put what was painted on the screen,
// which it otherwise does only when the thread next waits for messages.
void RepaintNow(HWND control) {
    UpdateWindow(control);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

void Enable(HWND control, bool enabled) {
    EnableWindow(control, enabled ? TRUE : FALSE);
    RepaintNow(control);
}

}  // namespace

HWND MainWindowView::CreateChild(HINSTANCE instance, const char* className, const char* text, DWORD style,
                                 const ControlPlace& place, int id) {
    return CreateWindowExA(0, className, text, style, place.x, place.y, place.width, place.height, main_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

void MainWindowView::AddTool(Tool index, HWND window, const char* text) {
    // Every tool is the main window's client rectangle, read in its own window's coordinates:
    // on a child control that takes in the whole control.
    TOOLINFOA& tool = tools_[index];
    tool = TOOLINFOA{};
    tool.cbSize = kToolInfoSize;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = 0;
    GetClientRect(main_, &tool.rect);
    tool.hinst = nullptr;
    tool.lpszText = const_cast<char*>(text);  // the texts live as long as the program
    tool.lParam = 0;
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindowView::CreateControls(HINSTANCE instance, const ConverterSettings& settings) {
    const int format = settings.format;
    // The threshold controls start in the state the format gives them: disabled for P2.
    const DWORD thresholdState = UsesThreshold(format) ? 0 : WS_DISABLED;

    InitCommonControls();
    tooltip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, main_, nullptr, instance, nullptr);
    // A width limit is what makes the tooltip break its lines at \r\n.
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 200);
    AddTool(MainWindowTool, main_, DropHintText());

    status_ = CreateStatusWindowA(kStatusStyle, StatusTextFor(format).c_str(), main_, IDC_STATUS);

    format_ = CreateChild(instance, "COMBOBOX", nullptr, kFormatStyle, kFormatSelectorPlace, IDC_FORMAT);
    for (const PnmVariant& variant : kPnmVariants) {
        // CB_ADDSTRING answers where the sort put the item.
        const LRESULT index =
            SendMessageA(format_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormatItem(variant.format)));
        SendMessageA(format_, CB_SETITEMDATA, index, variant.format);
        if (variant.format == format) SendMessageA(format_, CB_SETCURSEL, index, 0);
    }
    AddTool(FormatTool, format_, FormatLabel(format));

    slider_ = CreateChild(instance, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | thresholdState | SBS_HORZ,
                          kSliderPlace, IDC_THRESHOLD);
    SCROLLINFO range{};
    range.cbSize = sizeof range;
    range.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    range.nMin = ThresholdSlider::minimum;
    range.nMax = ThresholdSlider::maximum;
    range.nPage = ThresholdSlider::page;
    range.nPos = settings.threshold;
    SetScrollInfo(slider_, SB_CTL, &range, TRUE);
    AddTool(SliderTool, slider_, ThresholdTipText());

    formatCaption_ = CreateChild(instance, "STATIC", kFormatCaption, kLabelStyle, kFormatCaptionPlace, 0);
    thresholdCaption_ = CreateChild(instance, "STATIC", kThresholdCaption, kLabelStyle | thresholdState,
                                    kThresholdCaptionPlace, 0);
    AddTool(ThresholdCaptionTool, thresholdCaption_, ThresholdTipText());
    thresholdValue_ = CreateChild(instance, "STATIC", std::to_string(settings.threshold).c_str(),
                                  kLabelStyle | thresholdState, kThresholdValuePlace, IDC_THRESHOLD_VALUE);
    AddTool(ThresholdValueTool, thresholdValue_, ThresholdTipText());
    // The drop hint is never changed: the window owns it, and nothing keeps its handle.
    CreateChild(instance, "STATIC", kDropHint, kLabelStyle | SS_NOPREFIX, kDropHintPlace, 0);
}

int MainWindowView::SelectedFormat() const {
    const LRESULT index = SendMessageA(format_, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return 0;
    return static_cast<int>(SendMessageA(format_, CB_GETITEMDATA, index, 0));
}

void MainWindowView::SetStatusText(const char* text) {
    // The bar's one part (0), drawing type 0. The bar keeps the text of part 255 (SB_SIMPLEID)
    // apart for a simple mode it is never switched into, so text sent there would not be shown.
    SendMessageA(status_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    RepaintNow(status_);
}

void MainWindowView::SetThresholdText(const char* text) {
    SetWindowTextA(thresholdValue_, text);
    RepaintNow(thresholdValue_);
}

void MainWindowView::SetSliderPosition(int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(slider_, SB_CTL, &info, TRUE);
    RepaintNow(slider_);
}

void MainWindowView::EnableFormatControls(bool enabled) {
    Enable(format_, enabled);
    Enable(formatCaption_, enabled);
}

void MainWindowView::EnableThresholdControls(bool enabled) {
    Enable(thresholdCaption_, enabled);
    Enable(thresholdValue_, enabled);
    Enable(slider_, enabled);
}

void MainWindowView::SetFormatTip(const char* text) {
    // The existing tool gets the new text; the tooltip control copies it.
    TOOLINFOA& tool = tools_[FormatTool];
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindowView::ShowWarning(const char* text, const char* caption) {
    ShowBox(text, caption, MB_OK | MB_ICONWARNING);
}

void MainWindowView::ShowMessage(const char* text, const char* caption) {
    ShowBox(text, caption, MB_OK);
}

namespace {

struct BoxSearch {
    HWND owner;
    HWND box;
};

// A message box is a dialog window (class "#32770") owned by the window that opened it.
BOOL CALLBACK MatchOwnedBox(HWND candidate, LPARAM parameter) {
    auto& search = *reinterpret_cast<BoxSearch*>(parameter);
    char className[16] = "";
    GetClassNameA(candidate, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0 || GetWindow(candidate, GW_OWNER) != search.owner) return TRUE;
    search.box = candidate;
    return FALSE;
}

}  // namespace

void MainWindowView::ShowBox(const char* text, const char* caption, UINT type) {
    boxOpen_ = true;
    MessageBoxA(main_, text, caption, type);
    boxOpen_ = false;
}

void MainWindowView::DismissBox() {
    if (!boxOpen_) return;
    BoxSearch search{main_, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchOwnedBox, reinterpret_cast<LPARAM>(&search));
    if (search.box != nullptr) PostMessageA(search.box, WM_COMMAND, IDOK, 0);
}
