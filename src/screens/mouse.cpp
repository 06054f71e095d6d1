/*
 * Moves a cursor by the first pad's input, lets A take or release the sprite under it, and adds
 * the cursor's movement to that sprite's topmost parent. All state lives in the one mouse record,
 * which mouse_main updates before mouse_draw shows the cursor and marks the picked sprite's
 * corners. Both reach the sprite through picked_sprite, which forgets a pick whose slot no longer
 * matches, so even drawing can clear it.
 */
#include "screens/mouse.h"

#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"

#include <algorithm>

mouse_record mouse = {320, 240, 320, 240, 0, 0, -1, 0, nullptr};

namespace {

constexpr u32 CURSOR_BITMAP = 2; // group 0
constexpr s16 MAX_X = 624;
constexpr s16 MAX_Y = 464;

bool slot_live(s32 slot) {
    return slot >= 0 && slot < SPRITE_COUNT && pool_table[POOL_SPRITE].status &&
           pool_table[POOL_SPRITE].status[slot] != 0;
}

// The picked sprite, or null once its slot has ended or holds another sprite.
sprite* picked_sprite() {
    if (mouse.picked < 0) return nullptr;
    sprite* s = &sprites[mouse.picked];
    if (!slot_live(mouse.picked) || s->id != mouse.picked_id ||
        reinterpret_cast<const void*>(s->main) != mouse.picked_main) {
        mouse.picked = -1;
        return nullptr;
    }
    return s;
}

sprite* topmost(sprite* s) {
    for (s32 links = 0; s->parent && links < MOUSE_PARENT_LINKS_MAX; ++links)
        s = s->parent;
    return s;
}

void pick_or_drop() {
    // A stale pick reads as null here, so the same press goes on to pick anew instead of only
    // dropping.
    if (picked_sprite()) {
        mouse.picked = -1;
        return;
    }
    const s32 top = std::min<s32>(pool_table[POOL_SPRITE].high_water, SPRITE_COUNT);
    for (s32 i = 0; i < top; ++i) {
        if (!slot_live(i)) continue;
        const sprite& s = sprites[i];
        // Edges count as inside, and the lowest slot wins where sprites overlap, whatever their
        // depth.
        if (mouse.x >= s.left && mouse.x <= s.right && mouse.y >= s.top && mouse.y <= s.bottom) {
            mouse.picked = s16(i);
            mouse.picked_id = s.id;
            mouse.picked_main = reinterpret_cast<const void*>(s.main);
            return;
        }
    }
}

} // namespace

void mouse_init() {
    mouse = {320, 240, 320, 240, 0, 0, -1, 0, nullptr};
}

void mouse_main() {
    if (mode.debug_menu_open || (dip_switch & DIP_TEST_CAM)) return;
    const pad_record& pad = pad_records[0];
    mouse.previous_x = mouse.x;
    mouse.previous_y = mouse.y;
    const s32 step = (pad.current.button & PAD_BTN_B) ? 8 : 1;
    s32 x = mouse.x, y = mouse.y;
    const u16 rep = pad.repeat.button;
    if (rep & PAD_BTN_UP) y -= step;
    if (rep & PAD_BTN_DOWN) y += step;
    if (rep & PAD_BTN_LEFT) x -= step;
    if (rep & PAD_BTN_RIGHT) x += step;
    // The product is cut towards zero: a deflection under 10 moves nothing and 72 moves 7 pixels.
    // The stick's y is negated because screen y grows downwards.
    x += s32(0.1f * f32(pad.current.stick_x));
    y += s32(0.1f * f32(-pad.current.stick_y));
    mouse.x = s16(std::clamp<s32>(x, 0, MAX_X));
    mouse.y = s16(std::clamp<s32>(y, 0, MAX_Y));
    // Taken after the clamp, so a dragged sprite stops with the cursor: from x 620 a step of 8
    // ends at 624 and counts as 4.
    mouse.step_x = s16(mouse.x - mouse.previous_x);
    mouse.step_y = s16(mouse.y - mouse.previous_y);
    if (pad.pressed.button & PAD_BTN_A) pick_or_drop();
    if (sprite* s = picked_sprite()) {
        sprite* root = topmost(s);
        root->x += f32(mouse.step_x);
        root->y += f32(mouse.step_y);
    }
}

void mouse_draw() {
    if (mode.debug_menu_open || (dip_switch & DIP_TEST_CAM)) return;
    sprite_quad q{};
    q.bitmap_id = CURSOR_BITMAP;
    q.x = mouse.x;
    q.y = mouse.y;
    q.depth = 0.01f;
    q.scale_x = q.scale_y = 1.0f;
    q.u_right = q.v_bottom = 1.0f;
    q.alpha = 1.0f;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_CENTRE;
    q.colour = 0xffffff;
    sprite_put_quad(&q);
    const sprite* s = picked_sprite();
    if (!s) return;
    const s32 corners[4][2] = {{s->left - 8, s->top - 8},
                               {s->left - 8, s->bottom},
                               {s->right, s->top - 8},
                               {s->right, s->bottom}};
    for (const auto& c : corners) {
        // A sprite with left at 3 asks for -5, which would wrap to 65531 as u16, so negative
        // positions become 0.
        text_buffer_set_pos(u16(std::max(c[0], 0)), u16(std::max(c[1], 0)));
        text_buffer_puts("+");
    }
}
