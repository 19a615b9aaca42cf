// An input stream over bytes in memory, as the engine sees a file opened with "rb".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "rastrel/unique_file.h"

using UniqueStream = UniqueFile;

// glibc's fmemopen refuses an empty buffer; an empty file is /dev/null.
inline UniqueStream OpenMemory(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return UniqueStream(std::fopen("/dev/null", "rb"));
    return UniqueStream(fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
}
