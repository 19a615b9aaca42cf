// Symbolic links for the tests, on Linux and under Wine, where the Windows build asks the Linux
// side to make them (a Windows program has no way of its own to point a name at /dev/full).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32
// The Linux name of a Windows path under Wine (the file itself need not exist); empty elsewhere.
inline std::string UnixNameOf(const std::string& path) {
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    wchar_t wide[MAX_PATH];
    if (!toUnix || MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0)
        return std::string();
    char* name = toUnix(wide);
    if (!name) return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}
#endif

// Makes link a symbolic link to target (a Linux path such as /dev/full); false when it cannot.
inline bool MakeSymlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    const std::string unixLink = UnixNameOf(link);
    if (unixLink.empty()) return false;
    return std::system(("start /wait /unix /bin/ln -s \"" + target + "\" \"" + unixLink + "\"").c_str()) == 0;
#else
    std::error_code error;
    std::filesystem::create_symlink(target, link, error);
    return !error;
#endif
}

// Removes the link itself (Wine cannot delete a link to a device); no error when it is gone.
inline void RemoveLink(const std::string& link) {
#ifdef _WIN32
    const std::string unixLink = UnixNameOf(link);
    if (!unixLink.empty()) std::system(("start /wait /unix /bin/rm -f \"" + unixLink + "\"").c_str());
#else
    std::error_code error;
    std::filesystem::remove(link, error);
#endif
}
