// The 2-D layer on the display system as boot leaves it, over a disc whose
// "bmp" pack a test describes: the sprite pool, the event table and group 0
// loaded by bitmap_init, frames cleared to black and drawn by the 2-D pass.
#pragma once
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/language.h"
#include "font/font_writer.h"
#include "mkdisc/mkdisc.h"
#include "render/bitmap.h"
#include "render/display_fixture.h"
#include "render/font_sys.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/text.h"
#include "support/golden_check.h"
#include "support/test_disc.h"
#include "support/test_support.h"
#include "tpl/tpl_writer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace twod {

constexpr u32 RED = 0x800000ff, GREEN = 0x8000ff00, BLUE = 0x80ff0000, WHITE = 0x80ffffff;

// A w x h 32-bit picture of one colour.
inline tpl_image flat(u16 w, u16 h, u32 colour) {
    tpl_image img{.format = 6, .width = w, .height = h};
    img.levels = {std::vector<u32>(size_t{w} * h, colour)};
    return img;
}

// A group file of count entries, empty but for the given ones.
inline std::vector<u8> group_tpl(u32 count, const std::vector<std::pair<u32, tpl_image>>& images) {
    std::vector<tpl_image> all(count, tpl_image{.empty = true});
    for (const auto& [i, img] : images)
        all[i] = img;
    return tpl_build(all);
}

// The colour of code c's cell in the test font sheet.
inline u32 cell_colour(u32 c) {
    return 0x80000000u | (c * 37 % 256) | (c * 91 % 256) << 8 | (c * 53 % 256) << 16;
}

// A 128 x 64 sheet of 8 x 8 cells, 16 a row, each cell one colour.
inline tpl_image test_font_sheet() {
    tpl_image img{.format = 6, .width = 128, .height = 64};
    std::vector<u32> t(128 * 64);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 128; ++x)
            t[y * 128 + x] = cell_colour(y / 8 * 16 + x / 8);
    img.levels = {t};
    return img;
}

// A 32 x 32 frame: a 6-texel yellow border with a 1-texel red corner mark,
// a dark blue inside.
inline tpl_image test_frame() {
    tpl_image img{.format = 6, .width = 32, .height = 32};
    std::vector<u32> t(32 * 32);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
            t[y * 32 + x] = (x < 6 || y < 6 || x >= 26 || y >= 26) ? 0x8000ffffu : 0x80400000u;
    img.levels = {t};
    return img;
}

// Group 0 for the tests: 16 x 16 red (0), the font sheet (1), 32 x 16 green
// (2), blue (3), a quadrant picture (4: red, green / blue, white, 16 x 16),
// a frame (5), the overlay (95) and the 8 x 8 white of the fade (96).
inline std::vector<u8> test_group0() {
    // Entry 93 stays an empty slot.
    tpl_image quad{.format = 6, .width = 16, .height = 16};
    std::vector<u32> t(256);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            t[y * 16 + x] = y < 8 ? (x < 8 ? RED : GREEN) : (x < 8 ? BLUE : WHITE);
    quad.levels = {t};
    return group_tpl(97, {{0, flat(16, 16, RED)},
                          {1, test_font_sheet()},
                          {2, flat(32, 16, GREEN)},
                          {3, flat(16, 16, BLUE)},
                          {4, quad},
                          {5, test_frame()},
                          {94, flat(8, 8, GREEN)},
                          {95, flat(64, 32, GREEN)},
                          {96, flat(8, 8, WHITE)}});
}

} // namespace twod

class TwoDTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        AramEmuInit();
        aram_file_area_init();
        DVDEmuInit();
        MainHeap = SystemHeap;
        OSSetCurrentHeap(SystemHeap);
        pool_init_all();
        event_clear_all();
        dip_switch = 0;
        debug_flags = 0;
        language_index = 0;
        mode.widescreen = 0;
        main_mode = 0;
        fade_state = {};
        fade_last_alpha = 0;
        fade_previous_type = 0;
        for (bitmap_group& g : bitmap_groups)
            g = {0, g.file, g.label, nullptr, 0};
        bitmap_param_reset();
    }
    void TearDown() override {
        bitmap_release_group(0);
        bitmap_free_all_groups();
        disc_.reset();
        DisplayTest::TearDown();
    }

    // The disc: a "bmp" pack of these files, group 0 the test group unless given.
    void boot(std::vector<mkdisc_file> files = {}, std::vector<mkdisc_pack> more_packs = {}) {
        bool have0 = false;
        for (const auto& f : files)
            have0 |= f.name == "bmp_com.tpl";
        if (!have0) files.push_back({"bmp_com.tpl", twod::test_group0()});
        mkdisc_desc d;
        d.packs.push_back({"bmp", std::move(files)});
        for (mkdisc_pack& p : more_packs)
            d.packs.push_back(std::move(p));
        std::string why;
        ASSERT_TRUE(mkdisc_write_tree(d, dir_.path().string(), &why)) << why;
        disc_ = std::make_unique<test_support::mounted_disc>(dir_.path());
        ASSERT_TRUE(disc_->mounted());
        DVDEmuLoadPacks(work_.data(), DVD_PACK_BUFFER_SIZE);
        bitmap_init();
    }

    // Font 3 drawn by its writer and placed in ARAM, as the boot leaves it,
    // for the texts of windows and screens.
    void place_font3() {
        std::string why;
        static const std::vector<u8> font3 =
            font_file_render(font_descs[FONT_ASC_24x24].codes, FONT_ASC_24x24, &why);
        ASSERT_FALSE(font3.empty()) << why;
        std::memcpy(reinterpret_cast<u8*>(uintptr_t(AramEmuGetBase())), font3.data(), font3.size());
        font_aram_place(FONT_ASC_24x24, 0);
        text_reset();
        font_cache_reset();
    }

    // A frame: cleared to black, the logic part (phase 0), then the 2-D pass.
    template <class F> gs_image frame_2d(F logic) {
        GXSetCopyClear(0xff000000, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        nlSprReset();
        logic();
        bitmap_draw_all();
        GsPacketKick(gs_packet_current);
        return drawn_frame();
    }
    gs_image frame_2d() {
        return frame_2d([] {});
    }
    // The 640 x 448 frame, made opaque, compared with
    // tests/<folder>/golden/<name>.png.
    static void check_frame_golden(const gs_image& img, const std::string& folder,
                                   const std::string& name) {
        const u32 w = 640, h = 448;
        std::vector<u8> pixels(img.rgba.begin(), img.rgba.begin() + w * h * 4);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        test_support::check_golden_png(pixels, w, h, folder, name);
    }

    // The live sprites in slot order.
    static std::vector<sprite*> live() {
        std::vector<sprite*> out;
        for (sprite& s : sprites)
            if (sprite_live(&s)) out.push_back(&s);
        return out;
    }
    // One step of s as the SPRITE event runs it; false once it has ended.
    static bool step(sprite* s) {
        u8 status = 2;
        s->main(&status, s);
        return status != 0;
    }

    // Screen units (640 x 480) to the 640 x 448 picture's lines.
    static u32 line_of(f32 y) { return u32(y * 448.0f / 480.0f); }
    static u32 at(const gs_image& img, f32 x, f32 y) { return rgb(img, u32(x), line_of(y)); }

    test_support::temp_dir dir_;
    std::unique_ptr<test_support::mounted_disc> disc_;
    std::vector<u8> work_ = std::vector<u8>(DVD_PACK_BUFFER_SIZE);
};
