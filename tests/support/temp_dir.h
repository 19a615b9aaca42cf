// Files for tests in a folder of their own, removed afterwards.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

class TempDir {
public:
    // A folder no other test and no other test process uses: made anew, never an old one.
    TempDir() {
        static std::atomic<int> serial{0};
        const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        const std::string base =
            "rastrel-test-" + std::to_string(getpid()) + "-" + std::to_string(stamp) + "-";
        do {
            path_ = std::filesystem::temp_directory_path() / (base + std::to_string(serial++));
        } while (!std::filesystem::create_directory(path_));
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }

    // The full name of a file in the folder, as a byte string.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string file = File(name);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    // Names of the files in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

// The file's bytes; none for a folder or a missing file.
inline std::vector<std::uint8_t> ReadBytes(const std::string& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}
inline std::vector<std::uint8_t> Bytes(const char* text, std::size_t length) {
    return Bytes(std::string(text, length));
}

inline bool Exists(const std::string& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}
