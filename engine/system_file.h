// What the engine asks the system about files beyond what standard streams tell: whether an
// open file can be read at any offset, how long it is, and which file it is. The one part of
// the engine written once per system (system_file_posix.cpp, system_file_windows.cpp).
#pragma once

#include <cstdint>
#include <cstdio>

// Which file an open stream or a name stands for, wherever the same file is reached from.
struct FileIdentity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct OpenFileFacts {
    bool regular = false;  // a plain file: it can be read at any offset and its size is known
    bool folder = false;
    std::uint64_t size = 0;
    FileIdentity identity;
};

OpenFileFacts FactsOfOpenFile(std::FILE* file);

// The identity of the file path names, links followed; not known when nothing is there.
FileIdentity IdentityOfPath(const char* path);

// Whether path names a folder.
bool IsFolder(const char* path);

// Moves file to offset from its start, with 64-bit offsets on every build.
bool SeekTo(std::FILE* file, std::uint64_t offset);
// The position of file, or false when it has none (a pipe).
bool PositionOf(std::FILE* file, std::uint64_t& offset);
