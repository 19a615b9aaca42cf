/*
 * Answers the engine's questions about files with POSIX calls: stat and its relatives give kinds,
 * sizes and identities, and descriptors opened with exact flags are wrapped in standard streams.
 * An output passes through several functions in order: FactsOfName and WriteRefusal look at the
 * name, CreateFileBeside opens a hidden file in the same folder, and once the caller has closed it
 * MoveIntoPlace renames it, or RemoveFileName drops it. Failures come back as errno values or
 * default facts, without exceptions for system errors.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "system_file.h"

namespace {

// Device and inode together identify a file, so two hard links to it compare as one; an inode
// number alone repeats across file systems.
FileIdentity IdentityOf(const struct stat& facts) {
    return FileIdentity{true, static_cast<std::uint64_t>(facts.st_dev),
                        static_cast<std::uint64_t>(facts.st_ino)};
}

}  // namespace

OpenFileFacts FactsOfOpenFile(std::FILE* file) {
    OpenFileFacts facts;
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return facts;
    facts.regular = S_ISREG(status.st_mode);
    facts.folder = S_ISDIR(status.st_mode);
    // A negative size would become a huge unsigned number, so it counts as 0.
    facts.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    facts.identity = IdentityOf(status);
    return facts;
}

// stat follows links, so a link has the identity of the file it leads to.
FileIdentity IdentityOfPath(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) return FileIdentity();
    return IdentityOf(status);
}

bool IsFolder(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool PositionOf(std::FILE* file, std::uint64_t& offset) {
    const off_t position = ftello(file);
    if (position < 0) return false;
    offset = static_cast<std::uint64_t>(position);
    return true;
}

std::FILE* OpenInputFile(const char* path, int& error) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    // Only the opening must not wait: the flag comes off again so that later reads block as usual.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        // errno is saved first, because close may change it.
        error = errno;
        close(descriptor);
    }
    return file;
}

NameFacts FactsOfName(const char* path) {
    NameFacts facts;
    struct stat status;
    // Any failure of lstat, not just a missing name, leaves the kind Nothing.
    if (lstat(path, &status) != 0) return facts;
    if (S_ISREG(status.st_mode)) {
        facts.kind = NameKind::PlainFile;
        facts.permissions = status.st_mode & 07777;
    } else if (S_ISDIR(status.st_mode)) {
        facts.kind = NameKind::Folder;
    } else if (S_ISLNK(status.st_mode)) {
        facts.kind = NameKind::Link;
    } else {
        facts.kind = NameKind::Other;
    }
    return facts;
}

int WriteRefusal(const char* path, const NameFacts& facts) {
    if (facts.kind == NameKind::Folder) return EISDIR;
    // A link needs no check of its target, since the rename replaces the link itself.
    if (facts.kind != NameKind::PlainFile) return 0;
    // access() answers as opening for writing would: permission bits (which root passes), the
    // immutable attribute, a read-only file system.
    return access(path, W_OK) == 0 ? 0 : errno;
}

std::FILE* CreateFileBeside(const std::string& final, const NameFacts& replaced, std::string& name,
                            int& error) {
    static std::atomic<unsigned> created{0};
    // For "out/photo.pgm" nameStart is 4, the folder "out/" and the label
    // ".photo.pgm.rastrel-unfinished-".
    const std::size_t nameStart = FileNameStart(final.c_str());
    const std::string folder = final.substr(0, nameStart);
    std::string label(1, '.');
    label.append(final, nameStart, std::string::npos).append(kUnfinishedLabel);
    bool shortName = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const unsigned long mark = static_cast<unsigned long>(now.tv_nsec) ^
                                   (static_cast<unsigned long>(getpid()) << 20) ^ (created++ * 2654435761u);
        char suffix[16];
        // The low 24 bits give six hex digits, padded with zeros: 0x2f becomes "00002f".
        std::snprintf(suffix, sizeof suffix, "%06lx", mark & 0xFFFFFF);
        name = folder + (shortName ? std::string(kUnfinishedLabel) : label) + suffix;
        // O_EXCL makes open fail with EEXIST when the name is taken, even by a link, so no
        // existing file is overwritten; the loop then tries another mark.
        const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            error = errno;
            if (error == EEXIST) continue;
            // A name near the longest allowed has no room for the label: the short form has.
            if (error == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            name.clear();
            return nullptr;
        }
        // fchmod sets the mode exactly, whereas the 0666 given to open is cut by the umask.
        if (replaced.kind == NameKind::PlainFile) fchmod(descriptor, replaced.permissions);
        std::FILE* file = fdopen(descriptor, "wb");
        if (!file) {
            error = errno;
            close(descriptor);
            unlink(name.c_str());
            name.clear();
        }
        return file;
    }
    name.clear();
    return nullptr;
}

int MoveIntoPlace(const std::string& temporary, const std::string& final) {
    // Both names lie in one folder, so the rename stays within a file system and needs no copying.
    return std::rename(temporary.c_str(), final.c_str()) == 0 ? 0 : errno;
}

void RemoveFileName(const std::string& name) {
    unlink(name.c_str());
}

std::size_t FileNameStart(const char* path) {
    const char* separator = std::strrchr(path, '/');
    return separator ? static_cast<std::size_t>(separator - path) + 1 : 0;
}

std::string FullName(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return path;
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so
    // an output not yet created gets a full name too.
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute : resolved).lexically_normal().string();
}

bool FileNameLess::operator()(const std::string& a, const std::string& b) const {
    // Compares byte by byte, so "A.pgm" and "a.pgm" are different names.
    return a < b;
}
