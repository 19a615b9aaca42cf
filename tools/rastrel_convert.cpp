// rastrel-convert: the converter's engine on the command line, for scripts and for many files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "convert_file.h"

namespace {

constexpr const char* kUsage =
    "usage: rastrel-convert [-f FORMAT] [-t THRESHOLD] FILE...\n"
    "Converts each bitmap FILE into a PNM file beside it (photo.bmp gives photo.pgm).\n"
    "  -f FORMAT     P1 to P6, or 1 to 6 (default P2):\n"
    "                P1 ASCII PBM, P2 ASCII PGM, P3 ASCII PPM, P4 binary PBM, P5 binary PGM, P6 binary PPM\n"
    "  -t THRESHOLD  0 to 255 (default 128): for P1 and P4, a pixel whose gray level is at or\n"
    "                below it is black\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "Exit status: 0 when every file converted, 1 when any failed, 2 on a usage error.\n";

struct Options {
    int format = 2;
    int threshold = 128;
    std::vector<const char*> files;
};

bool ParseFormat(const char* text, int& format) {
    if (text[0] == 'P' || text[0] == 'p') ++text;
    if (text[0] >= '1' && text[0] <= '6' && text[1] == '\0') {
        format = text[0] - '0';
        return true;
    }
    return false;
}

bool ParseThreshold(const char* text, int& threshold) {
    if (text[0] == '\0' || std::strlen(text) > 3) return false;
    int value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
    }
    if (value > 255) return false;
    threshold = value;
    return true;
}

int UsageError(const char* message, const char* argument) {
    std::fprintf(stderr, "rastrel-convert: %s%s\n%s", message, argument, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            options.files.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::puts("rastrel-convert 1.00");
            return 0;
        } else if (std::strcmp(arg, "-f") == 0 || std::strcmp(arg, "-t") == 0) {
            if (i + 1 >= argc) return UsageError("missing value after ", arg);
            const char* value = argv[++i];
            const bool ok =
                arg[1] == 'f' ? ParseFormat(value, options.format) : ParseThreshold(value, options.threshold);
            if (!ok) return UsageError(arg[1] == 'f' ? "bad format: " : "bad threshold: ", value);
        } else {
            return UsageError("unknown option: ", arg);
        }
    }
    if (options.files.empty()) return UsageError("no file given", "");

    const bool showProgress = isatty(fileno(stderr)) != 0;
    const std::size_t total = options.files.size();
    std::size_t converted = 0;
    for (std::size_t n = 0; n < total; ++n) {
        const char* file = options.files[n];
        if (showProgress) std::fprintf(stderr, "\r\033[Kfile %zu of %zu: %s", n + 1, total, file);
        if (ConvertFile(file, options.format, options.threshold) == 1) {
            ++converted;
        } else {
            if (showProgress) std::fputs("\r\033[K", stderr);
            std::fprintf(stderr, "rastrel-convert: cannot convert %s\n", file);
        }
    }
    if (showProgress) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "converted %zu of %zu files\n", converted, total);
    return converted == total ? 0 : 1;
}
