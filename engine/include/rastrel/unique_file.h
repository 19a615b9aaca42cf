// A standard stream that closes when it goes, for the places that only read or that have
// nothing to say when the close fails (an output's close is checked in pnm_output.cpp).
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;
