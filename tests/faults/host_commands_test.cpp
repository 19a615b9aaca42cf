// The shell commands that stage faults (links, the immutable attribute; under Wine run on the
// Linux side through cmd and Wine's start) with names that would break a command quoted by
// hand: every name reaches the shell as one word, whatever it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host_links.h"
#include "shell_quote.h"
#include "temp_dir.h"
#include "unwritable.h"

namespace {

// Runs command in a POSIX shell: natively here, under Wine on the Linux side.
bool RunInShell(const std::string& command) {
#ifdef _WIN32
    return RunOnLinuxHost(command);
#else
    return std::system(command.c_str()) == 0;
#endif
}

#ifndef _WIN32
// What the shell prints for the quoted word: the text again, byte for byte.
TEST(ShellQuoted, TheShellReadsTheTextItWasMadeOf) {
    const std::string texts[] = {"plain", "two  words", "it's",        "'",    "''",  "a'b'c",
                                 "",      "$HOME",      "`true`",      "a\\b", "a;b", "a\"b",
                                 "*",     "tab\there",  "line\nbreak", "%s"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> shell(
            popen(("printf %s " + ShellQuoted(text)).c_str(), "r"), pclose);
        ASSERT_TRUE(shell);
        std::string printed;
        for (int c; (c = std::fgetc(shell.get())) != EOF;)
            printed += static_cast<char>(c);
        EXPECT_EQ(printed, text);
    }
}
#endif

// A file made by the shell under a name holding what would end or change a hand-quoted word:
// the one file of that name appears, nothing else.
TEST(ShellQuoted, NamesReachTheShellWhole) {
    const std::string names[] = {"it's.bmp",   "it''s.bmp", "'.bmp",   "two words.bmp", "$HOME.bmp",
                                 "`true`.bmp", "a;b.bmp",   "a&b.bmp", "a^b.bmp",       "(x) !x.bmp"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TempDir dir;
        ASSERT_TRUE(RunInShell("touch " + ShellQuoted(HostNameOf(dir.File(name)))));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{name});
    }
}

#ifdef _WIN32
// The command reaches /bin/sh inside cmd's double quotes: one of its own would end them, and cmd
// expands %NAME% even there. Such a command is not run at all.
TEST(RunOnLinuxHost, RefusesWhatCmdWouldChangeAndRunsNothing) {
    TempDir dir;
    const std::string touch = "touch " + ShellQuoted(HostNameOf(dir.File("x.bmp")));
    EXPECT_FALSE(RunOnLinuxHost(touch + " \"y\""));
    EXPECT_FALSE(RunOnLinuxHost(touch + " %TEMP%"));
    EXPECT_TRUE(dir.Names().empty());
    EXPECT_FALSE(RunOnLinuxHost(touch + " && false"));  // the exit code is the command's
    EXPECT_TRUE(RunOnLinuxHost(touch));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"x.bmp"});
}
#endif

TEST(HostLinks, ALinkAndItsTargetMayHoldASingleQuote) {
    TempDir dir;
    const std::string target = dir.Write("it's.bmp", Bytes("the target's bytes"));
    const std::string link = dir.File("it's a link.bmp");
    ASSERT_TRUE(MakeSymlink(HostNameOf(target), link));
    EXPECT_EQ(ReadBytes(link), Bytes("the target's bytes"));
    RemoveLink(link);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"it's.bmp"});
}

TEST(Unwritable, AFileWhoseNameHoldsASingleQuote) {
    TempDir dir;
    const std::string file = dir.Write("it's.bmp", Bytes("keep me"));
    {
        Unwritable readOnly(file);
        ASSERT_TRUE(readOnly.Ok());
        WriteBytes(file, Bytes("changed"));
        EXPECT_EQ(ReadBytes(file), Bytes("keep me"));
    }
    WriteBytes(file, Bytes("changed"));  // writable again once the guard is gone
    EXPECT_EQ(ReadBytes(file), Bytes("changed"));
}

}  // namespace
