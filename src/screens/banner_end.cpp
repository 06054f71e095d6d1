// The words that end a floor: TIME OVER and FALL OUT drop in and bounce,
// BONUS FINISH and PERFECT shrink in from five times their size.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "render/text.h"
#include "screens/banner.h"
#include "stage/info.h"

namespace {

constexpr u32 INFO_SPECIAL_STAGE = 0x40;
// The room of a banner's word across the screen: TIME OVER's at its full
// size, and the bonus words' at their resting size (the screen but 20 units
// at either edge, which "BONUS FINISH" just fills).
constexpr f32 WORD_ROOM = 580.0f;
constexpr f32 BONUS_WORD_ROOM = 600.0f;

void drop_and_bounce(sprite* s, s32 e) {
    if (e < 30) {
        s->alpha = 0.03333f * f32(e);
        s->y = 240.0f - f32(30 - e) * 6.0f;
    } else if (e < 60) {
        s->alpha = 1.0f;
        s->y = 240.0f - 32.0f * ang_sin(u16((e - 30) * 1092));
    } else if (e < 90) {
        s->y = 240.0f - 8.0f * ang_sin(u16((e - 60) * 1092));
    } else {
        s->alpha = s->owner_counter < 16 ? 0.06666f * f32(s->owner_counter) : 1.0f;
    }
}

f32 measure_font9(const char* str, bool total) {
    text_reset();
    text_set_font(FONT_ASC_72x64);
    return total ? text_height(str) : text_width(str);
}

void time_over_main(u8* status, sprite* s) {
    drop_and_bounce(s, banner_elapsed(s));
    const f32 m = measure_font9(s->text, true);
    s->scale_x = m > WORD_ROOM ? WORD_ROOM / m : 1.0f;
    if (--s->owner_counter < 1) *status = 0;
}

void fall_out_main(u8* status, sprite* s) {
    const s32 e = banner_elapsed(s);
    drop_and_bounce(s, e);
    const bool stays = mode.game_kind == GAME_KIND_TARGET || mode.game_kind == GAME_KIND_BOWLING;
    if (e == 90 && mode.game_kind != GAME_KIND_TARGET) banner_sound(12);
    f32 k = 0;
    if (stays) {
        s->scale_x = s->scale_y = 0.85f;
    } else {
        if (e >= 90) k = e < 120 ? f32(e - 90) / 30.0f : 1.0f;
        if (e >= 90) {
            const f32 w = measure_font9(s->text, false);
            s->x = k * (624.0f - w / 4.0f) + 320.0f * (1.0f - k);
            s->y = 410.0f * k + 240.0f * (1.0f - k);
            s->scale_x = s->scale_y = (1.0f - k) + 0.5f * k;
        }
    }
    s->squeeze_x = s16(320.0f + 320.0f * k);
    if (--s->owner_counter < 1) *status = 0;
}

void bonus_word_main(u8*, sprite* s) {
    const f32 f = f32(s->owner_counter) / 30.0f;
    s->scale_y = 5.0f * (1.0f - f) + 0.8f * f;
    // A word too long for the screen at its resting size (Spanish) is
    // narrowed to the room, as TIME OVER is, all the way in.
    const f32 m = 0.8f * measure_font9(s->text, true);
    s->scale_x = m > BONUS_WORD_ROOM ? s->scale_y * BONUS_WORD_ROOM / m : s->scale_y;
    if (s->owner_counter == 29) banner_sound(s->owner.words[0] == 1 ? 72 : 69);
    if (s->owner_counter < 30) ++s->owner_counter;
}

sprite* end_word(s32 duration, u32 flags, const char* word, sprite_main_fn main) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->x = 320;
    s->y = 240;
    s->depth = 0.05f;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->r = 255;
    s->g = 140;
    s->b = 0;
    s->owner_counter = s16(duration);
    s->owner.words[0] = duration;
    s->squeeze_x = 320;
    s->flags |= flags;
    s->alpha = 0.0f;
    s->main = main;
    sprite_set_text(s, word);
    return s;
}

sprite* bonus_word(s32 kind, const char* word) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->x = 320;
    s->y = 240;
    s->depth = 0.05f;
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->owner_counter = 0;
    s->owner.words[0] = kind;
    s->scale_x = s->scale_y = 0.8f;
    s->flags |= 0x1000;
    s->main = bonus_word_main;
    sprite_set_text(s, word);
    return s;
}

} // namespace

void screen_time_over(s32 duration) {
    if (info.flags & INFO_SPECIAL_STAGE) {
        screen_bonus_finish();
        return;
    }
    end_word(duration, 0x1000000, banner_time_over_text[banner_language()], time_over_main);
}

void screen_fall_out(s32 duration) {
    if (info.flags & INFO_SPECIAL_STAGE) {
        screen_bonus_finish();
        return;
    }
    end_word(duration, 0x1001000, banner_fall_out_text[banner_language()], fall_out_main);
}

void screen_bonus_finish() {
    if (sprite* s = bonus_word(0, banner_bonus_finish_text[banner_language()])) {
        s->r = 255;
        s->g = 128;
        s->b = 0;
    }
}

void screen_perfect() {
    bonus_word(1, banner_perfect_text[banner_language()]);
}
