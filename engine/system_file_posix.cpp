#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "rastrel/files_of_run.h"
#include "system_file.h"

namespace {

// Device and inode together identify a file, so two hard links to it compare as one; an inode
// number alone repeats across file systems.
FileIdentity IdentityOf(const struct stat& facts) {
    return FileIdentity{true, static_cast<std::uint64_t>(facts.st_dev),
                        static_cast<std::uint64_t>(facts.st_ino)};
}

// The access ACL as the kernel keeps it, the extended attribute getfacl and setfacl read and
// write. Copied whole, with no ACL library between: the files are in one folder, so one file
// system with one meaning for every user and group number in it, and the kernel checks what
// it is given as it checks setfacl's.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// Gives the file open as to the access ACL of the file from, or takes its own away when from
// has none (a new file can have one from its folder's default ACL): the same users and groups
// may then do the same to both. 0, or errno's value.
int CopyAccessAcl([[maybe_unused]] const std::string& from, [[maybe_unused]] int to) {
#ifdef __linux__
    // Read twice: once for the size, once for the entries; an ACL that grows in between is read
    // again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = lgetxattr(from.c_str(), kAccessAcl, nullptr, 0);
        if (size < 0) {
            // None beyond the mode bits, no ACLs on this file system, or the file gone meanwhile:
            // the mode bits already set say it all.
            if (errno != ENODATA && errno != ENOTSUP && errno != ENOENT) return errno;
            if (fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
            return 0;
        }
        std::vector<char> acl(static_cast<std::size_t>(size));
        const ssize_t got = lgetxattr(from.c_str(), kAccessAcl, acl.data(), acl.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return errno;
        return fsetxattr(to, kAccessAcl, acl.data(), static_cast<std::size_t>(got), 0) == 0 ? 0 : errno;
    }
    return EAGAIN;
#else
    return 0;
#endif
}

// Why a file that refused to take the mode bits wanted cannot be used, or 0 when it can: a file
// system with no modes of its own (FAT, some network shares) may refuse any change, and its
// files then give what they gave before, which is no more than wanted when the bits it has are
// among those wanted.
int ModeRefusal(int descriptor, mode_t wanted) {
    const int refusal = errno;
    struct stat status;
    if (fstat(descriptor, &status) != 0) return refusal;
    return (status.st_mode & 07777 & ~wanted) == 0 ? 0 : refusal;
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

bool ReadsAtOffsets(std::FILE* file) {
    return fileno(file) >= 0;
}

long long ReadAtOffset(std::FILE* file, std::uint64_t offset, void* out, std::size_t count) {
    const int descriptor = fileno(file);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(descriptor, static_cast<char*>(out) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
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

std::FILE* CreateNewFile(const std::string& name, const std::string& replacedName, const NameFacts& replaced,
                         int& error) {
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    if (replaced.kind == NameKind::PlainFile) {
        // Setuid and setgid would make a picture a program that runs as its owner or group,
        // which no picture is meant to be; the sticky bit means nothing on a file.
        const mode_t wanted = replaced.permissions & 0777;
        if (fchmod(descriptor, wanted) != 0) error = ModeRefusal(descriptor, wanted);
        if (error == 0) error = CopyAccessAcl(replacedName, descriptor);
    }
    std::FILE* file = error == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (!file) {
        // A file that could not take the old one's permissions would give more than they gave.
        if (error == 0) error = errno;
        close(descriptor);
        unlink(name.c_str());
    }
    return file;
}

bool SyncToDisk(std::FILE* file) {
    return fsync(fileno(file)) == 0;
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

ResolvedName NameResolver::Resolve(const std::string& name) {
    const std::size_t start = FileNameStart(name.c_str());
    const std::string file = name.substr(start);
    struct stat status;
    const bool there = lstat(name.c_str(), &status) == 0;
    // A link, a name that ends in "." or "..", or a file that cannot be looked at: resolved whole.
    if (file.empty() || file == "." || file == ".." || (there ? S_ISLNK(status.st_mode) : errno != ENOENT))
        return ResolvedName{FullName(name), IdentityOfPath(name.c_str())};
    auto [folder, added] = folders_.try_emplace(name.substr(0, start));
    if (added) {
        std::error_code error;
        const std::filesystem::path full =
            std::filesystem::canonical(folder->first.empty() ? "." : folder->first, error);
        if (!error) folder->second = full.string();
    }
    // A folder that is not all there leaves its names as FullName resolves them.
    if (folder->second.empty())
        return ResolvedName{FullName(name), there ? IdentityOf(status) : FileIdentity()};
    // The folder's links resolved, its file none: what FullName gives, without looking again.
    return ResolvedName{(std::filesystem::path(folder->second) / file).string(),
                        there ? IdentityOf(status) : FileIdentity()};
}

std::string NameResolver::FullNameOf(const std::string& name) {
    return Resolve(name).fullName;  // the look at the file tells whether it is a link
}

bool FileNameLess::operator()(const std::string& a, const std::string& b) const {
    // Compares byte by byte, so "A.pgm" and "a.pgm" are different names.
    return a < b;
}

namespace {

// The C library runs a thread_local object's destructor when its thread ends, and the main
// thread's at exit too, while the thread's storage is still there.
struct ThreadEnd {
    ThreadEndRelease* newest = nullptr;
    ~ThreadEnd() { ReleaseAtThreadEnd(newest); }
};

}  // namespace

bool ReleaseWhenThreadEnds(ThreadEndRelease& what) {
    thread_local ThreadEnd end;
    what.earlier = end.newest;
    end.newest = &what;
    return true;
}
