#include <windows.h>
// After windows.h.
#include <io.h>
#include <sys/stat.h>

#include <memory>

#include "system_file.h"

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return FileIdentity();
    return FileIdentity{true, info.dwVolumeSerialNumber,
                        static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace

OpenFileFacts FactsOfOpenFile(std::FILE* file) {
    OpenFileFacts facts;
    const int descriptor = _fileno(file);
    struct _stat64 status;
    if (_fstat64(descriptor, &status) != 0) return facts;
    facts.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    facts.folder = (status.st_mode & _S_IFMT) == _S_IFDIR;
    facts.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    // The CRT's handle of the very file that was opened, not of whatever its name means now.
    facts.identity = IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
    return facts;
}

FileIdentity IdentityOfPath(const char* path) {
    // Opened for no access at all, sharing everything: only to ask which file it is. Folders
    // need the backup flag to be opened.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileIdentity();
    const UniqueHandle held(handle);
    return IdentityOfHandle(handle);
}

bool IsFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool PositionOf(std::FILE* file, std::uint64_t& offset) {
    const __int64 position = _ftelli64(file);
    if (position < 0) return false;
    offset = static_cast<std::uint64_t>(position);
    return true;
}
