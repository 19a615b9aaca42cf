#include "conversion_plan.h"

#include <map>

#include "convert_file.h"
#include "output_names.h"

std::string FileMessage(const std::string& file, const std::string& text) {
    return "rastrel-convert: " + file + ": " + text;
}

std::vector<PlannedFile> PlanConversions(const ConvertOptions& options) {
    std::vector<PlannedFile> plan;
    std::map<std::string, std::size_t> writers;  // output identity -> the file that writes it
    std::map<std::string, std::size_t> inputs;   // identity -> the file of the run it names
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        if (options.files[i].exact) inputs.emplace(OutputIdentity(options.files[i].bytes), i);
    }
    for (const CommandArgument& argument : options.files) {
        PlannedFile file{argument.bytes, {}, {}};
        if (!argument.exact) {
            file.refusal = "name cannot be written in the system code page";
        } else {
            file.output = OutputNameFor(file.input, options.format, options.outputFolder);
            if (file.output.empty()) {
                ConversionOutcome outcome;
                outcome.failure = ConversionFailure::NoOutputName;
                file.refusal = DescribeFailure(outcome);
            } else {
                const std::string identity = OutputIdentity(file.output);
                const auto input = inputs.find(identity);
                if (input != inputs.end() && input->second != plan.size()) {
                    // Converted first, it would replace a file still to be read; converted after
                    // it, it would replace what that file's conversion had just read.
                    file.refusal = "the output would replace " + options.files[input->second].bytes +
                                   ", another file of this run";
                } else if (const auto [writer, first] = writers.emplace(identity, plan.size()); !first) {
                    file.refusal =
                        "the output would be written twice: also the output of " + plan[writer->second].input;
                }
            }
        }
        plan.push_back(std::move(file));
    }
    return plan;
}

FileReport ReportOutcome(const std::string& file, const ConversionOutcome& outcome, bool quiet) {
    FileReport report;
    report.converted = outcome.Converted();
    if (!report.converted) {
        report.lines.push_back(FileMessage(file, DescribeFailure(outcome)));
    } else if (outcome.EndedEarly() && !quiet) {
        report.lines.push_back(
            FileMessage(file, "warning: the file ends early: " + std::to_string(outcome.rowsSupplied) +
                                  " of " + std::to_string(outcome.height) + " rows supplied whole"));
    }
    return report;
}

FileReport ConvertPlannedFile(const PlannedFile& file, const ConvertOptions& options) {
    if (!file.refusal.empty()) return FileReport{false, {FileMessage(file.input, file.refusal)}};
    return ReportOutcome(
        file.input,
        ConvertFileTo(file.input.c_str(), file.output.c_str(), options.format, options.threshold,
                      options.allBitmaps ? BitmapKinds::All : BitmapKinds::Default),
        options.quiet);
}
