// What boot reads from the demo disc, drawn by our own code.
#include "mkdisc/mkdisc.h"

#include "core/boot.h"
#include "font/font_writer.h"
#include "render/font_sys.h"

#include <cstring>
#include <string>

namespace {

constexpr u32 TPL_ENTRY_SIZE = 20;
constexpr u32 TPL_FORMAT_4BIT = 30;
// Bytes between an entry's image offset and its pixels.
constexpr u32 TPL_IMAGE_HEAD = 64;

void put32(std::vector<u8>& b, size_t at, u32 v) {
    std::memcpy(b.data() + at, &v, 4);
}
void put16(std::vector<u8>& b, size_t at, u16 v) {
    std::memcpy(b.data() + at, &v, 2);
}

size_t round16(size_t v) {
    return (v + 15) & ~size_t{15};
}

// A texture file of one 4-bit w x h picture: diagonal stripes whose spacing
// depends on seed, then the key word after the pixels.
std::vector<u8> one_picture_tpl(u16 w, u16 h, u32 seed, u32 key) {
    const size_t image = round16(4 + TPL_ENTRY_SIZE);
    const size_t pixels = image + TPL_IMAGE_HEAD;
    const size_t key_at = round16(pixels + size_t{w} * h / 2);
    std::vector<u8> file(key_at + 16, 0);
    put32(file, 0, 1);
    put32(file, 4, TPL_FORMAT_4BIT);
    put32(file, 8, static_cast<u32>(image));
    put16(file, 12, w);
    put16(file, 14, h);
    put16(file, 16, 1);
    put16(file, 18, w);
    put16(file, 20, h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; x += 2) {
            auto texel = [&](u32 px) { return static_cast<u8>(((px + y) / (2 + seed % 5)) & 15); };
            file[pixels + (y * w + x) / 2] = static_cast<u8>(texel(x) | texel(x + 1) << 4);
        }
    put32(file, key_at, key);
    return file;
}

} // namespace

void mkdisc_add_boot_content(mkdisc_desc* desc) {
    mkdisc_pack ape{"ape", {}};
    for (s32 i = 0; i < APE_SELECT_FILES; ++i) {
        std::string name = ape_select_tpl_names[i] + std::strlen("/ape/");
        u16 side = name.find("_sl") != std::string::npos ? 64 : 32;
        ape.files.push_back(
            {name, one_picture_tpl(side, side, static_cast<u32>(i), 0x41500000u + static_cast<u32>(i))});
    }
    desc->packs.push_back(std::move(ape));

    // Every language's common sets: one small texture and no models yet.
    mkdisc_pack init{"init", {}};
    for (s32 lang = 0; lang < LANGUAGE_COUNT - 1; ++lang) {
        char gma[32];
        char tpl[32];
        static_data_names(lang, gma, tpl);
        std::vector<u8> no_models(8, 0);
        put32(no_models, 4, 8);
        init.files.push_back({gma, std::move(no_models)});
        init.files.push_back({tpl, one_picture_tpl(8, 8, static_cast<u32>(lang), 0)});
    }
    desc->packs.push_back(std::move(init));

    const aram_font_desc& fd = aram_fonts[FONT_ASCII_24];
    desc->packs.push_back(
        {"font", {{std::string("fnt_") + fd.file_name + ".bin", font_file_build(fd.codes)}}});
}
