// kovir-lz pack|unpack IN OUT: makes ".lz" files for the disc and checks them.
#include "core/util/lz.h"
#include "lz/lz_pack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns 2 for a wrong command line, so a script can tell it from the 1 that fail returns.
int usage() {
    std::fputs("usage: kovir-lz pack|unpack IN OUT\n"
               "  pack    compress IN into the .lz file OUT\n"
               "  unpack  expand the .lz file IN into OUT\n",
               stderr);
    return 2;
}

// An empty file counts as a success and leaves bytes empty.
bool read_file(const char* path, std::vector<u8>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const char* path, const std::vector<u8>& bytes) {
    // Opening this way creates the file or cuts an existing one to nothing.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing before the test brings out errors that buffered data would otherwise hide until the
    // file closes.
    return bool(out.flush());
}

int fail(const char* path, const char* what) {
    std::fprintf(stderr, "kovir-lz: %s: %s\n", path, what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::string command = argv[1];
    const char* in_path = argv[2];
    const char* out_path = argv[3];
    if (command != "pack" && command != "unpack") return usage();

    std::vector<u8> input;
    if (!read_file(in_path, input)) return fail(in_path, std::strerror(errno));

    std::vector<u8> output;
    if (command == "pack") {
        try {
            output = lz_pack(input);
        } catch (const std::length_error& e) {
            return fail(in_path, e.what());
        }
    } else {
        // Sizes in this format are 32 bits wide, so the check keeps the cast below from dropping
        // the upper bits.
        if (input.size() > 0xffffffffu) return fail(in_path, "file too large for .lz");
        u32 size = u32(input.size());
        lz_header header;
        lz_status status = lz_read_header(input.data(), size, size, &header);
        // An empty file packs to a header with an unpacked size of 0.
        bool empty = status == LZ_ZERO_SIZE && header.packed_size == LZ_HEADER_SIZE;
        if (status != LZ_OK && !empty) return fail(in_path, lz_status_text(status));
        if (!empty) {
            // The output needs its full size first, because lz_decompress writes into memory the
            // caller provides.
            output.resize(header.unpacked_size);
            lz_decompress(input.data(), size, output.data(), header.unpacked_size, &status);
            if (status != LZ_OK) return fail(in_path, lz_status_text(status));
        }
    }
    // OUT is first opened here, after all the work has succeeded, so a failed run leaves an older
    // file untouched. IN has been read whole by then, so both may name the same file.
    if (!write_file(out_path, output)) return fail(out_path, std::strerror(errno));
    return 0;
}
