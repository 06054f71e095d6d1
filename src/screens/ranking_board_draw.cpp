// The pictures of the attract "RANKING" board: column headings, the course
// bands and title strip, each row's bar, rank, name, floor badge, score
// digits and rocking face, and the course header; and the floor column the
// name entry's line shares.
#include "core/math/math_angle.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "render/bitmap.h"
#include "render/text.h"
#include "screens/ranking_board.h"
#include "screens/screen_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr u32 BOARD_BLACK = 0x000000;
constexpr u32 BOARD_WHITE = 0xffffff;
constexpr s32 LANG_GERMAN = 1;
constexpr s32 LANG_JAPANESE = 5;

// Puts the sheet number above the low eight bits, so index must stay below 256 or it would change
// the sheet.
u32 rnk_picture(u32 index) {
    return u32(BMP_RNK) << 8 | index;
}

// A quad of a picture, anchored at its centre unless left_top.
void board_quad(u32 id, f32 x, f32 y, f32 depth, u32 colour, f32 alpha, bool left_top = false) {
    sprite_quad q = screen_quad(id, x, y);
    // The old anchor bits must be cleared first, or two anchor settings would be mixed in the
    // flags.
    if (left_top) q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    q.depth = depth;
    q.colour = colour;
    q.alpha = alpha;
    sprite_put_quad(&q);
}

// Resets the text state first, so a scale or flag left by an earlier draw cannot leak in; the same
// reset discards whatever a caller set beforehand.
void board_text(s32 font, f32 x, f32 y, f32 depth, u32 colour, f32 alpha, const char* s) {
    text_reset();
    text_set_font(font);
    text_set_pos(x, y);
    text_set_depth(depth);
    text_set_color(colour);
    text_set_alpha(alpha);
    text_draw_string(s);
}

// The five column headings: bands of the left half of the headings sheet.
void board_headings(f32 alpha) {
    // Left edges of the headings. The tables below give their vertical bands in the sheet, whose
    // order differs from the board's: in Japanese the third heading takes the fifth sixth of the
    // sheet and the fourth heading the fourth.
    static const f32 xs[5] = {41, 188, 322, 429, 538};
    static const f32 japanese[5][2] = {
        {0.0f, 1.0f / 6}, {1.0f / 6, 2.0f / 6}, {4.0f / 6, 5.0f / 6}, {3.0f / 6, 4.0f / 6}, {5.0f / 6, 1.0f}};
    static const f32 others[5][2] = {{0.0078f, 0.1719f},
                                     {0.1719f, 0.3359f},
                                     {0.6719f, 0.8359f},
                                     {0.5f, 0.6641f},
                                     {0.8281f, 0.9922f}};
    const bool ja = language_index == LANG_JAPANESE;
    for (s32 i = 0; i < 5; ++i) {
        sprite_quad q = screen_quad(rnk_picture(0x24), xs[i], 74.0f);
        // A cell's word starts at its left, as on the other boards: the
        // piece stands from x, centred on y.
        q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_MIDDLE;
        q.u_left = 0.0f;
        q.u_right = 0.5f;
        q.v_top = ja ? japanese[i][0] : others[i][0];
        q.v_bottom = ja ? japanese[i][1] : others[i][1];
        // The scales equal the cut-out's share of the sheet, half its width and about a sixth of
        // its height, so the words are not stretched.
        q.scale_x = 0.5f;
        q.scale_y = ja ? 1.0f / 6 : 0.1641f;
        q.alpha = alpha;
        q.depth = 1.0f;
        sprite_put_quad(&q);
    }
}

// At least seven digit pictures, leading zeros drawn, white over a black
// shadow; a longer value keeps every digit, narrowed to seven's width.
void board_digits(s32 value, f32 x, f32 y) {
    char all[16];
    // Clamping negatives to 0 keeps a minus sign out of the digit arithmetic below. 42 becomes
    // 0000042; an eight-digit value gets narrow 0.875, so its pitch falls from 18 to 15.75 and the
    // total stays 126.
    const s32 n = std::snprintf(all, sizeof all, "%07d", std::max(value, 0));
    const f32 narrow = n > 7 ? 7.0f / f32(n) : 1.0f;
    for (s32 k = 0; k < n; ++k) {
        const s32 d = all[k] - '0';
        for (s32 copy = 0; copy < 2; ++copy) {
            const bool shadow = copy == 0;
            sprite_quad q =
                screen_quad(rnk_picture(0x12), x + 18.0f * narrow * f32(k) + (shadow ? 3.0f : 0.0f),
                            y + (shadow ? 5.0f : 2.0f));
            // The digits lie in two rows of six: 8 is the third cell of the second row, giving u
            // 2/6 to 3/6 and v 0.5 to 1.
            q.u_left = f32(d % 6) / 6.0f;
            q.u_right = f32(d % 6 + 1) / 6.0f;
            q.v_top = f32(d / 6) / 2.0f;
            q.v_bottom = f32(d / 6 + 1) / 2.0f;
            q.scale_x = narrow / 6.0f;
            q.scale_y = 0.5f;
            q.colour = shadow ? BOARD_BLACK : BOARD_WHITE;
            q.alpha = shadow ? 0.8f : 1.0f;
            q.depth = shadow ? 1.0f : 0.9f;
            sprite_put_quad(&q);
        }
    }
}

// Cuts the middle third out of the picture and draws it twice, the black copy 3 further right and
// down and at a greater depth.
void board_dash(f32 x, f32 y) {
    for (s32 copy = 0; copy < 2; ++copy) {
        const bool shadow = copy == 0;
        const f32 o = shadow ? 3.0f : 0.0f;
        sprite_quad q = screen_quad(rnk_picture(0x16), x + o, y + o);
        q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
        q.u_left = 1.0f / 3.0f;
        q.u_right = 2.0f / 3.0f;
        q.scale_x = 1.0f / 3.0f;
        q.colour = shadow ? BOARD_BLACK : BOARD_WHITE;
        q.depth = shadow ? 2.0f : 1.0f;
        sprite_put_quad(&q);
    }
}

// The floor column of a board row at (x, y).
void board_floor(const score_rank_entry& row, f32 x, f32 y) {
    const u8 kind = row.course_kind;
    char floor[8];
    // The width of 2 pads a single digit with a space, so the units of different rows line up.
    std::snprintf(floor, sizeof floor, "%2d", row.floor % 100);
    if (kind >= 1 && kind <= 3) {
        const u32 badge = rnk_picture(0x19 + kind - 1);
        board_quad(badge, x - 1.0f, y + 2.0f, 2.0f, BOARD_BLACK, 1.0f, true);
        board_quad(badge, x - 3.0f, y, 1.0f, BOARD_WHITE, 1.0f, true);
        board_text(33, x + (kind == 1 ? 12.0f : 10.0f), y + 3.0f, 2.0f, BOARD_BLACK, 1.0f, floor);
        board_text(33, x + 10.0f, y + 1.0f, 1.0f, BOARD_WHITE, 1.0f, floor);
        return;
    }
    // Tested on the stored value, since the printed text holds just the remainder by 100. Kinds 1
    // to 3 have already returned with their badge and number.
    if (row.floor == SCORE_RANK_NO_FLOOR) {
        board_dash(x, y);
        board_dash(x + 20.0f, y);
        return;
    }
    board_text(33, x + 12.0f, y + 4.0f, 2.0f, BOARD_BLACK, 1.0f, floor);
    board_text(33, x + 10.0f, y + 2.0f, 1.0f, BOARD_WHITE, 1.0f, floor);
}

// The character's face frames: the current and the one before it.
constexpr u16 face_frames[4][4] = {{0x10, 0x5B, 0x5B, 0x5B},
                                   {0x20, 0x31, 0x31, 0x31},
                                   {0x47, 0x55, 0x55, 0x55},
                                   {0x33, 0x45, 0x45, 0x45}};

void board_face(s32 character, f32 x, f32 y) {
    const ranking_board_record& b = ranking_board;
    const s32 c = std::clamp(character, 0, 3);
    // Four steps of 15 ticks, the previous picture fading out behind the new one. At frame 20 the
    // step is 1, the previous step 0 and the fade two thirds. The table repeats a character's
    // second picture in steps 1 to 3, so a change shows at steps 0 and 1.
    const s32 step = b.frame_counter / 15 % 4;
    const s32 previous = (step + 3) % 4;
    // The angle advances 512 of 65536 per tick, so the rocking repeats after 128 ticks and stays
    // within 5120 units either way.
    const s32 rock = s32(5120.0f * ang_sin(u16(b.frame_counter * 512)));
    const f32 fade = 1.0f - f32(b.frame_counter % 15) / 15.0f;
    for (s32 copy = 0; copy < 2; ++copy) {
        sprite_quad q = screen_quad(face_frames[c][copy == 0 ? step : previous], x, y);
        q.scale_x = 0.5f;
        q.scale_y = 0.328125f;
        q.angle = rock;
        q.alpha = copy == 0 ? 1.0f : fade;
        q.depth = copy == 0 ? 0.8f : 0.85f;
        sprite_put_quad(&q);
    }
}

// Needs both row pointers set; ranking_board_paint_rows checks them. The parts are placed relative
// to r.x, so the row slides as one piece. Rows lie 62 apart, from 112 to 360, or from 116 to 364
// with no_wait set.
void board_row(s32 i, const ranking_board_line& r) {
    const ranking_board_record& b = ranking_board;
    const f32 x = r.x, y = (b.no_wait ? 116.0f : 112.0f) + 62.0f * f32(i);
    sprite_quad bar = screen_quad(rnk_picture(0x09), x, y);
    bar.depth = 5.0f;
    bar.scale_x = 2.5f;
    bar.alpha = 0.9f;
    sprite_put_quad(&bar);

    char rank[12];
    std::snprintf(rank, sizeof rank, "%d", i + 1);
    board_text(34, x + 39.0f, y + 3.0f, 1.0f, BOARD_BLACK, 1.0f, rank);
    board_text(34, x + 36.0f, y, 0.5f, BOARD_WHITE, 1.0f, rank);

    const char* name = r.score_row->name;
    // Stops at six letters, at the end of the array or at a zero, so a name that fills its array
    // needs no terminator. Letters are drawn singly to stand 34 apart whatever their own widths.
    for (s32 k = 0; k < 6 && k < s32(sizeof r.score_row->name) && name[k]; ++k) {
        const char c[2] = {name[k], 0};
        text_reset();
        text_set_font(FONT_ASC_24x24);
        text_set_scale(1.333f, 1.333f);
        text_set_pos(x + 122.0f + 34.0f * f32(k), y + 3.0f);
        text_set_depth(2.0f);
        text_set_color(BOARD_BLACK);
        text_set_alpha(0.8f);
        text_draw_string(c);
        // Font and scale carry over from the shadow draw; position, depth, colour and opacity are
        // what the white copy changes.
        text_set_pos(x + 119.0f + 34.0f * f32(k), y);
        text_set_depth(0.5f);
        text_set_color(BOARD_WHITE);
        text_set_alpha(1.0f);
        text_draw_string(c);
    }
    board_floor(*r.score_row, x + 340.0f, y);
    board_digits(r.score_row->score, x + 407.0f, y);
    // The face comes from rank_row, while name, floor and score come from score_row, so the two
    // pointers must describe the same place.
    board_face(s32(r.rank_row->character), x + 573.0f, y + 12.0f);
}

// The course header: the word and the course's band of the labels sheet.
void board_course_header(s32 course) {
    const bool german = language_index == LANG_GERMAN;
    // German moves the word 10 left and the band 10 right, which puts 264 between their centres
    // instead of 244.
    const f32 word_x = german ? 136.0f : 146.0f, band_x = german ? 400.0f : 390.0f;
    for (s32 copy = 0; copy < 2; ++copy) {
        const bool shadow = copy == 1;
        const f32 o = shadow ? 3.0f : 0.0f;
        const u32 colour = shadow ? BOARD_BLACK : BOARD_WHITE;
        const f32 alpha = shadow ? 0.3f : 1.0f, depth = shadow ? 1.5f : 0.1f;
        board_quad(rnk_picture(0x1D), word_x + o, 28.0f + o, depth, colour, alpha);
        sprite_quad q = screen_quad(rnk_picture(0x1E), band_x + o, 28.0f + o);
        // The sheet is cut into five bands, so course 2 takes v 0.4 to 0.6, and the 0.2 scale
        // keeps that band's proportions.
        q.v_top = f32(course) / 5.0f;
        q.v_bottom = f32(course + 1) / 5.0f;
        q.scale_y = 0.2f;
        q.colour = colour;
        q.alpha = alpha;
        q.depth = depth;
        sprite_put_quad(&q);
    }
}

} // namespace

void ranking_board_paint_rows() {
    const ranking_board_record& b = ranking_board;
    board_headings(b.alpha);
    for (s32 i = 0; i < RB_ROWS; ++i) {
        const ranking_board_line& r = b.rows[i];
        // A row missing either record is left out, and the rows below it keep their places.
        if (r.score_row && r.rank_row) board_row(i, r);
    }
}

void ranking_board_frame_draw(u32 band, s32 label, f32 alpha) {
    bitmap_param_reset();
    bitmap_set_alpha(alpha);
    bitmap_set_depth(5.0f);
    bitmap_set_scale(80.0f, 1.0f);
    for (f32 y : {20.0f, 440.0f}) {
        bitmap_set_offset(320.0f, y);
        bitmap_set_blend(4);
        bitmap_draw(band);
    }
    // The reset drops the 80-fold stretch of the bands, which would otherwise apply to this strip
    // too; the opacity has to be given again after it.
    bitmap_param_reset();
    bitmap_set_alpha(alpha);
    bitmap_set_offset(320.0f, 16.0f);
    bitmap_set_blend(1);
    bitmap_set_depth(4.0f);
    bitmap_draw(0x401);
    board_course_header(label);
}

void score_board_row_draw(s32 phase, f32 x, f32 y, const score_rank_entry* row) {
    if (!row) return;
    const f32 X = x + 328.0f;
    char floor[8];
    std::snprintf(floor, sizeof floor, "%d", row->floor % 1000);
    // Allows 13 per character so that a number drawn at X - width ends at X: 120 is 39 wide and
    // starts at X - 39.
    const f32 width = 13.0f * f32(std::strlen(floor));
    switch (row->course_kind) {
    case 1: {
        board_text(FONT_ASC_24x24, X + 3.0f, y, 1.0f, BOARD_WHITE, 1.0f, floor);
        sprite_quad q = screen_quad(rnk_picture(0x20), X - 29.0f, y);
        q.u_right = q.v_bottom = 31.0f / 32.0f;
        q.scale_x = q.scale_y = 31.0f / 32.0f;
        q.depth = 1.0f;
        sprite_put_quad(&q);
        break;
    }
    case 2:
    case 3: {
        // Lies between -576 and 192 and is positive while the sine is above 0.5, about a third of
        // a 64-frame cycle. Rows given different phases shine at different moments.
        const f32 v = 384.0f * (ang_sin(u16(frame_counter * 1024u + u32(phase))) - 0.5f);
        sprite_quad q = screen_quad(rnk_picture(0x1F), X - 47.0f, y);
        q.u_right = q.scale_x = 0.7265625f;
        q.v_bottom = q.scale_y = 0.96875f;
        q.depth = 1.0f;
        if (v > 0.0f) {
            auto byte = [](f32 c) { return u32(std::clamp(c, 0.0f, 255.0f)); };
            // Red leads, green trails it by 24 and blue by 64: v 30 adds 30, 6 and 0, while v 192
            // adds 192, 168 and 128. The clamp stops negative parts from spoiling the packed
            // colour.
            q.add_colour = byte(v) << 16 | byte(v - 24.0f) << 8 | byte(v - 64.0f);
        }
        sprite_put_quad(&q);
        // The number fades as the badge brightens, half gone at v 64 and hidden from v 128 on;
        // outside the shine it is opaque.
        const f32 alpha = v > 0.0f ? std::max(1.0f - v / 128.0f, 0.0f) : 1.0f;
        board_text(FONT_ASC_24x24, X - width, y, 0.09f, BOARD_WHITE, alpha, floor);
        break;
    }
    default:
        // Compared before formatting matters, since the remainder by 1000 in the text could not be
        // told from a real floor.
        if (row->floor == SCORE_RANK_NO_FLOOR)
            board_text(FONT_ASC_24x24, x + 302.0f, y, 1.0f, BOARD_WHITE, 1.0f, "--");
        else
            board_text(FONT_ASC_24x24, X - width, y, 1.0f, BOARD_WHITE, 1.0f, floor);
        break;
    }
}
