/*
 * Fills in quads and sprites with the defaults the screens share, so that callers change only what
 * differs. A quad is a plain value until sprite_put_quad takes it; sprites come from the pool and
 * may be refused.
 */
#include "screens/screen_quad.h"

#include "render/bitmap.h"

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
    // Only the anchor bits are replaced; the sprite's other flags pass through to the quad.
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

void screen_quad_box(u32 bitmap_id, f32 x, f32 y, f32 w, f32 h, u8 r, u8 g, u8 b, f32 alpha,
                     f32 depth, const sprite* s) {
    const u16 bw = bitmap_width(bitmap_id), bh = bitmap_height(bitmap_id);
    // A picture without a size would make the scales below divide by zero.
    if (bw == 0 || bh == 0) return;
    sprite_quad q = screen_quad(bitmap_id, x, y, s);
    q.depth = depth;
    // Scales count in whole pictures: 320 units across a bitmap 64 wide gives 5.
    q.scale_x = w / f32(bw);
    q.scale_y = h / f32(bh);
    screen_quad_colour(&q, r, g, b, alpha);
    sprite_put_quad(&q);
}

void screen_menu_sprite(s8 id, sprite_draw_fn draw, u8 font, f32 depth, const char* label) {
    // Asking again while the menu lives leaves the running sprite and its state untouched.
    if (sprite_find(id)) return;
    sprite* s = sprite_alloc();
    if (!s) return;
    s->kind = SPRITE_KIND_BITMAP;
    s->draw = draw;
    s->id = id;
    s->x = 320.0f;
    s->y = 240.0f;
    s->font = font;
    s->align = 4;
    s->depth = depth;
    s->alpha = 1.0f;
    sprite_set_text(s, label);
}
