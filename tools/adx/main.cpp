// kovir-adx: makes ADX files from 16-bit PCM WAV files, and sample
// collections from ADX files.
//   kovir-adx encode IN.wav OUT.adx [LOOP_START LOOP_END]
//   kovir-adx collect OUT.acx IN.adx...
#include "adx/adx_writer.h"
#include "common/file_out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns 2 so that main can hand it straight back as the exit status, apart from the 1 given when
// reading, converting or writing fails.
int usage() {
    std::fputs("usage: kovir-adx encode IN.wav OUT.adx [LOOP_START LOOP_END]\n"
               "       kovir-adx collect OUT.acx IN.adx...\n"
               "  encode   16-bit PCM WAV (mono or stereo) to ADX; a loop is given in frames,\n"
               "           its length whole blocks of 32\n"
               "  collect  ADX files to a sample collection, in the order given\n",
               stderr);
    return 2;
}

// An empty file counts as read and leaves no bytes; false means the file would not open or the
// stream broke on the way.
bool read_file(const char* path, std::vector<u8>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[1];
    std::string why;
    // A loop needs both its ends: an argc of 5, a start without an end, falls through to the usage
    // text.
    if (mode == "encode" && (argc == 4 || argc == 6)) {
        std::vector<u8> wav;
        // The comma operator prints first, then yields 1 as the exit status.
        if (!read_file(argv[2], &wav)) return std::fprintf(stderr, "kovir-adx: cannot read %s\n", argv[2]), 1;
        adx_source src;
        if (!adx_read_wav(wav, &src, &why))
            return std::fprintf(stderr, "kovir-adx: %s: %s\n", argv[2], why.c_str()), 1;
        if (argc == 6) {
            src.looped = true;
            src.loop_start = u32(std::strtoul(argv[4], nullptr, 10));
            src.loop_end = u32(std::strtoul(argv[5], nullptr, 10));
        }
        std::vector<u8> out;
        adx_layout layout;
        if (!adx_encode(src, &out, &layout, &why))
            return std::fprintf(stderr, "kovir-adx: %s: %s\n", argv[2], why.c_str()), 1;
        if (!file_out_write(argv[3], out, &why))
            return std::fprintf(stderr, "kovir-adx: %s\n", why.c_str()), 1;
        // The loop is printed from the layout, not from the arguments, since the encoder may move
        // it: a start at frame 100 takes 28 frames of silence to reach the block boundary at 128,
        // and passes played ahead of the loop push it further.
        if (src.looped)
            std::printf("%s: %u samples, loop %u to %u\n", argv[3], layout.samples,
                        layout.loop_start, layout.loop_end);
        return 0;
    }
    if (mode == "collect") {
        std::vector<std::vector<u8>> entries;
        // Here the output comes first and the inputs from argv[3] on. All are read before anything
        // is written, so an unreadable input leaves the output untouched.
        for (int i = 3; i < argc; ++i) {
            entries.emplace_back();
            if (!read_file(argv[i], &entries.back()))
                return std::fprintf(stderr, "kovir-adx: cannot read %s\n", argv[i]), 1;
        }
        if (!file_out_write(argv[2], acx_build(entries), &why))
            return std::fprintf(stderr, "kovir-adx: %s\n", why.c_str()), 1;
        return 0;
    }
    return usage();
}
