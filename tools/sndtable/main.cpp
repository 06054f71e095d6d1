// kovir-sndtable OUT: writes the sound table's rows (src/sound/data/sound_table.inc).
#include "sndtable/sound_table_gen.h"

#include <cstdio>

// Builds the whole table and its text in memory before opening OUT, so a failed build leaves an
// existing file untouched; exits 2 on wrong usage, 1 on failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kovir-sndtable OUT\n");
        return 2;
    }
    std::string why;
    const std::vector<sound_table_row> rows = sound_table_build(&why);
    if (rows.empty()) {
        std::fprintf(stderr, "kovir-sndtable: %s\n", why.c_str());
        return 1;
    }
    const std::string text = sound_table_inc_text(rows);
    std::FILE* f = std::fopen(argv[1], "wb");
    // fwrite may only fill the buffer, so a full disk can first show when fclose flushes it; its
    // result therefore counts too.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "kovir-sndtable: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
