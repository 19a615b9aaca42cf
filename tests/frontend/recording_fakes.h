// Test doubles for the controller: a view and a drop list that write what is done to them into
// one journal, so a test sees the order of view operations, conversions and the release of the
// drop; the view also keeps the state the window would show.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "converter_settings.h"
#include "dropped_files.h"
#include "main_view.h"

using Journal = std::vector<std::string>;

// Whether the journal holds the wanted entries in this order, with anything between them.
inline testing::AssertionResult ContainsInOrder(const Journal& journal, const Journal& wanted) {
    auto next = journal.begin();
    for (const std::string& entry : wanted) {
        next = std::find(next, journal.end(), entry);
        if (next == journal.end())
            return testing::AssertionFailure() << "no \"" << entry << "\" where expected";
        ++next;
    }
    return testing::AssertionSuccess();
}

inline const char* OnOff(bool enabled) {
    return enabled ? "on" : "off";
}

class RecordingView : public MainView {
public:
    explicit RecordingView(Journal& journal) : journal_(journal) {}

    void SetStatusText(const char* text) override {
        statusText = text;
        journal_.push_back(std::string("status ") + text);
    }
    void SetThresholdText(const char* text) override {
        thresholdText = text;
        journal_.push_back(std::string("threshold-text ") + text);
    }
    void SetSliderPosition(int position) override {
        sliderPosition = position;
        journal_.push_back("slider " + std::to_string(position));
    }
    void EnableFormatControls(bool enabled) override {
        formatEnabled = enabled;
        journal_.push_back(std::string("format-controls ") + OnOff(enabled));
    }
    void EnableThresholdControls(bool enabled) override {
        thresholdEnabled = enabled;
        journal_.push_back(std::string("threshold-controls ") + OnOff(enabled));
    }
    void SetFormatTip(const char* text) override {
        formatTip = text;
        journal_.push_back(std::string("format-tip ") + text);
    }
    void ShowWarning(const char* text, const char* caption) override {
        warnings.push_back(text);
        journal_.push_back(std::string("warning ") + text + " | " + caption);
    }
    void ShowMessage(const char* text, const char* caption) override {
        messages.push_back(text);
        journal_.push_back(std::string("message ") + text + " | " + caption);
    }

    // What the window shows; the start values are those the window is created with.
    std::string statusText;
    std::string thresholdText = std::to_string(ConverterSettings{}.threshold);
    int sliderPosition = ConverterSettings{}.threshold;
    bool formatEnabled = true;
    bool thresholdEnabled = false;
    std::string formatTip;
    std::vector<std::string> warnings;  // the texts of the boxes shown, in order
    std::vector<std::string> messages;

private:
    Journal& journal_;
};

// A drop list over fixed paths; it fails the test when it is used after its release.
class FakeDrop : public DroppedFiles {
public:
    FakeDrop(Journal& journal, std::vector<DroppedPath> paths)
        : journal_(journal), paths_(std::move(paths)) {}

    std::uint32_t Count() override {
        EXPECT_EQ(releases, 0) << "Count after Release";
        return static_cast<std::uint32_t>(paths_.size());
    }
    DroppedPath PathAt(std::uint32_t index) override {
        EXPECT_EQ(releases, 0) << "PathAt after Release";
        EXPECT_LT(index, paths_.size());
        return index < paths_.size() ? paths_[index] : DroppedPath{};
    }
    void Release() override {
        ++releases;
        journal_.push_back("release");
    }

    int releases = 0;

private:
    Journal& journal_;
    std::vector<DroppedPath> paths_;
};

inline std::vector<DroppedPath> WholePaths(const std::vector<std::string>& paths) {
    std::vector<DroppedPath> dropped;
    for (const auto& path : paths)
        dropped.push_back({path, false});
    return dropped;
}
