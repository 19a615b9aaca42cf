/*
 * Plans the whole run first, then turns each planned file into the lines printed for it. Planning
 * goes over the files twice: once to index the inputs, once to give each file an output or a
 * refusal. A refusal is kept as a conversion outcome, so it is reported by the same path as a
 * failure met while converting.
 */
#include "conversion_plan.h"

#include "output_names.h"
#include "rastrel/convert_file.h"
#include "rastrel/file_names.h"
#include "rastrel/files_of_run.h"

std::string FileMessage(const std::string& file, const std::string& text) {
    return "rastrel-convert: " + file + ": " + text;
}

std::vector<PlannedFile> PlanConversions(const ConvertOptions& options) {
    std::vector<PlannedFile> plan;
    FilesOfRun writers;  // outputs, each with the file that writes it
    FilesOfRun inputs;   // the files of the run themselves
    NameResolver names;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        // All inputs are indexed before any output is checked, so a clash with a file named later
        // is found too. An inexact name is left out, since its bytes may name some other file.
        if (options.files[i].exact) inputs.Add(names.Resolve(options.files[i].bytes), i);
    }
    for (const CommandArgument& argument : options.files) {
        PlannedFile file{argument.bytes, {}, {}};
        // Asked before exact, because an unmatched pattern can be marked exact as well.
        if (argument.matchedNothing) {
            file.refusal.failure = ConversionFailure::NoFileMatches;
        } else if (!argument.exact) {
            file.refusal.failure = ConversionFailure::NameNotInCodePage;
        } else {
            file.output = OutputNameFor(file.input, options.format, options.outputFolder);
            if (file.output.empty()) {
                // "ab" is too short for an output name, but a folder named so is first a folder.
                file.refusal.failure = IsFolder(file.input.c_str()) ? ConversionFailure::InputIsFolder
                                                                    : ConversionFailure::NoOutputName;
            } else {
                const ResolvedName output = names.Resolve(file.output);
                const std::size_t input = inputs.Find(output);
                const std::size_t writer = writers.Find(output);
                // plan.size() is the index of the file in hand, so an output that is its own input
                // passes here. With x.bmp and x.pgm converted to x.pgm, file 0 finds input 1 and
                // is refused.
                if (input != std::string::npos && input != plan.size()) {
                    // Converted first, it would replace a file still to be read; converted after
                    // it, it would replace what that file's conversion had just read.
                    file.refusal.failure = ConversionFailure::OutputIsAnotherInput;
                    file.refusal.otherFile = options.files[input].bytes;
                } else if (writer != std::string::npos) {
                    file.refusal.failure = ConversionFailure::OutputWrittenTwice;
                    file.refusal.otherFile = plan[writer].input;
                } else {
                    // Only a file that will be converted claims its output; a refused one does not
                    // block a later file.
                    writers.Add(output, plan.size());
                }
            }
        }
        // Refused files are added too, which keeps plan positions equal to those in options.files.
        plan.push_back(std::move(file));
    }
    return plan;
}

FileReport ReportOutcome(const std::string& file, const ConversionOutcome& outcome, bool quiet) {
    FileReport report;
    report.converted = outcome.Converted();
    if (!report.converted) {
        // A failure is reported even when quiet, which silences the warning alone.
        report.lines.push_back(FileMessage(file, DescribeFailure(outcome)));
    } else if (outcome.EndedEarly() && !quiet) {
        report.lines.push_back(
            FileMessage(file, "warning: the file ends early: " + std::to_string(outcome.rowsSupplied) +
                                  " of " + std::to_string(outcome.height) + " rows supplied whole"));
    }
    return report;
}

FileReport ConvertPlannedFile(const PlannedFile& file, const ConvertOptions& options) {
    ConversionOutcome outcome =
        !file.refusal.Converted()
            ? file.refusal
            : ConvertFileTo(file.input.c_str(), file.output.c_str(), options.format, options.threshold,
                            options.allBitmaps ? BitmapKinds::All : BitmapKinds::Default);
    // Set before the report is made, since the failure's text is drawn from the outcome.
    outcome.outputFile = file.output;  // a failure on the output's side names it
    return ReportOutcome(file.input, outcome, options.quiet);
}
