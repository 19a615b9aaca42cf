/*
 * Builds an output's path from an input's path in UTF-8, changing only the file name and putting
 * the folder back as it was. A name the system code page holds exactly goes through OutputPathFor
 * in that code page and returns to UTF-8. Other names, and results that do not decode, have their
 * last three characters replaced by the format's suffix. An empty result means that no output name
 * can be made.
 */
#include "windows_output_names.h"

#include <windows.h>

#include <optional>

#include "exact_code_page.h"
#include "rastrel/file_names.h"
#include "rastrel/name_bytes.h"
#include "rastrel/output_path.h"
#include "rastrel/pnm_variants.h"
#include "utf8_names.h"

namespace {

constexpr std::size_t kReplaced = 3;  // characters, as bytes in the window's rule

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// The window's name for a file name in the system code page, back in UTF-8.
std::optional<std::string> WindowsOwnOutputName(const std::string& codePageName, int format) {
    std::string output;
    {
        // Lives only in this block, so that the UTF-8 conversion below runs outside its scope.
        const SpelledHere asTheWindowSpellsThem(NameBytes::SystemCodePage);
        output = OutputPathFor(codePageName.c_str(), format);
    }
    // Empty is a final answer, unlike nullopt, which sends the caller on to its own cut by
    // characters.
    if (output.empty()) return std::string();
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, output.data(),
                                           static_cast<int>(output.size()), nullptr, 0);
    // A cut by bytes can split a double-byte character; the strict flag makes such a result fail
    // instead of decoding to another name.
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, output.data(), static_cast<int>(output.size()),
                        wide.data(), length);
    return Utf8FromWide(wide);
}

}  // namespace

std::string WideOutputPathFor(const std::string& path, int format) {
    const std::size_t nameStart = FileNameStart(path.c_str());
    const std::string folder = path.substr(0, nameStart);
    const std::optional<std::wstring> name = WideFromUtf8(std::string_view(path).substr(nameStart));
    if (!name) return std::string();
    if (const std::optional<std::string> codePageName = ToCodePageExactly(*name)) {
        if (std::optional<std::string> output = WindowsOwnOutputName(*codePageName, format))
            return output->empty() ? std::string() : folder + *output;
    }
    // The last three characters, each one UTF-16 unit or a surrogate pair.
    std::size_t keep = name->size();
    for (std::size_t counted = 0; counted < kReplaced; ++counted) {
        // Fewer than three characters leave nothing to replace.
        if (keep == 0) return std::string();
        --keep;
        // Takes both halves of a pair as one character: for "a😀.b", keep goes from 5 to 3, then
        // past the pair to 1, leaving "a".
        if (keep > 0 && IsLowSurrogate((*name)[keep]) && IsHighSurrogate((*name)[keep - 1])) --keep;
    }
    return folder + Utf8FromWide(std::wstring_view(*name).substr(0, keep)) + VariantOf(format).suffix;
}
