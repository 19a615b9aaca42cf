#include "exact_code_page.h"

#include <windows.h>

#include <utility>

CodePageText ToCodePage(std::wstring_view text) {
    if (text.empty()) return CodePageText{"", true};
    const int wideLength = static_cast<int>(text.size());
    // No best fit: a character the code page lacks becomes '?', which no file name holds, and
    // the system says that it happened.
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength, nullptr, 0,
                                           "?", &usedDefault);
    if (length <= 0) return CodePageText{std::string(text.size(), '?'), false};
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength, bytes.data(), length, "?",
                        &usedDefault);
    // Read back as the narrow calls will read them: a system that best-fits in spite of the
    // flag, without saying so, gives other characters here.
    std::wstring back(text.size(), L'\0');
    const int backLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                               back.data(), static_cast<int>(back.size()));
    const bool same = backLength == wideLength && std::wstring_view(back.data(), backLength) == text;
    return CodePageText{std::move(bytes), !usedDefault && same};
}

std::optional<std::string> ToCodePageExactly(std::wstring_view text) {
    CodePageText converted = ToCodePage(text);
    if (!converted.exact) return std::nullopt;
    return std::move(converted.bytes);
}
