#include "output_names.h"

#include "rastrel/file_names.h"
#include "rastrel/output_path.h"

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

std::string FileNamePart(const std::string& path) {
    return path.substr(FileNameStart(path.c_str()));
}

std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder,
                          NameEncoding encoding) {
    if (outputFolder.empty()) return OutputPathFor(input.c_str(), format, encoding);
    const std::string name = OutputPathFor(FileNamePart(input).c_str(), format, encoding);
    if (name.empty()) return name;
    const bool endsInSeparator = FileNameStart(outputFolder.c_str()) == outputFolder.size();
    return outputFolder + (endsInSeparator ? "" : std::string(1, kSeparator)) + name;
}
