// The floor frame: a frame that drops in with three shrinking bounces, its
// difficulty icon growing in, then "EX" on an extra course, the floor number
// and the stage's name fading in once the frame has landed.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "render/bitmap.h"
#include "render/text.h"
#include "screens/disp_nml.h"
#include "screens/screen_quad.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <cstdio>

namespace {

// Shows which floor is being played, as a framed row whose width follows its text. The request
// call lays the sprites out from left to right with a running offset d; the width function adds up
// the same gaps again for drawing, so a spacing changed in one must be changed in the other. The
// frame's owner_counter drives the entrance: its main turns the counter into an offset and an icon
// scale for the draw, and the texts wait for zero before they fade in.
constexpr u32 FLOOR_FRAME_BITMAP = 0x606;
constexpr u32 WORLD_ICON_BITMAP = 0x60e;

bool world_and_stage_numbers() {
    return mode.game_kind == GAME_KIND_STORY ||
           (mode.game_kind == GAME_KIND_PRACTICE && disp_nml_practice_options[0] == 1);
}

// The plain extra flag counts only without the master flag; with both set, the master extra flag
// decides.
bool extra_course() {
    return ((mode.flag & SCREEN_MODE_EXTRA) && !(mode.flag & SCREEN_MODE_MASTER)) ||
           (mode.flag & SCREEN_MODE_MASTER_EXTRA);
}

// Resets the shared text state and leaves this font and scale set, so a caller in the middle of
// drawing text must set its own state again afterwards.
f32 width_in(s32 font, const char* s, f32 scale_x = 1.0f) {
    text_reset();
    text_set_font(font);
    text_set_scale(scale_x, 1.0f);
    return text_width_scaled(s);
}

void floor_number_text(char out[32]) {
    if (world_and_stage_numbers())
        std::snprintf(out, 32, "%d:%d", info.world_no + 1, info.world_arg + 1);
    else
        std::snprintf(out, 32, "%d",
                      mode.game_kind == GAME_KIND_PRACTICE ? screen_course.floor : s32(info.floor));
}

u32 floor_icon() {
    if (world_and_stage_numbers()) return WORLD_ICON_BITMAP;
    if (mode.flag & SCREEN_MODE_MASTER) return 0x618;
    switch (mode.course) {
    case 0:
        return 0x616;
    case 1:
        return 0x615;
    default:
        return 0x617;
    }
}

sprite* world_text(s8 font, f32 x, f32 y, bool shadow, f32 target_alpha) {
    sprite* s = disp_nml_sprite(SPRITE_KIND_TEXT, x, y, 96);
    if (!s) return nullptr;
    s->font = u8(font);
    if (shadow) {
        s->depth = 0.11f;
        s->r = s->g = s->b = 0;
    } else {
        s->r = 255;
        s->g = 255;
        s->b = 0;
    }
    s->alpha = 0.0f;
    s->owner.floats[3] = target_alpha;
    s->owner.floats[4] = 0.0f;
    s->main = disp_nml_world_text_main;
    return s;
}

} // namespace

void disp_nml_world_frame_main(u8*, sprite* s) {
    if (s->owner_counter > 0) --s->owner_counter;
    const s32 counter = s->owner_counter;
    const s32 k = counter / 24 + 1;
    // The counter falls into arches of 24 ticks, each half a sine wave (24 * 1365 is about 32768),
    // with heights 7 * k * k: 63, 28, then 7. The first tick has counter 59, so k is 3 and the
    // phase 11 of 24, close to the top of the largest arch. At counter 0 the offset is 0 and the
    // icon scale 1.
    s->owner.floats[3] = -7.0f * f32(k * k) * ang_sin(u16((counter % 24) * 1365));
    s->owner.floats[4] = 1.0f - 0.45f * f32(counter) / 24.0f;
}

void disp_nml_world_text_main(u8*, sprite* s) {
    const sprite* frame = sprite_find(DISP_NML_ID_FLOOR_FRAME);
    f32& fade = s->owner.floats[4];
    if (frame && frame->owner_counter == 0) {
        fade += 0.05f;
        if (fade > 0.95f) fade = 1.0f;
    }
    s->alpha = s->owner.floats[3] * fade;
}

// Only the lit copies of EX and the number carry an id, so shadows add nothing and a missing
// element takes no room. The 0.7 and the halving are the scales the request call gives those
// texts.
f32 disp_nml_world_frame_width() {
    f32 w = 5.0f + 0.7f * width_in(FONT_ASC_24x24, stage_name_text) - 40.0f;
    if (mode.course == 0) w += 4.0f;
    if (sprite_find(DISP_NML_ID_EX)) w += 5.0f + 8.0f + width_in(FONT_ASC_24x24, "EX") / 2.0f;
    if (sprite_find(DISP_NML_ID_FLOOR_NUMBER)) {
        char number[32];
        floor_number_text(number);
        w += 5.0f + width_in(97, number);
    }
    return w;
}

f32 disp_nml_world_frame_right() {
    const sprite* s = sprite_find(DISP_NML_ID_FLOOR_FRAME);
    if (!s) return -1.0f;
    // The right piece starts at W + 0.75 tw and is a quarter of tw wide, hence W + tw.
    return s->x + disp_nml_world_frame_width() + f32(bitmap_width(FLOOR_FRAME_BITMAP));
}

void disp_nml_world_frame_draw(sprite* s) {
    const f32 bounce = s->owner.floats[3];
    const f32 icon_scale = s->owner.floats[4];
    const f32 W = disp_nml_world_frame_width();
    const f32 tw = f32(bitmap_width(FLOOR_FRAME_BITMAP));
    const f32 th = f32(bitmap_height(FLOOR_FRAME_BITMAP));
    sprite_quad q = screen_quad(FLOOR_FRAME_BITMAP, 0, s->y, s);
    // With the left top anchor each x below is a piece's left edge, which the joins rely on.
    q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    screen_quad_colour(&q, 255, 255, 255, s->alpha);
    // Left piece: the round end that holds the icon.
    q.x = s->x + bounce;
    q.u_left = 0.0f;
    q.u_right = 0.5f;
    q.scale_x = 0.5f;
    sprite_put_quad(&q);
    // Right end.
    const f32 right_x = s->x + W + 0.75f * tw;
    q.x = right_x;
    q.u_left = 0.75f;
    q.u_right = 1.0f;
    q.scale_x = 0.25f;
    sprite_put_quad(&q);
    // The middle, stretched to meet the right end.
    const f32 stretch = (1.0f + 0.05f * W) - 0.05f * bounce;
    q.x = right_x - 0.25f * tw * stretch;
    q.u_left = 0.5f;
    q.u_right = 0.75f;
    q.scale_x = 0.25f * stretch;
    sprite_put_quad(&q);
    (void)th;
    // The icon and its shadow.
    sprite_quad icon = screen_quad(floor_icon(), s->x + bounce + 18.0f, s->y + 18.0f, s);
    icon.scale_x = icon.scale_y = icon_scale;
    icon.depth = s->depth - 0.01f;
    screen_quad_colour(&icon, 0, 0, 0, 0.5f);
    sprite_put_quad(&icon);
    icon.x -= 2.0f;
    icon.y -= 2.0f;
    icon.depth = s->depth - 0.02f;
    screen_quad_colour(&icon, 255, 255, 255, s->alpha);
    sprite_put_quad(&icon);
}

void disp_nml_world_req(f32 x, f32 y) {
    f32 d = 34.0f + (mode.course == 0 ? 4.0f : 0.0f);
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, y, 96)) {
        s->bitmap_id = FLOOR_FRAME_BITMAP;
        s->id = DISP_NML_ID_FLOOR_FRAME;
        s->depth = 0.12f;
        s->owner_counter = 60;
        s->owner.floats[3] = 0.0f;
        s->owner.floats[4] = 0.0f;
        s->main = disp_nml_world_frame_main;
        s->draw = disp_nml_world_frame_draw;
        sprite_set_text(s, "game_kiwaku_world");
    }
    if (extra_course()) {
        const f32 ex_x = x + d;
        d += 8.0f;
        for (bool shadow : {true, false}) {
            sprite* s = world_text(FONT_ASC_24x24, ex_x + (shadow ? 3.0f : 0.0f),
                                   y + (shadow ? 11.0f : 8.0f), shadow, shadow ? 0.45f : 1.0f);
            if (!s) continue;
            if (!shadow) s->id = DISP_NML_ID_EX;
            s->scale_x = 0.5f;
            s->scale_y = 0.7f;
            s->flags |= TEXT_OUTLINE;
            sprite_set_text(s, "EX");
        }
        d += 5.0f + width_in(FONT_ASC_24x24, "EX") / 2.0f;
    }
    char number[32];
    floor_number_text(number);
    for (bool shadow : {true, false}) {
        sprite* s = world_text(97, x + d + (shadow ? 3.0f : 0.0f), y + (shadow ? 11.0f : 8.0f),
                               shadow, shadow ? 0.5f : 1.0f);
        if (!s) continue;
        if (!shadow) s->id = DISP_NML_ID_FLOOR_NUMBER;
        sprite_set_text(s, number);
    }
    // Moves on even when no sprite could be had, so the name keeps its place.
    d += 5.0f + width_in(97, number);
    for (bool shadow : {true, false}) {
        sprite* s = world_text(FONT_ASC_24x24, x + d + (shadow ? 3.0f : 0.0f),
                               y + (shadow ? 11.0f : 8.0f), shadow, shadow ? 0.45f : 1.0f);
        if (!s) continue;
        s->scale_x = s->scale_y = 0.7f;
        s->flags |= TEXT_PROPORTIONAL | TEXT_OUTLINE;
        sprite_set_text(s, stage_name_text);
    }
}
