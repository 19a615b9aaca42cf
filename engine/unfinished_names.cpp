#include "unfinished_names.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

#include "rastrel/file_names.h"

namespace {

constexpr std::size_t kMarkDigits = 6;
constexpr std::size_t kLongestFileName = 255;

// splitmix64's finaliser: neighbouring counts give unrelated marks.
std::uint64_t Mixed(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

// A mark no other name of this process has had, and most likely none of another process running
// at once: a count of this process's names, from a start drawn once from the clock and the
// system's randomness. Creating the file with "only if new" makes a clash cost one more try,
// never a file.
std::uint32_t NextMark() {
    static const std::uint64_t start = [] {
        std::uint64_t drawn = 0;
        try {
            std::random_device randomness;
            drawn = static_cast<std::uint64_t>(randomness()) << 32;
        } catch (...) {
            // No source of randomness (a chroot without /dev/urandom): the clock alone.
        }
        const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        return static_cast<std::uint64_t>(now) ^ drawn;
    }();
    static std::atomic<std::uint64_t> made{0};
    return static_cast<std::uint32_t>(Mixed(start + made++) & ((1u << (4 * kMarkDigits)) - 1));
}

}  // namespace

UnfinishedNames::UnfinishedNames(const std::string& final) {
    const std::size_t nameStart = FileNameStart(final.c_str());
    folder_ = final.substr(0, nameStart);
    label_.assign(1, '.').append(final, nameStart, std::string::npos).append(kUnfinishedLabel);
    // A file's own name takes at most 255 bytes natively and 255 characters on Windows (fewer
    // than its bytes in code page 932): a longer one would fail on any common file system, with
    // an error that not every system names alike (Wine: no such file). The room for the mark
    // counted, such a name is shortened from the start.
    if (label_.size() + kMarkDigits > kLongestFileName) Shorten();
}

std::string UnfinishedNames::Next() {
    char mark[8];
    std::snprintf(mark, sizeof mark, "%0*x", static_cast<int>(kMarkDigits),
                  static_cast<unsigned>(NextMark()));
    return folder_ + label_ + mark;
}

bool UnfinishedNames::Shorten() {
    if (shortened_) return false;
    shortened_ = true;
    label_ = kUnfinishedLabel;
    return true;
}
