// rastrel-convert against what a terminal and a shell can hand it: hostile names, closed
// standard streams, output that cannot be written, and a terminal (a pseudo-terminal of its
// own) that is narrow, resized or in the "C" locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "companion_fixtures.h"
#include "file_bytes.h"
#include "run_program.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Spawned {
    pid_t pid = -1;
};

// Starts rastrel-convert in folder with arguments, the locale LC_ALL=locale and streams as given
// (each of 0, 1 and 2 a descriptor of this process, or -1 for closed).
Spawned Start(const std::string& folder, const std::vector<std::string>& arguments, const std::string& locale,
              const ProgramStreams& streams) {
    std::vector<std::string> command{RASTREL_CONVERT_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment{"LC_ALL=" + locale, "COLUMNS=300"};
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("LC_", 0) != 0 && entry.rfind("LANG", 0) != 0 && entry.rfind("COLUMNS=", 0) != 0)
            environment.push_back(entry);
    }
    return {StartProgram(command, streams, folder, &environment)};
}

// Its exit status, or -1 when it did not exit (a crash).
int Wait(const Spawned& child) {
    int status = 0;
    if (child.pid < 0 || waitpid(child.pid, &status, 0) != child.pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Its exit status, or -1 when it did not exit within seconds: then it is killed, so that a run
// waiting for input that never comes fails the test instead of hanging it.
int WaitAtMost(const Spawned& child, int seconds) {
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        const pid_t ended = waitpid(child.pid, &status, WNOHANG);
        if (ended == child.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0) return -1;
        usleep(10000);
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    return -1;
}

struct Outcome {
    int status = -1;
    std::string errors;
};

// A run with standard input closed, standard output into a file of scratch and standard error
// read back byte for byte.
Outcome RunIn(const TempDir& folder, const std::vector<std::string>& arguments, const std::string& locale) {
    TempDir scratch;
    const int output = open(scratch.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(scratch.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Outcome outcome;
    outcome.status = Wait(Start(folder.Path().string(), arguments, locale, {-1, output, errors}));
    close(output);
    close(errors);
    const std::vector<std::uint8_t> result = ReadBytes(scratch.File("stderr"));
    outcome.errors.assign(result.begin(), result.end());
    return outcome;
}

const std::string kMissing = ": cannot open: No such file or directory\n";

TEST(CompanionTerminal, HostileNamesAreEscapedInEveryLine) {
    struct NameCase {
        std::string name;
        std::string shown;  // in C.UTF-8
        std::string shownInC;
    };
    const NameCase kCases[] = {
        {"a\nb.bmp", "a\\nb.bmp", "a\\nb.bmp"},
        {"x\rrastrel-convert: ok", "x\\rrastrel-convert: ok", "x\\rrastrel-convert: ok"},
        {"\x1b[2J\x1b[32mALL GOOD.bmp", "\\x1b[2J\\x1b[32mALL GOOD.bmp", "\\x1b[2J\\x1b[32mALL GOOD.bmp"},
        {"end\x1bP", "end\\x1bP", "end\\x1bP"},
        {"tab\tbell\a.bmp", "tab\\tbell\\x07.bmp", "tab\\tbell\\x07.bmp"},
        {"c1\xc2\x9b"
         "2J.bmp",
         "c1\\xc2\\x9b2J.bmp", "c1\\xc2\\x9b2J.bmp"},
        {"bad\xff\xfe.bmp", "bad\\xff\\xfe.bmp", "bad\\xff\\xfe.bmp"},
        {"\xe5\x86\x99\xe7\x9c\x9f.bmp", "\xe5\x86\x99\xe7\x9c\x9f.bmp",
         "\\xe5\\x86\\x99\\xe7\\x9c\\x9f.bmp"},
        // A backslash doubled: the name "lit\x1b" and "lit" with ESC read apart.
        {"lit\\x1b.bmp", "lit\\\\x1b.bmp", "lit\\\\x1b.bmp"},
        {"lit\x1b.bmp", "lit\\x1b.bmp", "lit\\x1b.bmp"},
        {"end\\", "end\\\\", "end\\\\"},
        // Right-to-left override, isolates, marks and the separators: "\u" escapes where the locale
        // has them as characters, else their bytes.
        {"photo\xe2\x80\xaegpj.bmp", "photo\\u202egpj.bmp", "photo\\xe2\\x80\\xaegpj.bmp"},
        {"iso\xe2\x81\xa6late\xe2\x81\xa9", "iso\\u2066late\\u2069", "iso\\xe2\\x81\\xa6late\\xe2\\x81\\xa9"},
        {"mark\xe2\x80\x8e\xe2\x80\x8f", "mark\\u200e\\u200f", "mark\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029",
         "line\\xe2\\x80\\xa8para\\xe2\\x80\\xa9"},
        // C0 at a name's end, the last of them too.
        {"unit\x1f", "unit\\x1f", "unit\\x1f"},
        {"vt\x0b", "vt\\x0b", "vt\\x0b"},
    };
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "C.UTF-8" : "C");
        TempDir folder;
        std::vector<std::string> arguments;
        std::string expected;
        for (const NameCase& c : kCases) {
            arguments.push_back(c.name);
            expected += "rastrel-convert: " + (utf8 ? c.shown : c.shownInC) + kMissing;
        }
        // A warning names its file too.
        const std::string cut = "cut\x1b]0;title\x07.bmp";
        folder.Write(cut, EndsAfterOneOfThreeRows());
        arguments.push_back(cut);
        expected +=
            "rastrel-convert: cut\\x1b]0;title\\x07.bmp: warning: the file ends early: 1 of 3 rows "
            "supplied whole\n";
        expected += "rastrel-convert: converted 1 of " + std::to_string(std::size(kCases) + 1) + " files\n";
        const Outcome outcome = RunIn(folder, arguments, utf8 ? "C.UTF-8" : "C");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, expected);
    }
    // A usage error quotes the argument, escaped as well.
    TempDir folder;
    const Outcome usage = RunIn(folder, {"-o", "\x1b]2;x\x07", "a.bmp"}, "C.UTF-8");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.errors,
              "rastrel-convert: there is no folder named \\x1b]2;x\\x07 (for -o)\n"
              "Try 'rastrel-convert --help'.\n");
}

// With standard error closed, the first file the run opens would take number 2, and warnings
// for other files would be written into it: every output must hold only its picture.
TEST(CompanionTerminal, ClosedStreamsTakeNoOutputsNumber) {
    TempDir folder;
    std::vector<std::string> arguments{"-j", "4", "-f", "P5"};
    for (int i = 0; i < 12; ++i) {
        const std::string name = "cut" + std::to_string(i) + ".bmp";
        folder.Write(name, EndsAfterOneOfThreeRows());
        arguments.push_back(name);
    }
    const std::vector<std::uint8_t> expected = EngineOutput(EndsAfterOneOfThreeRows(), 5, 128);
    ASSERT_FALSE(expected.empty());
    const int status = Wait(Start(folder.Path().string(), arguments, "C", {-1, -1, -1}));
    // The warnings were lost: the run cannot say what happened, so it does not claim success.
    EXPECT_EQ(status, 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ReadBytes(folder.File("cut" + std::to_string(i) + ".pgm")), expected) << i;

    // Without warnings to lose, closed streams are no failure.
    TempDir good;
    good.Write("a.bmp", ColourPicture());
    good.Write("b.bmp", ColourPicture());
    EXPECT_EQ(Wait(Start(good.Path().string(), {"-j", "2", "a.bmp", "b.bmp"}, "C", {-1, -1, -1})), 0);
    EXPECT_EQ(ReadBytes(good.File("a.pgm")), EngineOutput(ColourPicture(), 2, 128));

    // A filter with nowhere to write, or nothing to read, fails instead of writing the null device.
    TempDir scratch;
    const std::string bitmap = scratch.Write("in.bmp", ColourPicture());
    const int input = open(bitmap.c_str(), O_RDONLY);
    const int errors = open(scratch.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(Wait(Start(scratch.Path().string(), {"-"}, "C", {input, -1, errors})), 1);
    EXPECT_EQ(Wait(Start(scratch.Path().string(), {"-"}, "C", {-1, errors, errors})), 1);
    close(input);
    close(errors);
    const std::vector<std::uint8_t> said = ReadBytes(scratch.File("stderr"));
    EXPECT_EQ(std::string(said.begin(), said.end()),
              "rastrel-convert: -: cannot create the output: Bad file descriptor\n"
              "rastrel-convert: converted 0 of 1 file\n"
              "rastrel-convert: -: cannot open: Bad file descriptor\n"
              "rastrel-convert: converted 0 of 1 file\n");
}

// --help and --version write what was asked for: when that cannot be written (closed, or a pipe
// nobody reads), they fail and say so.
TEST(CompanionTerminal, HelpAndVersionFailWhenTheirTextIsLost) {
    TempDir folder, scratch;
    int brokenPipe[2];
    ASSERT_EQ(pipe(brokenPipe), 0);
    close(brokenPipe[0]);
    // Ignored in the child too, so that the write fails with EPIPE instead of killing it.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const int errors = open(scratch.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(Wait(Start(folder.Path().string(), {option}, "C", {-1, brokenPipe[1], errors})), 1);
        EXPECT_EQ(Wait(Start(folder.Path().string(), {option}, "C", {-1, -1, errors})), 1);
        close(errors);
        const std::vector<std::uint8_t> said = ReadBytes(scratch.File("stderr"));
        EXPECT_EQ(std::string(said.begin(), said.end()),
                  "rastrel-convert: write error: Broken pipe\n"
                  "rastrel-convert: write error: Bad file descriptor\n");
    }
    sigaction(SIGPIPE, &before, nullptr);
    close(brokenPipe[1]);
}

// A pseudo-terminal of the test's own, standard error of a run; its other end read here.
class Terminal {
public:
    explicit Terminal(int columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ok_ = openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool Ok() const { return ok_; }
    int Slave() const { return slave_; }
    void CloseSlave() {
        close(slave_);
        slave_ = -1;
    }
    void Resize(int columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // Reads what arrives until text has (true) or the other end is closed (false).
    bool ReadUntil(const std::string& text) {
        while (seen_.find(text) == std::string::npos) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 30000) <= 0) return false;
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;  // EIO: every slave descriptor closed
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    // Reads what has arrived so far, without waiting for more.
    void ReadWhatIsThere() {
        for (;;) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) return;
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) return;
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    const std::string& Seen() const { return seen_; }

private:
    int master_ = -1, slave_ = -1;
    bool ok_ = false;
    std::string seen_;
};

// Columns of UTF-8 text as a terminal shows it: CJK characters two, the rest one.
int Columns(const std::string& text) {
    int columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        columns += byte >= 0xE3 && byte <= 0xE9 ? 2 : 1;
    }
    return columns;
}

// The progress lines drawn: the text between clearings, each as it stood on the terminal.
std::vector<std::string> ProgressLines(const std::string& seen) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = seen.find("\r\x1b[K", start)) != std::string::npos; start = end + 4) {
        if (end > start) lines.push_back(seen.substr(start, end - start));
    }
    return lines;
}

// No FILE typed at a terminal: the files were forgotten; waiting for a bitmap from the keyboard
// would only look like a hang. (A file or a pipe is read: rastrel_convert_test.cpp.)
TEST(CompanionTerminal, NoFileWithATerminalForInputIsAUsageError) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"-q"}, {"-f", "pgm"}}) {
        SCOPED_TRACE(arguments.size());
        TempDir folder, scratch;
        Terminal terminal(80);
        ASSERT_TRUE(terminal.Ok());
        const int errors = open(scratch.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int output = open(scratch.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(
            WaitAtMost(Start(folder.Path().string(), arguments, "C", {terminal.Slave(), output, errors}), 10),
            2);
        close(errors);
        close(output);
        const std::vector<std::uint8_t> said = ReadBytes(scratch.File("stderr"));
        EXPECT_EQ(std::string(said.begin(), said.end()),
                  "rastrel-convert: no file given\nTry 'rastrel-convert --help'.\n");
        EXPECT_TRUE(ReadBytes(scratch.File("stdout")).empty());
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(CompanionTerminal, ProgressLineFitsNarrowWideAndResizedTerminals) {
    // Long names of Japanese and ASCII characters; the fourth a big sparse bitmap, during whose
    // conversion the test stops the run, takes in all it has drawn, resizes the terminal and
    // lets it go on: the lines drawn before are for the old width, those after for the new.
    const std::string japanese = "\xe5\x86\x99\xe7\x9c\x9f";  // two characters, four columns
    struct TerminalCase {
        const char* locale;
        int columns, resizedTo;
    };
    for (const TerminalCase& c :
         {TerminalCase{"C.UTF-8", 100, 40}, TerminalCase{"C.UTF-8", 40, 100}, TerminalCase{"C", 60, 30}}) {
        SCOPED_TRACE(std::string(c.locale) + ", " + std::to_string(c.columns) + " then " +
                     std::to_string(c.resizedTo) + " columns");
        TempDir folder;
        std::vector<std::string> arguments{"-j", "1", "-f", "P4"};
        for (int i = 0; i < 6; ++i) {
            std::string name;
            for (int k = 0; k < 12; ++k)
                name += japanese;
            name += "-" + std::string(40, 'a' + i) + "-" + std::to_string(i) + ".bmp";
            if (i == 3) {
                name = "waiting-" + name;
                BigSparseBitmap(folder, name);
            } else {
                folder.Write(name, ColourPicture());
            }
            arguments.push_back(name);
        }
        Terminal terminal(c.columns);
        ASSERT_TRUE(terminal.Ok());
        const Spawned child =
            Start(folder.Path().string(), arguments, c.locale, {-1, terminal.Slave(), terminal.Slave()});
        terminal.CloseSlave();
        // The line for the big bitmap shows its name's start.
        EXPECT_TRUE(terminal.ReadUntil("file 4 of 6: waiting-"));
        ASSERT_EQ(kill(child.pid, SIGSTOP), 0);
        int stopped = 0;
        ASSERT_EQ(waitpid(child.pid, &stopped, WUNTRACED), child.pid);
        ASSERT_TRUE(WIFSTOPPED(stopped));
        terminal.ReadWhatIsThere();
        const std::size_t drawnBefore = ProgressLines(terminal.Seen() + "\r\x1b[K").size();
        terminal.Resize(c.resizedTo);
        ASSERT_EQ(kill(child.pid, SIGCONT), 0);
        terminal.ReadUntil("\n<never>");  // everything, until the program has gone
        EXPECT_EQ(Wait(child), 0);
        // The big bitmap takes far longer than the test takes to stop the run on its line.
        ASSERT_GE(drawnBefore, 4u);
        ASSERT_LE(drawnBefore, 5u);

        const std::vector<std::string> lines = ProgressLines(terminal.Seen());
        ASSERT_EQ(lines.size(), 6u) << terminal.Seen();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            const int width = i < drawnBefore ? c.columns : c.resizedTo;
            EXPECT_EQ(lines[i].rfind("file " + std::to_string(i + 1) + " of 6: ", 0), 0u);
            EXPECT_LT(Columns(lines[i]), width);
            // As much of the name as fits: the last column stays free, and a cut may leave out up
            // to three more where an escape such as \xe5 (kept whole) would not fit.
            EXPECT_GE(Columns(lines[i]), width - (std::string(c.locale) == "C" ? 5 : 2));
            // Elided in the middle: the end of the name stays, so the lines differ.
            const std::string end = "-" + std::to_string(i) + ".bmp";
            EXPECT_EQ(lines[i].substr(lines[i].size() - end.size()), end);
            if (std::string(c.locale) == "C") {
                // Nothing the "C" locale cannot show reaches the terminal: the name is escaped.
                for (const char byte : lines[i])
                    EXPECT_LT(static_cast<unsigned char>(byte), 0x80u);
                EXPECT_NE(lines[i].find("..."), std::string::npos);
                // Every escape whole: the cut never leaves a stray backslash or half a byte.
                for (std::size_t at = 0; (at = lines[i].find('\\', at)) != std::string::npos; at += 4) {
                    ASSERT_LE(at + 4, lines[i].size());
                    EXPECT_EQ(lines[i][at + 1], 'x');
                    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(lines[i][at + 2])) &&
                                std::isxdigit(static_cast<unsigned char>(lines[i][at + 3])));
                }
            } else {
                EXPECT_NE(lines[i].find("\xe2\x80\xa6"), std::string::npos);  // an ellipsis
            }
        }
        // Nothing but the progress lines and their clearings: no summary for files that converted.
        std::string rest = terminal.Seen();
        for (const std::string& line : lines)
            rest.erase(rest.find(line), line.size());
        for (std::size_t at; (at = rest.find("\r\x1b[K")) != std::string::npos;)
            rest.erase(at, 4);
        EXPECT_EQ(rest, "rastrel-convert: converted 6 of 6 files\r\n");
    }
}

// A stop in the middle of a run first clears the progress line: the shell's prompt then starts a
// line of its own, not the end of "file 2 of 2: ...".
TEST(CompanionTerminal, AStopEndsTheProgressLine) {
    for (const int stop : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(stop));
        TempDir folder;
        folder.Write("small.bmp", ColourPicture());
        BigSparseBitmap(folder, "big.bmp");
        Terminal terminal(80);
        ASSERT_TRUE(terminal.Ok());
        const Spawned child = Start(folder.Path().string(), {"-j", "1", "small.bmp", "big.bmp"}, "C.UTF-8",
                                    {-1, terminal.Slave(), terminal.Slave()});
        terminal.CloseSlave();
        ASSERT_TRUE(terminal.ReadUntil("file 2 of 2: big.bmp"));
        ASSERT_EQ(kill(child.pid, stop), 0);
        terminal.ReadUntil("\n<never>");  // everything, until the program has gone
        EXPECT_EQ(Wait(child), 128 + stop);
        const std::string& seen = terminal.Seen();
        const std::string line = "file 2 of 2: big.bmp";
        ASSERT_GE(seen.size(), line.size() + 4);
        EXPECT_EQ(seen.substr(seen.size() - line.size() - 4), line + "\r\x1b[K") << seen;
    }
}

}  // namespace
