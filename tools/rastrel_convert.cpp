// rastrel-convert: the converter's engine on the command line, for scripts and for many files.
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "batch.h"
#include "command_arguments.h"
#include "conversion_plan.h"
#include "convert_file.h"
#include "options.h"
#include "output_names.h"
#include "progress.h"
#include "system_file.h"
#ifdef _WIN32
#include "windows_arguments.h"
#endif

namespace {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "rastrel-convert: %s\nTry 'rastrel-convert --help'.\n", message.c_str());
    return 2;
}

void PrintLines(const FileReport& report) {
    for (const std::string& line : report.lines)
        std::fprintf(stderr, "%s\n", line.c_str());
}

int Summarise(std::size_t converted, std::size_t total) {
    std::fprintf(stderr, "converted %zu of %zu files\n", converted, total);
    return converted == total ? 0 : 1;
}

// "-": a filter from standard input to standard output.
int ConvertStandardStreams(const ConvertOptions& options) {
#ifdef _WIN32
    // Text mode would turn the bitmap's CR LF bytes into LF and a 0x1A into the end of the file,
    // and add CR before every LF of the output.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const ConversionOutcome outcome =
        ConvertStream(stdin, stdout, options.format, options.threshold,
                      options.allBitmaps ? BitmapKinds::All : BitmapKinds::Default);
    const FileReport report = ReportOutcome("-", outcome, options.quiet);
    PrintLines(report);
    return Summarise(report.converted ? 1 : 0, 1);
}

int ConvertFiles(const ConvertOptions& options) {
    const std::vector<PlannedFile> plan = PlanConversions(options);
    const StandardErrorTerminal terminal;
    ProgressLine progress(stderr, terminal.Traits(), !options.quiet);
    std::size_t converted = 0;
    OrderedRun run;
    run.convert = [&](std::size_t index) { return ConvertPlannedFile(plan[index], options); };
    run.waiting = [&](std::size_t index) { progress.Show(index + 1, plan.size(), plan[index].input); };
    run.deliver = [&](std::size_t, const FileReport& report) {
        if (!report.lines.empty()) progress.Clear();
        PrintLines(report);
        if (report.converted) ++converted;
    };
    RunInOrder(plan.size(), options.jobs, run);
    progress.Clear();
    return Summarise(converted, plan.size());
}

// The arguments after the program's name: natively argv's bytes are the names themselves.
std::vector<CommandArgument> CommandArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    return WindowsArguments();
#else
    std::vector<CommandArgument> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back({argv[i], true});
    return arguments;
#endif
}

unsigned DefaultJobs() {
    const unsigned processors = std::thread::hardware_concurrency();  // 0 when unknown
    if (processors < 1) return 1;
    return processors < kMaxJobs ? processors : kMaxJobs;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // The locale's encoding tells the progress line how wide a name is on the terminal.
    std::setlocale(LC_CTYPE, "");
#endif
    const ParsedCommand command = ParseCommand(CommandArguments(argc, argv), DefaultJobs());
    const ConvertOptions& options = command.options;
    switch (command.kind) {
        case CommandKind::ShowHelp:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case CommandKind::ShowVersion:
            std::puts("rastrel-convert 1.00");
            return 0;
        case CommandKind::UsageError:
            return UsageError(command.error);
        case CommandKind::Convert:
            break;
    }
    if (ReadsStandardInput(options)) return ConvertStandardStreams(options);
    // A missing folder would fail every file alike; saying so once is clearer.
    if (!options.outputFolder.empty() && !IsFolder(options.outputFolder.c_str()))
        return UsageError("there is no folder named " + options.outputFolder + " (for -o)");
    return ConvertFiles(options);
}
