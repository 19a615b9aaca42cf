// Makes a file or folder refuse writing for real, also to root (CI runs tests as root, which
// ignores permission bits): as root through the immutable attribute (chattr +i), otherwise
// through the permission bits. Under Wine the Windows build asks the Linux side for the same
// attribute; on Windows itself the read-only attribute serves. Undone when the guard goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

class Unwritable {
public:
    explicit Unwritable(std::string path) : path_(std::move(path)) {
        immutable_ = SetImmutable(true);
        if (!immutable_) SetPermissions(false);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    ~Unwritable() {
        if (immutable_) {
            SetImmutable(false);
        } else {
            SetPermissions(true);
        }
    }
    // False when neither way could be taken: the case would not be real.
    bool Ok() const { return ok_; }

private:
    bool SetImmutable(bool on) {
        const std::string flag = on ? "+i" : "-i";
#ifdef _WIN32
        const std::string unixName = UnixName();
        if (unixName.empty()) return false;
        if (std::system(("start /unix /usr/bin/chattr " + flag + " \"" + unixName + "\" 2>nul").c_str()) != 0)
            return false;
        // start does not wait for a Linux program: wait for the attribute to show.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (CanWrite() != on) return true;
            Sleep(25);
        }
        return false;
#else
        if (geteuid() != 0) return false;
        return std::system(("chattr " + flag + " '" + path_ + "' 2>/dev/null").c_str()) == 0;
#endif
    }

    void SetPermissions(bool writable) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        fs::permissions(path_, write, writable ? fs::perm_options::add : fs::perm_options::remove, error);
        if (error) ok_ = false;
    }

#ifdef _WIN32
    // Whether a file of that name can be opened for writing, or a file created in that folder;
    // neither changes anything.
    bool CanWrite() const {
        const DWORD attributes = GetFileAttributesA(path_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            HANDLE probe = CreateFileA((path_ + "\\unwritable-probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (probe == INVALID_HANDLE_VALUE) return false;
            CloseHandle(probe);
            return true;
        }
        HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    }

    // The Linux name of a Windows path, when running under Wine; empty on Windows itself.
    std::string UnixName() const {
        using ToUnix = char*(__cdecl*)(const wchar_t*);
        auto toUnix = reinterpret_cast<ToUnix>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
        if (!toUnix) return std::string();
        wchar_t wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, path_.c_str(), -1, wide, MAX_PATH) == 0) return std::string();
        char* name = toUnix(wide);
        if (!name) return std::string();
        std::string result = name;
        HeapFree(GetProcessHeap(), 0, name);
        return result;
    }
#endif

    std::string path_;
    bool immutable_ = false;
    bool ok_ = true;
};
