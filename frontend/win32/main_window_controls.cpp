// The contents of the main window, made once while it handles WM_CREATE, in the order in which
// the tools must be registered.
#include <cstddef>
#include <string>

#include "format_table.h"
#include "main_window_view.h"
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

}  // namespace

HWND MainWindowView::CreateChild(HINSTANCE instance, const char* className, const char* text, DWORD style,
                                 int x, int y, int width, int height, int id) {
    return CreateWindowExA(0, className, text, style, x, y, width, height, main_,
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

    format_ = CreateChild(instance, "COMBOBOX", nullptr, kFormatStyle, 100, 3, 42, 100, IDC_FORMAT);
    for (const PnmVariant& variant : kPnmVariants)
        SendMessageA(format_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormatItem(variant.format)));
    SendMessageA(format_, CB_SETCURSEL, format - 1, 0);
    AddTool(FormatTool, format_, FormatLabel(format));

    slider_ = CreateChild(instance, "SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | thresholdState | SBS_HORZ,
                          3, 32, 256, 12, IDC_THRESHOLD);
    SCROLLINFO range{};
    range.cbSize = sizeof range;
    range.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    range.nMin = ThresholdSlider::minimum;
    range.nMax = ThresholdSlider::maximum;
    range.nPage = ThresholdSlider::page;
    range.nPos = settings.threshold;
    SetScrollInfo(slider_, SB_CTL, &range, TRUE);
    AddTool(SliderTool, slider_, ThresholdTipText());

    formatCaption_ = CreateChild(instance, "STATIC", kFormatCaption, kLabelStyle, 3, 6, 96, 20, 0);
    thresholdCaption_ =
        CreateChild(instance, "STATIC", kThresholdCaption, kLabelStyle | thresholdState, 144, 6, 80, 20, 0);
    AddTool(ThresholdCaptionTool, thresholdCaption_, ThresholdTipText());
    thresholdValue_ = CreateChild(instance, "STATIC", std::to_string(settings.threshold).c_str(),
                                  kLabelStyle | thresholdState, 224, 6, 30, 20, IDC_THRESHOLD_VALUE);
    AddTool(ThresholdValueTool, thresholdValue_, ThresholdTipText());
    dropHint_ = CreateChild(instance, "STATIC", kDropHint, kLabelStyle | SS_NOPREFIX, 80, 110, 120, 20, 0);
}
