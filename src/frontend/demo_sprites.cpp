// The demo's overlay sprites: the spoken message, and the mask that closes
// the demo: a black sheet over the screen with a window in the outline of a
// banana, which shrinks from past the screen's edges to nothing, so the
// demo's picture closes in the banana's shape.
#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "frontend/demo.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"

#include <algorithm>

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
constexpr u16 BMP_MASK = 96;        // 8 x 8 white
constexpr u16 BMP_MASK_BANANA = 97; // the banana
constexpr u16 BMP_MASK_WINDOW = 98; // white but for the banana's outline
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

// The banana the mask's window follows: the sprite in the slot the mask keeps,
// while it is still the banana.
const sprite* mask_banana(const sprite* mask) {
    const s32 slot = mask->owner.words[0];
    if (slot < 0 || slot >= SPRITE_COUNT) return nullptr;
    const sprite* b = &sprites[slot];
    return sprite_live(b) && b->main == banana_main ? b : nullptr;
}

sprite_quad mask_quad(const sprite* mask, u16 bitmap, f32 x, f32 y, f32 scale_x, f32 scale_y) {
    sprite_quad q{};
    q.bitmap_id = bitmap;
    q.x = x;
    q.y = y;
    q.depth = mask->depth;
    q.scale_x = scale_x;
    q.scale_y = scale_y;
    q.u_right = q.v_bottom = 1.0f;
    q.alpha = mask->alpha;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_CENTRE;
    q.colour = u32(sprite_alpha_byte(mask->alpha)) << 24 | u32(mask->r) << 16 | u32(mask->g) << 8 |
               mask->b;
    return q;
}

// The sheet in the mask's colour over the box x0..x1, y0..y1.
void mask_band(const sprite* mask, f32 x0, f32 y0, f32 x1, f32 y1) {
    if (x1 <= x0 || y1 <= y0) return;
    const f32 side = f32(bitmap_width(BMP_MASK));
    if (side <= 0.0f) return;
    sprite_quad q =
        mask_quad(mask, BMP_MASK, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / side, (y1 - y0) / side);
    sprite_put_quad(&q);
}

// The sheet covers the screen (its scale makes it 1024 x 480 units, wide
// enough for a wide screen) except for the banana's outline: the window
// picture at the banana's place and size, and four bands around it.
void mask_draw(sprite* s) {
    const f32 w = f32(bitmap_width(BMP_MASK)) * s->scale_x,
              h = f32(bitmap_height(BMP_MASK)) * s->scale_y;
    const f32 left = s->x - w / 2, right = s->x + w / 2, top = s->y - h / 2, bottom = s->y + h / 2;
    const sprite* b = mask_banana(s);
    const f32 bw = b ? f32(bitmap_width(BMP_MASK_WINDOW)) : 0.0f,
              bh = b ? f32(bitmap_height(BMP_MASK_WINDOW)) : 0.0f;
    if (!b || bw <= 0.0f || bh <= 0.0f) {
        mask_band(s, left, top, right, bottom);
        return;
    }
    // Where the banana's own quad went: the middle of its rectangle.
    const f32 bx = f32((b->left + b->right) / 2), by = f32((b->top + b->bottom) / 2);
    const bool squeezed = (b->flags & SQUEEZE) && mode.widescreen;
    const f32 half_w = bw * b->scale_x / 2 * (squeezed ? 0.75f : 1.0f),
              half_h = bh * b->scale_y / 2;
    const f32 cx = squeezed ? f32(b->squeeze_x) + (bx - f32(b->squeeze_x)) * 0.75f : bx;
    const f32 wl = cx - half_w, wr = cx + half_w, wt = by - half_h, wb = by + half_h;
    sprite_quad q = mask_quad(s, BMP_MASK_WINDOW, bx, by, b->scale_x, b->scale_y);
    if (b->flags & SQUEEZE) {
        q.flags |= SPRQ_SQUEEZE;
        q.squeeze_x = b->squeeze_x;
    }
    sprite_put_quad(&q);
    mask_band(s, left, top, right, std::min(wt, bottom));
    mask_band(s, left, std::max(wb, top), right, bottom);
    mask_band(s, left, std::max(wt, top), std::min(wl, right), std::min(wb, bottom));
    mask_band(s, std::max(wr, left), std::max(wt, top), right, std::min(wb, bottom));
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
    sprite* mask = sprite_alloc();
    if (mask) {
        mask->kind = SPRITE_KIND_BITMAP;
        mask->bitmap_id = BMP_MASK;
        mask->x = 320.0f;
        mask->y = 240.1f;
        mask->align = 4;
        mask->depth = 0.01f;
        mask->alpha = 1.0f;
        mask->r = mask->g = mask->b = 0;
        mask->scale_x = 128.0f;
        mask->scale_y = 60.0f;
        mask->owner.words[0] = -1;
        mask->draw = mask_draw;
        sprite_set_text(mask, "demo_mask");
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
        if (mask) mask->owner.words[0] = s32(s - sprites);
    }
}
