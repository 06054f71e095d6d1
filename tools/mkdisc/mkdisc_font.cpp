/*
 * Makes the "font" pack from two font files, each produced at first use and kept for the rest of
 * the run, so the pack receives copies.
 */
#include "font/font_writer.h"
#include "mkdisc/mkdisc.h"
#include "render/font_sys.h"

#include <cstdio>
#include <string>

namespace {

// Rasterised once per run: tests build the demo disc many times.
const std::vector<u8>& rendered(s32 font) {
    static std::vector<u8> files[FONT_COUNT];
    std::vector<u8>& file = files[font];
    if (file.empty()) {
        const font_desc& fd = font_descs[font];
        std::string why;
        file = font_file_render(fd.codes, u32(font), &why);
        // An empty result means that rendering failed. The pattern file is cached in its place, so
        // later calls find it there and do not warn again.
        if (file.empty()) {
            std::fprintf(stderr, "kovir-mkdisc: %s; the font's glyphs are patterns\n", why.c_str());
            file = font_file_build(fd.codes, u32(font));
        }
    }
    return file;
}

} // namespace

void mkdisc_add_font_content(mkdisc_desc* desc) {
    mkdisc_pack pack{"font", {}};
    for (s32 font : {FONT_ASC_24x24, FONT_ASC_72x64J}) {
        const font_desc& fd = font_descs[font];
        pack.files.push_back({std::string("fnt_") + fd.file_name + ".bin", rendered(font)});
    }
    desc->packs.push_back(std::move(pack));
}
