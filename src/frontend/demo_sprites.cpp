// The demo's overlay sprites: the spoken message, and the mask that closes
// the demo (a white sheet with a banana growing and shrinking over it).
#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "frontend/demo.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/text.h"

namespace {

struct demo_message_line {
    const char* line;
    const char* speaker;
};
const demo_message_line demo_message_lines[6] = {
#include "frontend/data/demo_message.inc"
};

constexpr u32 SQUEEZE = 0x1000000;
constexpr f32 MESSAGE_X = 80.0f;
constexpr f32 MESSAGE_Y = 80.0f;
constexpr f32 MESSAGE_DEPTH = 0.96f;
constexpr f32 SPEAKER_SCALE = 0.8f;
constexpr u16 BMP_MASK = 96;
constexpr u16 BMP_MASK_BANANA = 12;
constexpr s32 BANANA_HOLD_TICKS = 47;

s32 language() {
    return language_index >= 0 && language_index < 6 ? language_index : 0;
}

void mes_main(u8*, sprite* s) {
    if (s->owner.words[0] == 1) s->alpha *= 0.9f;
}

void mes_draw(sprite* s) {
    const demo_message_line& m = demo_message_lines[language()];
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_color(0xFFFFFF);
    text_set_alpha(s->alpha);
    text_set_depth(MESSAGE_DEPTH);
    text_set_pos(s->x, s->y);
    text_draw_string(m.line);
    text_set_scale(SPEAKER_SCALE, SPEAKER_SCALE);
    text_set_pos(s->x, s->y + 28.0f);
    text_draw_string(m.speaker);
}

// The banana follows the screen fade: it shows as the screen closes.
f32 fade_alpha() {
    const screen_fade& f = fade_state;
    if (f.timer <= 0 || f.duration <= 0) return 0.02f;
    const f32 part = f32(f.timer) / f32(f.duration);
    f32 a = (f.type & FADE_KIND_MASK) == FADE_OUT ? 1.02f - part : 0.02f + part;
    return a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
}

void banana_main(u8*, sprite* s) {
    const bool wide = mode.widescreen > 0;
    const f32 target = wide ? 0.99f : 1.5f;
    s32& hold = s->owner.words[0];
    if (s->scale_x >= 1.51f && hold == 0) {
        s->scale_x += (target - s->scale_x) * 0.2f;
        s->scale_y += ((wide ? 1.32f : 1.5f) - s->scale_y) * 0.2f;
    } else if (hold < BANANA_HOLD_TICKS) {
        ++hold;
    } else {
        s->scale_x -= s->scale_x * 0.2f;
        s->scale_y -= s->scale_y * 0.2f;
    }
    s->alpha = fade_alpha();
}

} // namespace

void demo_mes_create() {
    sprite_kill(DEMO_MESSAGE_SPRITE);
    sprite* s = sprite_alloc();
    if (!s) return;
    s->kind = SPRITE_KIND_TEXT;
    s->id = DEMO_MESSAGE_SPRITE;
    s->x = MESSAGE_X;
    s->y = MESSAGE_Y;
    s->r = s->g = s->b = 255;
    s->alpha = 128.0f / 255.0f;
    s->depth = MESSAGE_DEPTH;
    s->main = mes_main;
    s->draw = mes_draw;
    s->owner.words[0] = 0;
    sprite_set_text(s, "demo_mes");
}

void demo_mask_create() {
    if (sprite* s = sprite_alloc()) {
        s->kind = SPRITE_KIND_BITMAP;
        s->bitmap_id = BMP_MASK;
        s->x = 320.0f;
        s->y = 240.1f;
        s->align = 4;
        s->depth = 0.01f;
        s->alpha = 1.0f;
        s->scale_x = 128.0f;
        s->scale_y = 60.0f;
        sprite_set_text(s, "demo_mask");
    }
    if (sprite* s = sprite_alloc()) {
        const bool wide = mode.widescreen > 0;
        s->kind = SPRITE_KIND_BITMAP;
        s->bitmap_id = BMP_MASK_BANANA;
        s->x = 320.0f;
        s->y = 240.1f;
        s->align = 4;
        s->depth = 0.1f;
        s->alpha = 0.02f;
        s->scale_x = wide ? 10.0f * 0.66f : 10.0f;
        s->scale_y = wide ? 10.0f * 0.88f : 10.0f;
        if (wide) {
            s->flags |= SQUEEZE;
            s->squeeze_x = 320;
        }
        s->main = banana_main;
        s->owner.words[0] = 0;
        sprite_set_text(s, "demo_mask_banana");
    }
}
