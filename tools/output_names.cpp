#include "output_names.h"

#include "rastrel/output_path.h"

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

std::string FileNamePart(const std::string& path, NameEncoding encoding) {
    return path.substr(FileNameStartIn(path.c_str(), encoding));
}

std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder,
                          NameEncoding encoding) {
    if (outputFolder.empty()) return OutputPathFor(input.c_str(), format, encoding);
    const std::string name = OutputPathFor(FileNamePart(input, encoding).c_str(), format, encoding);
    if (name.empty()) return name;
    const bool endsInSeparator = FileNameStartIn(outputFolder.c_str(), encoding) == outputFolder.size();
    return outputFolder + (endsInSeparator ? "" : std::string(1, kSeparator)) + name;
}
