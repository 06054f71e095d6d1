// What boot reads from the demo disc, drawn by our own code.
#include "mkdisc/mkdisc.h"
#include "mkdisc/mkdisc_commend.h"

#include "game/boot.h"
#include "gma/gma_stage_object_models.h"
#include "gma/gma_effect_models.h"
#include "gma/gma_writer.h"
#include "motion/ape_demo.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A character-select picture: one 4-bit w x h image of diagonal stripes whose
// spacing depends on seed, over a 16-step grey ramp.
std::vector<u8> select_picture_tpl(u16 w, u16 h, u32 seed) {
    tpl_image image;
    image.format = 30;
    image.width = w;
    image.height = h;
    for (u32 i = 0; i < 16; ++i)
        image.palette.push_back(0x80000000u | (i * 0x111111u));
    std::vector<u32> texels(size_t{w} * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            texels[y * w + x] = ((x + y) / (2 + seed % 5)) & 15;
    image.levels.push_back(std::move(texels));
    return tpl_build({image});
}

} // namespace

void mkdisc_add_boot_content(mkdisc_desc* desc) {
    mkdisc_pack ape{"ape", {}};
    // A texture set a character's models draw with is the one the boot
    // keeps for the select; the others hold a stand-in picture.
    std::vector<std::pair<std::string, std::vector<u8>>> textures = ape_demo_texture_files();
    for (s32 i = 0; i < APE_SELECT_FILES; ++i) {
        std::string name = ape_select_tpl_names[i] + std::strlen("/ape/");
        auto own = std::find_if(textures.begin(), textures.end(),
                                [&](const auto& file) { return file.first == name; });
        if (own != textures.end()) continue;
        u16 side = name.find("_sl") != std::string::npos ? 64 : 32;
        ape.files.push_back({name, select_picture_tpl(side, side, static_cast<u32>(i))});
    }
    for (auto& [name, bytes] : textures)
        ape.files.push_back({name, std::move(bytes)});
    for (auto& [name, bytes] : ape_demo_motion_files())
        ape.files.push_back({name, std::move(bytes)});
    for (auto& [name, bytes] : ape_demo_model_files())
        ape.files.push_back({name, std::move(bytes)});
    desc->packs.push_back(std::move(ape));

    // Every language's common sets; the variants share their content.
    mkdisc_pack init{"init", {}};
    for (s32 lang = 0; lang < LANGUAGE_COUNT - 1; ++lang) {
        char gma[32];
        char tpl[32];
        static_data_names(lang, gma, tpl);
        init.files.push_back({gma, gma_make_demo_disc_common()});
        init.files.push_back({tpl, tpl_make_demo_disc_common()});
    }
    mkdisc_add_commend_files(&init);
    init.files.push_back({"efcmdl.gma", gma_make_effect_models()});
    init.files.push_back({"efcmdl.tpl", gma_make_effect_textures()});
    desc->packs.push_back(std::move(init));

    mkdisc_add_font_content(desc);
}
