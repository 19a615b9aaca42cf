// Links for the tests: symbolic ones on Linux and under Wine, where the Windows build asks the Linux
// side to make them (a Windows program has no way of its own to point a name at /dev/full).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "linux_host.h"
#include "shell_quote.h"

// The name by which the Linux side knows path (under Wine), or path itself.
inline std::string HostNameOf(const std::string& path) {
#ifdef _WIN32
    return LinuxNameOf(path);
#else
    return path;
#endif
}

// Makes link a symbolic link to target (a Linux path such as /dev/full); false when it cannot.
inline bool MakeSymlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    const std::string linuxLink = LinuxNameOf(link);
    return !linuxLink.empty() &&
           RunOnLinuxHost("ln -s " + ShellQuoted(target) + " " + ShellQuoted(linuxLink));
#else
    std::error_code error;
    std::filesystem::create_symlink(target, link, error);
    return !error;
#endif
}

// Makes link another name of the existing file target; false when it cannot.
inline bool MakeHardLink(const std::string& target, const std::string& link) {
    std::error_code error;
    std::filesystem::create_hard_link(target, link, error);
    return !error;
}

// Removes the link itself (Wine cannot delete a link to a device); no error when it is gone.
inline void RemoveLink(const std::string& link) {
#ifdef _WIN32
    const std::string linuxLink = LinuxNameOf(link);
    if (!linuxLink.empty()) RunOnLinuxHost("rm -f " + ShellQuoted(linuxLink));
#else
    std::error_code error;
    std::filesystem::remove(link, error);
#endif
}
