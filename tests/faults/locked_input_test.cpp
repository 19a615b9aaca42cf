// Windows: an input that another process holds open without sharing (an editor, a scanner)
// cannot be opened, so its conversion fails, alone and with the warning, and writes nothing;
// once the other process lets go, the same file converts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "fault_fixtures.h"
#include "file_locks.h"
#include "front_end_controller.h"
#include "rastrel/convert_file.h"
#include "recording_fakes.h"

namespace {

TEST(FaultLockedInput, AFileHeldByAnotherProcessFailsUntilItIsLetGo) {
    const GoodBitmap bitmap = GoodBitmaps().front();
    TempDir dir;
    const std::string locked = dir.Write("locked.bmp", bitmap.file);
    const std::string free = dir.Write("free.bmp", bitmap.file);
    Journal journal;
    RecordingView view(journal);
    FrontEndController controller(view);
    controller.OnFormatChosen(BinaryPgm);
    {
        const UnreadableFiles held({locked});
        ASSERT_TRUE(held.Ok());
        EXPECT_EQ(ConvertFile(locked.c_str(), BinaryPgm, 128), 0);

        FakeDrop drop(journal, WholePaths({locked, free}));
        controller.OnFilesDropped(drop);
        EXPECT_EQ(view.warnings, std::vector<std::string>{ExpectedFailureWarning(locked)});
        EXPECT_EQ(view.messages, std::vector<std::string>{ExpectedSummary(2, 1)});
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"free.bmp", "free.pgm", "locked.bmp"}));
    }
    EXPECT_EQ(ReadBytes(locked), bitmap.file);
    EXPECT_EQ(ConvertFile(locked.c_str(), BinaryPgm, 128), 1);
    EXPECT_EQ(ReadBytes(dir.File("locked.pgm")), bitmap.p5);
}

}  // namespace
