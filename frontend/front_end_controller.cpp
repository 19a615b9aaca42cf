// The settings, the slider's rules and the batch run. Texts are composed whole in std::string,
// so even the longest warning (a 259-byte path and 39 bytes of its own) reaches the view uncut.
#include "front_end_controller.h"

#include <cstdint>
#include <string>
#include <vector>

#include "drop_plan.h"
#include "format_table.h"

namespace {

std::string ProgressText(std::uint32_t count, std::uint32_t position) {
    return std::to_string(count) + "個中" + std::to_string(position) + "個目を変換中";
}

std::string FailureText(const std::string& path) {
    return path + "\r\nはBMPファイルでないか異常な形式です。";
}

std::string SummaryText(std::uint32_t count, std::uint32_t converted) {
    return std::to_string(count) + "個中" + std::to_string(converted) + "個のファイルを変換しました。";
}

constexpr const char* kFailureCaption = "変換失敗";
constexpr const char* kSummaryCaption = "変換完了";

// The new threshold for one scroll request, before it is clamped to the slider's range.
std::int32_t RequestedThreshold(std::int32_t current, unsigned code, unsigned thumbPosition) {
    switch (code) {
        case LineLeft:
            return current - 1;
        case LineRight:
            return current + 1;
        case PageLeft:
            return current - ThresholdSlider::page;
        case PageRight:
            return current + ThresholdSlider::page;
        case ThumbPosition:
        case ThumbTrack: {
            // With a page of 10 the thumb cannot go right of 246, so a thumb dragged fully right
            // must still reach 255.
            constexpr unsigned lastThumbValue = ThresholdSlider::maximum - ThresholdSlider::page;
            if (thumbPosition > lastThumbValue) return ThresholdSlider::maximum;
            return static_cast<std::int32_t>(thumbPosition);
        }
        case Left:
            return ThresholdSlider::minimum;
        case Right:
            return ThresholdSlider::maximum;
        default:  // EndScroll, and every code above it
            return current;
    }
}

}  // namespace

FrontEndController::FrontEndController(MainView& view, ConvertFunction convert)
    : view_(view), convert_(std::move(convert)) {}

void FrontEndController::OnFormatChosen(int format) {
    if (!IsPnmFormat(format)) return;
    settings_.format = static_cast<PnmFormat>(format);
    view_.EnableThresholdControls(UsesThreshold(settings_.format));
    view_.SetStatusText(StatusTextFor(settings_.format).c_str());
    view_.SetFormatTip(FormatLabel(settings_.format));
}

void FrontEndController::OnThresholdScroll(unsigned code, unsigned thumbPosition) {
    std::int32_t threshold = RequestedThreshold(settings_.threshold, code, thumbPosition);
    if (threshold > ThresholdSlider::maximum) threshold = ThresholdSlider::maximum;
    if (threshold < ThresholdSlider::minimum) threshold = ThresholdSlider::minimum;
    settings_.threshold = threshold;
    // Also for EndScroll: every request ends with the thumb and the label showing the value.
    view_.SetSliderPosition(threshold);
    view_.SetThresholdText(std::to_string(threshold).c_str());
}

void FrontEndController::OnFilesDropped(DroppedFiles& files) {
    const std::uint32_t count = files.Count();
    std::uint32_t converted = 0;

    // Neither setting may change under the batch: every file gets the same format and threshold.
    view_.EnableFormatControls(false);
    view_.EnableThresholdControls(false);

    std::vector<DroppedPath> paths;
    for (std::uint32_t index = 0; index < count; ++index)
        paths.push_back(files.PathAt(index));
    const std::vector<bool> outputTaken = OutputsTakenEarlier(paths, settings_.format);

    stopping_ = false;
    for (std::uint32_t index = 0; index < count && !stopping_; ++index) {
        view_.SetStatusText(ProgressText(count, index + 1).c_str());
        const DroppedPath& dropped = paths[index];
        // A cut path is only the beginning of the real name and may name another file, which
        // would be read or overwritten; it fails without a conversion, and so does a file whose
        // output an earlier file of the drop writes.
        const bool ok = !dropped.cut && !outputTaken[index] &&
                        convert_(dropped.path.c_str(), settings_.format, settings_.threshold) == 1;
        if (ok) {
            ++converted;
        } else if (!stopping_) {
            view_.ShowWarning(FailureText(dropped.path).c_str(), kFailureCaption);
        }
    }

    if (!stopping_) view_.ShowMessage(SummaryText(count, converted).c_str(), kSummaryCaption);
    files.Release();
    view_.SetStatusText(StatusTextFor(settings_.format).c_str());
    view_.EnableFormatControls(true);
    view_.EnableThresholdControls(UsesThreshold(settings_.format));
}
