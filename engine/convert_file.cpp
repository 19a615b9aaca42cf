#include "convert_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#ifndef _WIN32
#include <filesystem>
#include <system_error>
#endif

#include "bitmap_reader.h"
#include "pnm_writers.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Whether writing the output would overwrite the input itself: a bitmap named photo.pgm
// converted to PGM, also as PHOTO.PGM on a file system that ignores case, or an output name that
// is a link to the input.
bool OutputIsInput(const std::string& output, const char* input) {
    if (EqualIgnoringAsciiCase(output, input)) return true;
#ifndef _WIN32
    // On Windows the names are code-page bytes, which the library's path type does not take as
    // such; there the name comparison above is the guard.
    std::error_code error;
    if (std::filesystem::equivalent(input, output, error)) return true;
#endif
    return false;
}

}  // namespace

int ConvertFile(const char* path, int format, int threshold) {
    if (path == nullptr) return 0;
    const std::string output = OutputPathFor(path, format);
    if (output.empty() || OutputIsInput(output, path)) return 0;
    if (threshold < 0 || threshold > 255) threshold = 128;

    RgbImage image;
    {
        UniqueFile input(std::fopen(path, "rb"));
        if (!input) return 0;
        // The reader buffers for itself.
        std::setvbuf(input.get(), nullptr, _IONBF, 0);
        image = ReadBitmap(input.get());
    }  // the input is closed before any output exists
    if (!image.pixels) return 0;

    switch (format) {
        case AsciiPbm:
            return WriteAsciiPbm(path, image, threshold);
        case AsciiPpm:
            return WriteAsciiPpm(path, image);
        case BinaryPbm:
            return WriteBinaryPbm(path, image, threshold);
        case BinaryPgm:
            return WriteBinaryPgm(path, image);
        case BinaryPpm:
            return WriteBinaryPpm(path, image);
        default:
            return WriteAsciiPgm(path, image);
    }
}
