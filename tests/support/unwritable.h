// Makes a file or folder refuse writing for real, also to root (CI runs tests as root, which
// ignores permission bits): as root through the immutable attribute, otherwise through the
// permission bits. Undone when the guard goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

class Unwritable {
public:
    explicit Unwritable(std::string path) : path_(std::move(path)) {
#ifdef _WIN32
        // Under Wine the permission bits are the read-only attribute, which every user obeys.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
#else
        if (geteuid() == 0) {
            ok_ = std::system(("chattr +i '" + path_ + "'").c_str()) == 0;
        } else {
            std::filesystem::permissions(path_, std::filesystem::perms::all, std::filesystem::perm_options::remove);
            std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::add);
        }
#endif
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    ~Unwritable() {
#ifdef _WIN32
        std::filesystem::permissions(path_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
#else
        if (geteuid() == 0) {
            (void)std::system(("chattr -i '" + path_ + "'").c_str());
        } else {
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        }
#endif
    }
    // False when the attribute could not be set (a file system without it): the case is not real.
    bool Ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = true;
};
