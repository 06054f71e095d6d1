// kovir-mkdisc: writes the demo disc as a folder tree, and optionally an ISO
// 9660 image of it.
#include "mkdisc/mkdisc.h"

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"Writes the kovir demo disc."};
    std::string out_dir;
    std::string iso;
    app.add_option("out_dir", out_dir,
                   "folder to write the disc into (an earlier disc there is "
                   "replaced)")
        ->required();
    app.add_option("--iso", iso, "also write an ISO 9660 image of it (needs xorriso)");
    CLI11_PARSE(app, argc, argv);

    std::string why;
    if (!mkdisc_write_tree(mkdisc_demo_disc(), out_dir, &why) ||
        (!iso.empty() && !mkdisc_write_iso(out_dir, iso, &why))) {
        std::fprintf(stderr, "kovir-mkdisc: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
