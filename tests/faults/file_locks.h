// Files that cannot be read for as long as the guard lives. On Linux their permission bits say
// so (which counts under AsOrdinaryUser, or for any user but root); on Windows another process,
// rastrel_hold_files, keeps them open without sharing, as an editor or a virus scanner may.
#pragma once

#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "unique_handles.h"
#else
#include <filesystem>
#include <system_error>
#endif

#ifdef _WIN32
// The constructor returns only once the helper holds the files or has failed to, so Ok() must be
// checked before relying on the lock.
class UnreadableFiles {
public:
    explicit UnreadableFiles(const std::vector<std::string>& paths) {
        // Process id plus counter keeps guards apart, within one test program and between programs
        // running at once: the second guard of process 4120 gets "4120-1".
        static std::atomic<int> serial{0};
        const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
        list_ = (std::filesystem::temp_directory_path() / ("rastrel-hold-" + id + ".txt")).string();
        {
            // Binary, because the helper splits at '\n' alone and would take a '\r' as part of the
            // path. The block closes the stream, so the list is complete before the helper starts.
            std::ofstream list(list_, std::ios::binary);
            for (const std::string& path : paths)
                list << path << '\n';
        }
        const std::string readyName = "rastrel-hold-ready-" + id, releaseName = "rastrel-hold-release-" + id;
        // Both events must exist before the helper starts, which opens them by name and ends with
        // 2 if either is missing.
        ready_.reset(CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
        release_.reset(CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str()));
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        const std::string helper =
            (std::filesystem::path(self).parent_path() / "rastrel_hold_files.exe").string();
        std::string commandLine =
            "\"" + helper + "\" " + readyName + " " + releaseName + " \"" + list_ + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return;
        const UniqueKernelHandle thread(process.hThread);
        process_.reset(process.hProcess);
        // Ready once every file is held; the helper ends at once when one cannot be opened.
        HANDLE waitFor[] = {ready_.get(), process_.get()};
        // The wait ends with whichever handle is signalled first. Index 0 is the ready event; the
        // helper's early end gives WAIT_OBJECT_0 + 1 and a timeout WAIT_TIMEOUT, so both leave ok_
        // false.
        ok_ = WaitForMultipleObjects(2, waitFor, FALSE, 60000) == WAIT_OBJECT_0;
    }
    UnreadableFiles(const UnreadableFiles&) = delete;
    UnreadableFiles& operator=(const UnreadableFiles&) = delete;
    ~UnreadableFiles() {
        SetEvent(release_.get());
        // The files stay locked until the helper has ended, not merely been told to. Without a
        // started helper there is nothing to wait for.
        if (process_) WaitForSingleObject(process_.get(), 60000);
        DeleteFileA(list_.c_str());
    }
    bool Ok() const { return ok_; }

private:
    std::string list_;
    UniqueKernelHandle ready_;
    UniqueKernelHandle release_;
    UniqueKernelHandle process_;
    bool ok_ = false;
};
#else
class UnreadableFiles {
public:
    explicit UnreadableFiles(const std::vector<std::string>& paths) : paths_(paths) {
        for (const std::string& path : paths_) {
            std::error_code error;
            // The error_code overload does not throw, so one failure clears ok_ and the remaining
            // files are still changed.
            std::filesystem::permissions(path, std::filesystem::perms::none, error);
            if (error) ok_ = false;
        }
    }
    UnreadableFiles(const UnreadableFiles&) = delete;
    UnreadableFiles& operator=(const UnreadableFiles&) = delete;
    ~UnreadableFiles() {
        using std::filesystem::perms;
        for (const std::string& path : paths_) {
            std::error_code error;
            // Sets mode 0644, whatever the file had before. Errors are ignored, as a destructor
            // must not throw.
            std::filesystem::permissions(
                path, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read, error);
        }
    }
    bool Ok() const { return ok_; }

private:
    std::vector<std::string> paths_;
    bool ok_ = true;
};
#endif
