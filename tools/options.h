// The companion's command line, read into settings: GNU conventions (options and files in any
// order, short options glued to their values, "--" ending the options, unique prefixes of long
// options).
#pragma once

#include <string>
#include <vector>

#include "command_arguments.h"
#include "rastrel/threshold.h"

struct ConvertOptions {
    int format = 2;                     // 1 to 6, the digit of the PNM magic number (--plain applied)
    int threshold = kDefaultThreshold;  // kMinimumThreshold to kMaximumThreshold, for P1 and P4
    bool thresholdGiven = false;        // -t was on the command line
    std::string outputFolder;           // empty: every output lies beside its input
    unsigned jobs = 1;
    bool quiet = false;                  // no warnings and no progress; failures are still reported
    bool allBitmaps = false;             // every kind of bitmap, not only those the window reads
    std::vector<CommandArgument> files;  // "-" alone: standard input to standard output
};

enum class CommandKind { Convert, ShowHelp, ShowVersion, UsageError };

struct ParsedCommand {
    CommandKind kind = CommandKind::Convert;
    ConvertOptions options;
    std::string error;  // for UsageError: what is wrong, one line without the program's name
};

// Reads the arguments after the program's name; defaultJobs is what -j is when not given. With no
// FILE, standard input is read as "-" reads it, unless it is a terminal: then no FILE is a usage
// error.
ParsedCommand ParseCommand(const std::vector<CommandArgument>& arguments, unsigned defaultJobs,
                           bool standardInputIsTerminal = true);

// Whether the files are the single "-" that makes the program a filter.
bool ReadsStandardInput(const ConvertOptions& options);

// Most worker threads a run uses; a larger -j is taken as this many. Each job holds a few MiB of
// buffers and a thread's stack, and the 32-bit Windows program has 4 GiB of address space for
// all of them; more jobs than this would not convert faster on any disk.
constexpr unsigned kMaxJobs = 64;

// Whether format (1 to 6) uses the threshold: only the black-and-white variants do.
bool UsesThreshold(int format);

// The --help text, made from the option table that the parser reads too.
std::string UsageText();
