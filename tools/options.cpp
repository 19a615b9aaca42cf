#include "options.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "rastrel/conversion_outcome.h"
#include "rastrel/pnm_variants.h"
#include "rastrel/threshold.h"

namespace {

enum class OptionId { Format, Plain, Threshold, OutputFolder, Jobs, Quiet, Help, Version, AllBitmaps };

// The binary variants, which the names of the kinds stand for, as netpbm writes them by default:
// "pbm, pgm or ppm" by their kinds' names, "P4, P5 and P6" by their magic numbers.
std::string BinaryVariants(bool byMagic, const char* last) {
    std::string listed;
    for (const PnmVariant& variant : kPnmVariants) {
        if (!variant.binary) continue;
        if (!listed.empty()) listed += &variant == &kPnmVariants[kPnmVariantCount - 1] ? last : ", ";
        listed += byMagic ? variant.magic : variant.suffix;
    }
    return listed;
}

// "P1 to P6, 1 to 6, pbm, pgm or ppm": what -f takes.
std::string FormatRange() {
    return std::string(kPnmVariants[0].magic) + " to " + kPnmVariants[kPnmVariantCount - 1].magic +
           ", 1 to " + std::to_string(kPnmVariantCount) + ", " + BinaryVariants(false, " or ");
}

// -t takes digits only, no sign.
static_assert(kMinimumThreshold == 0);

// "0 to 255": what -t takes.
std::string ThresholdRange() {
    return std::to_string(kMinimumThreshold) + " to " + std::to_string(kMaximumThreshold);
}

// "P1 ASCII PBM, P2 ASCII PGM, ...", broken into lines that stay within 80 columns once each
// is indented under its option.
std::string VariantList(std::size_t indent) {
    // variants is the text returned; line only mirrors its current last line, indent included, to
    // measure the width.
    std::string variants, line(indent, ' ');
    for (const PnmVariant& variant : kPnmVariants) {
        const std::string item = std::string(variant.magic) + " " + variant.description;
        const bool first = &variant == &kPnmVariants[0];
        // The 2 is for the separator and the 1 for a comma that may follow. With an indent of 27
        // and items of 12 characters, three items reach column 67 and a fourth would need 82, so
        // it starts a new line.
        if (!first && line.size() + 2 + item.size() + 1 > 80) {
            // No indent is written after the break, because OptionHelp adds it after every
            // newline.
            variants += ",\n";
            line.assign(indent, ' ');
        } else if (!first) {
            variants += ", ";
            line += ", ";
        }
        variants += item;
        line += item;
    }
    return variants;
}

// Where every option's help begins, and its further lines.
constexpr std::size_t kHelpColumn = 27;

// The help of each option: lines broken by hand, each further one indented to kHelpColumn.
std::string FormatHelp() {
    return FormatRange() + " (default " + kPnmVariants[ConvertOptions{}.format - 1].magic + "):\n" +
           VariantList(kHelpColumn) + ";\n" + BinaryVariants(false, " and ") + " are " +
           BinaryVariants(true, " and ");
}
std::string PlainHelp() {
    return "the ASCII variant of the kind chosen: P4 becomes P1,\n"
           "P5 P2 and P6 P3";
}
std::string ThresholdHelp() {
    return ThresholdRange() + " (default " + std::to_string(kDefaultThreshold) +
           "): for P1 and P4, a pixel whose\n"
           "gray level is at or below N is black";
}
std::string OutputFolderHelp() {
    return "write the outputs into DIR (which must exist)\n"
           "instead of beside their inputs";
}
std::string JobsHelp() {
    return "convert N files at a time (default: one per\n"
           "processor; at most " +
           std::to_string(kMaxJobs) + ", a larger N counts as " + std::to_string(kMaxJobs) +
           ");\n"
           "the outputs and messages are the same for every N";
}
std::string QuietHelp() {
    return "no warnings, no progress line, and a summary only\n"
           "when a file failed; failures are still shown";
}
std::string AllBitmapsHelp() {
    return "also read 16/32-bit, RLE, top-down and OS/2 bitmaps";
}
std::string HelpHelp() {
    return "show this text";
}
std::string VersionHelp() {
    return "show the version";
}

// The help is a function rather than a text, so that the table can be constexpr while the texts
// are built from the limits and defaults at run time.
struct OptionName {
    char shortName;  // '\0': long form only
    std::string_view longName;
    std::string_view valueName;  // empty: the option takes no value
    OptionId id;
    std::string (*help)();
};

// The options, in the order --help lists them.
constexpr OptionName kOptions[] = {
    {'f', "format", "FORMAT", OptionId::Format, FormatHelp},
    {'\0', "plain", "", OptionId::Plain, PlainHelp},
    {'t', "threshold", "N", OptionId::Threshold, ThresholdHelp},
    {'o', "output-dir", "DIR", OptionId::OutputFolder, OutputFolderHelp},
    {'j', "jobs", "N", OptionId::Jobs, JobsHelp},
    {'q', "quiet", "", OptionId::Quiet, QuietHelp},
    {'a', "all-bitmaps", "", OptionId::AllBitmaps, AllBitmapsHelp},
    {'h', "help", "", OptionId::Help, HelpHelp},
    {'\0', "version", "", OptionId::Version, VersionHelp},
};

bool TakesValue(const OptionName& option) {
    return !option.valueName.empty();
}

// "  -t, --threshold=N        0 to 255 ...", one line or more.
std::string OptionHelp(const OptionName& option) {
    // Both beginnings are eight columns wide, so the long names line up whether or not there is a
    // short one.
    std::string text = option.shortName != '\0' ? std::string("  -") + option.shortName + ", --" : "      --";
    text.append(option.longName);
    if (TakesValue(option)) text.append("=").append(option.valueName);
    // At least two spaces part the names from the help. "  -o, --output-dir=FOLDER" takes 25
    // columns and so just reaches kHelpColumn; a longer head would push its first help line to the
    // right.
    text.resize(std::max(text.size() + 2, kHelpColumn), ' ');
    for (const char c : option.help()) {
        text += c;
        if (c == '\n') text.append(kHelpColumn, ' ');
    }
    return text + "\n";
}

const OptionName* FindShort(char c) {
    for (const OptionName& option : kOptions) {
        // The test for '\0' keeps a NUL character from finding an option that has no short name.
        if (option.shortName != '\0' && option.shortName == c) return &option;
    }
    return nullptr;
}

// The long option that name is, or the only one it begins; null when none or several match.
const OptionName* FindLong(std::string_view name, bool& ambiguous) {
    ambiguous = false;
    const OptionName* found = nullptr;
    for (const OptionName& option : kOptions) {
        // A full name wins at once, even if it also begins another option's name.
        if (option.longName == name) return &option;
        // "--q" finds quiet this way. The names in the table all begin with different letters, so
        // only an empty name, as in "--=4", is ambiguous.
        if (option.longName.substr(0, name.size()) == name) {
            if (found) ambiguous = true;
            found = &option;
        }
    }
    return ambiguous ? nullptr : found;
}

// A decimal number of digits only, no sign; false when it is not one or exceeds limit.
bool ParseBoundedNumber(std::string_view text, unsigned limit, unsigned& value) {
    if (text.empty()) return false;
    unsigned number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so a long number cannot overflow: with a limit of 255, "99999"
        // is refused at its third digit. value is left alone on failure.
        if (number > limit) return false;
    }
    value = number;
    return true;
}

// A decimal number of digits only, no sign, any length: one beyond limit is limit + 1.
bool ParseSaturatedNumber(std::string_view text, unsigned& value) {
    constexpr unsigned kLimit = 1000000;
    unsigned number = 0;
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // At most 1000000 * 10 + 9 is reached before the number is pinned, well within 32 bits.
        // The loop still goes on to the end, so that a letter after many digits is refused.
        number = number > kLimit ? kLimit + 1 : number * 10 + static_cast<unsigned>(c - '0');
    }
    value = number;
    return true;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// A variant's magic number in either case ("P4", "p4"), its code alone ("4"), or the name of
// its kind in any case ("pgm", "PGM"), which is the binary variant of that kind.
bool ParseFormat(std::string_view text, int& format) {
    for (const PnmVariant& variant : kPnmVariants) {
        if (variant.binary && EqualIgnoringCase(text, variant.suffix)) {
            format = variant.format;
            return true;
        }
    }
    if (!text.empty() && (text[0] == 'P' || text[0] == 'p')) text.remove_prefix(1);
    for (const PnmVariant& variant : kPnmVariants) {
        if (text == std::string_view(variant.magic).substr(1)) {
            format = variant.format;
            return true;
        }
    }
    return false;
}

// The ASCII variant of format's kind: P4 gives P1, and an ASCII variant itself.
int PlainFormat(int format) {
    for (const PnmVariant& variant : kPnmVariants) {
        if (!variant.binary && variant.encoding == VariantOf(format).encoding) return variant.format;
    }
    return format;
}

class CommandParser {
public:
    CommandParser(const std::vector<CommandArgument>& arguments, unsigned defaultJobs,
                  bool standardInputIsTerminal)
        : arguments_(arguments), standardInputIsTerminal_(standardInputIsTerminal) {
        result_.options.jobs = defaultJobs;
    }

    ParsedCommand Parse() {
        bool optionsEnded = false;
        for (next_ = 0; next_ < arguments_.size() && Going();) {
            const CommandArgument& argument = arguments_[next_++];
            const std::string& text = argument.bytes;
#ifdef _WIN32
            // As Windows programs take it; no file can be named "/?" on Windows.
            if (!optionsEnded && text == "/?") {
                result_.kind = CommandKind::ShowHelp;
                break;
            }
#endif
            if (optionsEnded || text.size() < 2 || text[0] != '-') {
                result_.options.files.push_back(argument);
            } else if (text == "--") {
                optionsEnded = true;
            } else if (text[1] == '-') {
                ParseLong(std::string_view(text).substr(2));
            } else {
                ParseShortCluster(std::string_view(text).substr(1));
            }
        }
        if (Going() && plain_) result_.options.format = PlainFormat(result_.options.format);
        if (Going()) CheckFiles();
        return result_;
    }

private:
    bool Going() const {
        return result_.kind == CommandKind::Convert;
    }

    void Fail(std::string message) {
        result_.kind = CommandKind::UsageError;
        result_.error = std::move(message);
    }

    // "--name" or "--name=value"; the value may also be the next argument.
    void ParseLong(std::string_view body) {
        // Without an equals sign this is npos, and the substr below then takes the whole body as
        // the name.
        const std::size_t equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        bool ambiguous = false;
        const OptionName* option = FindLong(name, ambiguous);
        if (!option) {
            Fail((ambiguous ? "ambiguous option: --" : "unknown option: --") + std::string(name));
            return;
        }
        // Messages give the full name even when it was shortened: "--thr=300" is reported as a bad
        // threshold for --threshold.
        const std::string shown = "--" + std::string(option->longName);
        if (!TakesValue(*option)) {
            if (equals != std::string_view::npos) return Fail("option " + shown + " takes no value");
            return Apply(*option, shown, {});
        }
        // "--output-dir=" passes on an empty value, which Apply refuses; it does not reach for the
        // next argument.
        if (equals != std::string_view::npos)
            return Apply(*option, shown, MakeValue(body.substr(equals + 1)));
        if (next_ >= arguments_.size()) return Fail("option " + shown + " needs a value");
        // The next argument is taken whatever it looks like, so "--output-dir -q" names a folder
        // "-q". Moving next_ keeps Parse from reading it again.
        Apply(*option, shown, arguments_[next_++]);
    }

    // "-q", "-qfP4", "-f P4": flags may share one argument; a value is the rest of the argument
    // or else the next one.
    void ParseShortCluster(std::string_view letters) {
        // For "-qfP4", q is applied and the loop goes on; f takes a value, so "P4" goes to it and
        // the cluster ends. Going() stops the loop after a flag such as h, so the letters behind
        // it are not read.
        for (std::size_t i = 0; i < letters.size() && Going(); ++i) {
            const OptionName* option = FindShort(letters[i]);
            const std::string shown{'-', letters[i]};
            if (!option) return Fail("unknown option: " + shown);
            if (!TakesValue(*option)) {
                Apply(*option, shown, {});
                continue;
            }
            if (i + 1 < letters.size()) return Apply(*option, shown, MakeValue(letters.substr(i + 1)));
            if (next_ >= arguments_.size()) return Fail("option " + shown + " needs a value");
            return Apply(*option, shown, arguments_[next_++]);
        }
    }

    // A value glued to its option lies in the same argument, so it is as exact as that one.
    CommandArgument MakeValue(std::string_view bytes) const {
        // Must be called before next_ moves again, while next_ - 1 is still the argument that
        // holds the option.
        return {std::string(bytes), arguments_[next_ - 1].exact};
    }

    void Apply(const OptionName& option, const std::string& shown, const CommandArgument& value) {
        ConvertOptions& options = result_.options;
        const std::string& text = value.bytes;
        unsigned number = 0;
        switch (option.id) {
            case OptionId::Format:
                if (!ParseFormat(text, options.format))
                    Fail("bad format for " + shown + ": '" + text + "' (" + FormatRange() + ")");
                break;
            case OptionId::Threshold:
                if (ParseBoundedNumber(text, kMaximumThreshold, number)) {
                    options.threshold = static_cast<int>(number);
                    options.thresholdGiven = true;
                } else {
                    Fail("bad threshold for " + shown + ": '" + text + "' (" + ThresholdRange() + ")");
                }
                break;
            case OptionId::Jobs:
                if (ParseSaturatedNumber(text, number) && number >= 1) {
                    options.jobs = number < kMaxJobs ? number : kMaxJobs;
                } else {
                    Fail("bad number of jobs for " + shown + ": '" + text + "' (a number from 1)");
                }
                break;
            case OptionId::OutputFolder:
                if (text.empty()) {
                    Fail("option " + shown + " needs a folder name");
                } else if (!value.exact) {
                    Fail("the folder name for " + shown + " " + kNotInSystemCodePage + ": " + text);
                } else {
                    options.outputFolder = text;
                }
                break;
            case OptionId::Plain:
                plain_ = true;
                break;
            case OptionId::Quiet:
                options.quiet = true;
                break;
            case OptionId::Help:
                result_.kind = CommandKind::ShowHelp;
                break;
            case OptionId::Version:
                result_.kind = CommandKind::ShowVersion;
                break;
            case OptionId::AllBitmaps:
                options.allBitmaps = true;
                break;
        }
    }

    void CheckFiles() {
        ConvertOptions& options = result_.options;
        if (options.files.empty()) {
            // As a filter reads what is piped or redirected into it; typed at a terminal, the
            // command more likely lacks its files than waits for a bitmap from the keyboard.
            if (standardInputIsTerminal_) return Fail("no file given");
            options.files.push_back({"-", true});
        }
        bool standardInput = false;
        for (const CommandArgument& file : options.files)
            standardInput = standardInput || file.bytes == "-";
        if (standardInput && options.files.size() > 1)
            return Fail("- (standard input) must be the only FILE");
        if (standardInput && !options.outputFolder.empty())
            return Fail("-o cannot be used with - (the output goes to standard output)");
    }

    const std::vector<CommandArgument>& arguments_;
    bool standardInputIsTerminal_;
    bool plain_ = false;  // --plain: applied once every -f is read, whatever their order
    std::size_t next_ = 0;
    ParsedCommand result_;
};

}  // namespace

std::string UsageText() {
    std::string text =
        "usage: rastrel-convert [OPTION]... FILE...\n"
        "       rastrel-convert [OPTION]... [-]  < BITMAP > PNM\n"
        "Converts each bitmap FILE into a PNM file beside it (photo.bmp gives photo.pgm).\n"
        "With - as the only FILE, or no FILE and standard input not a terminal, reads a\n"
        "bitmap from standard input and writes the PNM file to standard output.\n";
    for (const OptionName& option : kOptions)
        text += OptionHelp(option);
    return text +
           "Exit status: 0 when every file converted, 1 when any failed, 2 on a usage error,\n"
           "128+N when stopped by the signal N (130 for Ctrl+C).\n";
}

ParsedCommand ParseCommand(const std::vector<CommandArgument>& arguments, unsigned defaultJobs,
                           bool standardInputIsTerminal) {
    return CommandParser(arguments, defaultJobs, standardInputIsTerminal).Parse();
}

// P1 and P4 are the bitmap formats, black or white per pixel, so only they need a gray level to
// divide the two.
bool UsesThreshold(int format) {
    return format == 1 || format == 4;
}

// Looking at a single file is enough after a successful parse, because CheckFiles refuses "-"
// beside other files.
bool ReadsStandardInput(const ConvertOptions& options) {
    return options.files.size() == 1 && options.files.front().bytes == "-";
}
