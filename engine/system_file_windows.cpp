#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rastrel/files_of_run.h"
#include "rastrel/name_bytes.h"
#include "system_file.h"
#include "unique_handles.h"
#include "utf8_names.h"

namespace {

FileIdentity IdentityOfHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return FileIdentity();
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info))
        return FileIdentity{true, info.dwVolumeSerialNumber,
                            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    // Wine fails the call above for the standard handles it makes from a Unix shell's
    // descriptors ("- < io.bmp 1<> io.bmp"), which still answer this one with the file's inode.
    // Said in the same terms: on NTFS the 32-bit serial is the low half of the 64-bit one, and
    // the 128-bit id's high half is zero.
    FILE_ID_INFO id;
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return FileIdentity();
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
    return FileIdentity{true, id.VolumeSerialNumber & 0xFFFFFFFFu, low ^ high};
}

// A name as the system takes it, from the bytes this program spells names in (name_bytes.h);
// empty when the bytes spell no name there.
std::wstring Wide(const std::string& name) {
    if (NameSpelling() == NameBytes::Utf8) return WideFromUtf8(name).value_or(std::wstring());
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
    return wide;
}

// A name the system gave back, in the bytes this program spells names in. In the system code
// page it came from that code page's own bytes, and goes back to them.
std::string Narrow(const std::wstring& wide) {
    if (NameSpelling() == NameBytes::Utf8) return Utf8FromWide(wide);
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, bytes.data(), length, nullptr, nullptr);
    return bytes;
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
    HANDLE handle = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileIdentity();
    const UniqueKernelHandle held(handle);
    return IdentityOfHandle(handle);
}

bool IsFolder(const char* path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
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

// The reads of one file take turns here, one seek and read at a time through the C library:
// under Wine, helper threads reading one handle at offsets of their own with ReadFile gave other
// bytes than the file's once in some ten runs of the tests, and they gained nothing there.
bool ReadsAtOffsets(std::FILE*) {
    return false;
}

long long ReadAtOffset(std::FILE*, std::uint64_t, void*, std::size_t) {
    errno = EBADF;
    return -1;
}

namespace {

// errno's value for the Win32 errors that creating, writing and renaming files give.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

// The full form of name that reaches past MAX_PATH ("\\?\C:\..."), for the unfinished output,
// whose name is longer than the output's own: an output name of 259 bytes still has one.
std::wstring LongName(const std::string& name) {
    const std::wstring wide = Wide(name);
    if (wide.empty()) return wide;
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return std::wstring();
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return std::wstring();
    full.resize(length);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) return full;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The attributes an output takes over from the file it replaces (read-only ones are refused).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

std::FILE* OpenInputFile(const char* path, int& error) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        error = *path == '\0' ? ENOENT : EINVAL;
        return nullptr;
    }
    errno = 0;
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    if (!file) error = errno;
    return file;
}

NameFacts FactsOfName(const char* path) {
    NameFacts facts;
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        facts.kind = NameKind::Link;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = NameKind::Folder;
    } else {
        // A device answers to a file's name too (NUL, COM1): asked without any access.
        HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const UniqueKernelHandle held(handle);
            if (GetFileType(handle) != FILE_TYPE_DISK) {
                facts.kind = NameKind::Other;
                return facts;
            }
        }
        facts.kind = NameKind::PlainFile;
        facts.permissions = attributes;
    }
    return facts;
}

int WriteRefusal(const char* path, const NameFacts& facts) {
    if (facts.kind == NameKind::Folder) return EACCES;
    if (facts.kind != NameKind::PlainFile) return 0;
    if ((facts.permissions & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
    // Opened for writing, not truncated, so that the system says what it would say to a write:
    // a file another program holds, a file the Linux side under Wine keeps immutable.
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
    const UniqueKernelHandle held(handle);
    return 0;
}

std::FILE* CreateNewFile(const std::string& name, const std::string&, const NameFacts& replaced, int& error) {
    const std::wstring wide = LongName(name);
    if (wide.empty()) {
        error = ENOENT;
        return nullptr;
    }
    // Shared for deletion: a stop (Ctrl+C) removes it while a job still has it open.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ErrnoOf(GetLastError());
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        error = EMFILE;
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) {
        error = errno;
        _close(descriptor);
        DeleteFileW(wide.c_str());
        return nullptr;
    }
    if (replaced.kind == NameKind::PlainFile && (replaced.permissions & kKeptAttributes) != 0)
        SetFileAttributesW(wide.c_str(), replaced.permissions & kKeptAttributes);
    return file;
}

bool SyncToDisk(std::FILE* file) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))))) return true;
    errno = ErrnoOf(GetLastError());
    return false;
}

int MoveIntoPlace(const std::string& temporary, const std::string& final) {
    const std::wstring from = LongName(temporary), to = LongName(final);
    if (from.empty() || to.empty()) return ENOENT;
    // One step: the name final is replaced, a link at it as a link.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return ErrnoOf(GetLastError());
    return 0;
}

void RemoveFileName(const std::string& name) {
    const std::wstring wide = LongName(name);
    if (!wide.empty()) DeleteFileW(wide.c_str());
}

std::size_t FileNameStart(const char* path) {
    // In UTF-8 no byte of a longer character looks like a separator.
    const bool doubleBytes = NameSpelling() == NameBytes::SystemCodePage;
    std::size_t after = 0;
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        // A double-byte character's second byte may look like '\': it belongs to the character.
        if (doubleBytes && IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1] != '\0') {
            ++i;
        } else if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            after = i + 1;
        }
    }
    return after;
}

std::string FullName(const std::string& path) {
    // GetFullPathNameW resolves "." and ".." and the current folder and drive.
    const std::wstring wide = Wide(path);
    if (wide.empty()) return path;
    std::vector<wchar_t> full(MAX_PATH + 1);
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    const std::string narrow = Narrow(std::wstring(full.data(), length));
    return narrow.empty() ? path : narrow;
}

ResolvedName NameResolver::Resolve(const std::string& name) {
    // GetFullPathNameW only reads the name; there is nothing to keep.
    return ResolvedName{FullName(name), IdentityOfPath(name.c_str())};
}

std::string NameResolver::FullNameOf(const std::string& name) {
    return FullName(name);
}

bool FileNameLess::operator()(const std::string& a, const std::string& b) const {
    // The file systems' own folding (Д and д, é and É are one name), which no byte rule gives in
    // code page 932 or UTF-8. A name that spells no name is ordered by its bytes, after every other.
    const std::wstring wideA = Wide(a), wideB = Wide(b);
    const bool readableA = !wideA.empty(), readableB = !wideB.empty();
    if (readableA != readableB) return readableA;
    if (!readableA) return a < b;
    return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_LESS_THAN;
}

namespace {

// Fiber-local storage calls back with the system's calling convention.
void NTAPI ReleaseFiberValue(void* newest) {
    ReleaseAtThreadEnd(static_cast<ThreadEndRelease*>(newest));
}

}  // namespace

bool ReleaseWhenThreadEnds(ThreadEndRelease& what) {
    static const DWORD index = FlsAlloc(ReleaseFiberValue);
    if (index == FLS_OUT_OF_INDEXES) return false;
    what.earlier = static_cast<ThreadEndRelease*>(FlsGetValue(index));
    return FlsSetValue(index, &what) != 0;
}
