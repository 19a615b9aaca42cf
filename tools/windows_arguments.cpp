#include "windows_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "unique_handles.h"
#include "utf8_names.h"

namespace {

bool IsPattern(const std::wstring& argument) {
    // "/?" asks for the help, as of any Windows program.
    return !argument.empty() && argument[0] != L'-' && argument != L"/?" &&
           argument.find_first_of(L"*?") != std::wstring::npos;
}

wchar_t Folded(wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<std::uintptr_t>(
        CharUpperW(reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(c)))));
}

// Whether name matches pattern, '*' any run of characters and '?' any one, ignoring case. The
// system's own matching also tries each file's short 8.3 name, by which "*.bmp" takes
// "longname.bmpx" (LONGNA~1.BMP): names are matched here again, by their long form only.
bool Matches(std::wstring_view name, std::wstring_view pattern) {
    if (pattern == L"*.*") pattern = L"*";  // as cmd.exe takes it: every name, with a dot or not
    std::size_t n = 0, p = 0, starAt = std::wstring_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::wstring_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

// Up to and with the last separator: "photos\\*.bmp" gives "photos\\", "C:*.bmp" gives "C:".
std::wstring FolderPart(const std::wstring& pattern) {
    const size_t end = pattern.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : pattern.substr(0, end + 1);
}

// Ignoring case, as NTFS orders a folder and dir lists it; names that differ only in case (a
// case-sensitive folder) keep a fixed order between them.
bool ListedBefore(const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE);
    if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN;
    return a < b;
}

std::vector<std::wstring> MatchingFiles(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    const std::wstring_view namePattern = std::wstring_view(pattern).substr(FolderPart(pattern).size());
    WIN32_FIND_DATAW entry;
    HANDLE first = FindFirstFileW(pattern.c_str(), &entry);
    if (first == INVALID_HANDLE_VALUE) return names;
    const UniqueFind search(first);
    do {
        // Folders, "." and ".." among them, are not files to convert.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && Matches(entry.cFileName, namePattern))
            names.emplace_back(entry.cFileName);
    } while (FindNextFileW(search.get(), &entry));
    std::sort(names.begin(), names.end(), ListedBefore);
    return names;
}

// Every wide name has its UTF-8 spelling (utf8_names.h), which names that file and no other.
CommandArgument Converted(std::wstring_view name) {
    return CommandArgument{Utf8FromWide(name), true};
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
    std::vector<std::wstring> arguments;
    int count = 0;
    const UniqueLocal<LPWSTR*> list(CommandLineToArgvW(commandLine, &count));
    if (!list) return arguments;
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(list.get()[i]);
    return arguments;
}

std::vector<CommandArgument> ExpandArguments(const std::vector<std::wstring>& arguments) {
    std::vector<CommandArgument> expanded;
    for (const std::wstring& argument : arguments) {
        const std::vector<std::wstring> names =
            IsPattern(argument) ? MatchingFiles(argument) : std::vector<std::wstring>();
        if (names.empty()) {
            expanded.push_back(Converted(argument));
            // Kept as typed, so that its line names it; but no file of that name is meant.
            expanded.back().matchedNothing = IsPattern(argument);
            continue;
        }
        const std::wstring folder = FolderPart(argument);
        for (const std::wstring& name : names)
            expanded.push_back(Converted(folder + name));
    }
    return expanded;
}

std::vector<CommandArgument> WindowsArguments() {
    return ExpandArguments(SplitCommandLine(GetCommandLineW()));
}
