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

int usage() {
    std::fputs("usage: kovir-adx encode IN.wav OUT.adx [LOOP_START LOOP_END]\n"
               "       kovir-adx collect OUT.acx IN.adx...\n"
               "  encode   16-bit PCM WAV (mono or stereo) to ADX; a loop is given in frames,\n"
               "           its length whole blocks of 32\n"
               "  collect  ADX files to a sample collection, in the order given\n",
               stderr);
    return 2;
}

bool read_file(const char* path, std::vector<u8>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

u32 le(const std::vector<u8>& b, size_t at, int n) {
    u32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// The "fmt " and "data" chunks of a RIFF WAVE file.
bool read_wav(const std::vector<u8>& b, adx_source* src, std::string* why) {
    if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4))
        return *why = "not a WAV file", false;
    bool have_fmt = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const u32 size = le(b, at + 4, 4);
        const size_t body = at + 8;
        if (size > b.size() - body) return *why = "a chunk runs past the file", false;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16) {
            if (le(b, body, 2) != 1 || le(b, body + 14, 2) != 16)
                return *why = "not 16-bit PCM", false;
            src->channels = le(b, body + 2, 2);
            src->rate = le(b, body + 4, 4);
            have_fmt = true;
        } else if (!std::memcmp(&b[at], "data", 4)) {
            if (!have_fmt) return *why = "the data comes before the format", false;
            src->pcm.resize(size / 2);
            for (size_t i = 0; i < src->pcm.size(); ++i)
                src->pcm[i] = s16(le(b, body + 2 * i, 2));
            return true;
        }
        at = body + size + (size & 1);
    }
    return *why = "no data chunk", false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[1];
    std::string why;
    if (mode == "encode" && (argc == 4 || argc == 6)) {
        std::vector<u8> wav;
        if (!read_file(argv[2], &wav)) return std::fprintf(stderr, "kovir-adx: cannot read %s\n", argv[2]), 1;
        adx_source src;
        if (!read_wav(wav, &src, &why))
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
        if (src.looped)
            std::printf("%s: %u samples, loop %u to %u\n", argv[3], layout.samples,
                        layout.loop_start, layout.loop_end);
        return 0;
    }
    if (mode == "collect") {
        std::vector<std::vector<u8>> entries;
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
