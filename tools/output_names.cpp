#include "output_names.h"

#include <cstddef>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

#include "pnm_writers.h"

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}
// The first byte of a double-byte character in the system code page: the next byte belongs to
// it, whatever it looks like.
bool StartsDoubleByte(char c) {
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0;
}
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) {
    return c == '/';
}
bool StartsDoubleByte(char) {
    return false;
}
#endif

// Where each character of text starts: a separator byte inside a double-byte character is none.
std::size_t AfterLastSeparator(const std::string& text) {
    std::size_t after = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsDoubleByte(text[i]) && i + 1 < text.size()) {
            ++i;
        } else if (IsSeparator(text[i])) {
            after = i + 1;
        }
    }
    return after;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
    return path.substr(AfterLastSeparator(path));
}

std::string OutputNameFor(const std::string& input, int format, const std::string& outputFolder) {
    if (outputFolder.empty()) return OutputPathFor(input.c_str(), format);
    const std::string name = OutputPathFor(FileNamePart(input).c_str(), format);
    if (name.empty()) return name;
    const bool endsInSeparator = AfterLastSeparator(outputFolder) == outputFolder.size();
    return outputFolder + (endsInSeparator ? "" : std::string(1, kSeparator)) + name;
}

std::string OutputIdentity(const std::string& output) {
#ifdef _WIN32
    // GetFullPathNameA reads the name in the system code page, as the engine opens it, and
    // resolves "." and ".." and the current folder and drive.
    std::vector<char> full(MAX_PATH + 1);
    DWORD length = GetFullPathNameA(output.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameA(output.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    std::string identity = length > 0 && length < full.size() ? std::string(full.data(), length) : output;
    for (std::size_t i = 0; i < identity.size(); ++i) {
        if (StartsDoubleByte(identity[i])) {
            ++i;  // a trail byte that looks like a letter is no letter
        } else if (identity[i] >= 'A' && identity[i] <= 'Z') {
            identity[i] = static_cast<char>(identity[i] - 'A' + 'a');
        }
    }
    return identity;
#else
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(output, error);
    if (error) return output;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute : resolved).lexically_normal().string();
#endif
}
