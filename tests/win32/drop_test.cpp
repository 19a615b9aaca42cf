// Files dropped on the main window: the shell's drop list as the batch reads it, and a whole
// batch from WM_DROPFILES through the real engine to the files on disk, with its boxes read
// and answered while the window's thread is blocked in them.
#include <string>
#include <tuple>
#include <vector>

#include "bmpsuite.h"
#include "sha256.h"
#include "shell_drop_list.h"
#include "win32_test_support.h"

namespace {

std::vector<std::uint8_t> Fixture(const std::string& name) {
    return ReadBytes(RASTREL_BMPSUITE "/" + name);
}

// The SHA-256 the suite's table expects of an output, by bitmap and column ("p4_sha256", ...):
// this project's own, from an independent model of the conversion rules.
std::string ExpectedHash(const std::string& bitmap, const std::string& column) {
    return BmpSuiteRowOf(RASTREL_BMPSUITE, bitmap)[column];
}

TEST(ShellDropList, CountsAndHandsOverPathsInOrder) {
    const std::vector<std::string> paths = {"C:\\data\\白黒.bmp", "Z:\\tmp\\表ソ.bmp", "C:\\a b\\x.bmp"};
    ShellDropList files(MakeDrop(paths));
    ASSERT_EQ(files.Count(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const DroppedPath got = files.PathAt(i);
        EXPECT_EQ(got.path, paths[i]);
        EXPECT_FALSE(got.cut);
    }
    files.Release();
}

TEST(ShellDropList, TellsWhenAPathWasCut) {
    // 259 bytes fit the shell's 260-byte buffer with the NUL; one more and the path is cut.
    const struct {
        size_t length;
        bool cut;
    } cases[] = {{258, false}, {259, false}, {260, true}, {300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string path = "C:\\" + std::string(c.length - 7, 'a') + ".bmp";
        ShellDropList files(MakeDrop({path}));
        const DroppedPath got = files.PathAt(0);
        EXPECT_EQ(got.cut, c.cut);
        EXPECT_EQ(got.path, path.substr(0, 259));
    }
}

// The shell's narrow copy of a name best-fits what code page 932 lacks: café.bmp would become
// cafe.bmp and a¥b.bmp a\b.bmp, other files. Such names come through as '?' and marked cut.
TEST(ShellDropList, MarksNamesCodePage932CannotHoldAsCut) {
    const struct {
        const wchar_t* dropped;
        const char* path;
        bool cut;
    } cases[] = {
        {L"C:\\data\\日本語.bmp", "C:\\data\\日本語.bmp", false},
        {L"Z:\\tmp\\表ソ\\ｱｲ.bmp", "Z:\\tmp\\\x95\x5C\x83\x5C\\\xB1\xB2.bmp", false},
        {L"C:\\data\\café.bmp", "C:\\data\\caf?.bmp", true},
        {L"C:\\한국\\x.bmp", "C:\\??\\x.bmp", true},
        {L"C:\\a¥b.bmp", "C:\\a?b.bmp", true},
        {L"C:\\what?.bmp", "C:\\what?.bmp", false},  // a '?' of its own is no sign of a lost character
    };
    std::vector<std::wstring> dropped;
    for (const auto& c : cases)
        dropped.push_back(c.dropped);
    ShellDropList files(MakeDrop(dropped));
    ASSERT_EQ(files.Count(), std::size(cases));
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        const DroppedPath got = files.PathAt(i);
        EXPECT_EQ(got.path, cases[i].path);
        EXPECT_EQ(got.cut, cases[i].cut);
    }
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

TEST(ShellDropList, CutsALongJapanesePathOnAWholeCharacter) {
    // 日 is two bytes: C:\a and 127 of them make 258, one byte short of the limit.
    const std::string start = "C:\\a" + Repeated("日", 127);
    const struct {
        std::string dropped;
        std::string path;
        bool cut;
    } cases[] = {
        {start + "x", start + "x", false},  // 259 bytes
        {start + "日", start, true},        // 260: the last character does not fit whole
        {start + "日x", start, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped.size());
        ShellDropList files(MakeDrop(std::vector<std::string>{c.dropped}));
        const DroppedPath got = files.PathAt(0);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.cut, c.cut);
    }
}

// What the boxes of one batch showed, and the window's state while each was open.
struct BoxMoment {
    MessageBoxSeen box;
    std::string status;
    bool formatEnabled;
    bool sliderEnabled;
    bool mainEnabled;
};

class DropTest : public MainWindowTest {
protected:
    // Sends the drop as the shell would and answers every box with OK.
    std::vector<BoxMoment> Drop(const std::vector<std::string>& paths) { return Drop(MakeDrop(paths)); }
    std::vector<BoxMoment> Drop(const std::vector<std::wstring>& paths) { return Drop(MakeDrop(paths)); }

    std::vector<BoxMoment> Drop(HDROP drop) {
        std::vector<BoxMoment> moments;
        BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
            moments.push_back({ReadMessageBox(box), StatusText(status), IsWindowEnabled(format) != FALSE,
                               IsWindowEnabled(slider) != FALSE, IsWindowEnabled(window) != FALSE});
            BoxAnswerer::PressOk(box);
        });
        SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        return moments;
    }

    std::string In(const std::string& name) const { return folder.File(name); }

    TempDir folder;
};

TEST_F(DropTest, BatchConvertsRealFilesAndWarnsOfTheBadOne) {
    // ソ and 表 end in the byte 0x5C, the code of a backslash.
    const std::string colour = In("pal8.bmp");
    const std::string bad = In("notes.bmp");
    const std::string japanese = In("表ソ.bmp");
    WriteBytes(colour, Fixture("g/pal8.bmp"));
    WriteBytes(bad, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p'});
    WriteBytes(japanese, Fixture("g/rgb24.bmp"));
    SelectFormat(3);  // P4, threshold 128

    const std::vector<BoxMoment> moments = Drop({colour, bad, japanese});

    ASSERT_EQ(moments.size(), 2u);
    const BoxMoment& warning = moments[0];
    EXPECT_EQ(warning.box.caption, "変換失敗");
    EXPECT_EQ(warning.box.text, bad + "\r\nはBMPファイルでないか異常な形式です。");
    EXPECT_TRUE(warning.box.icon);
    EXPECT_EQ(warning.box.owner, window);
    EXPECT_EQ(warning.status, "3個中2個目を変換中");  // right after the second file's attempt
    const BoxMoment& summary = moments[1];
    EXPECT_EQ(summary.box.caption, "変換完了");
    EXPECT_EQ(summary.box.text, "3個中2個のファイルを変換しました。");
    EXPECT_FALSE(summary.box.icon);
    EXPECT_EQ(summary.box.owner, window);
    EXPECT_EQ(summary.status, "3個中3個目を変換中");
    for (const BoxMoment& moment : moments) {
        EXPECT_FALSE(moment.formatEnabled);
        EXPECT_FALSE(moment.sliderEnabled);
        EXPECT_FALSE(moment.mainEnabled);  // under its modal box
    }

    EXPECT_EQ(Sha256Hex(ReadBytes(In("pal8.pbm"))), ExpectedHash("g/pal8.bmp", "p4_sha256"));
    EXPECT_EQ(Sha256Hex(ReadBytes(In("表ソ.pbm"))), ExpectedHash("g/rgb24.bmp", "p4_sha256"));
    EXPECT_FALSE(Exists(In("notes.pbm")));

    EXPECT_EQ(StatusText(status), "バイナリPBM(白黒２色)に変換します");
    EXPECT_TRUE(IsWindowEnabled(format));
    EXPECT_TRUE(IsWindowEnabled(slider));
    EXPECT_TRUE(IsWindowEnabled(window));
}

TEST_F(DropTest, CutPathIsNeitherConvertedNorTakenForAnotherFile) {
    // The long name's first 259 bytes name a real bitmap: converting the cut path would write
    // over a stranger's file beside it.
    const std::string start = In("");
    const std::string longPath = start + std::string(300 - start.size() - 4, 'x') + ".bmp";
    const std::string cutPath = longPath.substr(0, 259);
    WriteBytes(cutPath, Fixture("g/pal8.bmp"));
    const std::string strangersOutput = cutPath.substr(0, cutPath.size() - 3) + "pgm";

    const std::vector<BoxMoment> moments = Drop({longPath});

    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0].box.caption, "変換失敗");
    EXPECT_EQ(moments[0].box.text, cutPath + "\r\nはBMPファイルでないか異常な形式です。");
    EXPECT_EQ(moments[1].box.text, "1個中0個のファイルを変換しました。");
    EXPECT_FALSE(Exists(strangersOutput));
}

TEST_F(DropTest, NamesCodePage932CannotHoldAreNeitherConvertedNorTakenForAnotherFile) {
    // Beside café.bmp lies cafe.bmp, the name that best fit makes of it: converting that would
    // write over cafe.pgm. 한국.bmp would become ??.bmp, no name at all.
    const std::wstring korean = folder.WideFile(L"한국.bmp");
    const std::wstring accented = folder.WideFile(L"café.bmp");
    const std::wstring decoy = folder.WideFile(L"cafe.bmp");
    WriteBytes(korean, Fixture("g/pal8.bmp"));
    WriteBytes(accented, Fixture("g/pal8.bmp"));
    WriteBytes(decoy, Fixture("g/rgb24.bmp"));
    const std::vector<std::wstring> before = folder.WideNames();
    ASSERT_EQ(before.size(), 3u);

    const std::vector<BoxMoment> moments = Drop(std::vector<std::wstring>{korean, accented});

    ASSERT_EQ(moments.size(), 3u);
    const std::string warnings[] = {In("??.bmp"), In("caf?.bmp")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(warnings[i]);
        EXPECT_EQ(moments[i].box.caption, "変換失敗");
        EXPECT_EQ(moments[i].box.text, warnings[i] + "\r\nはBMPファイルでないか異常な形式です。");
        EXPECT_TRUE(moments[i].box.icon);
    }
    EXPECT_EQ(moments[2].box.text, "2個中0個のファイルを変換しました。");
    EXPECT_EQ(folder.WideNames(), before);
    EXPECT_EQ(ReadBytes(decoy), Fixture("g/rgb24.bmp"));
}

BOOL CALLBACK CountBox(HWND window, LPARAM count) {
    if (SameClass(window, "#32770")) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// The dialog windows of a thread, shown or not (a box that has been answered is hidden at once,
// and goes only when the loop it was opened from ends).
int BoxesOf(DWORD thread) {
    int count = 0;
    EnumThreadWindows(thread, CountBox, reinterpret_cast<LPARAM>(&count));
    return count;
}

// A drop that comes while a batch converts (posted before it, so that it waits in the queue
// when the first file starts) is not a batch inside the batch: it runs after the first one's
// summary, as a batch of its own.
TEST_F(DropTest, DropDuringABatchBecomesTheNextBatch) {
    WriteBytes(In("first.bmp"), Fixture("g/pal8.bmp"));
    WriteBytes(In("second.bmp"), Fixture("g/rgb24.bmp"));
    WriteBytes(In("third.bmp"), Fixture("g/pal8.bmp"));
    PostMessageA(window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({In("second.bmp"), In("third.bmp")})), 0);

    // Each summary's text, whether second.pgm was there, and how many boxes the thread had:
    // a batch run inside the first one's box would open its own over that box.
    std::vector<std::tuple<std::string, bool, int>> summaries;
    const DWORD self = GetCurrentThreadId();
    BoxAnswerer answerer(self, [&](HWND box) {
        summaries.emplace_back(ReadMessageBox(box).text, Exists(In("second.pgm")), BoxesOf(self));
        BoxAnswerer::PressOk(box);
    });
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({In("first.bmp")})), 0);

    const std::vector<std::tuple<std::string, bool, int>> expected = {
        {"1個中1個のファイルを変換しました。", false, 1}, {"2個中2個のファイルを変換しました。", true, 1}};
    EXPECT_EQ(summaries, expected);
    EXPECT_EQ(Sha256Hex(ReadBytes(In("third.pgm"))), ExpectedHash("g/pal8.bmp", "p2_sha256"));
    EXPECT_TRUE(IsWindowEnabled(window));
}

// Closed while the first of two files converts (the close waits in the queue when it starts):
// that file is finished, the second never starts, no box opens, and the window goes with a
// quit code of 0.
TEST_F(DropTest, CloseDuringABatchFinishesTheFileInProgressAndStartsNoOther) {
    WriteBytes(In("first.bmp"), Fixture("g/rgb24.bmp"));
    WriteBytes(In("second.bmp"), Fixture("g/pal8.bmp"));
    PostMessageA(window, WM_CLOSE, 0, 0);

    const std::vector<BoxMoment> moments = Drop({In("first.bmp"), In("second.bmp")});

    EXPECT_TRUE(moments.empty());
    EXPECT_EQ(Sha256Hex(ReadBytes(In("first.pgm"))), ExpectedHash("g/rgb24.bmp", "p2_sha256"));
    EXPECT_FALSE(Exists(In("second.pgm")));
    EXPECT_FALSE(IsWindow(window));
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// Closed while the warning for the first of two files is open: the box goes without an answer,
// the second file never starts and no summary opens. A box the close leaves open is pressed
// after a few seconds, so the test fails then instead of waiting for ctest's timeout.
TEST_F(DropTest, CloseUnderAWarningEndsTheBoxAndTheBatch) {
    WriteBytes(In("bad.bmp"), {'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p'});
    WriteBytes(In("good.bmp"), Fixture("g/pal8.bmp"));
    std::vector<std::string> boxes;
    std::atomic<bool> leftOpen{false};
    BoxAnswerer answerer(GetCurrentThreadId(), [&](HWND box) {
        boxes.push_back(ReadMessageBox(box).caption);
        PostMessageA(window, WM_CLOSE, 0, 0);  // and the box is left to the program
        for (int waited = 0; IsWindowVisible(box) && waited < 5000; waited += 10)
            Sleep(10);
        leftOpen = IsWindowVisible(box) != FALSE;
        if (leftOpen) BoxAnswerer::PressOk(box);
    });
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({In("bad.bmp"), In("good.bmp")})),
                 0);

    EXPECT_EQ(boxes, std::vector<std::string>{"変換失敗"});
    EXPECT_FALSE(leftOpen) << "the close left the warning open for 5 s";
    EXPECT_FALSE(Exists(In("good.pgm")));
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
