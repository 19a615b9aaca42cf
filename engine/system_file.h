// What the engine asks the system about files beyond what standard streams tell: whether an
// open file can be read at any offset, how long it is, and which file it is; what stands at a
// name; and the files an output is written through before it takes its name (under the names
// of unfinished_names.h). The one part of the engine written once per system
// (system_file_posix.cpp, system_file_windows.cpp), with the questions about names that callers
// ask too (rastrel/file_names.h), and the one thing of threads the standard library cannot do
// on every system: freeing a thread's own memory when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rastrel/file_names.h"

struct OpenFileFacts {
    bool regular = false;  // a plain file: it can be read at any offset and its size is known
    bool folder = false;
    std::uint64_t size = 0;
    FileIdentity identity;
};

OpenFileFacts FactsOfOpenFile(std::FILE* file);

// Moves file to offset from its start, with 64-bit offsets on every build.
bool SeekTo(std::FILE* file, std::uint64_t offset);
// The position of file, or false when it has none (a pipe).
bool PositionOf(std::FILE* file, std::uint64_t& offset);

// Whether the system reads file at any offset without moving it, so that threads can read it at
// once (a file of the system's own, not a stream made up by a program; natively only).
bool ReadsAtOffsets(std::FILE* file);
// Reads up to count bytes of such a file from offset on; returns how many it read (fewer only
// where the file ends), or -1 with errno set.
long long ReadAtOffset(std::FILE* file, std::uint64_t offset, void* out, std::size_t count);

// Opens path for reading in binary mode, or returns null with errno's value in error. Never
// waits for a writer: a FIFO is opened without blocking (and then refused by its facts).
std::FILE* OpenInputFile(const char* path, int& error);

// What stands at a name itself: a link is a link here, whatever it leads to.
enum class NameKind { Nothing, PlainFile, Folder, Link, Other };
struct NameFacts {
    NameKind kind = NameKind::Nothing;
    std::uint32_t permissions = 0;  // of a plain file: mode bits natively, attributes on Windows
};
NameFacts FactsOfName(const char* path);

// 0 when an output may take the name path, otherwise errno's value for why not, as opening the
// name for writing would give it: a folder, a read-only file, a file another program holds (a
// rename would not ask). Nothing or a link at the name: 0.
int WriteRefusal(const char* path, const NameFacts& facts);

// Creates the file name, which must be new (EEXIST when anything stands there), and opens it for
// writing in binary mode. When it is to replace the plain file replacedName, it takes that
// file's permissions as they are, widened for nobody: natively the mode bits but the setuid,
// setgid and sticky ones (no picture runs), and the access ACL where there is one; on Windows
// the hidden, system and not-indexed attributes. Returns null with errno's value in error, and
// no file left, when it cannot.
std::FILE* CreateNewFile(const std::string& name, const std::string& replacedName, const NameFacts& replaced,
                         int& error);

// Has the system write every byte of file, written so far, to the disk. False, with errno's
// value, when it cannot.
bool SyncToDisk(std::FILE* file);

// Puts the closed file temporary in place of final in one step: what stood at the name final (a
// file, or a link as a name) is replaced. 0, or errno's value.
int MoveIntoPlace(const std::string& temporary, const std::string& final);

// Removes the file name; nothing when there is none.
void RemoveFileName(const std::string& name);

// What a thread hands over to be released when it ends (ReleaseWhenThreadEnds): it lives until
// then, and holds what the system keeps of it, so that nothing else is allocated for it.
struct ThreadEndRelease {
    void (*release)(ThreadEndRelease* self) = nullptr;
    ThreadEndRelease* earlier = nullptr;  // handed over before it on the same thread
};
// Calls what.release(&what) when the calling thread ends, after the ones handed over later:
// natively through a thread_local object's destructor, which runs for the main thread at exit
// too; on Windows through fiber-local storage's callback, because mingw-w64 may run a
// thread_local object's destructor after the thread's own storage, where the object is, has been
// freed. False, and nothing handed over, when the system could not take it.
bool ReleaseWhenThreadEnds(ThreadEndRelease& what);
// Releases these, newest first: what a thread's end calls.
inline void ReleaseAtThreadEnd(ThreadEndRelease* newest) {
    while (newest) {
        ThreadEndRelease* earlier = newest->earlier;
        newest->release(newest);
        newest = earlier;
    }
}
