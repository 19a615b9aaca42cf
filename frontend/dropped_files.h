// The files of one drop, in the order the shell lists them.
#pragma once

#include <cstdint>
#include <string>

// A dropped file's path: at most 259 bytes in the system's code page. cut says that these bytes
// do not name the dropped file and may name another one: the real path was longer and this is
// only its beginning, or it holds characters the code page lacks, shown here as '?'.
struct DroppedPath {
    std::string path;
    bool cut = false;
};

class DroppedFiles {
public:
    virtual ~DroppedFiles() = default;
    virtual std::uint32_t Count() = 0;
    virtual DroppedPath PathAt(std::uint32_t index) = 0;
    virtual void Release() = 0;  // hands the drop back; the list is not used afterwards
};
