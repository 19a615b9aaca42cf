#include <sys/stat.h>
#include <unistd.h>

#include "system_file.h"

namespace {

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
    facts.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    facts.identity = IdentityOf(status);
    return facts;
}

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
