#include "bitmaps/bitmap_rnk.h"

#include "bitmaps/bitmap_art.h"

#include <string>

namespace {

constexpr u32 WHITE = 0xffffffff;
// The player colours of the screens.
const u32 player_colours[4] = {0xffff0000, 0xff2c65ff, 0xfffbff2c, 0xff2cff57};
// The characters' own colours for their faces.
const u32 face_colours[4] = {0xffd08040, 0xffe0a0c0, 0xff80c060, 0xff9070d0};
const char* const board_labels[5][5] = {
    {"BEGINNER", "ADVANCED", "EXPERT", "MASTER", "ULTIMATE"},
    {"ANFANGER", "FORTGESCHR.", "EXPERTE", "MEISTER", "ULTIMATIV"},
    {"DEBUTANT", "AVANCE", "EXPERT", "MAITRE", "ULTIME"},
    {"PRINCIPIANTE", "AVANZADO", "EXPERTO", "MAESTRO", "DEFINITIVO"},
    {"PRINCIPIANTE", "AVANZATO", "ESPERTO", "MAESTRO", "DEFINITIVO"},
};

art_canvas band(u32 top, u32 bottom, u32 w = 512, u32 h = 32) {
    art_canvas c(w, h);
    c.gradient(0, 0, s32(w), s32(h), top, bottom);
    c.fill(0, 0, s32(w), 2, 0xfff0f0f0);
    c.fill(0, s32(h) - 2, s32(w), 2, 0xff303030);
    return c;
}

art_canvas face(s32 character) {
    art_canvas c(48, 48);
    c.disc(24, 24, 22, 0xff202020);
    c.disc(24, 24, 20, face_colours[character]);
    c.disc(17, 20, 4, WHITE);
    c.disc(31, 20, 4, WHITE);
    c.disc(17, 21, 2, 0xff000000);
    c.disc(31, 21, 2, 0xff000000);
    c.fill(16, 32, 16, 3, 0xff401010);
    return c;
}

art_canvas marker(u32 colour) {
    art_canvas c(16, 16);
    c.disc(8, 8, 7, 0xff000000);
    c.disc(8, 8, 6, colour);
    return c;
}

art_canvas arrow() {
    art_canvas c(32, 32);
    for (s32 y = 0; y < 32; ++y) {
        const s32 reach = 16 - (y < 16 ? 15 - y : y - 16);
        for (s32 x = 4; x < 4 + 2 * reach; ++x)
            c.put(x, y, 0xfff0d030);
    }
    return c;
}

art_canvas labelled(u32 w, u32 h, u32 fill, const std::string& text) {
    art_canvas c(w, h);
    c.frame(0, 0, s32(w), s32(h), 2, 0xfff0f0f0, fill);
    const s32 tw = art_text_width(ART_SANS_BOLD, h * 3 / 5, text);
    art_text(c, ART_SANS_BOLD, h * 3 / 5, (s32(w) - tw) / 2, s32(h) * 3 / 4, text, WHITE);
    return c;
}

art_canvas board_labels_sheet(s32 column) {
    art_canvas c(192, 160);
    for (s32 b = 0; b < 5; ++b) {
        const std::string text = board_labels[column][b];
        const s32 tw = art_text_width(ART_SANS_BOLD, 20, text);
        art_text(c, ART_SANS_BOLD, 20, (192 - tw) / 2, 32 * b + 24, text, WHITE);
    }
    return c;
}

} // namespace

std::vector<u8> bitmap_rnk_group(s32 column) {
    std::vector<tpl_image> images;
    for (u32 i = 0; i < BMP_RNK_PICTURES; ++i) {
        art_canvas c(8, 8, 0x40808080);
        if (i >= BMP_RNK_BAND_FIRST && i < BMP_RNK_BAND_FIRST + 5) {
            static const u32 hues[5] = {0xff3070d0, 0xff30a050, 0xffd07020, 0xffa030b0, 0xffc03030};
            c = band(hues[i - BMP_RNK_BAND_FIRST], 0xff101010);
        } else if (i == BMP_RNK_ARROW) {
            c = arrow();
        } else if (i == BMP_RNK_SINGLE_BAND) {
            c = band(0xffe0c040, 0xff604010, 512, 32);
        } else if (i == BMP_RNK_ROW_BAND) {
            c = band(0xff404858, 0xff181c24, 512, 32);
        } else if (i >= BMP_RNK_PLAYER_BANDS && i < BMP_RNK_PLAYER_BANDS + 4) {
            const u32 p = player_colours[i - BMP_RNK_PLAYER_BANDS];
            c = band(p, 0xff101010, 512, 32);
        } else if (i == BMP_RNK_MARKER_TIME) {
            c = marker(0xffffd000);
        } else if (i == BMP_RNK_PANEL) {
            c = art_canvas(256, 64);
            c.frame(0, 0, 256, 64, 3, 0xfff0f0f0, 0xc0102040);
        } else if (i == BMP_RNK_MARKER_A) {
            c = marker(0xff40e040);
        } else if (i == BMP_RNK_MARKER_B) {
            c = marker(0xffe04040);
        } else if (i >= BMP_RNK_FACES && i < BMP_RNK_FACES + 4) {
            c = face(s32(i - BMP_RNK_FACES));
        } else if (i == BMP_RNK_EXTRA_LABEL) {
            c = labelled(160, 40, 0xc0603010, "BEST LAP");
        } else if (i == BMP_RNK_CURSOR) {
            c = art_canvas(32, 8, 0xfff0f0f0);
        } else if (i == BMP_RNK_BOARD_LABELS) {
            c = board_labels_sheet(column);
        } else if (i == BMP_RNK_BACKGROUND) {
            c = art_canvas(64, 48);
            c.gradient(0, 0, 64, 48, 0xff203050, 0xff080810);
        }
        images.push_back(art_to_tpl(c));
    }
    return tpl_build(images);
}
