// Any bytes, written to a file and converted by ConvertFile as the front end does it. The first
// three bytes, which the reader ignores (the signature and bfSize), also pick the format (0 and 7
// stand for the out-of-range codes), the threshold (sometimes out of range) and whether the
// input is named like its own output. After every conversion:
//   - the result is 0 or 1, and 1 exactly when the reader decodes the bytes (and the input does
//     not carry the output's name, which must be refused);
//   - the caller's path and every byte of the input are unchanged;
//   - on 0 the folder holds the input alone; on 1 the input and the output, whose bytes are
//     those the picture gives (tests/support/reference_pnm.h);
//   - from a stream that cannot seek (read as a whole picture), the same outcome and bytes;
//   - converted with all kinds (ConvertFileTo, and from a stream), the same again against what
//     the reader of all kinds decodes.
// The conversion of a file streams its rows from the end of the file, the picture here is read
// forwards in one piece: every output compares the two ways of reading.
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

fs::path workFolder;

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

struct MemoryOutput {
    char* bytes = nullptr;
    std::size_t size = 0;
    ~MemoryOutput() { std::free(bytes); }
};

// ConvertStream from the bytes in memory, which cannot seek, into memory.
void ConvertFromMemory(const std::uint8_t* data, std::size_t size, int format, int threshold,
                       const RgbImage& picture, BitmapKinds kinds) {
    MemoryOutput written;
    ConversionOutcome outcome;
    {
        UniqueStream in = OpenMemory(data, size);
        UniqueStream out(open_memstream(&written.bytes, &written.size));
        if (!in || !out) Fail("cannot open the streams in memory");
        outcome = ConvertStream(in.get(), out.get(), format, threshold, kinds);
    }
    if (outcome.Converted() != static_cast<bool>(picture.pixels))
        Fail(picture.pixels ? "a readable bitmap failed from a stream" : "an unreadable stream converted");
    if (outcome.Converted() != DescribeFailure(outcome).empty()) Fail("a failure without words");
    if (outcome.Converted() &&
        std::string(written.bytes, written.size) != ReferencePnm(picture, format, threshold))
        Fail("wrong output bytes from a stream");
}

RgbImage ReadFromMemory(const std::uint8_t* data, std::size_t size, BitmapKinds kinds) {
    UniqueStream stream = OpenMemory(data, size);
    if (!stream) Fail("cannot open the input in memory");
    return ReadBitmap(stream.get(), kinds);
}

// The input converted with all kinds into a file of another name: written exactly when the
// reader of all kinds decodes it, with the bytes its picture gives; nothing left otherwise.
void ConvertAllKinds(const fs::path& input, int format, int threshold, const RgbImage& picture) {
    const fs::path output = workFolder / "all-kinds.out";
    const ConversionOutcome outcome =
        ConvertFileTo(input.string().c_str(), output.string().c_str(), format, threshold, BitmapKinds::All);
    if (outcome.Converted() != static_cast<bool>(picture.pixels))
        Fail(picture.pixels ? "a bitmap of all kinds failed" : "an input all kinds refuse converted");
    if (outcome.Converted() != DescribeFailure(outcome).empty()) Fail("a failure without words");
    if (outcome.Converted() && (outcome.rowsSupplied < 0 || outcome.rowsSupplied > outcome.height))
        Fail("more rows supplied than the picture has");
    if (outcome.Converted() != fs::exists(output)) Fail("an output of all kinds where there should be none");
    if (outcome.Converted() && ReadAll(output) != ReferencePnm(picture, format, threshold))
        Fail("wrong output bytes of all kinds");
    fs::remove(output);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workFolder = MakeWorkFolder();
    std::atexit(RemoveWorkFolder);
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

    const std::string inputName = namedLikeOutput ? OutputPathFor("in.bmp", format) : std::string("in.bmp");
    const fs::path input = workFolder / inputName;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(input, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) Fail("cannot write the input");
    }

    std::string path = input.string();
    std::vector<char> pathBuffer(path.begin(), path.end());
    pathBuffer.push_back('\0');
    const int result = ConvertFile(pathBuffer.data(), format, threshold);

    if (std::strcmp(pathBuffer.data(), path.c_str()) != 0) Fail("the caller's path changed");
    if (result != 0 && result != 1) Fail("a result other than 0 and 1");
    if (ReadAll(input) != bytes) Fail("the input changed");
    const bool expected = picture.pixels && !namedLikeOutput;
    if (result != (expected ? 1 : 0))
        Fail(expected ? "a readable bitmap failed" : "an unreadable input converted");

    const fs::path output = OutputPathFor(path.c_str(), format);
    const std::set<std::string> names = FolderNames();
    std::set<std::string> wanted{inputName};
    if (result == 1) wanted.insert(output.filename().string());
    if (names != wanted)
        Fail(result == 1 ? "files other than the input and its output" : "a failure left a file");
    if (result == 1 && ReadAll(output) != ReferencePnm(picture, format, threshold))
        Fail("wrong output bytes");

    const RgbImage allKinds = ReadFromMemory(data, size, BitmapKinds::All);
    ConvertAllKinds(input, format, threshold, allKinds);
    for (const std::string& name : names)
        fs::remove(workFolder / name);

    ConvertFromMemory(data, size, format, threshold, picture, BitmapKinds::Default);
    ConvertFromMemory(data, size, format, threshold, allKinds, BitmapKinds::All);
    return 0;
}
