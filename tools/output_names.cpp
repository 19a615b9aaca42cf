/*
 * Builds output names by handing the naming itself to the engine and adding only the choice of
 * folder, with separators found according to the encoding of the bytes.
 */
#include "output_names.h"

#include "rastrel/output_path.h"

#ifdef _WIN32
#include "rastrel/name_bytes.h"
#include "windows_output_names.h"
#endif

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The engine's output name, in the bytes the names of this run are spelt in.
std::string OutputPath(const std::string& path, int format, NameEncoding encoding) {
#ifdef _WIN32
    if (NameSpelling() == NameBytes::Utf8) return WideOutputPathFor(path, format);
#endif
    return OutputPathFor(path.c_str(), format, encoding);
}

}  // namespace

std::string FileNamePart(const std::string& path, NameEncoding encoding) {
    return path.substr(FileNameStartIn(path.c_str(), encoding));
}

std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder,
                          NameEncoding encoding) {
    if (outputFolder.empty()) return OutputPath(input, format, encoding);
    const std::string name = OutputPath(FileNamePart(input, encoding), format, encoding);
    // Passed on as it is: joined to the folder, an empty name would look like a usable path.
    if (name.empty()) return name;
    // "out/" has its file name start at 4, its size, so nothing is added; "out" gets a separator.
    // Comparing the last byte would mistake a CP932 trail byte for '\'.
    const bool endsInSeparator = FileNameStartIn(outputFolder.c_str(), encoding) == outputFolder.size();
    return outputFolder + (endsInSeparator ? "" : std::string(1, kSeparator)) + name;
}
