#include "output_names.h"

#include "rastrel/file_names.h"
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
std::string OutputPath(const std::string& path, int format) {
#ifdef _WIN32
    if (NameSpelling() == NameBytes::Utf8) return WideOutputPathFor(path, format);
#endif
    return OutputPathFor(path.c_str(), format);
}

}  // namespace

std::string FileNamePart(const std::string& path) {
    return path.substr(FileNameStart(path.c_str()));
}

std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder) {
    if (outputFolder.empty()) return OutputPath(input, format);
    const std::string name = OutputPath(FileNamePart(input), format);
    if (name.empty()) return name;
    const bool endsInSeparator = FileNameStart(outputFolder.c_str()) == outputFolder.size();
    return outputFolder + (endsInSeparator ? "" : std::string(1, kSeparator)) + name;
}
