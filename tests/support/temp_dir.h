// A folder of the test's own under the system's temporary folder, removed afterwards with what is
// in it. Its own name is plain ASCII, and a file's name is the folder's path and the bytes a test
// puts after it: on Windows code page 932 for the narrow calls, or wide (WideFile) for names the
// code page cannot hold, which the removal takes care of too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "file_bytes.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

class TempDir {
public:
#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif

    // A folder no other test and no other test process uses: made anew (making it fails when
    // the name is taken, by a folder a test left behind too), never an old one.
    TempDir() {
        static std::atomic<int> serial{0};
        const std::string base =
            SystemTemporaryFolder() + "rastrel-test-" + std::to_string(ProcessId()) + "-";
        do {
            path_ = base + std::to_string(serial++);
        } while (!MakeFolder(path_));
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
#ifdef _WIN32
        RemoveTree(Widened(path_));
#else
        std::error_code error;
        std::filesystem::remove_all(path_, error);
#endif
    }

    // The full name of a file in the folder, its bytes as given; File("") ends in the separator.
    std::string File(const std::string& name) const {
        return path_ + kSeparator + name;
    }
    std::filesystem::path Path() const {
        return std::filesystem::path(path_);
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string file = File(name);
        WriteBytes(file, bytes);
        return file;
    }

    // Names of the files in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

#ifdef _WIN32
    std::wstring WideFile(const std::wstring& name) const {
        return Widened(path_) + L"\\" + name;
    }

    // The names in the folder, files and folders, in the order of the comparison of wide strings.
    std::vector<std::wstring> WideNames() const {
        return NamesIn(Widened(path_));
    }
#endif

private:
#ifdef _WIN32
    static std::string SystemTemporaryFolder() {
        char base[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, base);  // ends in a backslash
        return base;
    }
    static unsigned long ProcessId() {
        return GetCurrentProcessId();
    }
    // False when the name is taken; any other failure ends the test run, which could not go on.
    static bool MakeFolder(const std::string& path) {
        if (CreateDirectoryA(path.c_str(), nullptr)) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + path);
        return false;
    }

    // The folder's path as the narrow calls read it (the system's code page).
    static std::wstring Widened(const std::string& path) {
        std::wstring wide(path.size(), L'\0');
        wide.resize(MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                                        static_cast<int>(wide.size())));
        return wide;
    }

    static std::vector<std::wstring> NamesIn(const std::wstring& folder) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW entry;
        const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Through the wide calls, which reach every name; a link is removed, never followed.
    static void RemoveTree(const std::wstring& folder) {
        for (const std::wstring& name : NamesIn(folder)) {
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(path);
            } else if (!DeleteFileW(path.c_str())) {
                RemoveDirectoryW(path.c_str());
            }
        }
        RemoveDirectoryW(folder.c_str());
    }
#else
    static std::string SystemTemporaryFolder() {
        std::string base = std::filesystem::temp_directory_path().string();
        if (base.empty() || base.back() != '/') base += '/';
        return base;
    }
    static long ProcessId() {
        return static_cast<long>(getpid());
    }
    static bool MakeFolder(const std::string& path) {
        if (mkdir(path.c_str(), 0777) == 0) return true;
        if (errno != EEXIST) throw std::runtime_error("cannot make " + path);
        return false;
    }
#endif

    std::string path_;
};
