// What a conversion cannot go below on this machine: reads INPUT whole, half a MiB at a time, and
// writes OUTPUT_BYTES bytes into the new file OUT the same way, computing nothing; for each
// triple in turn, in one process, as rastrel-convert takes a folder of files. The benchmark times
// it beside the converters with the sizes of Rastrel's own outputs, so that the table shows how
// much of a conversion is merely moving its bytes.
//
//   io_floor INPUT OUTPUT_BYTES OUT [INPUT OUTPUT_BYTES OUT]...
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool MoveBytes(const char* input, unsigned long long outputBytes, const char* output, std::vector<char>& block) {
    std::FILE* in = std::fopen(input, "rb");
    std::FILE* out = std::fopen(output, "wb");
    if (!in || !out) return false;
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    while (std::fread(block.data(), 1, block.size(), in) == block.size()) {
    }
    for (unsigned long long left = outputBytes; left > 0;) {
        const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
        if (std::fwrite(block.data(), 1, n, out) != n) return false;
        left -= n;
    }
    return std::fclose(in) == 0 && std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fputs("usage: io_floor INPUT OUTPUT_BYTES OUT [INPUT OUTPUT_BYTES OUT]...\n", stderr);
        return 2;
    }
    std::vector<char> block(512 * 1024, 'x');
    for (int i = 1; i + 2 < argc; i += 3) {
        if (!MoveBytes(argv[i], std::strtoull(argv[i + 1], nullptr, 10), argv[i + 2], block)) return 1;
    }
    return 0;
}
