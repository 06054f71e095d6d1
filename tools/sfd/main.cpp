// kovir-sfd: writes movies.
//   kovir-sfd demo OUT.sfd        the demo disc's attract movie
//   kovir-sfd solid OUT.sfd N     N pictures of solid colours, 160 x 112, silent
#include "common/file_out.h"
#include "sfd/sfd_demo.h"
#include "sfd/sfd_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns 2, which sets a wrong command line apart from the 1 of a failed build or write.
int usage() {
    std::fputs("usage: kovir-sfd demo OUT.sfd\n"
               "       kovir-sfd solid OUT.sfd PICTURES\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Both commands need an output path, so argv[1] and argv[2] exist from here on.
    if (argc < 3) return usage();
    std::vector<u8> bytes;
    std::string why;
    bool ok = false;
    if (!std::strcmp(argv[1], "demo") && argc == 3) {
        ok = sfd_demo_movie(&bytes, &why);
    } else if (!std::strcmp(argv[1], "solid") && argc == 4) {
        sfd_source src;
        src.width = 160;
        src.height = 112;
        src.frames = u32(std::strtoul(argv[3], nullptr, 10));
        src.draw = [](u32 n, u8* rgb) {
            // Each product wraps at 256: picture 7 has red 259 - 256 = 3. The factors are odd, so
            // no colour repeats within 256 pictures.
            const u8 c[3] = {u8(n * 37), u8(n * 91), u8(n * 53)};
            for (u32 i = 0; i < 160 * 112; ++i)
                std::memcpy(rgb + 3 * i, c, 3);
        };
        ok = sfd_write(src, &bytes, &why);
    } else {
        return usage();
    }
    if (!ok) {
        std::fprintf(stderr, "kovir-sfd: %s\n", why.c_str());
        return 1;
    }
    // Reached only with a finished movie, so a failed build leaves an existing output file alone.
    if (!file_out_write(argv[2], bytes, &why)) {
        std::fprintf(stderr, "kovir-sfd: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
