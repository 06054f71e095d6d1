#include "bitmaps/bitmap_nml.h"

#include "bitmaps/bitmap_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

// The picture as an 8-bit image: its 256 most used colours, every other
// colour taken to the nearest of them (a quarter of the 32-bit size).
tpl_image palette8(const art_canvas& c) {
    tpl_image img = art_to_tpl(c);
    std::map<u32, u32> uses;
    for (const auto& level : img.levels)
        for (u32 t : level)
            ++uses[t];
    std::vector<std::pair<u32, u32>> by_use(uses.begin(), uses.end());
    std::stable_sort(by_use.begin(), by_use.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (by_use.size() > 256) by_use.resize(256);
    std::vector<u32> palette;
    for (const auto& [colour, n] : by_use)
        palette.push_back(colour);
    auto nearest = [&](u32 t) {
        u32 best = 0, best_d = ~0u;
        for (u32 i = 0; i < palette.size(); ++i) {
            u32 d = 0;
            for (u32 shift : {0u, 8u, 16u, 24u}) {
                const s32 a = s32(t >> shift & 0xff), b = s32(palette[i] >> shift & 0xff);
                d += u32((a - b) * (a - b));
            }
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        return best;
    };
    std::map<u32, u32> index;
    for (auto& level : img.levels)
        for (u32& t : level) {
            auto it = index.find(t);
            if (it == index.end()) it = index.emplace(t, nearest(t)).first;
            t = it->second;
        }
    img.format = 31;
    img.palette = palette;
    return img;
}

constexpr u32 WHITE = 0xffffffff;
constexpr u32 BLACK = 0xff000000;

void ellipse(art_canvas& c, f32 cx, f32 cy, f32 rx, f32 ry, u32 argb) {
    for (s32 y = s32(cy - ry) - 1; y <= s32(cy + ry) + 1; ++y)
        for (s32 x = s32(cx - rx) - 1; x <= s32(cx + rx) + 1; ++x) {
            const f32 dx = (f32(x) + 0.5f - cx) / rx, dy = (f32(y) + 0.5f - cy) / ry;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            const f32 edge = (1.0f - d) * std::min(rx, ry);
            if (edge <= -0.5f) continue;
            c.blend(x, y, argb, edge >= 0.5f ? 255 : u32((edge + 0.5f) * 255));
        }
}

// A rounded plate with a light rim.
art_canvas plate(u32 w, u32 h, u32 top, u32 bottom, u32 rim = 0xfff0f0f0) {
    art_canvas c(w, h);
    c.gradient(0, 0, s32(w), s32(h), rim, rim);
    c.gradient(2, 2, s32(w) - 4, s32(h) - 4, top, bottom);
    // Cut the corners.
    for (s32 i = 0; i < 3; ++i)
        for (s32 j = 0; j < 3 - i; ++j) {
            c.put(i, j, 0);
            c.put(s32(w) - 1 - i, j, 0);
            c.put(i, s32(h) - 1 - j, 0);
            c.put(s32(w) - 1 - i, s32(h) - 1 - j, 0);
        }
    return c;
}

void centred_text(art_canvas& c, art_face face, u32 px, s32 cx, s32 baseline,
                  const std::string& text, u32 argb, bool shadow = true) {
    const s32 w = art_text_width(face, px, text);
    if (shadow) art_text(c, face, px, cx - w / 2 + 2, baseline + 2, text, 0xc0000000);
    art_text(c, face, px, cx - w / 2, baseline, text, argb);
}

// A banana: a thick yellow crescent with a brown tip.
art_canvas banana(u32 size) {
    art_canvas c(size, size);
    const f32 s = f32(size);
    for (s32 y = 0; y < s32(size); ++y)
        for (s32 x = 0; x < s32(size); ++x) {
            const f32 dx = (f32(x) + 0.5f) / s - 0.35f, dy = (f32(y) + 0.5f) / s - 0.2f;
            const f32 d = std::sqrt(dx * dx + dy * dy);
            if (d > 0.38f && d < 0.62f && dy > 0.0f && dx > -0.45f) {
                const f32 shade = (d - 0.38f) / 0.24f;
                const u32 g = u32(230 - 60 * shade), b = u32(60 - 40 * shade);
                c.put(x, y, 0xff000000 | 255u << 16 | g << 8 | b);
            }
        }
    ellipse(c, s * 0.93f, s * 0.42f, s * 0.05f, s * 0.07f, 0xff604020);
    return c;
}

// The GOAL word of each language column, the picture as wide as the
// banner's table says.
art_canvas goal_word(s32 column) {
    static const char* const words[5] = {"GOAL", "ZIEL",
                                         ("ARRIV\xC9"
                                          "E"),
                                         "META", "TRAGUARDO"};
    static const u32 widths[5] = {256, 256, 388, 304, 384};
    art_canvas c(widths[column], 96);
    const std::string word = words[column];
    u32 px = 72;
    while (px > 24 && art_text_width(ART_SANS_BOLD, px, word) > s32(widths[column]) - 12)
        px -= 4;
    const s32 w = art_text_width(ART_SANS_BOLD, px, word);
    const s32 x = (s32(widths[column]) - w) / 2;
    for (s32 dy = -3; dy <= 3; ++dy)
        for (s32 dx = -3; dx <= 3; ++dx)
            art_text(c, ART_SANS_BOLD, px, x + dx, 70 + dy, word, 0xff102060);
    art_text(c, ART_SANS_BOLD, px, x, 70, word, 0xffffe040);
    return c;
}

// The finish places: 1st at (0, 0) 160 x 32, 2nd at (0, 32) 128 x 32, 3rd
// at (160, 0) 128 x 32.
art_canvas places() {
    art_canvas c(288, 64);
    struct place {
        s32 x, y, w;
        const char* text;
        u32 colour;
    } const rows[3] = {{0, 0, 160, "1ST", 0xffffd020},
                       {0, 32, 128, "2ND", 0xffd0d8e0},
                       {160, 0, 128, "3RD", 0xffe09050}};
    for (const place& p : rows) {
        c.frame(p.x, p.y, p.w, 32, 2, WHITE, 0xc0101010);
        centred_text(c, ART_SANS_BOLD, 26, p.x + p.w / 2, p.y + 27, p.text, p.colour);
    }
    return c;
}

// The player labels: "1P".."4P" in each of the four player colours, one
// colour a row. The display picks player 1's row 2, player 2's row 1,
// player 3's row 3 and player 4's row 0, so the rows hold green, blue, red
// and yellow for each player to wear the colour of their ball.
art_canvas player_labels() {
    static const u32 colours[4] = {0xff2cff57, 0xff2c65ff, 0xffff0000, 0xfffbff2c};
    art_canvas c(28 * 4, 16 * 4);
    for (s32 row = 0; row < 4; ++row)
        for (s32 col = 0; col < 4; ++col) {
            c.fill(col * 28 + 1, row * 16 + 1, 26, 14, 0xc0000000);
            const std::string t = std::to_string(col + 1) + "P";
            centred_text(c, ART_SANS_BOLD, 13, col * 28 + 14, row * 16 + 13, t, colours[row],
                         false);
        }
    return c;
}

// A caption: the word on a transparent picture.
art_canvas caption(u32 w, u32 h, const char* word, u32 px, u32 argb, s32 centre = -1) {
    art_canvas c(w, h);
    centred_text(c, ART_SANS_BOLD, px, centre < 0 ? s32(w) / 2 : centre,
                 s32(h) - s32(h - px) / 2 - 3, word, argb);
    return c;
}

art_canvas speed_caption(const char* unit) {
    return caption(48, 20, unit, 14, 0xffc0ffc0);
}

// The time ball spins above the first digit of the seconds, in the 20 units
// between the frame's top and the digits.
art_canvas time_ball() {
    art_canvas c(20, 20);
    ellipse(c, 10, 10, 9.5f, 9.5f, 0xff303030);
    ellipse(c, 10, 10, 8.5f, 8.5f, WHITE);
    ellipse(c, 10, 10, 8.5f, 3, 0xffb0b0b0);
    ellipse(c, 7, 6.5f, 2.5f, 2, 0xfff8f8ff);
    return c;
}

// The floor frame: left half the icon's round end, then the stretchable
// middle, then the right end.
art_canvas floor_frame() {
    // The icon's disc stays in the left half and the middle quarter is plain
    // bar: the middle is stretched to fit the texts.
    art_canvas c(80, 48);
    c.fill(18, 10, 46, 34, 0xfff0f0f0);
    ellipse(c, 64, 27, 15, 17, 0xfff0f0f0);
    ellipse(c, 64, 27, 13, 15, 0xe0304070);
    c.fill(18, 12, 46, 30, 0xe0304070);
    ellipse(c, 18, 18, 18, 18, 0xfff0f0f0);
    ellipse(c, 18, 18, 16, 16, 0xff203050);
    return c;
}

art_canvas level_icon(u32 colour, const char* mark) {
    art_canvas c(32, 32);
    ellipse(c, 16, 16, 15, 15, 0xff101010);
    ellipse(c, 16, 16, 13, 13, colour);
    centred_text(c, ART_SANS_BOLD, 16, 16, 22, mark, WHITE, false);
    return c;
}

// A digit sheet: codes 32 to 63, 16 x 2 cells.
tpl_image digit_sheet(u32 cw, u32 ch, u32 px) {
    return art_to_tpl_coverage(art_code_sheet(cw, ch, 16, 2, 32, ART_SANS_BOLD, px));
}

// The four characters' colours, their fur's hue as the apes wear it, so that
// a player's face icon shows the ape in their ball.
const u32 character_colours[4] = {0xffe08030, 0xffe070b0, 0xfff0c85a, 0xff8a6a50};

s32 character_of_face(u32 index) {
    if (index >= 88) return 0;
    if (index < 32) return 0;
    if (index < 51) return 1;
    if (index < 71) return 3;
    return 2;
}

// A face: the character's colour with eyes and a mouth that differ from
// picture to picture (the picture is tall so that its squashed draw is round).
art_canvas face(u32 index) {
    art_canvas c(64, 96);
    const s32 who = character_of_face(index);
    const u32 mood = index % 7;
    ellipse(c, 32, 48, 30, 45, 0xff202020);
    ellipse(c, 32, 48, 28, 42, character_colours[who]);
    ellipse(c, 32, 60, 20, 24, 0xfff0d8b0);
    const f32 eye_h = mood == 3 ? 2.0f : 7.0f;
    ellipse(c, 22, 40, 4, eye_h, BLACK);
    ellipse(c, 42, 40, 4, eye_h, BLACK);
    if (mood == 1 || mood == 5)
        ellipse(c, 32, 70, 9, 8, 0xff802020); // open mouth
    else if (mood == 2 || mood == 6)
        c.fill(24, 70, 16, 3, 0xff402020); // flat
    else
        for (s32 x = -10; x <= 10; ++x)
            c.fill(32 + x, s32(68 + (mood == 4 ? -1 : 1) * (6 - f32(x * x) / 18.0f)), 2, 3,
                   0xff402020);
    // Ears by character.
    ellipse(c, 4, 44, 4, 8, character_colours[who]);
    ellipse(c, 60, 44, 4, 8, character_colours[who]);
    return c;
}

} // namespace

std::vector<u8> bitmap_nml_group(s32 column) {
    std::vector<tpl_image> images(BMP_NML_ENTRIES, tpl_image{.empty = true});
    // The heads-up display places its parts a few units apart: the banana
    // icon stands 23 units left of the count, the score digits follow the
    // score frame, the count of lives sits in a small copy of the lives
    // frame just below the banana counter. The pictures and digit sheets are
    // sized to those places, so that no part covers another.
    images[BMP_NML_BANANA] = palette8(banana(24));
    images[BMP_NML_GOAL] = palette8(goal_word(column));
    images[BMP_NML_BANANA_FRAME] = palette8(plate(104, 22, 0xe0403010, 0xe0201008));
    images[BMP_NML_LIVES_FRAME] = palette8(plate(36, 36, 0xe0204060, 0xe0102030));
    images[BMP_NML_SCORE_FRAME] = palette8(plate(76, 24, 0xe0305020, 0xe0182810));
    images[BMP_NML_FLOOR_FRAME] = palette8(floor_frame());
    images[BMP_NML_PLAYER_LABELS] = palette8(player_labels());
    images[BMP_NML_PLACES] = palette8(places());
    {
        art_canvas r = plate(256, 64, 0xf0204080, 0xf0102040);
        centred_text(r, ART_SANS_BOLD, 40, 128, 48, "RESULT", 0xffffd040);
        images[BMP_NML_RESULT] = palette8(r);
    }
    images[BMP_NML_SCORE_CAPTION] = palette8(caption(76, 24, "SCORE", 14, 0xffffffa0));
    images[BMP_NML_WORLD_ICON] = palette8(level_icon(0xff20a060, "W"));
    images[BMP_NML_TIME_CAPTION] = palette8(caption(200, 24, "TIME", 16, 0xffffe060, 36));
    images[BMP_NML_TIME_BALL] = palette8(time_ball());
    {
        // A frame fills its inside: the rim first, then the dark backing,
        // which keeps what lies behind the box (the split screen's
        // dividers) from showing through the digits.
        art_canvas f(200, 100);
        f.frame(0, 0, 200, 100, 3, 0xfff0f0f0, 0);
        f.gradient(3, 3, 194, 94, 0xe0303860, 0xe0101828);
        images[BMP_NML_TIME_FRAME] = palette8(f);
    }
    // 21 advanced, 22 beginner, 23 expert, 24 master: the floor frame's
    // difficulty icons and the boards' course-set icons.
    images[BMP_NML_LEVEL_ICONS + 0] = palette8(level_icon(0xff2080f0, "A"));
    images[BMP_NML_LEVEL_ICONS + 1] = palette8(level_icon(0xff20c040, "B"));
    images[BMP_NML_LEVEL_ICONS + 2] = palette8(level_icon(0xfff03020, "E"));
    images[BMP_NML_LEVEL_ICONS + 3] = palette8(level_icon(0xffc040f0, "M"));
    // The caption names the unit the meter counts in: miles per hour in
    // English, kilometres per hour elsewhere. Japanese reads the English
    // file, so the km/h caption stands beside English's mph for it.
    images[BMP_NML_SPEED_CAPTION] = palette8(speed_caption(column == 0 ? "mph" : "km/h"));
    images[BMP_NML_SPEED_CAPTION_KMH] = palette8(speed_caption("km/h"));
    images[BMP_NML_DIGITS + 0] = digit_sheet(14, 20, 18); // font 94, score and bananas
    images[BMP_NML_DIGITS + 1] = digit_sheet(24, 32, 30); // font 95, whole seconds
    images[BMP_NML_DIGITS + 2] = digit_sheet(14, 20, 18); // font 96, hundredths
    images[BMP_NML_DIGITS + 3] = digit_sheet(14, 20, 18); // font 97, speed and floor
    images[BMP_NML_DIGITS + 4] = digit_sheet(20, 24, 22); // font 98, lives
    return tpl_build(images);
}

static art_canvas menu_panel(u32 w, u32 h) {
    // A frame fills its inside, so the rims come first and the gradient last.
    art_canvas c(w, h);
    c.frame(0, 0, s32(w), s32(h), 3, WHITE, 0);
    c.frame(5, 5, s32(w) - 10, s32(h) - 10, 1, 0xffa0b0e0, 0);
    c.gradient(6, 6, s32(w) - 12, s32(h) - 12, 0xf0304c8c, 0xf0182848);
    c.fill(3, 3, s32(w) - 6, 2, 0xf0304c8c);
    c.fill(3, s32(h) - 5, s32(w) - 6, 2, 0xf0182848);
    c.fill(3, 5, 2, s32(h) - 10, 0xf0283c6c);
    c.fill(s32(w) - 5, 5, 2, s32(h) - 10, 0xf0283c6c);
    return c;
}

void bitmap_com_add_play_pictures(std::vector<tpl_image>& images) {
    images[BMP_COM_BANANA] = palette8(banana(64));
    art_canvas divider(8, 8, 0xffe0e0e0);
    divider.fill(0, 3, 8, 2, WHITE);
    images[BMP_COM_DIVIDER] = palette8(divider);
    for (u32 i = BMP_COM_FACES; i < BMP_COM_FACES_END; ++i)
        images[i] = palette8(face(i));
    // The pause menu's panels, one height per item count, drawn at their
    // own size (the question screen scales the first). In 32-bit colour a
    // 384-wide panel is a 512 x 256 texture, more than VRAM keeps for one.
    // The middle one is also the memory-card screens' message window,
    // stretched around each text: 416 x 176 with its rim inside a 16-unit
    // margin, so that (32 + w) / 416 leaves 16 units beside a text w wide.
    const u32 widths[3] = {BMP_COM_PANEL_WIDTH, 416, BMP_COM_PANEL_WIDTH};
    const u32 heights[3] = {144, 176, 208};
    for (u32 i = 0; i < 3; ++i)
        images[BMP_COM_PANEL + i] = palette8(menu_panel(widths[i], heights[i]));
}
