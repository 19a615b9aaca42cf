// Makes a file or folder refuse writing for real, also to root (CI runs tests as root, which
// ignores permission bits): as root through the immutable attribute (chattr +i), otherwise
// through the permission bits. Under Wine the Windows build asks the Linux side for the same
// attribute; on Windows itself the read-only attribute serves. Undone when the guard goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell_quote.h"
#ifdef _WIN32
#include "linux_host.h"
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
        const std::string linuxName = LinuxNameOf(path_);
        return !linuxName.empty() &&
               RunOnLinuxHost("chattr " + flag + " " + ShellQuoted(linuxName) + " 2>/dev/null");
#else
        if (geteuid() != 0) return false;
        return std::system(("chattr " + flag + " " + ShellQuoted(path_) + " 2>/dev/null").c_str()) == 0;
#endif
    }

    void SetPermissions(bool writable) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        fs::permissions(path_, write, writable ? fs::perm_options::add : fs::perm_options::remove, error);
        if (error) ok_ = false;
    }

    std::string path_;
    bool immutable_ = false;
    bool ok_ = true;
};
