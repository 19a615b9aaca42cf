// The Windows build's tests run under Wine, on Linux: what a Windows program cannot do for
// itself there (an immutable file, a link to /dev/full) they ask of the Linux side.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell_quote.h"

// The Linux name of a Windows path (the file need not exist); empty when not under Wine.
inline std::string LinuxNameOf(const std::string& path) {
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

// Whether command can go through RunOnLinuxHost unchanged. It reaches /bin/sh inside the double
// quotes of cmd's command line, so it must hold no double quote (which would end them) and no
// percent sign (cmd expands %NAME% even there); names in it are quoted with ShellQuoted.
inline bool PassesThroughCmd(const std::string& command) {
    return command.find_first_of("\"%") == std::string::npos;
}

// Runs a shell command on the Linux side and waits for it; true when it exited with 0, false
// (and nothing run) for a command that PassesThroughCmd refuses. Wine's start returns before a
// Linux program has run, so the command leaves its exit code in a file, which is waited for.
inline bool RunOnLinuxHost(const std::string& command) {
    if (!PassesThroughCmd(command)) {
        std::fprintf(stderr, "RunOnLinuxHost: refused, it would not reach the shell whole: %s\n",
                     command.c_str());
        return false;
    }
    static std::atomic<int> serial{0};
    const std::string marker =
        "/tmp/rastrel-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
    const std::string markerWindows = "Z:" + [&] {
        std::string s = marker;
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }();
    const std::string wrapped = "start /unix /bin/sh -c \"" + command + "; echo $? > " +
                                ShellQuoted(marker + ".tmp") + " && mv " + ShellQuoted(marker + ".tmp") +
                                " " + ShellQuoted(marker) + "\"";
    if (std::system(wrapped.c_str()) != 0) return false;
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (FILE* f = std::fopen(markerWindows.c_str(), "rb")) {
            int code = -1;
            const bool read = std::fscanf(f, "%d", &code) == 1;
            std::fclose(f);
            std::remove(markerWindows.c_str());
            return read && code == 0;
        }
        Sleep(10);
    }
    return false;
}
#endif
