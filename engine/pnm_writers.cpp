// The whole-picture writers: an RgbImage through the same encoder the streamed conversion uses.
#include "rastrel/pnm_writers.h"

#include "pnm_encoder.h"
#include "pnm_output.h"
#include "rastrel/threshold.h"

namespace {

// Every failure comes back as the same 0: the reason that Error(), OutOfMemory() or NameIsNoFile()
// could give is lost with output.
int WriteImage(const char* path, int format, const RgbImage& image, std::int32_t threshold) {
    PnmOutput output(OutputPathFor(path, format));
    if (!output.Created()) return 0;
    // The encoder is a temporary, gone at the end of this statement, so Finish() runs with no
    // encoder left on the output.
    PnmEncoder(output, format, threshold, image.width, image.height).PutPicture(image);
    return output.Finish();
}

}  // namespace

int WriteAsciiPbm(const char* path, const RgbImage& image, std::int32_t threshold) {
    return WriteImage(path, AsciiPbm, image, threshold);
}
// Only PBM samples depend on the threshold; the default just fills the encoder's argument.
int WriteAsciiPgm(const char* path, const RgbImage& image) {
    return WriteImage(path, AsciiPgm, image, kDefaultThreshold);
}
int WriteAsciiPpm(const char* path, const RgbImage& image) {
    return WriteImage(path, AsciiPpm, image, kDefaultThreshold);
}
// Shares its output name with WriteAsciiPbm: for "a.bmp" both write "a.pbm", and the later call
// replaces the earlier file.
int WriteBinaryPbm(const char* path, const RgbImage& image, std::int32_t threshold) {
    return WriteImage(path, BinaryPbm, image, threshold);
}
int WriteBinaryPgm(const char* path, const RgbImage& image) {
    return WriteImage(path, BinaryPgm, image, kDefaultThreshold);
}
int WriteBinaryPpm(const char* path, const RgbImage& image) {
    return WriteImage(path, BinaryPpm, image, kDefaultThreshold);
}
