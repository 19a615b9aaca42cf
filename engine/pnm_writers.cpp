// The whole-picture writers: an RgbImage through the same encoder the streamed conversion uses.
#include "pnm_writers.h"

#include <cstring>

#include "pnm_encoder.h"
#include "pnm_output.h"
#include "pnm_variants.h"
#include "system_file.h"

namespace {

int WriteImage(const char* path, int format, const RgbImage& image, std::int32_t threshold) {
    PnmOutput output(OutputPathFor(path, format));
    if (!output.Created()) return 0;
    PnmEncoder(output, format, threshold, image.width, image.height).PutPicture(image);
    return output.Finish();
}

}  // namespace

std::string OutputPathFor(const char* path, int format) {
    const std::size_t length = std::strlen(path);
    // Fewer than three bytes after the last separator: the suffix would eat into the folder's
    // name and put the output in another folder ("sub/ab" would give "subpgm").
    if (length - FileNameStart(path) < 3) return std::string();
    return std::string(path, length - 3) + VariantOf(format).suffix;
}

int WriteAsciiPbm(const char* path, const RgbImage& image, std::int32_t threshold) {
    return WriteImage(path, AsciiPbm, image, threshold);
}
int WriteAsciiPgm(const char* path, const RgbImage& image) {
    return WriteImage(path, AsciiPgm, image, 128);
}
int WriteAsciiPpm(const char* path, const RgbImage& image) {
    return WriteImage(path, AsciiPpm, image, 128);
}
int WriteBinaryPbm(const char* path, const RgbImage& image, std::int32_t threshold) {
    return WriteImage(path, BinaryPbm, image, threshold);
}
int WriteBinaryPgm(const char* path, const RgbImage& image) {
    return WriteImage(path, BinaryPgm, image, 128);
}
int WriteBinaryPpm(const char* path, const RgbImage& image) {
    return WriteImage(path, BinaryPpm, image, 128);
}
