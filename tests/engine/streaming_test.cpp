// The streamed conversion against the whole-picture path (ReadBitmap, then the writer the format
// selects): for every file of the public suite and every fixture of the builder's tables, in
// all six variants, the same result and the same bytes. Beside them, the pictures that exercise
// the streamed path's own seams: rows wider than one read, more rows than one read holds, and
// files cut inside either. Natively, the same bitmaps through a pipe, which cannot seek and so
// goes through the whole-picture reader inside the conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "all_kinds_fixtures.h"
#include "bitmap_fixtures.h"
#include "bitmap_layout.h"
#include "open_input_conversion.h"
#include "parallel_pieces.h"
#include "pnm_encoder.h"
#include "pnm_output.h"
#include "rastrel/bitmap_reader.h"
#include "rastrel/convert_file.h"
#include "rastrel/output_path.h"
#include "rastrel/unique_file.h"
#include "shell_quote.h"
#include "stream_seams.h"
#include "streamed_rows.h"
#include "temp_dir.h"
#include "variant_writer.h"

namespace {

using namespace fixtures;

struct Sample {
    std::string what;
    std::vector<std::uint8_t> bytes;
};

BmpRecipe NoisyRecipe(std::uint16_t bits, std::int32_t width, std::int32_t height) {
    BmpRecipe recipe;
    recipe.bits = bits;
    recipe.width = width;
    recipe.height = height;
    if (bits <= 8) {
        const std::vector<std::uint8_t> colours = Noise(std::size_t{3} << bits, bits);
        for (std::size_t i = 0; i + 2 < colours.size(); i += 3)
            recipe.palette.push_back(RgbPixel{colours[i], colours[i + 1], colours[i + 2]});
    }
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    for (std::int32_t y = 0; y < height; ++y)
        recipe.rows.push_back(Noise(rowBytes, static_cast<std::uint32_t>(y) + 1));
    return recipe;
}

// A bitmap whole and cut to each of the sizes given.
void AddWithCuts(std::vector<Sample>& samples, const std::string& what,
                 const std::vector<std::uint8_t>& whole, std::initializer_list<std::size_t> cuts) {
    samples.push_back({what, whole});
    for (std::size_t cut : cuts) {
        EXPECT_LT(cut, whole.size()) << what;
        if (cut >= whole.size()) continue;
        samples.push_back({what + ", cut to " + std::to_string(cut) + " bytes",
                           std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut)});
    }
}

// Pictures beyond the sizes at which the streamed conversion splits its work (stream_seams.h): a
// read of kStreamBlockBytes, the reused row of kStreamRowPixels.
std::vector<Sample> StreamingSeams() {
    std::vector<Sample> samples;
    auto add = [&](const std::string& what, const std::vector<std::uint8_t>& whole,
                   std::initializer_list<std::size_t> cuts) { AddWithCuts(samples, what, whole, cuts); };
    constexpr std::size_t kBlock = kStreamBlockBytes;
    // Rows of 600012 bytes: a read and 83,916 bytes, two reads each.
    constexpr std::size_t kWide24 = kBlock / 3 + 27971;
    constexpr std::size_t kWide24Row = (kWide24 * 3 + 3) / 4 * 4;
    const auto wide24 = BuildBmp(NoisyRecipe(24, static_cast<std::int32_t>(kWide24), 3));
    add("24 bit, rows wider than a read", wide24,
        {54 + kWide24Row + kBlock + 2, 54 + kWide24Row * 2 + 100, 54 + 7});
    // A row of a read and some bytes, cut a byte beyond one read.
    const auto wide1 = BuildBmp(NoisyRecipe(1, static_cast<std::int32_t>(kBlock * 8 + 71233), 1));
    add("1 bit, a row wider than a read", wide1, {62 + kBlock + 1});
    // Rows wider than the reused row, more of them than one read holds.
    constexpr std::int32_t kTall8 = static_cast<std::int32_t>(kStreamRowPixels) + 809;
    constexpr std::size_t kTall8Row = (kTall8 + 3) / 4 * 4;
    static_assert(70 * kTall8Row > kBlock);
    BmpRecipe tall8 = NoisyRecipe(8, kTall8, 70);
    tall8.gapBeforePixels = 13;
    const auto tall8File = BuildBmp(tall8);
    add("8 bit, rows wider than the reused row, in more than one read", tall8File,
        {tall8File.size() - kTall8Row * 30 - 4500});
    const auto tall4 = BuildBmp(NoisyRecipe(4, 1001, 2100));  // 504-byte rows, over two reads of them
    static_assert(2100 * 504 > 2 * kBlock);
    add("4 bit, many short rows in several reads", tall4, {tall4.size() / 3 + 1});
    return samples;
}

// The kinds only --all-bitmaps reads, with noise in them, whole and cut: bit fields, top-down
// rows, RLE codes of every sort; and RLE pictures beyond the seams of their streamed path (a
// band of indices holds kRleBandBytes, so rows wider than that come in parts).
// RLE codes of rows wider than a band (kRleBandBytes), each taking its codes to the first
// pixel of the row's second part in another way: a run ending a pixel before it, on it and a
// pixel after it, a delta over it, an absolute run across it; then a few pixels more.
std::vector<std::uint8_t> CodesAcrossAPart(bool fourBits) {
    const std::int64_t part = static_cast<std::int64_t>(kRleBandBytes);
    std::vector<std::uint8_t> codes;
    std::int64_t x = 0;
    auto runTo = [&](std::int64_t to) {
        for (std::uint8_t index = 1; x < to; index ^= 3) {
            const std::int64_t n = std::min<std::int64_t>(255, to - x);
            codes.insert(codes.end(), {static_cast<std::uint8_t>(n), index});
            x += n;
        }
    };
    auto endLine = [&] {
        codes.insert(codes.end(), {3, 7, 0, 0});
        x = 0;
    };
    for (const std::int64_t land : {-1, 0, 1}) {
        runTo(part + land);
        endLine();
    }
    runTo(part - 2);
    codes.insert(codes.end(), {0, 2, 4, 0});
    endLine();
    runTo(part - 2);
    if (fourBits) {
        codes.insert(codes.end(), {0, 5, 0x12, 0x34, 0x50, 0});
    } else {
        codes.insert(codes.end(), {0, 5, 1, 2, 3, 4, 5, 0});
    }
    endLine();
    codes.insert(codes.end(), {0, 1});
    return codes;
}

std::vector<Sample> AllKindsSamples() {
    // Rows of 1501 pixels in two bands (200 rows at 256 KiB a band); one row a band and 9 pixels.
    constexpr std::int32_t kTwoBands = static_cast<std::int32_t>(kRleBandBytes / 1501) + 26;
    constexpr std::int32_t kWiderThanABand = static_cast<std::int32_t>(kRleBandBytes) + 9;
    std::vector<Sample> samples;
    auto add = [&](const std::string& what, const std::vector<std::uint8_t>& whole,
                   std::initializer_list<std::size_t> cuts) { AddWithCuts(samples, what, whole, cuts); };
    for (const std::uint16_t bits : {16, 32}) {
        BmpRecipe recipe = NoisyRecipe(bits, 301, 40);
        add(std::to_string(bits) + " bit", BuildBmp(recipe),
            {std::size_t{54} + std::size_t{301} * bits / 8 * 7 + 5});
        const std::vector<std::uint32_t> masks =
            bits == 16 ? std::vector<std::uint32_t>{0x000F, 0x0FF0, 0x7000, 0x8000}
                       : std::vector<std::uint32_t>{0x7FF00000, 0x000FFFFC, 0x00000003, 0x80000000};
        add(std::to_string(bits) + " bit, bit fields", BitFieldBmp(bits, 301, recipe.rows, masks), {2000});
        recipe.height = -recipe.height;
        add(std::to_string(bits) + " bit, top-down", BuildBmp(recipe), {3001});
    }
    for (const std::uint16_t bits : {1, 4, 8, 24}) {
        BmpRecipe recipe = NoisyRecipe(bits, 77, 9);
        recipe.height = -recipe.height;
        const auto file = BuildBmp(recipe);
        add(std::to_string(bits) + " bit, top-down", file, {file.size() * 2 / 3});
    }
    BmpRecipe tallTopDown = NoisyRecipe(24, 300, 2000);  // 1.8 MB in several reads
    tallTopDown.height = -tallTopDown.height;
    const auto tallTopDownFile = BuildBmp(tallTopDown);
    add("24 bit, top-down in several reads", tallTopDownFile, {tallTopDownFile.size() / 2 + 7});
    for (const bool fourBits : {false, true}) {
        const std::uint16_t bits = fourBits ? 4 : 8;
        const std::string name = fourBits ? "RLE4" : "RLE8";
        const std::vector<RgbPixel> palette = NoisyRecipe(bits, 1, 1).palette;
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            const auto file = RleBmp(bits, 97, 31, palette, NoisyRleCodes(fourBits, 97, 31, seed));
            add(name + " noise " + std::to_string(seed), file, {file.size() / 2, file.size() - 3});
        }
        add(name + " ending early", RleBmp(bits, 50, 20, palette, NoisyRleCodes(fourBits, 50, 20, 9, true)),
            {});
        const auto bands =
            RleBmp(bits, 1501, kTwoBands, palette, NoisyRleCodes(fourBits, 1501, kTwoBands, 5));
        add(name + " of two bands", bands, {bands.size() * 3 / 4});
        const auto wide =
            RleBmp(bits, kWiderThanABand, 1, palette, NoisyRleCodes(fourBits, kWiderThanABand, 1, 6));
        add(name + " with a row wider than a band", wide, {wide.size() * 3 / 4});
        // Rows of several parts each, and rows of a part and a few pixels.
        const auto parts =
            RleBmp(bits, 2 * kWiderThanABand, 2, palette, NoisyRleCodes(fourBits, 2 * kWiderThanABand, 2, 7));
        add(name + " with rows of three parts", parts, {parts.size() * 2 / 3});
        add(name + " with codes across the first pixel of a part",
            RleBmp(bits, kWiderThanABand, 5, palette, CodesAcrossAPart(fourBits)), {});
    }
    return samples;
}

std::vector<Sample> AllSamples() {
    std::vector<Sample> samples;
    std::vector<std::filesystem::path> suite;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RASTREL_BMPSUITE)) {
        if (entry.path().extension() == ".bmp") suite.push_back(entry.path());
    }
    std::sort(suite.begin(), suite.end());
    EXPECT_EQ(suite.size(), 88u);
    for (const auto& file : suite)
        samples.push_back({file.filename().string(), ReadBytes(file.string())});
    for (const DecodeCase& c : DecodeCases())
        samples.push_back({c.what, BuildBmp(c.recipe)});
    const std::vector<std::uint8_t> whole = CutSource();
    for (const Cut& cut : Cuts())
        samples.push_back(
            {"cut to " + std::to_string(cut.bytes), {whole.begin(), whole.begin() + cut.bytes}});
    for (const Refusal& r : Refusals())
        samples.push_back({r.what, r.file});
    for (Sample& s : StreamingSeams())
        samples.push_back(std::move(s));
    for (Sample& s : AllKindsSamples())
        samples.push_back(std::move(s));
    return samples;
}

RgbImage ReadWholePicture(const std::string& file, BitmapKinds kinds) {
    UniqueFile stream(std::fopen(file.c_str(), "rb"));
    return ReadBitmap(stream.get(), kinds);
}

#ifndef _WIN32
// The bitmap converted from a pipe into a file: its outcome and the bytes written.
ConversionOutcome ConvertThroughPipe(const std::string& input, const std::string& output, int format,
                                     int threshold, BitmapKinds kinds) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(("cat " + ShellQuoted(input)).c_str(), "r"),
                                                         pclose);
    UniqueFile out(std::fopen(output.c_str(), "wb"));
    if (!pipe || !out) return ConversionOutcome{ConversionFailure::CannotOpenInput};
    return ConvertStream(pipe.get(), out.get(), format, threshold, kinds);
}
#endif

TEST(StreamedConversion, GivesTheBytesOfTheWholePicturePathForEveryFixture) {
    const int threshold = 100;
    for (const Sample& sample : AllSamples()) {
        for (const BitmapKinds kinds : {BitmapKinds::Default, BitmapKinds::All}) {
            SCOPED_TRACE(sample.what + (kinds == BitmapKinds::All ? ", all kinds" : ""));
            TempDir streamed, whole;
            const std::string input = streamed.Write("in.bmp", sample.bytes);
            const std::string wholeInput = whole.Write("in.bmp", sample.bytes);
            const RgbImage picture = ReadWholePicture(wholeInput, kinds);
            for (int format = AsciiPbm; format <= BinaryPpm; ++format) {
                SCOPED_TRACE(format);
                const std::string output = OutputPathFor(input.c_str(), format);
                const ConversionOutcome outcome =
                    ConvertFileTo(input.c_str(), output.c_str(), format, threshold, kinds);
                ASSERT_EQ(outcome.Converted(), static_cast<bool>(picture.pixels));
                std::vector<std::uint8_t> expected;
                if (picture.pixels) {
                    ASSERT_EQ(WriteVariant(format, wholeInput.c_str(), picture, threshold), 1);
                    expected = ReadBytes(OutputPathFor(wholeInput.c_str(), format));
                    ASSERT_TRUE(ReadBytes(output) == expected) << "the streamed bytes differ";
                } else {
                    EXPECT_FALSE(Exists(output));
                }
#ifndef _WIN32
                const std::string piped = streamed.File("piped.out");
                const ConversionOutcome throughPipe =
                    ConvertThroughPipe(input, piped, format, threshold, kinds);
                EXPECT_EQ(throughPipe.failure, outcome.failure);
                EXPECT_EQ(throughPipe.rowsSupplied, outcome.rowsSupplied);
                if (outcome.Converted()) {
                    EXPECT_TRUE(ReadBytes(piped) == expected) << "the piped bytes differ";
                }
#endif
            }
        }
    }
}

// Fixes the number of helper threads a big picture's pieces are converted on, for one test.
class FixedHelpers {
public:
    explicit FixedHelpers(int helpers) { UsePieceHelpers(helpers); }
    ~FixedHelpers() { UsePieceHelpers(-1); }
    void Use(int helpers) const { UsePieceHelpers(helpers); }
};

// More RLE bands than helpers, with deltas up across bands: whole, cut in a middle band (its rows
// from the cut on black), ending early (the rows above colour 0), and with codes for rows above
// the top, which are never read.
std::vector<Sample> ManyBandSamples() {
    std::vector<Sample> samples;
    constexpr std::int32_t kSevenBands = static_cast<std::int32_t>(kRleBandBytes / 1501) * 7 - 3;
    for (const bool fourBits : {false, true}) {
        const std::uint16_t bits = fourBits ? 4 : 8;
        const std::string name = fourBits ? "RLE4" : "RLE8";
        const std::vector<RgbPixel> palette = NoisyRecipe(bits, 1, 1).palette;
        const auto many =
            RleBmp(bits, 1501, kSevenBands, palette, NoisyRleCodes(fourBits, 1501, kSevenBands, 11));
        AddWithCuts(samples, name + " of seven bands", many, {many.size() / 2 + 1});
        samples.push_back(
            {name + " of seven bands, ending early",
             RleBmp(bits, 1501, kSevenBands, palette, NoisyRleCodes(fourBits, 1501, kSevenBands, 12, true))});
        samples.push_back(
            {name + " of seven bands, and codes of rows above the top",
             RleBmp(bits, 1501, kSevenBands, palette, NoisyRleCodes(fourBits, 1501, kSevenBands + 300, 13))});
    }
    return samples;
}

// Each sample converted in each format by one thread, then with each number of helpers, from a
// file (read at offsets by every thread), and RLE codes through a pipe too: the same bytes,
// outcome and rows supplied.
void ExpectHelpersGiveWhatOneThreadGives(const std::vector<Sample>& samples,
                                         std::initializer_list<int> formats,
                                         std::initializer_list<int> helperCounts) {
    const FixedHelpers helpers(0);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.what);
        TempDir dir;
        const std::string input = dir.Write("in.bmp", sample.bytes);
        for (const int format : formats) {
            SCOPED_TRACE(format);
            helpers.Use(0);
            const std::string alone = dir.File("alone.pnm");
            const ConversionOutcome expected =
                ConvertFileTo(input.c_str(), alone.c_str(), format, 100, BitmapKinds::All);
            const std::vector<std::uint8_t> bytes =
                expected.Converted() ? ReadBytes(alone) : std::vector<std::uint8_t>{};
            for (const int count : helperCounts) {
                SCOPED_TRACE(std::to_string(count) + " helpers");
                helpers.Use(count);
                const std::string helped = dir.File("helped.pnm");
                const ConversionOutcome outcome =
                    ConvertFileTo(input.c_str(), helped.c_str(), format, 100, BitmapKinds::All);
                EXPECT_EQ(outcome.failure, expected.failure);
                EXPECT_EQ(outcome.rowsSupplied, expected.rowsSupplied);
                if (expected.Converted()) {
                    EXPECT_TRUE(ReadBytes(helped) == bytes) << "the helped bytes differ";
                }
#ifndef _WIN32
                // Through a pipe only RLE codes are read in pieces: from the codes kept in memory.
                if (sample.what.rfind("RLE", 0) != 0) continue;
                const std::string piped = dir.File("piped.pnm");
                const ConversionOutcome throughPipe =
                    ConvertThroughPipe(input, piped, format, 100, BitmapKinds::All);
                EXPECT_EQ(throughPipe.failure, expected.failure);
                if (expected.Converted()) {
                    EXPECT_TRUE(ReadBytes(piped) == bytes) << "the piped bytes differ";
                }
#endif
            }
        }
    }
}

// A big picture's pieces convert on helper threads (parallel_pieces.h), rows read at once or RLE
// bands, and an RLE picture's first pass runs in parts side by side (rle_guesses.h): every sample
// of the streamed path's seams and of the kinds only --all-bitmaps reads, in every variant, gives
// what one thread gives, whatever the number of helpers.
TEST(StreamedConversion, HelperThreadsGiveTheBytesAndOutcomeOfOneThread) {
    std::vector<Sample> samples;
    // Rows wider than a read are read in parts, by one thread.
    for (Sample& s : StreamingSeams()) {
        if (s.what.find("wider than a read") == std::string::npos) samples.push_back(std::move(s));
    }
    for (Sample& s : AllKindsSamples())
        samples.push_back(std::move(s));
    // Rows that fit one read of this thread's but not a helper's smaller one (kPieceReadBytes):
    // each helper reads them in parts.
    constexpr std::int32_t kWiderThanAHelpersRead = static_cast<std::int32_t>(kPieceReadBytes / 3) + 7;
    static_assert(3 * kWiderThanAHelpersRead <= kStreamBlockBytes);
    const auto wide = BuildBmp(NoisyRecipe(24, kWiderThanAHelpersRead, 12));
    AddWithCuts(samples, "24 bit, rows wider than a helper's read", wide, {wide.size() / 2 + 5});
    for (Sample& s : ManyBandSamples())
        samples.push_back(std::move(s));
    ExpectHelpersGiveWhatOneThreadGives(
        samples, {AsciiPbm, AsciiPgm, AsciiPpm, BinaryPbm, BinaryPgm, BinaryPpm}, {1, 2, 3, 8});
}

// The same on the pictures of many RLE bands and on rows in many pieces, in a binary and a text
// variant, few enough for ThreadSanitizer to watch every thread of them.
TEST(StreamedConversion, HelperThreadsOfOneConversionUnderWatch) {
    std::vector<Sample> samples = ManyBandSamples();
    samples.push_back({"24 bit, rows in many pieces", BuildBmp(NoisyRecipe(24, 300, 2000))});
    ExpectHelpersGiveWhatOneThreadGives(samples, {BinaryPbm, AsciiPgm}, {3});
}

}  // namespace

namespace {

#ifndef _WIN32
// The bytes of a bitmap in memory, read through a stream that can seek, whose reads fail from
// failAt on: with an error, or as if the file had ended there. The fault comes with the
// armedAfterSeeks-th seek: where a conversion reads the file again, after its first pass.
struct FailingFile {
    std::vector<std::uint8_t> bytes;
    std::size_t failAt;
    bool withError;
    std::size_t position = 0;
    std::size_t armedAfterSeeks = 0;
    std::size_t seeks = 0;

    static ssize_t Read(void* cookie, char* out, std::size_t size) {
        auto& file = *static_cast<FailingFile*>(cookie);
        const std::size_t end = file.seeks >= file.armedAfterSeeks ? file.failAt : file.bytes.size();
        if (file.position >= end) {
            if (!file.withError || end == file.bytes.size()) return 0;
            errno = EIO;
            return -1;
        }
        const std::size_t n = std::min({size, end - file.position, file.bytes.size() - file.position});
        std::memcpy(out, file.bytes.data() + file.position, n);
        file.position += n;
        return static_cast<ssize_t>(n);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto& file = *static_cast<FailingFile*>(cookie);
        if (whence != SEEK_SET) return -1;
        file.position = static_cast<std::size_t>(*offset);
        ++file.seeks;
        return 0;
    }
};

UniqueFile OpenFailing(FailingFile& failing) {
    UniqueFile file(fopencookie(
        &failing, "rb", cookie_io_functions_t{FailingFile::Read, nullptr, FailingFile::Seek, nullptr}));
    if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);  // as ConvertFileTo reads a file
    return file;
}

TEST(StreamedConversion, AReadErrorAmongTheRowsIsAFailureAndTheUnfinishedOutputIsRemoved) {
    const std::vector<std::uint8_t> bitmap = BuildBmp(NoisyRecipe(24, 300, 2000));  // 1.8 MB, 4 reads
    struct Case {
        const char* what;
        bool withError;
        int systemError;
    };
    const Case cases[] = {{"a read error", true, EIO}, {"the file shorter than its size said", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingFile failing{bitmap, bitmap.size() / 2, c.withError};
        UniqueFile file = OpenFailing(failing);
        ASSERT_TRUE(file);
        BitmapLayout layout;
        ConversionOutcome outcome;
        {
            ByteSource source(file.get());
            ASSERT_EQ(ReadBitmapLayout(source, layout, outcome), ConversionFailure::None);
        }
        TempDir dir;
        const std::string name = dir.Write("out.ppm", Bytes("an earlier output"));
        {
            PnmOutput output(name);
            ASSERT_TRUE(output.Created());
            PnmEncoder encoder(output, BinaryPpm, 128, layout.width, layout.height);
            int error = -1;
            EXPECT_EQ(StreamRows(file.get(), 0, bitmap.size(), layout, encoder, error),
                      ConversionFailure::ReadError);
            EXPECT_EQ(error, c.systemError);
            // Written beside the name, which holds the earlier output until the end.
            const std::vector<std::string> names = dir.Names();
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[0].rfind(".out.ppm.rastrel-unfinished-", 0), 0u) << names[0];
            EXPECT_EQ(ReadBytes(name), Bytes("an earlier output"));
        }  // the conversion gives up on the output without finishing it
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.ppm"});
        EXPECT_EQ(ReadBytes(name), Bytes("an earlier output"));
    }
}

// Reads that fail once the headers are accepted, staged beneath ConvertFileTo, which converts an
// open file as here: each fails the conversion with its own reason, and the earlier output stays
// as it was, with nothing unfinished beside it.
TEST(StreamedConversion, AReadThatFailsAfterValidationFailsTheConversionAndKeepsTheEarlierOutput) {
    const std::vector<std::uint8_t> rows = BuildBmp(NoisyRecipe(24, 300, 2000));  // 1.8 MB, 4 reads
    // RLE8 in two bands, read twice: once to index the bands, then band by band from the top.
    const std::int32_t height = static_cast<std::int32_t>(kRleBandBytes / 1501) + 26;
    const std::vector<std::uint8_t> rle =
        RleBmp(8, 1501, height, NoisyRecipe(8, 1, 1).palette, NoisyRleCodes(false, 1501, height, 5));
    const std::size_t codesAt = 54 + 4 * 256;
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& bytes;
        std::size_t failAt;
        bool withError;
        std::size_t armedAfterSeeks;
        ConversionFailure failure;
        int systemError;
    };
    const ConversionFailure kRead = ConversionFailure::ReadError;
    const Case cases[] = {
        {"rows: a read error", rows, rows.size() / 2, true, 0, kRead, EIO},
        {"rows: the file shorter than its size said", rows, rows.size() / 2, false, 0, kRead, 0},
        {"RLE: a read error in the first pass", rle, rle.size() / 2, true, 1, kRead, EIO},
        {"RLE: a read error in the second pass", rle, rle.size() / 2, true, 2, kRead, EIO},
        {"RLE: the file cut after the first pass, in the bottom band", rle, codesAt + 100, false, 2, kRead,
         0},
        {"RLE: the file cut after the first pass, in the top row's end of line", rle, rle.size() - 3, false,
         2, kRead, 0},
        // The end of bitmap after the top row's end of line is never read.
        {"RLE: the file cut after the first pass, after the top row", rle, rle.size() - 1, false, 2,
         ConversionFailure::None, 0},
        {"rows: whole", rows, rows.size(), true, 0, ConversionFailure::None, 0},
        {"RLE: whole", rle, rle.size(), true, 0, ConversionFailure::None, 0},
    };
    // One thread, and two helpers on the RLE bands, which read the stream one seek and read at
    // a time.
    const FixedHelpers helpers(0);
    for (const int count : {0, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(count) + " helpers");
            helpers.Use(count);
            FailingFile failing{c.bytes, c.failAt, c.withError};
            failing.armedAfterSeeks = c.armedAfterSeeks;
            UniqueFile file = OpenFailing(failing);
            ASSERT_TRUE(file);
            TempDir dir;
            const std::string name = dir.Write("out.ppm", Bytes("an earlier output"));
            const ConversionOutcome outcome = ConvertOpenInput(
                file.get(), true, 0, c.bytes.size(), [&] { return std::make_unique<PnmOutput>(name); },
                BinaryPpm, 128, BitmapKinds::All);
            EXPECT_EQ(outcome.failure, c.failure) << DescribeFailure(outcome);
            EXPECT_EQ(outcome.systemError, c.systemError);
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.ppm"});
            if (outcome.Converted()) {  // as the same bytes convert from a file
                const std::string input = dir.Write("in.bmp", c.bytes), output = dir.File("in.ppm");
                ASSERT_TRUE(ConvertFileTo(input.c_str(), output.c_str(), BinaryPpm, 128, BitmapKinds::All)
                                .Converted());
                EXPECT_TRUE(ReadBytes(name) == ReadBytes(output));
            } else {
                EXPECT_EQ(ReadBytes(name), Bytes("an earlier output"));
            }
        }
}

// Run-length codes through a stream that cannot seek are kept as they come; when the memory for
// them runs out, the conversion says so, not that the file changed. Staged in a child process
// whose address space is limited to a little more than it holds (AddressSanitizer's shadow
// memory would not fit).
struct EndlessRuns {
    std::vector<std::uint8_t> header;
    std::uint64_t position = 0;

    static ssize_t Read(void* cookie, char* out, std::size_t size) {
        auto& stream = *static_cast<EndlessRuns*>(cookie);
        for (std::size_t i = 0; i < size; ++i, ++stream.position) {
            out[i] = stream.position < stream.header.size()
                         ? static_cast<char>(stream.header[stream.position])
                         : static_cast<char>((stream.position - stream.header.size()) % 2 == 0 ? 1 : 0);
        }
        return static_cast<ssize_t>(size);
    }
};

TEST(StreamedConversion, RunLengthCodesBeyondTheMemoryOfAStreamFailAsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit a limited address space";
#else
    // One row of 357,913,941 pixels, a run of one pixel for each: 716 MB of codes.
    EndlessRuns endless{RleBmp(8, 357913941, 1, {kRed, kGreen}, {})};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t room =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (128 << 20);
        const rlimit limit{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        std::FILE* input =
            fopencookie(&endless, "rb", cookie_io_functions_t{EndlessRuns::Read, nullptr, nullptr, nullptr});
        std::FILE* nowhere = std::fopen("/dev/null", "wb");
        if (!input || !nowhere) _exit(3);
        const ConversionOutcome outcome = ConvertOpenInput(
            input, false, 0, 0, [&] { return std::make_unique<PnmOutput>(nowhere); }, BinaryPgm, 128,
            BitmapKinds::All);
        _exit(outcome.failure == ConversionFailure::OutOfMemory ? 0 : 10 + static_cast<int>(outcome.failure));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the failure, or the child could not be staged";
#endif
}
#endif

}  // namespace
