// Names of files as this system spells and compares them: which file a name stands for, where
// its own name begins, and when two names are one. The engine decides by these, and a caller
// planning a run of several files asks the same questions, so that both agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Which file an open stream or a name stands for, wherever the same file is reached from.
struct FileIdentity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file path names, links followed; not known when nothing is there.
FileIdentity IdentityOfPath(const char* path);

// Whether path names a folder.
bool IsFolder(const char* path);

// Where the file's own name begins in path: after its last folder separator, found by
// characters in the system code page on Windows (where a double-byte character's second byte
// may look like '\'), by bytes natively.
std::size_t FileNameStart(const char* path);

// The absolute form of path, "." and ".." resolved (natively also the links of what exists of
// it), as two names of one file are compared.
std::string FullName(const std::string& path);

// Orders full names as the file system compares them: byte by byte natively; on Windows
// ignoring case as its file systems do (ordinal comparison of the names' UTF-16 forms).
struct FileNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
