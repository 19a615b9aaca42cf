// A real full disk for the tests: a tmpfs of a few KiB mounted on a folder of the test's own
// temporary folder (as root natively; under Wine the Linux side mounts it), unmounted when the
// guard goes. Where mounting is not allowed, Ok() is false and the test says it was skipped.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell_quote.h"
#include "temp_dir.h"
#ifdef _WIN32
#include "linux_host.h"
#else
#include <unistd.h>
#endif

class SmallDisk {
public:
    // The disk is the folder name inside dir, of kib KiB.
    SmallDisk(const TempDir& dir, const std::string& name, int kib) : folder_(dir.File(name)) {
        std::filesystem::create_directory(folder_);
        const std::string size = std::to_string(kib) + "k";
#ifdef _WIN32
        hostFolder_ = LinuxNameOf(folder_);
        mounted_ =
            !hostFolder_.empty() && RunOnLinuxHost("mount -t tmpfs -o size=" + size + " rastrel-test " +
                                                   ShellQuoted(hostFolder_) + " 2>/dev/null");
#else
        hostFolder_ = folder_;
        mounted_ = geteuid() == 0 && std::system(("mount -t tmpfs -o size=" + size + " rastrel-test " +
                                                  ShellQuoted(hostFolder_) + " 2>/dev/null")
                                                     .c_str()) == 0;
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (!mounted_) return;
        const std::string command = "umount " + ShellQuoted(hostFolder_);
#ifdef _WIN32
        RunOnLinuxHost(command);
#else
        std::system(command.c_str());
#endif
    }

    bool Ok() const {
        return mounted_;
    }
    std::string File(const std::string& name) const {
#ifdef _WIN32
        return folder_ + "\\" + name;
#else
        return folder_ + "/" + name;
#endif
    }

private:
    std::string folder_;
    std::string hostFolder_;
    bool mounted_ = false;
};
