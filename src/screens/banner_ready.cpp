// READY and GO: the words that start a floor.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "render/text.h"
#include "screens/banner.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the sprites that announce the start of a floor and moves them tick by tick. screen_ready
// and screen_go fill in each sprite; its main callback then derives size and fade, or movement,
// from owner_counter, counts it down and ends the sprite by clearing status. GO is split into
// sprites that each hold a mirrored pair of letters: go_main animates one pair and go_draw places
// its two glyphs around the centre. The owner.words slots differ by sprite: a speed, a duration,
// or a letter count and pair index.
constexpr u32 BANNER_FLAGS = 0x1001000;

// With the start values 120 and -30 the label slows from x 785 by 30, 29 and so on down to 1, 465
// in all, and rests at 320. It waits 60 ticks, then speeds off to the left. A change to the start
// speed or the counter limits moves the resting place.
void player_label_main(u8* status, sprite* s) {
    s32& speed = s->owner.words[0];
    if (s->owner_counter >= 91) {
        s->x += f32(speed);
        ++speed;
    } else if (s->owner_counter < 31) {
        s->x += f32(speed);
        --speed;
    }
    if (--s->owner_counter < 1) *status = 0;
}

void ready_main(u8* status, sprite* s) {
    const s32 e = banner_elapsed(s);
    if (e < 30) {
        s->alpha = 0.03333f * f32(e);
        s->scale_x = 1.0f;
        // 546 * 30 is 16380, just short of a quarter turn of 16384, so the word opens to full
        // height. The 1092 of the next phase makes a half turn, which dips the height to 0.8 at e
        // = 45 and brings it back.
        s->scale_y = ang_sin(u16(e * 546));
    } else if (e < 60) {
        s->alpha = 1.0f;
        s->scale_x = 1.0f;
        s->scale_y = 1.0f - 0.2f * ang_sin(u16((e - 30) * 1092));
    } else {
        const f32 v = s->owner_counter < 16 ? 0.06666f * f32(s->owner_counter) : 1.0f;
        s->alpha = v;
        s->scale_x = v;
        s->scale_y = 1.0f;
    }
    // Stands after the phases to replace the width each of them has set, so PREPARADO stays at 0.9
    // even during the fade.
    if (banner_language() == 3) s->scale_x = 0.9f;
    if (--s->owner_counter < 1) {
        banner_sound(5);
        *status = 0;
    }
}

s32 go_letter_count() {
    if (banner_language() == 5) return 2; // two glyphs, drawn as strings
    return text_max_line_chars(banner_go_text[banner_language()]);
}

void go_main(u8* status, sprite* s) {
    const s32 timer = s->owner_counter;
    const s32 t = 60 - timer;
    const bool flicker = (frame_counter & 2) != 0;
    // A pair whose counter starts above 60 waits here unseen.
    if (t < 0) {
        s->alpha = 0.0f;
    } else if (t < 15) {
        s->alpha = 0.06666f * f32(t);
        s->add_r = s->add_g = s->add_b = 0;
        s->scale_x = 1.0f + 0.1f * f32(timer - 45);
        s->scale_y = 1.0f - 0.04f * f32(timer - 45);
    } else if (t < 45) {
        s->alpha = 1.0f;
        s->add_r = s->add_g = s->add_b = flicker ? 192 : 0;
        if (t < 30) {
            // Fifteen steps of 2184 make a half turn: the letter narrows to about 0.5 and
            // stretches to about 2, then the next branch swings it the other way, to about 1.75
            // wide and 0.625 high.
            const f32 a = ang_sin(u16((45 - timer) * 2184));
            s->scale_x = 1.0f - 0.5f * a;
            s->scale_y = 1.0f + a;
        } else {
            const f32 a = ang_sin(u16((30 - timer) * 2184));
            s->scale_x = 1.0f + 0.75f * a;
            s->scale_y = 1.0f - 0.375f * a;
        }
    } else {
        s->alpha = 0.06666f * f32(timer);
        s->add_r = s->add_g = s->add_b = 0;
        s->scale_x = 1.0f - 0.04f * f32(15 - timer);
        s->scale_y = 1.0f + 0.1f * f32(15 - timer);
    }
    if (--s->owner_counter < 1) *status = 0;
}

void go_draw_glyph(const sprite* s, const char* glyph, f32 x, f32 y, f32 sx, f32 sy) {
    text_reset();
    text_set_font(s->font);
    text_set_depth(s->depth);
    text_set_flags(s->flags);
    text_set_alpha(s->alpha);
    text_set_color(u32(s->r) << 16 | u32(s->g) << 8 | s->b);
    text_set_add_color(u32(s->add_r) << 16 | u32(s->add_g) << 8 | s->add_b);
    text_set_scale(sx, sy);
    text_set_pos(x, y);
    text_draw_string(glyph);
}

void go_draw(sprite* s) {
    const s32 timer = s->owner_counter;
    const s32 t = 60 - timer;
    if (t < 0) return;
    const s32 n = std::max(1, s->owner.words[0]);
    const s32 i = s->owner.words[1];
    // Longer words get smaller letters, and width gives way before height: 2 letters give 1.5 by
    // 1.5, 4 give 1.125 by 1.5 and 6 give 0.75 by 1.25.
    const f32 fx = 1.5f * std::min(1.0f, 3.0f / f32(n));
    const f32 fy = 1.5f * std::min(1.0f, 5.0f / f32(n));
    const f32 sx = s->scale_x * fx, sy = s->scale_y * fy;
    const s32 A = s32(72.0f * sx), V = s32(32.0f * sy), H = s32(36.0f * sx);
    f32 dx_left = 0, dx_right = 0, dy_left = 0, dy_right = 0;
    if (t < 15) {
        const f32 k = 320.0f * ang_sin(u16((15 - t) * 1092));
        dx_left = -k;
        dx_right = k;
    } else if (t >= 45) {
        const f32 k = 240.0f * ang_sin(u16((15 - timer) * 1092));
        dy_left = -k;
        dy_right = k;
    }
    char left[2] = {0, 0}, right[2] = {0, 0};
    const char* left_glyph = left;
    const char* right_glyph = right;
    if (banner_language() == 5) {
        left_glyph = game_text<"ゴ">;
        right_glyph = game_text<"ー">;
    } else {
        // Pairs count outwards from the middle: in PARTEZ pair 0 is R and T, pair 2 is P and Z. An
        // index outside the text leaves an empty string.
        const s32 li = n / 2 - 1 - i, ri = n / 2 + i;
        const s32 len = s32(std::strlen(s->text));
        if (li >= 0 && li < len) left[0] = s->text[li];
        if (ri >= 0 && ri < len) right[0] = s->text[ri];
    }
    go_draw_glyph(s, left_glyph, s->x + dx_left - f32(H) - f32(H) - f32(i * A),
                  s->y + dy_left - f32(V), sx, sy);
    go_draw_glyph(s, right_glyph, s->x + dx_right - f32(H) + f32(H) + f32(i * A),
                  s->y + dy_right - f32(V), sx, sy);
}

} // namespace

void screen_ready(s32 duration) {
    const s32 lang = banner_language();
    if (mode.game_kind == GAME_KIND_CHALLENGE && mode.player_count >= 2) {
        if (sprite* s = sprite_alloc()) {
            s->x = 785;
            s->y = 310;
            banner_player_tag(s);
            s->owner_counter = 120;
            s->owner.words[0] = -30;
            s->main = player_label_main;
        }
    }
    if (sprite* s = sprite_alloc()) {
        s->x = 320;
        s->y = 240;
        s->depth = mode.players_in_play == 1 ? 0.1f : 0.05f;
        s->font = FONT_ASC_72x64;
        s->align = 4;
        s->r = 255;
        s->g = 200;
        s->b = 0;
        s->owner_counter = s16(duration);
        // owner_counter is counted down, so the full duration is kept here as well.
        s->owner.words[0] = duration;
        s->flags |= BANNER_FLAGS;
        s->squeeze_x = 320;
        s->alpha = 0.0f;
        s->scale_y = 0.0f;
        s->main = ready_main;
        sprite_set_text(s, banner_ready_text[lang]);
    }
    banner_sound(4);
}

void screen_go(s32) {
    const s32 n = go_letter_count();
    // Needs an even letter count: n / 2 pairs would leave out the last letter of an odd one.
    for (s32 i = 0; i < n / 2; ++i) {
        sprite* s = sprite_alloc();
        if (!s) return;
        s->x = 320;
        s->y = 240;
        s->depth = 0.05f;
        s->font = FONT_ASC_72x64;
        s->align = 4;
        s->r = 0;
        s->g = 128;
        s->b = 255;
        s->owner.words[0] = n;
        s->owner.words[1] = i;
        // Outer pairs start later: 6 letters give counters of 60, 62 and 64, and 4 give 60 and 63.
        s->owner_counter = s16(60 + i * (5 - n / 2));
        s->flags |= BANNER_FLAGS;
        s->squeeze_x = 320;
        s->alpha = 0.0f;
        s->main = go_main;
        s->draw = go_draw;
        sprite_set_text(s, banner_go_text[banner_language()]);
    }
}
