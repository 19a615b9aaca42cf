// The command line read into options: every way of writing each option, and what is refused.
#include "options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rastrel/threshold.h"

namespace {

// Marks each text as exact, so only the tests about names that the system code page cannot hold
// have to spell out the mark.
std::vector<CommandArgument> Exact(const std::vector<std::string>& texts) {
    std::vector<CommandArgument> arguments;
    for (const std::string& text : texts)
        arguments.push_back({text, true});
    return arguments;
}

// Drops the marks and keeps the order, so comparing the result with a list checks the sequence of
// the files as well as their names.
std::vector<std::string> FileNames(const ConvertOptions& options) {
    std::vector<std::string> names;
    for (const CommandArgument& file : options.files)
        names.push_back(file.bytes);
    return names;
}

// Passed to ParseCommand as the number of jobs to use without -j. It differs from what the -j
// cases below expect (1, 4, 64 and the cap), so a row that expects it shows that the passed
// default came through.
constexpr unsigned kDefaultJobs = 6;

// One command line and the options it must give. The rows are filled by position, so a field added
// or moved here changes the meaning of every row in the table.
struct AcceptedCase {
    std::vector<std::string> arguments;
    int format;
    int threshold;
    unsigned jobs;
    bool quiet;
    std::string outputFolder;
    std::vector<std::string> files;
};

// Each row states all the compared options, not just the one it is about, so an option that
// disturbs another shows up too.
TEST(Options, EveryWayOfWritingAnOption) {
    // Without options the format is 2 and the threshold 128. --plain turns a binary variant into
    // the ASCII one of its kind: pbm is 4 and becomes 1, pgm 5 becomes 2, P6 becomes 3. A variant
    // that is already ASCII stays as it is, so P3 with --plain is still 3. In "-qj4" the q takes
    // no value, so reading goes on to j, which takes the remaining "4".
    const AcceptedCase kCases[] = {
        {{"a.bmp"}, 2, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-f", "P4", "a.bmp"}, 4, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-fp3", "a.bmp"}, 3, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-f6", "a.bmp"}, 6, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"--format=P1", "a.bmp"}, 1, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"--format", "5", "a.bmp"}, 5, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"--form=p5", "a.bmp"}, 5, 128, kDefaultJobs, false, "", {"a.bmp"}},  // a unique prefix
        {{"-t", "0", "a.bmp"}, 2, 0, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-t255", "--threshold=07", "a.bmp"}, 2, 7, kDefaultJobs, false, "", {"a.bmp"}},  // the last counts
        {{"-j", "1", "a.bmp"}, 2, 128, 1, false, "", {"a.bmp"}},
        {{"--jobs=64", "a.bmp"}, 2, 128, 64, false, "", {"a.bmp"}},
        {{"--jobs=65", "a.bmp"}, 2, 128, kMaxJobs, false, "", {"a.bmp"}},  // more counts as the most
        {{"-j", "99999999999999999999", "a.bmp"}, 2, 128, kMaxJobs, false, "", {"a.bmp"}},
        {{"-q", "a.bmp"}, 2, 128, kDefaultJobs, true, "", {"a.bmp"}},
        {{"--quiet", "a.bmp"}, 2, 128, kDefaultJobs, true, "", {"a.bmp"}},
        {{"-qj4", "-qf1", "a.bmp"}, 1, 128, 4, true, "", {"a.bmp"}},  // a flag, then a value glued on
        {{"-o", "out", "a.bmp"}, 2, 128, kDefaultJobs, false, "out", {"a.bmp"}},
        {{"-oout", "--output-dir=other", "a.bmp"}, 2, 128, kDefaultJobs, false, "other", {"a.bmp"}},
        {{"a.bmp", "-f5", "b.bmp", "-q"}, 5, 128, kDefaultJobs, true, "", {"a.bmp", "b.bmp"}},  // in any
                                                                                                // order
        {{"--", "-f5", "--"}, 2, 128, kDefaultJobs, false, "", {"-f5", "--"}},
        {{"-"}, 2, 128, kDefaultJobs, false, "", {"-"}},
        // The kinds' names are the binary variants, in any case; --plain the ASCII ones, in any
        // order with -f.
        {{"-f", "pbm", "a.bmp"}, 4, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"--format=PGM", "a.bmp"}, 5, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-fPpM", "a.bmp"}, 6, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"--plain", "-f", "pbm", "a.bmp"}, 1, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-f", "pgm", "--plain", "a.bmp"}, 2, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-f", "P6", "--pl", "a.bmp"}, 3, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"-f", "P3", "--plain", "a.bmp"}, 3, 128, kDefaultJobs, false, "", {"a.bmp"}},
        {{"--plain", "a.bmp"}, 2, 128, kDefaultJobs, false, "", {"a.bmp"}},
    };
    for (const AcceptedCase& c : kCases) {
        // The rows have no names; the joined arguments tell which one failed.
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        const ParsedCommand command = ParseCommand(Exact(c.arguments), kDefaultJobs);
        // The options of a refused command say nothing, so the test ends here and prints the
        // parser's error. The rows after it are then not tried.
        ASSERT_EQ(command.kind, CommandKind::Convert) << command.error;
        EXPECT_EQ(command.options.format, c.format);
        EXPECT_EQ(command.options.threshold, c.threshold);
        EXPECT_EQ(command.options.jobs, c.jobs);
        EXPECT_EQ(command.options.quiet, c.quiet);
        EXPECT_EQ(command.options.outputFolder, c.outputFolder);
        EXPECT_EQ(FileNames(command.options), c.files);
    }
}

// Covers the short form, the long form, a shortened long form and the letter inside a cluster.
TEST(Options, AllBitmapsIsAFlagOffByDefault) {
    EXPECT_FALSE(ParseCommand(Exact({"a.bmp"}), 1).options.allBitmaps);
    // The type of the outer list is written out because nested braces alone give the loop no type
    // to deduce. The temporary list lives until the loop ends.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-a", "a.bmp"}, {"--all-bitmaps", "a.bmp"}, {"--all", "a.bmp"}, {"-qaf4", "a.bmp"}}) {
        const ParsedCommand command = ParseCommand(Exact(arguments), 1);
        ASSERT_EQ(command.kind, CommandKind::Convert) << arguments[0];
        EXPECT_TRUE(command.options.allBitmaps) << arguments[0];
    }
    // The same cluster must also hand "4" to f: two flags in front of it do not keep it from
    // taking its value.
    EXPECT_EQ(ParseCommand(Exact({"-qaf4", "a.bmp"}), 1).options.format, 4);
    // A flag given a value is refused, not read as a yes.
    EXPECT_EQ(ParseCommand(Exact({"--all-bitmaps=yes", "a.bmp"}), 1).kind, CommandKind::UsageError);
}

// Help is found after a file name, from a shortened --he and inside a cluster. A format that would
// be refused by itself, P9, does not turn a request already made into a usage error.
TEST(Options, HelpAndVersionWinOverTheRest) {
    EXPECT_EQ(ParseCommand(Exact({"a.bmp", "--help"}), 1).kind, CommandKind::ShowHelp);
    EXPECT_EQ(ParseCommand(Exact({"--he"}), 1).kind, CommandKind::ShowHelp);
    EXPECT_EQ(ParseCommand(Exact({"-h"}), 1).kind, CommandKind::ShowHelp);
    EXPECT_EQ(ParseCommand(Exact({"-qh", "-f", "P9"}), 1).kind, CommandKind::ShowHelp);
#ifdef _WIN32
    // As Windows programs take it; natively "/?" is a name like any other.
    EXPECT_EQ(ParseCommand(Exact({"/?"}), 1).kind, CommandKind::ShowHelp);
    // After "--" the same text is a file name, so such a file can still be converted.
    EXPECT_EQ(ParseCommand(Exact({"--", "/?"}), 1).kind, CommandKind::Convert);
#else
    EXPECT_EQ(ParseCommand(Exact({"/?"}), 1).kind, CommandKind::Convert);
#endif
    EXPECT_EQ(ParseCommand(Exact({"-q", "--version", "-f", "P9"}), 1).kind, CommandKind::ShowVersion);
}

// Each refusal names what is wrong, so that the user sees which argument to fix.
TEST(Options, UsageErrorsNameTheirCause) {
    // The second member must occur in the error text. Short values are given with their quotes,
    // since a bare P or 0 could match some other part of the message. "-qx" must name "-x", the
    // letter at fault and not the cluster. "-t -1" shows that the argument after an option is its
    // value even with a leading dash. A huge number is refused for -t, while for -j it counts as
    // the cap.
    const std::pair<std::vector<std::string>, const char*> kCases[] = {
        {{"-x", "a.bmp"}, "-x"},
        {{"-qx", "a.bmp"}, "-x"},
        {{"--colour", "a.bmp"}, "--colour"},
        {{"-f", "P0", "a.bmp"}, "P0"},
        {{"-f", "P", "a.bmp"}, "'P'"},
        {{"-f", "-", "a.bmp"}, "'-'"},
        {{"--format=P12", "a.bmp"}, "P12"},
        {{"--format=", "a.bmp"}, "''"},
        {{"-f", "pgmx", "a.bmp"}, "pgmx"},
        {{"-f", "pnm", "a.bmp"}, "pnm"},
        {{"-f", "Ppgm", "a.bmp"}, "Ppgm"},
        {{"--plain=yes", "a.bmp"}, "--plain"},
        {{"-t", "256", "a.bmp"}, "256"},
        {{"-t", "-1", "a.bmp"}, "-1"},
        {{"-t", "1e2", "a.bmp"}, "1e2"},
        {{"-t", "99999999999999999999", "a.bmp"}, "99999999999999999999"},
        {{"-j0", "a.bmp"}, "'0'"},
        {{"-j4f1", "a.bmp"}, "'4f1'"},  // a value is all the rest of its argument
        {{"-j", "-4", "a.bmp"}, "'-4'"},
        {{"--quiet=1", "a.bmp"}, "--quiet"},
        {{"a.bmp", "-t"}, "-t"},
        {{"a.bmp", "--output-dir"}, "--output-dir"},
        {{"--output-dir=", "a.bmp"}, "--output-dir"},
        {{}, "no file"},
        {{"-q", "--"}, "no file"},  // standard input a terminal, as ParseCommand takes by default
        {{"-", "-"}, "only FILE"},
        {{"a.bmp", "-"}, "only FILE"},
        {{"-o", "out", "-"}, "-o"},
    };
    for (const auto& [arguments, cause] : kCases) {
        SCOPED_TRACE(cause);
        const ParsedCommand command = ParseCommand(Exact(arguments), kDefaultJobs);
        ASSERT_EQ(command.kind, CommandKind::UsageError);
        // Only a part of the message is compared, so the rest of its wording can change without
        // touching the table.
        EXPECT_NE(command.error.find(cause), std::string::npos) << command.error;
    }
}

// No FILE with standard input no terminal is "-"; with it a terminal, a usage error.
TEST(Options, NoFileIsStandardInputUnlessItIsATerminal) {
    // Both lines name no file: the first is empty, the second has only a flag and the end of the
    // options. The third argument of ParseCommand says whether standard input is a terminal.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"-q", "--"}}) {
        const ParsedCommand piped = ParseCommand(Exact(arguments), 1, false);
        ASSERT_EQ(piped.kind, CommandKind::Convert) << piped.error;
        EXPECT_TRUE(ReadsStandardInput(piped.options));
        EXPECT_EQ(ParseCommand(Exact(arguments), 1, true).kind, CommandKind::UsageError);
    }
    // A named file stays the only input even when standard input is no terminal.
    EXPECT_EQ(FileNames(ParseCommand(Exact({"a.bmp"}), 1, false).options), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(ParseCommand(Exact({"-o", "out"}), 1, false).kind, CommandKind::UsageError);  // -o with "-"
}

// A name the system code page cannot hold stays marked as such: a file fails on its own, a
// folder for -o cannot be used at all.
TEST(Options, InexactNamesKeepTheirMark) {
    // The inexact name does not stop the run: both files are kept in order, each with its own
    // mark.
    const ParsedCommand files = ParseCommand({{"a.bmp", true}, {"b?.bmp", false}}, 1);
    ASSERT_EQ(files.kind, CommandKind::Convert);
    ASSERT_EQ(files.options.files.size(), 2u);
    EXPECT_TRUE(files.options.files[0].exact);
    EXPECT_FALSE(files.options.files[1].exact);

    // As a separate argument the folder carries its own mark, though "-o" is exact. Glued on, as
    // in the next check, the mark belongs to the whole argument and must count for the folder in
    // it.
    EXPECT_EQ(ParseCommand({{"-o", true}, {"d?r", false}, {"a.bmp", true}}, 1).kind, CommandKind::UsageError);
    EXPECT_EQ(ParseCommand({{"--output-dir=d?r", false}, {"a.bmp", true}}, 1).kind, CommandKind::UsageError);
}

// -t is remembered as given, so that the program can say when the variant does not use it.
TEST(Options, ThresholdKnowsWhetherItWasGiven) {
    EXPECT_FALSE(ParseCommand(Exact({"a.bmp"}), 1).options.thresholdGiven);
    // 128 is also the default, so the value alone could not tell this command from the one without
    // -t.
    EXPECT_TRUE(ParseCommand(Exact({"-t128", "a.bmp"}), 1).options.thresholdGiven);
    EXPECT_TRUE(UsesThreshold(1));
    EXPECT_TRUE(UsesThreshold(4));
    for (const int format : {2, 3, 5, 6})
        EXPECT_FALSE(UsesThreshold(format)) << format;
}

// Reads in binary, so the searches see the bytes as stored, line ends included. A file that cannot
// be opened gives an empty string, which is why the callers check for that first.
std::string SourceText(const std::string& relativePath) {
    std::ifstream in(std::string(RASTREL_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The threshold's range and start are defined once (threshold.h); the companion reads and
// prints them from there, and the manual page and the read-me, written by hand, must say the
// same.
TEST(Options, TheThresholdsRangeAndDefaultAgreeEverywhere) {
    // The expected phrases are built from the constants. With 0, 255 and 128 the help must contain
    // "0 to 255 (default 128)", so a changed constant fails here until every text follows.
    const std::string low = std::to_string(kMinimumThreshold), high = std::to_string(kMaximumThreshold),
                      start = std::to_string(kDefaultThreshold);
    EXPECT_EQ(ConvertOptions{}.threshold, kDefaultThreshold);
    // Both ends belong to the range.
    for (const std::string& edge : {low, high}) {
        const ParsedCommand accepted = ParseCommand(Exact({"-t", edge, "a.bmp"}), 1);
        ASSERT_EQ(accepted.kind, CommandKind::Convert) << edge;
        EXPECT_EQ(std::to_string(accepted.options.threshold), edge);
    }
    // One past the upper end is refused, and the message must state the range.
    const ParsedCommand beyond =
        ParseCommand(Exact({"-t", std::to_string(kMaximumThreshold + 1), "a.bmp"}), 1);
    ASSERT_EQ(beyond.kind, CommandKind::UsageError);
    EXPECT_NE(beyond.error.find("(" + low + " to " + high + ")"), std::string::npos) << beyond.error;
    EXPECT_NE(UsageText().find(low + " to " + high + " (default " + start + ")"), std::string::npos);

    const std::string page = SourceText("tools/rastrel-convert.1");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("is " + low + " to " + high + "; the default is " + start + "."), std::string::npos);
    const std::string readMe = SourceText("README.md");
    ASSERT_FALSE(readMe.empty());
    // The read-me gives the range in two places with different wording, and each is checked.
    EXPECT_NE(readMe.find("(" + low + " to " + high + ", " + start + " at start)"), std::string::npos);
    EXPECT_NE(readMe.find("`--threshold=N`: " + low + " to " + high + ", default " + start + ";"),
              std::string::npos);
}

// --help, the manual page and the read-me name each option with the same words (--output-dir=DIR
// in all three), and --help gives every exit status the manual page lists.
TEST(Options, HelpUsesTheManualPagesWords) {
    const std::string usage = UsageText(), page = SourceText("tools/rastrel-convert.1"),
                      readMe = SourceText("README.md");
    ASSERT_FALSE(page.empty());
    ASSERT_FALSE(readMe.empty());
    std::size_t options = 0;
    // Finds each long option by the space before its dashes. Stepping over that space puts the
    // position on the first dash, and the option runs up to the next space, so the help must put a
    // space after each one. The next search starts at the option itself but cannot find it again,
    // as its leading space is behind.
    for (std::size_t at = 0; (at = usage.find(" --", at)) != std::string::npos; ++options) {
        at += 1;
        const std::string option = usage.substr(at, usage.find(' ', at) - at);  // "--output-dir=DIR"
        SCOPED_TRACE(option);
        std::string inPage;  // "\-\-output\-dir=\fIDIR"
        // For an option without a value this is npos, which equals no index, so the whole name is
        // copied: "--quiet" becomes "\-\-quiet".
        const std::size_t equals = option.find('=');
        for (std::size_t i = 0; i < option.size(); ++i) {
            if (i == equals) {
                inPage += "=\\fI" + option.substr(i + 1);
                break;
            }
            inPage += option[i] == '-' ? std::string("\\-") : std::string(1, option[i]);
        }
        EXPECT_NE(page.find(inPage), std::string::npos) << inPage;
        // The closing backtick makes the match cover the whole option, so a longer one with the
        // same beginning does not count.
        EXPECT_NE(readMe.find("`" + option + "`"), std::string::npos);
    }
    // Without this, a help text in which the loop found nothing would pass.
    EXPECT_GE(options, 9u);
    EXPECT_EQ(usage.find("FOLDER"), std::string::npos);
    // The manual page's form of each status and the help's. The line end after the digit keeps a
    // longer number from matching.
    const std::pair<const char*, const char*> kStatuses[] = {
        {".B 0\n", ": 0 when"}, {".B 1\n", ", 1 when"}, {".B 2\n", ", 2 on"}};
    for (const auto& [inPage, inUsage] : kStatuses) {
        EXPECT_NE(page.find(inPage), std::string::npos) << inPage;
        EXPECT_NE(usage.find(inUsage), std::string::npos) << inUsage;
    }
    EXPECT_NE(usage.find("128+N"), std::string::npos);
    // The BI macro sets its arguments in bold and italic by turns and joins them, so this prints
    // as 128+N.
    EXPECT_NE(page.find(".BI 128+ N"), std::string::npos);
}

// Every line of --help fits an 80-column terminal without wrapping, and the help names the cap
// on -j.
TEST(Options, UsageFitsEightyColumns) {
    const std::string usage = UsageText();
    ASSERT_FALSE(usage.empty());
    // The loop below measures only lines that end in a line feed; a last line without one would go
    // unchecked.
    EXPECT_EQ(usage.back(), '\n');
    std::size_t start = 0, lines = 0;
    // The length leaves out the line feed: with start 0 and the first line feed at 80, the line
    // has 80 characters and just fits. The next line starts one past it.
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    // Keeps a help text of a few short lines from passing as one that fits.
    EXPECT_GT(lines, 10u);
    EXPECT_NE(usage.find("at most " + std::to_string(kMaxJobs)), std::string::npos);
    EXPECT_NE(usage.find("-h, --help"), std::string::npos);
}

}  // namespace
