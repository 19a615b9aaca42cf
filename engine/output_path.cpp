#include "rastrel/output_path.h"

#include <cstring>

#include "rastrel/file_names.h"
#include "rastrel/pnm_variants.h"

std::string OutputPathFor(const char* path, int format) {
    const std::size_t length = std::strlen(path);
    // Fewer than three bytes after the last separator: the suffix would eat into the folder's
    // name and put the output in another folder ("sub/ab" would give "subpgm").
    if (length - FileNameStart(path) < 3) return std::string();
    return std::string(path, length - 3) + VariantOf(format).suffix;
}
