// The cost of holding a picture, alone: takes BYTES of fresh memory as the reader does (calloc),
// writes one byte in every 4 KiB page and frees it. The benchmark times it beside the converters,
// so that the table shows how much of a conversion's time the machine spends on fresh pages.
//
//   touch_memory BYTES
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: touch_memory BYTES\n", stderr);
        return 2;
    }
    const std::size_t bytes = std::strtoull(argv[1], nullptr, 10);
    auto* memory = static_cast<volatile char*>(std::calloc(bytes, 1));
    if (memory == nullptr) return 1;
    for (std::size_t i = 0; i < bytes; i += 4096)
        memory[i] = 1;
    std::free(const_cast<char*>(memory));
    return 0;
}
