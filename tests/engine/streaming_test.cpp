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

#include "all_kinds_fixtures.h"
#include "bitmap_fixtures.h"
#include "bitmap_layout.h"
#include "pnm_encoder.h"
#include "pnm_output.h"
#include "rastrel/bitmap_reader.h"
#include "rastrel/convert_file.h"
#include "rastrel/output_path.h"
#include "rastrel/unique_file.h"
#include "shell_quote.h"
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

// Pictures beyond the sizes at which the streamed conversion splits its work: a read holds about
// half a MiB, the reused row 8192 pixels.
std::vector<Sample> StreamingSeams() {
    std::vector<Sample> samples;
    auto add = [&](const std::string& what, const std::vector<std::uint8_t>& whole,
                   std::initializer_list<std::size_t> cuts) { AddWithCuts(samples, what, whole, cuts); };
    const auto wide24 = BuildBmp(NoisyRecipe(24, 200003, 3));  // rows of 600012 bytes: two reads each
    add("24 bit, rows wider than a read", wide24, {54 + 600012 + 516096 + 2, 54 + 600012 * 2 + 100, 54 + 7});
    const auto wide1 = BuildBmp(NoisyRecipe(1, 4200001, 1));  // 525001 bytes: a byte beyond one read
    add("1 bit, a row wider than a read", wide1, {62 + 516097});
    BmpRecipe tall8 = NoisyRecipe(8, 9001, 70);  // rows wider than the reused row, 630 KB of them
    tall8.gapBeforePixels = 13;
    const auto tall8File = BuildBmp(tall8);
    add("8 bit, rows wider than the reused row, in more than one read", tall8File,
        {tall8File.size() - 9004 * 30 - 4500});
    const auto tall4 = BuildBmp(NoisyRecipe(4, 1001, 2100));  // 504-byte rows, over 1 MB of them
    add("4 bit, many short rows in several reads", tall4, {tall4.size() / 3 + 1});
    return samples;
}

// The kinds only --all-bitmaps reads, with noise in them, whole and cut: bit fields, top-down
// rows, RLE codes of every sort; and RLE pictures beyond the seams of their streamed path (a
// band of indices holds 256 KiB, so rows wider than that come in parts).
std::vector<Sample> AllKindsSamples() {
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
        const auto bands = RleBmp(bits, 1501, 200, palette, NoisyRleCodes(fourBits, 1501, 200, 5));
        add(name + " of two bands", bands, {bands.size() * 3 / 4});
        const auto wide = RleBmp(bits, 262153, 1, palette, NoisyRleCodes(fourBits, 262153, 1, 6));
        add(name + " with a row wider than a band", wide, {wide.size() * 3 / 4});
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

}  // namespace

namespace {

#ifndef _WIN32
// The bytes of a bitmap in memory, read through a stream that can seek, whose reads fail from
// failAt on: with an error, or as if the file had ended there.
struct FailingFile {
    std::vector<std::uint8_t> bytes;
    std::size_t failAt;
    bool withError;
    std::size_t position = 0;

    static ssize_t Read(void* cookie, char* out, std::size_t size) {
        auto& file = *static_cast<FailingFile*>(cookie);
        if (file.position >= file.failAt) {
            if (!file.withError) return 0;
            errno = EIO;
            return -1;
        }
        const std::size_t n =
            std::min({size, file.failAt - file.position, file.bytes.size() - file.position});
        std::memcpy(out, file.bytes.data() + file.position, n);
        file.position += n;
        return static_cast<ssize_t>(n);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        auto& file = *static_cast<FailingFile*>(cookie);
        if (whence != SEEK_SET) return -1;
        file.position = static_cast<std::size_t>(*offset);
        return 0;
    }
};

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
        UniqueFile file(fopencookie(
            &failing, "rb", cookie_io_functions_t{FailingFile::Read, nullptr, FailingFile::Seek, nullptr}));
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
#endif

}  // namespace
