// What a conversion cannot go below on this machine: reads INPUT whole, half a MiB at a time, and
// writes OUTPUT_BYTES bytes into the new file OUT the same way, computing nothing. The benchmark
// times it beside the converters with the size of each of Rastrel's outputs, so that the table
// shows how much of a conversion is merely moving its bytes.
//
//   io_floor INPUT OUTPUT_BYTES OUT
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: io_floor INPUT OUTPUT_BYTES OUT\n", stderr);
        return 2;
    }
    std::vector<char> block(512 * 1024, 'x');
    std::FILE* in = std::fopen(argv[1], "rb");
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!in || !out) return 1;
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    while (std::fread(block.data(), 1, block.size(), in) == block.size()) {
    }
    for (unsigned long long left = std::strtoull(argv[2], nullptr, 10); left > 0;) {
        const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
        if (std::fwrite(block.data(), 1, n, out) != n) return 1;
        left -= n;
    }
    return std::fclose(in) == 0 && std::fclose(out) == 0 ? 0 : 1;
}
