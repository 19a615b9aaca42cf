// rastrel-convert: the converter's engine on the command line, for scripts and for many files.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "batch.h"
#include "command_arguments.h"
#include "console_text.h"
#include "conversion_plan.h"
#include "interruption.h"
#include "options.h"
#include "output_names.h"
#include "progress.h"
#include "rastrel/convert_file.h"
#include "rastrel/file_names.h"
#include "rastrel/name_bytes.h"
#include "repeated_files.h"
#include "terminal_text.h"
#ifdef _WIN32
#include "windows_arguments.h"
#endif

namespace {

// Which of standard input, output and error were closed when the program started.
struct ClosedStreams {
    bool input = false, output = false, errors = false;
};

// A closed standard stream is opened on the null device, so that no file the run opens takes
// its number: a warning written to "standard error" would otherwise land in an output file.
ClosedStreams OpenClosedStandardStreams() {
    ClosedStreams closed;
    bool* const flags[] = {&closed.input, &closed.output, &closed.errors};
#ifdef _WIN32
    std::FILE* const streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd < 3; ++fd) {
        // -1: no handle; -2: the runtime's mark for a stream with no console or handle behind it.
        const intptr_t handle = _get_osfhandle(fd);
        if (handle != -1 && handle != -2) continue;
        *flags[fd] = true;
        std::freopen("NUL", fd == 0 ? "rb" : "wb", streams[fd]);
    }
#else
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *flags[fd] = true;
        // The lowest free number is fd itself, the lower ones being open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
#endif
    return closed;
}

ClosedStreams closedAtStart;
bool messageLost = false;  // a failure or a warning for standard error could not be written

// Every line for standard error goes through here: whatever it quotes (names, arguments) is
// escaped, so that nothing in it reaches the terminal as a control sequence. A line that only
// sums up (matters false) may be lost without the run failing.
void Say(const std::string& line, bool matters = true) {
    const std::string shown = EscapeForTerminal(line) + "\n";
    errno = 0;
    const bool written = !closedAtStart.errors && WriteText(stderr, shown) && std::fflush(stderr) == 0;
    if (written || !matters) return;
    messageLost = true;
    // A pipe that nobody reads any more (2>&1 | head -1): nothing the run says from now on would
    // reach anyone, so it ends here, failed, with the outputs already in place.
    if (errno == EPIPE) EndRunNow(1);
}

int UsageError(const std::string& message) {
    Say("rastrel-convert: " + message);
    Say("Try 'rastrel-convert --help'.");
    return 2;
}

// --help and --version: their text is what was asked for, so failing to write it fails.
int WriteToStandardOutput(const std::string& text) {
    errno = 0;
    const bool written = !closedAtStart.output && WriteText(stdout, text) && std::fflush(stdout) == 0;
    if (written) return 0;
    const int error = closedAtStart.output ? EBADF : errno;
    Say(std::string("rastrel-convert: write error") +
        (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
    return 1;
}

void PrintLines(const FileReport& report) {
    for (const std::string& line : report.lines)
        Say(line);
}

// "converted N of M files" after a run of several files, or after any failure: a run of one
// file that converts says nothing, as a filter or cp would, and -q keeps quiet on success.
int Summarise(std::size_t converted, std::size_t total, bool quiet) {
    const bool failed = converted != total;
    if (failed || (total > 1 && !quiet))
        Say("rastrel-convert: converted " + std::to_string(converted) + " of " + std::to_string(total) +
                (total == 1 ? " file" : " files"),
            failed);
    if (failed) return 1;
    // A warning that could not be written: the caller cannot tell what happened.
    return messageLost ? 1 : 0;
}

// "-": a filter from standard input to standard output.
int ConvertStandardStreams(const ConvertOptions& options) {
    if (closedAtStart.input || closedAtStart.output) {
        // Reading the null device, or writing it, would only look like a conversion.
        ConversionOutcome closed;
        closed.failure =
            closedAtStart.input ? ConversionFailure::CannotOpenInput : ConversionFailure::CannotCreateOutput;
        closed.systemError = EBADF;
        PrintLines(ReportOutcome("-", closed, options.quiet));
        return Summarise(0, 1, options.quiet);
    }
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
    return Summarise(report.converted ? 1 : 0, 1, options.quiet);
}

int ConvertFiles(const ConvertOptions& options) {
    RemoveUnfinishedOutputsWhenStopped();
    const std::vector<PlannedFile> plan = PlanConversions(options);
    ProgressLine progress(stderr, closedAtStart.errors ? TerminalTraits{} : StandardErrorTraits(),
                          !options.quiet);
    std::size_t converted = 0;
    OrderedRun run;
    run.convert = [&](std::size_t index) { return ConvertPlannedFile(plan[index], options); };
    run.waiting = [&](std::size_t index) {
        progress.Show(index + 1, plan.size(), EscapeForTerminal(plan[index].input));
    };
    run.deliver = [&](std::size_t, const FileReport& report) {
        if (!report.lines.empty()) progress.Clear();
        PrintLines(report);
        if (report.converted) ++converted;
    };
    RunInOrder(plan.size(), options.jobs, run);
    progress.Clear();
    return Summarise(converted, plan.size(), options.quiet);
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

// Whether standard input is a terminal, where no FILE means files were forgotten rather than
// a bitmap piped in. On Windows the null device counts as one too: it holds no bitmap either.
bool StandardInputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) == 1;
#endif
}

unsigned DefaultJobs() {
    const unsigned processors = std::thread::hardware_concurrency();  // 0 when unknown
    if (processors < 1) return 1;
    return processors < kMaxJobs ? processors : kMaxJobs;
}

std::string VariantName(int format) {
    return "P" + std::to_string(format);
}

}  // namespace

int main(int argc, char** argv) {
    closedAtStart = OpenClosedStandardStreams();
#ifdef _WIN32
    // Names taken wide and carried in UTF-8, so that every name Windows can hold is converted
    // under its own name; a console shows them through WriteConsoleW (console_text.h).
    SpellNamesIn(NameBytes::Utf8);
#else
    // The locale's encoding tells which bytes of a name are characters a terminal shows, and
    // how wide the progress line is.
    std::setlocale(LC_CTYPE, "");
#endif
    ParsedCommand command =
        ParseCommand(CommandArguments(argc, argv), DefaultJobs(), StandardInputIsTerminal());
    ConvertOptions& options = command.options;
    switch (command.kind) {
        case CommandKind::ShowHelp:
            return WriteToStandardOutput(UsageText());
        case CommandKind::ShowVersion:
            return WriteToStandardOutput("rastrel-convert " RASTREL_VERSION "\n");
        case CommandKind::UsageError:
            return UsageError(command.error);
        case CommandKind::Convert:
            break;
    }
    if (options.thresholdGiven && !UsesThreshold(options.format) && !options.quiet)
        Say("rastrel-convert: warning: -t is used only by P1 and P4, not by " + VariantName(options.format));
    if (ReadsStandardInput(options)) return ConvertStandardStreams(options);
    // A missing folder would fail every file alike; saying so once is clearer.
    const std::string& folder = options.outputFolder;
    if (!folder.empty() && !IsFolder(folder.c_str())) {
        const bool exists = IdentityOfPath(folder.c_str()).known;
        return UsageError(exists ? folder + " is not a folder (for -o)"
                                 : "there is no folder named " + folder + " (for -o)");
    }
    options.files = WithoutRepeatedFiles(options.files, options.format, options.outputFolder);
    return ConvertFiles(options);
}
