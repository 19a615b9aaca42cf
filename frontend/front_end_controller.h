// The front end's logic without the window: the settings, what changing them does to the
// controls, and the batch that converts dropped files one after another.
#pragma once

#include <functional>

#include "converter_settings.h"
#include "dropped_files.h"
#include "main_view.h"
#include "rastrel/convert_file.h"

// The conversion the batch runs for each file; ConvertFile, except in tests that record calls.
using ConvertFunction = std::function<int(const char* path, int format, int threshold)>;

class FrontEndController {
public:
    // The view must outlive the controller.
    explicit FrontEndController(MainView& view, ConvertFunction convert = ConvertFile);
    FrontEndController(const FrontEndController&) = delete;
    FrontEndController& operator=(const FrontEndController&) = delete;

    const ConverterSettings& Settings() const { return settings_; }

    // A format picked by its code, 1 to 6, as the window reads it from the selected item; any
    // other code changes nothing.
    void OnFormatChosen(int format);
    void OnThresholdScroll(unsigned code, unsigned thumbPosition);
    void OnFilesDropped(DroppedFiles& files);
    // Ends the batch in progress after the file it is converting: no further file starts and no
    // box opens, so a program that is closing waits for one file at most. A call between
    // batches does nothing.
    void StopBatch() { stopping_ = true; }

private:
    MainView& view_;
    ConvertFunction convert_;
    ConverterSettings settings_;
    bool stopping_ = false;
};
