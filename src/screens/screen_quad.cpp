#include "screens/screen_quad.h"

screen_play_stats_record screen_play_stats = {0, 0};

sprite_quad screen_quad(u32 bitmap_id, f32 x, f32 y, const sprite* s) {
    sprite_quad q{};
    q.bitmap_id = bitmap_id;
    q.x = x;
    q.y = y;
    q.depth = s ? s->depth : 0.1f;
    q.scale_x = q.scale_y = 1.0f;
    q.u_right = q.v_bottom = 1.0f;
    q.alpha = 1.0f;
    q.minus_one = -1;
    q.flags = ((s ? s->flags : 0u) & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_CENTRE;
    q.colour = 0xffffff;
    q.squeeze_x = s ? s->squeeze_x : 320;
    return q;
}

void screen_quad_colour(sprite_quad* q, u8 r, u8 g, u8 b, f32 alpha) {
    q->alpha = alpha;
    q->colour = u32(sprite_alpha_byte(alpha)) << 24 | u32(r) << 16 | u32(g) << 8 | b;
}

void screen_quad_add(sprite_quad* q, u8 r, u8 g, u8 b) {
    q->add_colour = u32(r) << 16 | u32(g) << 8 | b;
}

sprite* screen_text_sprite(f32 x, f32 y, u8 font, u8 r, u8 g, u8 b) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->x = x;
    s->y = y;
    s->font = font;
    s->align = 4;
    s->r = r;
    s->g = g;
    s->b = b;
    s->alpha = 0.0f;
    return s;
}
