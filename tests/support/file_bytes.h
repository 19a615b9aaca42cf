// A file's bytes read and written whole, for tests. Narrow names are what the program itself
// takes: on Windows bytes of the system's code page (932 under the tests' Wine), handed to the
// C runtime as they are; the wide overloads are for names that code page cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}
inline std::vector<std::uint8_t> Bytes(const char* text, std::size_t length) {
    return Bytes(std::string(text, length));
}

namespace file_bytes_detail {

inline std::vector<std::uint8_t> ReadStream(std::ifstream& in) {
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteStream(std::ofstream&& out, const std::vector<std::uint8_t>& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace file_bytes_detail

#ifdef _WIN32
// Whether path names anything; the narrow name goes to the system as bytes of its code page.
inline bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
inline bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes; none for a folder or a missing file.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    std::ifstream in(path.c_str(), std::ios::binary);
    return file_bytes_detail::ReadStream(in);
}
inline std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return file_bytes_detail::ReadStream(in);
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    file_bytes_detail::WriteStream(std::ofstream(path.c_str(), std::ios::binary), bytes);
}
inline void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    file_bytes_detail::WriteStream(std::ofstream(std::filesystem::path(path), std::ios::binary), bytes);
}
#else
inline bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The file's bytes; none for a folder or a missing file.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::ifstream in(path, std::ios::binary);
    return file_bytes_detail::ReadStream(in);
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    file_bytes_detail::WriteStream(std::ofstream(path, std::ios::binary), bytes);
}
#endif
