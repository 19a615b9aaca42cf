// Any bytes converted by the engine every way a user reaches it. The first three bytes, which the
// reader ignores (the signature and bfSize), also pick the format (0 and 7 stand for the
// out-of-range codes), the threshold (sometimes out of range) and whether the input is named like
// its own output. Every input is converted four times in memory: as a file is (its rows streamed
// from the end, the codes of RLE read twice) and as a stream that cannot seek (read as a whole
// picture), each with the default kinds and with all kinds. Each time:
//   - converted exactly when the reader of those kinds decodes the bytes, with the bytes the
//     picture gives (tests/support/reference_pnm.h), and a failure always has its words.
// One input in kFileShare, picked by a hash of all its bytes so that an input always goes the
// same way, is also written to a real file in a folder and converted by ConvertFile and by
// ConvertFileTo with all kinds, as the front end does it; sometimes an old output already holds
// the output's name (again picked by the hash). After each:
//   - the result is 0 or 1, and 1 exactly when the reader decodes the bytes (and the input does
//     not carry the output's name, which must be refused);
//   - the caller's path and every byte of the input are unchanged;
//   - on 0 the folder holds the input alone, and the old output as it was; on 1 the input and
//     the output, whose bytes are those the picture gives.
// Files cost a few dozen system calls an input, which took a third of the time when every
// input went that way; what happens after the file is open is the same as from memory.
// Those inputs convert with a number of helper threads picked by the hash too: the first pass over
// RLE codes in parts side by side and the bands converted on helpers must give the same bytes.
// RASTREL_FUZZ_MAX_PIXELS (the run over a few big pictures) sends every input through files.
// The conversion streams its rows, the picture here is read forwards in one piece: every output
// compares the two ways of reading.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "claimed_size.h"
#include "memory_file.h"
#include "open_input_conversion.h"
#include "parallel_pieces.h"
#include "rastrel/bitmap_reader.h"
#include "rastrel/convert_file.h"
#include "rastrel/output_path.h"
#include "reference_pnm.h"

namespace {

namespace fs = std::filesystem;

// Every execution converts its picture four times and makes its bytes three times over, under
// the sanitizers: 64 Ki pixels took 2 ms, 1 Ki pixels take a tenth of that, where a quarter of
// the time goes to the files. The fuzzers' build cuts the reads, the streamed rows, the bands,
// the kept codes and the output's buffer a few bytes long (stream_seams.h), so small pictures
// still cross every seam; the reader's fuzzer takes bigger pictures on, and scripts/fuzz-lib.sh
// converts a few big ones once per run (RASTREL_FUZZ_MAX_PIXELS).
constexpr std::uint64_t kMaxConvertedPixels = 1u << 10;

// One input in this many goes through real files too.
constexpr std::uint32_t kFileShare = 16;
// What an old output holds before a conversion that must replace it, or keep it on a failure.
const std::string kOldOutput = "an old output\n";

fs::path workFolder;
bool everyInputThroughFiles = false;

// FNV-1a over every byte: which inputs go through files, and which find an old output there.
std::uint32_t HashOf(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "convert_file_fuzzer: %s\n", what);
    std::abort();
}

void RemoveWorkFolder() {
    std::error_code error;
    fs::remove_all(workFolder, error);
}

// A folder of this process's own, in memory where the system offers it.
fs::path MakeWorkFolder() {
    const char* base = std::getenv("RASTREL_FUZZ_TMP");
    std::string pattern = base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/rastrel-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) Fail("cannot make a work folder");
    return fs::path(name.data());
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> FolderNames() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(workFolder))
        names.insert(entry.path().filename().string());
    return names;
}

// An output stream that appends to one string, kept from run to run: unbuffered, as the output
// writes in blocks of its own, so that a conversion allocates nothing for it (open_memstream
// cleared a fresh buffer each time).
std::string written;

UniqueStream OpenWritten() {
    written.clear();
    cookie_io_functions_t io{};
    io.write = [](void*, const char* bytes, std::size_t size) -> ssize_t {
        written.append(bytes, size);
        return static_cast<ssize_t>(size);
    };
    UniqueStream stream(fopencookie(nullptr, "wb", io));
    if (stream) std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    return stream;
}

// The input converted from the bytes in memory into memory: as ConvertStream does from a stream
// that cannot seek, or, seekable, as ConvertFileTo does once the file is open. expected: the bytes
// the picture gives, where the reader decoded it.
void ConvertInMemory(const std::uint8_t* data, std::size_t size, bool seekable, int format, int threshold,
                     BitmapKinds kinds, const RgbImage& picture, const std::string& expected) {
    ConversionOutcome outcome;
    {
        UniqueStream in = OpenMemory(data, size);
        UniqueStream out = OpenWritten();
        if (!in || !out) Fail("cannot open the streams in memory");
        if (seekable) {
            // As ConvertFileTo opens a file: the reader buffers for itself.
            std::setvbuf(in.get(), nullptr, _IONBF, 0);
            outcome = ConvertOpenInput(
                in.get(), true, 0, size, [&] { return std::make_unique<PnmOutput>(out.get()); }, format,
                threshold, kinds);
        } else {
            outcome = ConvertStream(in.get(), out.get(), format, threshold, kinds);
        }
    }
    if (outcome.Converted() != static_cast<bool>(picture.pixels)) {
        Fail(picture.pixels ? (seekable ? "a readable bitmap failed as a file"
                                        : "a readable bitmap failed from a stream")
                            : (seekable ? "an unreadable file converted" : "an unreadable stream converted"));
    }
    if (outcome.Converted() != DescribeFailure(outcome).empty()) Fail("a failure without words");
    if (seekable && outcome.Converted() &&
        (outcome.rowsSupplied < 0 || outcome.rowsSupplied > outcome.height))
        Fail("more rows supplied than the picture has");
    if (outcome.Converted() && written != expected)
        Fail(seekable ? "wrong output bytes as a file" : "wrong output bytes from a stream");
}

RgbImage ReadFromMemory(const std::uint8_t* data, std::size_t size, BitmapKinds kinds) {
    UniqueStream stream = OpenMemory(data, size);
    if (!stream) Fail("cannot open the input in memory");
    return ReadBitmap(stream.get(), kinds);
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("cannot write a file");
}

// The input converted with all kinds into a file of another name, where an old output may be:
// written exactly when the reader of all kinds decodes it, with the bytes its picture gives;
// the old output, or nothing, left otherwise.
void ConvertAllKinds(const fs::path& input, int format, int threshold, const RgbImage& picture,
                     const std::string& expected, bool oldOutput) {
    const fs::path output = workFolder / "all-kinds.out";
    if (oldOutput) WriteFile(output, kOldOutput);
    const ConversionOutcome outcome =
        ConvertFileTo(input.string().c_str(), output.string().c_str(), format, threshold, BitmapKinds::All);
    if (outcome.Converted() != static_cast<bool>(picture.pixels))
        Fail(picture.pixels ? "a bitmap of all kinds failed" : "an input all kinds refuse converted");
    if (outcome.Converted() != DescribeFailure(outcome).empty()) Fail("a failure without words");
    if (outcome.Converted() && (outcome.rowsSupplied < 0 || outcome.rowsSupplied > outcome.height))
        Fail("more rows supplied than the picture has");
    if ((outcome.Converted() || oldOutput) != fs::exists(output))
        Fail(oldOutput ? "a failure of all kinds took the old output"
                       : "an output of all kinds where there should be none");
    if (outcome.Converted() && ReadAll(output) != expected) Fail("wrong output bytes of all kinds");
    if (!outcome.Converted() && oldOutput && ReadAll(output) != kOldOutput)
        Fail("a failure of all kinds changed the old output");
    fs::remove(output);
}

// The input written to a real file and converted by ConvertFile, then by ConvertFileTo with all kinds.
void ConvertAsFiles(const std::uint8_t* data, std::size_t size, int format, int threshold,
                    bool namedLikeOutput, bool oldOutput, const RgbImage& picture,
                    const std::string& expected, const RgbImage& allKinds,
                    const std::string& expectedAllKinds) {
    const std::string inputName = namedLikeOutput ? OutputPathFor("in.bmp", format) : std::string("in.bmp");
    const fs::path input = workFolder / inputName;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteFile(input, bytes);

    std::string path = input.string();
    const fs::path output = OutputPathFor(path.c_str(), format);
    // Where the input has the output's name, the input is what must stay.
    oldOutput = oldOutput && !namedLikeOutput;
    if (oldOutput) WriteFile(output, kOldOutput);
    std::vector<char> pathBuffer(path.begin(), path.end());
    pathBuffer.push_back('\0');
    const int result = ConvertFile(pathBuffer.data(), format, threshold);

    if (std::strcmp(pathBuffer.data(), path.c_str()) != 0) Fail("the caller's path changed");
    if (result != 0 && result != 1) Fail("a result other than 0 and 1");
    if (ReadAll(input) != bytes) Fail("the input changed");
    const bool converts = picture.pixels && !namedLikeOutput;
    if (result != (converts ? 1 : 0))
        Fail(converts ? "a readable bitmap failed" : "an unreadable input converted");

    const std::set<std::string> names = FolderNames();
    std::set<std::string> wanted{inputName};
    if (result == 1 || oldOutput) wanted.insert(output.filename().string());
    if (names != wanted)
        Fail(result == 1 ? "files other than the input and its output" : "a failure left a file");
    if (result == 1 && ReadAll(output) != expected) Fail("wrong output bytes");
    if (result == 0 && oldOutput && ReadAll(output) != kOldOutput) Fail("a failure changed the old output");

    ConvertAllKinds(input, format, threshold, allKinds, expectedAllKinds, oldOutput);
    for (const std::string& name : names)
        fs::remove(workFolder / name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workFolder = MakeWorkFolder();
    std::atexit(RemoveWorkFolder);
    everyInputThroughFiles = std::getenv("RASTREL_FUZZ_MAX_PIXELS") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int format = size > 0 ? data[0] % 8 : AsciiPgm;
    int threshold = size > 1 ? data[1] : 128;
    if (size > 2 && (data[2] & 1)) threshold = (data[2] & 4) ? threshold + 256 : -1 - threshold;
    const bool namedLikeOutput = size > 2 && (data[2] & 2);

    // Pictures above the limit are left to the reader's fuzzer: writing them out would make every
    // execution slow (the text variants spend up to 12 bytes a pixel).
    if (ClaimsCostlyPicture(data, size, kMaxConvertedPixels)) return -1;

    const RgbImage picture = ReadFromMemory(data, size, BitmapKinds::Default);
    const RgbImage allKinds = ReadFromMemory(data, size, BitmapKinds::All);
    const std::string expected = picture.pixels ? ReferencePnm(picture, format, threshold) : std::string();
    const std::string expectedAllKinds =
        allKinds.pixels ? ReferencePnm(allKinds, format, threshold) : std::string();

    for (const bool seekable : {true, false}) {
        ConvertInMemory(data, size, seekable, format, threshold, BitmapKinds::Default, picture, expected);
        ConvertInMemory(data, size, seekable, format, threshold, BitmapKinds::All, allKinds,
                        expectedAllKinds);
    }

    const std::uint32_t hash = HashOf(data, size);
    if (everyInputThroughFiles || hash % kFileShare == 0) {
        const bool oldOutput = (hash / kFileShare) % 2 == 1;
        // Pieces of the picture (rows, RLE bands, the first pass over RLE codes) on 0 to 3 helper
        // threads, from the file read at offsets, then from the stream in memory read one seek
        // at a time.
        UsePieceHelpers(static_cast<int>(hash / (2 * kFileShare) % 4));
        ConvertAsFiles(data, size, format, threshold, namedLikeOutput, oldOutput, picture, expected, allKinds,
                       expectedAllKinds);
        ConvertInMemory(data, size, true, format, threshold, BitmapKinds::All, allKinds, expectedAllKinds);
        UsePieceHelpers(-1);
    }
    return 0;
}
