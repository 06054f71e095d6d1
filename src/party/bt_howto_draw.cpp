// The draw of the party games' how-to windows: the panel, the title bar with
// its counter and turn plates, then the page through the zoom and pan: the
// pad with its call-outs, or the rules blocks.
#include "core/os/language.h"
#include "party/bt_howto.h"
#include "party/bt_howto_texts.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/screen_quad.h"

#include <cmath>

namespace {

constexpr u32 BT_HOW_PANEL = 0x60; // common group
constexpr u32 BT_HOW_PAD = BMP_HOW << 8 | 0x00;
constexpr u32 BT_HOW_PLATE = BMP_HOW << 8 | 0x04;
constexpr u32 BT_HOW_BLOCK = BMP_HOW << 8 | 0x05;
constexpr u32 BT_HOW_PICTURE_FRAME = BMP_HOW << 8 | 0x06;
constexpr u32 BT_HOW_DOT = BMP_HOW << 8 | 0x07;
constexpr u32 BT_HOW_LINE = BMP_HOW << 8 | 0x08;
constexpr u32 BT_HOW_BASEBALL_PICTURES = BMP_HOW << 8 | 0x10; // one per rule pair
constexpr u32 BT_HOW_TENNIS_PICTURES = BMP_HOW << 8 | 0x20;
constexpr u32 BT_HOW_TITLE_BAR = BMP_HOW << 8 | 0x36;
constexpr u32 BT_HOW_LABEL_BOXES = BMP_HOW << 8 | 0x40;
constexpr u32 BT_ORANGE = 0xff8000;
constexpr u32 BT_BLACK = 0x000000;
constexpr u32 BT_WHITE = 0xffffff;
constexpr u32 BT_BAR_DARK = 0x100804;
// The title bar from the left of the title to past the counter.
constexpr f32 BT_BAR_X = 112, BT_BAR_W = 460, BT_BAR_H = 32;
// The bar's orange ends (its picture's 4-texel border, stretched) and the
// gap kept inside them and between the title and the counter.
constexpr f32 BT_BAR_END = 4.0f * BT_BAR_W / 160.0f, BT_BAR_GAP = 8;
// The counter ends left of the bar's right end, which the Next plate
// covers; its two lines at 0.6, where the 24-unit font keeps every stroke.
constexpr f32 BT_COUNTER_RIGHT = BT_BAR_X + BT_BAR_W - BT_BAR_END - 4;
constexpr f32 BT_COUNTER_SCALE = 0.6f, BT_COUNTER_W = 40;
constexpr f32 BT_TITLE_LEFT = BT_BAR_X + BT_BAR_END + BT_BAR_GAP;
constexpr f32 BT_TITLE_RIGHT = BT_COUNTER_RIGHT - BT_COUNTER_W - BT_BAR_GAP;
// A rules block's bar is 48 units high; its two lines stand in its middle.
constexpr f32 BT_BLOCK_H = 48, BT_BLOCK_LINE_H = 12;
// The turn plates 64 units wide: Back from 12, Next to 628.
constexpr f32 BT_PLATE_SCALE_X = 2.0f / 3.0f;

const s32 bt_callouts_baseball[] = {34, 40, 42, 43};
const s32 bt_callouts_tennis[] = {35, 34, 36, 37, 38, 44};
const f32 bt_block_y4[] = {112, 194, 276, 358};
const f32 bt_block_y5[] = {112, 176, 240, 304, 368};
const f32 bt_block_y6[] = {98, 154, 210, 266, 322, 378};
// A sixth block in black would hide its black lines: it takes the wheel's brown.
// The blue and the red are deep enough for light lines to read on them (4.5
// to 1 and more, the small letters' soft edges counted in).
const u32 bt_block_colours_rules[6] = {0x2a4ab8, 0x19a871, 0xface19, 0xa8122c, 0x962897, 0x7e421f};
const u32 bt_block_colours_wheel[6] = {0x7e421f, 0xa8122c, 0xface19, 0x962897, 0x19a871, 0x2a4ab8};
// The shift symbols of the wheel pages' blocks 1-4 (0: none).
const u32 bt_wheel_symbols[2][4] = {{0, 0xd56, 0xd59, 0xd57}, {0xd53, 0xd55, 0xd58, 0xd54}};

// Black or white, whichever reads better on a block of that colour (the
// bar's fill is 0xf0 of its tint): white on the blue, red, purple and brown
// blocks, black on the green and yellow ones.
f32 linear(u8 c) {
    const f32 v = f32(c) / 255.0f;
    return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

u32 block_text_colour(u32 rgb) {
    const f32 fill = 240.0f / 255.0f;
    const f32 l = 0.2126f * linear(u8(f32(u8(rgb >> 16)) * fill)) +
                  0.7152f * linear(u8(f32(u8(rgb >> 8)) * fill)) +
                  0.0722f * linear(u8(f32(u8(rgb)) * fill));
    const f32 on_black = (l + 0.05f) / 0.05f, on_white = 1.05f / (l + 0.05f);
    return on_white > on_black ? BT_WHITE : BT_BLACK;
}

// The page content's transform: zoomed about the centre, then panned.
struct bt_page_view {
    f32 s, dx, dy;
    f32 x(f32 v) const { return 320 + s * (v + dx - 320); }
    f32 y(f32 v) const { return 240 + s * (v + dy - 240); }
};

s32 lang() {
    return language_index >= 0 && language_index < BT_LANGUAGES ? language_index : 0;
}

bool how_loaded() {
    return bitmap_groups[BMP_HOW].loaded;
}

void quad(u32 id, f32 x, f32 y, f32 depth, f32 sx, f32 sy, u32 rgb, f32 alpha, s32 angle = 0,
          u32 flags = 0) {
    if (alpha <= 0) return;
    if ((id >> 8) == BMP_HOW && !how_loaded()) return;
    sprite_quad q = screen_quad(id, x, y);
    q.depth = depth;
    q.scale_x = sx;
    q.scale_y = sy;
    q.angle = angle;
    // An anchor given replaces the centre the quad starts with.
    if (flags & SPRQ_ANCHOR_MASK) q.flags &= ~SPRQ_ANCHOR_MASK;
    q.flags |= flags;
    screen_quad_colour(&q, u8(rgb >> 16), u8(rgb >> 8), u8(rgb), alpha);
    sprite_put_quad(&q);
}

void text_at(const sprite* s, f32 x, f32 y, f32 depth, u32 colour, f32 alpha, f32 sx, f32 sy) {
    text_reset();
    text_set_font(s->font);
    text_set_flags(TEXT_PROPORTIONAL | TEXT_MARK_SAME_DEPTH);
    text_set_depth(depth);
    text_set_color(colour);
    text_set_alpha(alpha);
    text_set_scale(sx, sy);
    text_set_pos(x, y);
}

s32 angle_of(f32 dy, f32 dx) {
    return s32(std::atan2(dy, dx) * (32768.0f / 3.14159265f));
}

void callouts(const sprite* s, const bt_page_view& v, const s32* codes, s32 count) {
    const bt_howto_state_t& h = bt_howto_state;
    const f32 d = s->depth;
    for (s32 i = 0; i < count; ++i) {
        const s32 code = codes[i];
        const bt_callout_row& row = bt_callout_table[code - BT_CALLOUT_FIRST];
        const bt_callout_text& t = row.text[lang()];
        // The line from the anchor, pulled toward the middle, to the target.
        auto line = [&](f32 tx, f32 ty) {
            const f32 ax = row.anchor_x + 0.15f * (320 - row.anchor_x), ay = row.anchor_y;
            const f32 dx = tx - ax, dy = ty - ay;
            const f32 len = std::sqrt(dx * dx + dy * dy);
            const s32 a = angle_of(dy, dx);
            quad(BT_HOW_LINE, v.x((ax + tx) / 2), v.y((ay + ty) / 2 + 10), d - 0.0001f,
                 v.s * len / 8 / 16, v.s, BT_WHITE, h.label_weight, a);
            quad(BT_HOW_DOT, v.x(tx), v.y(ty + 10), d - 0.0002f, v.s, v.s, BT_WHITE, h.label_weight,
                 a + 32768);
        };
        line(row.target_x, row.target_y);
        if (code == 43) line(row.target_x + 140, row.target_y);
        const f32 lx = t.x + 0.05f * (244 - t.x), ly = t.y + 10;
        const u8 box = t.box < BT_LABEL_BOXES ? t.box : 0;
        // The boxes are stored at half size.
        quad(BT_HOW_LABEL_BOXES + box, v.x(lx - 11.4f), v.y(ly), d - 0.0003f, 2 * v.s * 1.15f,
             2 * v.s * h.line_weight, BT_WHITE, 1.0f, 0, SPRQ_ANCHOR_LEFT_TOP);
        for (s32 l = 0; l < BT_CALLOUT_LINES && t.lines[l]; ++l) {
            const bool head = l == 0;
            text_at(s, v.x(lx + 76), v.y(ly + bt_label_box_offsets[box][l]), d - 0.0004f,
                    head ? BT_WHITE : BT_BLACK, h.label_weight, v.s * (head ? 0.433f : 0.464f),
                    v.s * (head ? 0.542f : 0.58f));
            text_set_spacing(4);
            text_draw_fit(t.lines[l], 165 * v.s);
        }
    }
}

void rules_blocks(const sprite* s, const bt_page_view& v, const bt_rule_pair* pairs, s32 count,
                  bool wheel, u32 first_picture, s32 wheel_part) {
    const bt_howto_state_t& h = bt_howto_state;
    const f32* ys = count == 4 ? bt_block_y4 : count == 5 ? bt_block_y5 : bt_block_y6;
    const f32 d = s->depth;
    for (s32 b = 0; b < count; ++b) {
        const f32 x = wheel ? 42 - 640 * h.kind3_weight : 42;
        const f32 y = wheel ? ys[b] : ys[b] + 400 * h.block_offset;
        const u32 colour = wheel ? bt_block_colours_wheel[b] : bt_block_colours_rules[b];
        const f32 width = 556 * (wheel ? 1.0f : h.block_weight);
        // The block: the panel's thirds, the middle stretched.
        quad(BT_HOW_BLOCK, v.x(x), v.y(y), d - 0.0001f, v.s * width / 64, v.s, colour, 1.0f, 0,
             SPRQ_ANCHOR_LEFT_TOP);
        quad(BT_HOW_PICTURE_FRAME, v.x(x), v.y(y), d - 0.0002f, v.s, v.s, BT_WHITE, 1.0f, 0,
             SPRQ_ANCHOR_LEFT_TOP);
        quad(first_picture + u32(b), v.x(x + 4), v.y(y + 4), d - 0.0003f, v.s, v.s, BT_WHITE, 1.0f,
             0, SPRQ_ANCHOR_LEFT_TOP);
        if (wheel && b >= 1 && b <= 4 && bt_wheel_symbols[wheel_part][b - 1])
            quad(bt_wheel_symbols[wheel_part][b - 1], v.x(x + 28), v.y(y + 28), d - 0.0004f, v.s,
                 v.s, BT_WHITE, 1.0f);
        const f32 alpha = wheel ? 1.0f : h.block_text_alpha;
        const f32 second = h.game == 1 ? 17.0f : 22.0f;
        const f32 first = (BT_BLOCK_H - second - BT_BLOCK_LINE_H) / 2;
        for (s32 l = 0; l < 2; ++l) {
            text_at(s, v.x(x + 56), v.y(y + first + (l == 0 ? 0.0f : second)), d - 0.0004f,
                    block_text_colour(colour), alpha, 0.5f * v.s, 0.5f * v.s);
            text_draw_fit(pairs[b].lines[lang()][l], 482 * v.s);
        }
    }
}

void frame(sprite* s) {
    const bt_howto_state_t& h = bt_howto_state;
    const f32 d = s->depth;
    text_reset();
    quad(BT_HOW_PANEL, 320.1f, 240.1f, d + 0.003f, 0.7f * h.panel_w, 0.6f * h.panel_h, 0xc0c030,
         0.6666f);

    // The title bar holds the title and the counter on a dark strip of its
    // own, so that the game under the window never shows through the
    // frame's open middle.
    const f32 bar_y = 22 - 56 * h.open_weight;
    const f32 pw = bitmap_width(BT_HOW_PANEL), ph = bitmap_height(BT_HOW_PANEL);
    if (pw > 0 && ph > 0)
        quad(BT_HOW_PANEL, BT_BAR_X, bar_y, d - 0.0005f, BT_BAR_W / pw, BT_BAR_H / ph, BT_BAR_DARK,
             1.0f, 0, SPRQ_ANCHOR_LEFT_TOP);
    quad(BT_HOW_TITLE_BAR, BT_BAR_X, bar_y, d - 0.001f, BT_BAR_W / 160.0f, BT_BAR_H / 120.0f,
         BT_WHITE, 1.0f, 0, SPRQ_ANCHOR_LEFT_TOP);
    const s32 kinds = h.game == 0 ? 5 : 4;
    // The title in the middle of the room between the bar's left end and
    // the counter, its spacing and its shadow counted in.
    if (h.title_row >= 0 && h.title_row < kinds) {
        text_at(s, (BT_TITLE_LEFT + BT_TITLE_RIGHT) / 2, bar_y + 15, d - 0.002f, BT_ORANGE, 1.0f,
                1.0f, 1.0f);
        text_set_spacing(4);
        text_set_shadow(2, 2, 1.0f);
        text_set_char_spacing(3);
        text_draw_fit_spaced(bt_howto_titles[h.game][h.title_row][lang()],
                             BT_TITLE_RIGHT - BT_TITLE_LEFT - 2);
    }
    // Light on the dark strip, ending left of the bar's right end.
    text_at(s, BT_COUNTER_RIGHT, bar_y + 15, d - 0.002f, BT_WHITE, 1.0f, BT_COUNTER_SCALE,
            BT_COUNTER_SCALE);
    text_set_spacing(7);
    text_printf_fit(BT_COUNTER_W, "%d/%d\n%s", h.page + 1, bt_howto_page_counts[h.game],
                    bt_howto_page_words[lang()]);

    // The turn plates are narrowed to stand inside the screen and clear of
    // the counter; their words stand under them, over the panel's edge or
    // the game, so they are light with a shadow.
    const f32 back_x = 44 - 40 * h.open_weight, next_x = 596 + 40 * h.open_weight;
    quad(BT_HOW_PLATE, back_x, 46, d - 0.001f, BT_PLATE_SCALE_X, 1, BT_WHITE, 1.0f);
    quad(BT_HOW_PLATE, next_x, 46, d - 0.001f, BT_PLATE_SCALE_X, 1, BT_WHITE, 1.0f, 0,
         SPRQ_MIRROR_X);
    const char* const words[2] = {bt_howto_back_words[h.game][lang()], bt_howto_next_words[lang()]};
    const f32 xs[2] = {back_x - 1, next_x - 1};
    for (s32 i = 0; i < 2; ++i) {
        text_at(s, xs[i], 78, d - 0.002f, BT_WHITE, 1.0f, 0.6f, 0.6f);
        text_set_spacing(4);
        text_set_shadow(1, 1, 1.0f);
        text_set_char_spacing(4);
        text_draw_fit(words[i], 45);
    }
}

bt_page_view page_view() {
    const bt_howto_state_t& h = bt_howto_state;
    return {1.0f / (1.0f - 0.375f * h.zoom), -120 * h.pan_x / 30, -90 * h.pan_y / 30};
}

} // namespace

void bt_howto_draw_baseball(sprite* s) {
    const bt_howto_state_t& h = bt_howto_state;
    frame(s);
    const bt_page_view v = page_view();
    quad(BT_HOW_PAD, v.x(320), v.y(264), s->depth - 0.0001f, v.s * h.pad_weight, v.s * h.pad_weight,
         BT_WHITE, 1.0f);
    callouts(s, v, bt_callouts_baseball, 4);
    const s32 k = h.settled_kind;
    if (k == 1 || k == 2)
        rules_blocks(s, v, bt_rules_baseball, 5, false, BT_HOW_BASEBALL_PICTURES, 0);
    else if (k == 3 || k == 4)
        rules_blocks(s, v, bt_rules_baseball + (k == 3 ? 5 : 10), 5, true,
                     BT_HOW_BASEBALL_PICTURES + (k == 3 ? 5 : 10), k - 3);
}

void bt_howto_draw_tennis(sprite* s) {
    const bt_howto_state_t& h = bt_howto_state;
    frame(s);
    const bt_page_view v = page_view();
    quad(BT_HOW_PAD, v.x(320), v.y(264), s->depth - 0.0001f, v.s * h.pad_weight, v.s * h.pad_weight,
         BT_WHITE, 1.0f);
    callouts(s, v, bt_callouts_tennis, 6);
    if (h.settled_kind != 0) {
        // The fifth block follows the tie-break setting as it is now.
        bt_rule_pair pairs[6];
        for (s32 i = 0; i < 6; ++i)
            pairs[i] = bt_rules_tennis[i];
        if (bt_game_record && bt_game_record->tie_break) pairs[4] = bt_rules_tennis_tie_break;
        rules_blocks(s, v, pairs, 6, false, BT_HOW_TENNIS_PICTURES, 0);
    }
}
