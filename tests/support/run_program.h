// Starts another program (rastrel-convert) and waits for it, with its error output in a file
// and its peak memory from the system's own accounting.
#pragma once

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "unique_handles.h"

struct ProgramRun {
    bool exited = false;  // false: it could not be started
    int status = -1;      // its exit code
    long peakKiB = 0;     // the most memory it was seen to hold at once (working set)
};

// Where a started program's standard streams go, and where it starts. Its input is always NUL.
struct ProgramFiles {
    std::wstring errors;
    bool outputToErrors = false;  // false: its standard output goes to NUL
    std::wstring folder;          // empty: this process's working folder
};

// Runs a whole wide command line, as cmd.exe would hand it on, and waits for it to end.
inline ProgramRun RunProgramLine(std::wstring line, const ProgramFiles& files) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const UniqueKernelHandle errors(CreateFileW(files.errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const UniqueKernelHandle nowhere(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nowhere.get();
    startup.hStdOutput = files.outputToErrors ? errors.get() : nowhere.get();
    startup.hStdError = errors.get();
    PROCESS_INFORMATION process{};
    ProgramRun run;
    const bool started =
        errors.get() != INVALID_HANDLE_VALUE && nowhere.get() != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       files.folder.empty() ? nullptr : files.folder.c_str(), &startup, &process);
    if (started) {
        const UniqueKernelHandle thread(process.hThread), child(process.hProcess);
        // Wine forgets a process's peak once it has ended: the peak is read while it runs.
        SIZE_T peak = 0;
        do {
            PROCESS_MEMORY_COUNTERS memory{};
            if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
                peak = std::max({peak, memory.PeakWorkingSetSize, memory.WorkingSetSize});
        } while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT);
        DWORD code = 0;
        run.exited = GetExitCodeProcess(process.hProcess, &code) != 0;
        run.status = static_cast<int>(code);
        run.peakKiB = static_cast<long>(peak / 1024);
    }
    return run;
}

// Text in the system's code page, as the narrow calls read it, made wide.
inline std::wstring WideOfCodePage(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), wide.size());
    wide.resize(length > 0 ? length : 0);
    return wide;
}

// The command's words each quoted, its error output in errorFile, its standard output dropped.
inline ProgramRun RunProgram(const std::vector<std::string>& command, const std::string& errorFile) {
    std::string line;
    for (const std::string& arg : command)
        line += (line.empty() ? "\"" : " \"") + arg + "\"";
    ProgramFiles files;
    files.errors = WideOfCodePage(errorFile);
    return RunProgramLine(WideOfCodePage(line), files);
}
#else
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

struct ProgramRun {
    bool exited = false;  // false: it could not be started, or a signal ended it (a crash)
    int status = -1;      // its exit status
    long peakKiB = 0;     // the most memory it held at once (resident set), or this process's now
};

// As an ordinary user when the tests run as root, so that permission bits count for it too.
inline std::vector<std::string> AsOrdinaryUserCommand(std::vector<std::string> command) {
    if (geteuid() != 0) return command;
    std::vector<std::string> wrapped{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

// The child starts out as a view of this process's memory, so the system's peak for it counts
// this process's peak too; resetting that to what this process holds now leaves the child's own.
inline void ResetPeakMemory() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The descriptors a started program is given as its standard input, output and error: each one
// of this process's, or -1 for closed.
struct ProgramStreams {
    int input = 0, output = 1, errors = 2;
};

// Starts command (its first word found as a shell finds a program) with streams, in folder
// (empty: this process's working folder) and with environment (null: this process's). Returns
// its process id, or -1 when it could not be started.
inline pid_t StartProgram(const std::vector<std::string>& command, const ProgramStreams& streams,
                          const std::string& folder = {},
                          const std::vector<std::string>* environment = nullptr) {
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
        for (const std::string& entry : *environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int sources[] = {streams.input, streams.output, streams.errors};
    for (int fd = 0; fd < 3; ++fd) {
        if (sources[fd] < 0) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else if (sources[fd] != fd) {
            posix_spawn_file_actions_adddup2(&actions, sources[fd], fd);
        }
    }
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = -1;
    const int spawned =
        posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// Where a started program's standard streams go, and where it starts.
struct ProgramFiles {
    std::string input;  // empty: this process's standard input
    std::string output = "/dev/null";
    std::string errors;
    std::string folder;  // empty: this process's working folder
};

// Runs command with its streams in files and waits for it to end.
inline ProgramRun RunProgram(const std::vector<std::string>& command, const ProgramFiles& files) {
    ProgramRun run;
    const int input = files.input.empty() ? 0 : open(files.input.c_str(), O_RDONLY | O_CLOEXEC);
    const int output = open(files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errors = open(files.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t child = -1;
    if (input >= 0 && output >= 0 && errors >= 0) {
        ResetPeakMemory();
        child = StartProgram(command, {input, output, errors}, files.folder);
    }
    for (const int fd : {input, output, errors}) {
        if (fd > 2) close(fd);
    }
    if (child < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.exited = WIFEXITED(status);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

inline ProgramRun RunProgram(const std::vector<std::string>& command, const std::string& errorFile) {
    ProgramFiles files;
    files.errors = errorFile;
    return RunProgram(command, files);
}
#endif
