// The shared bitmap parameter block, and the boxes framed by a picture's
// border.
#include "render/bitmap.h"
#include "render/gs_texture.h"

#include <cstring>

// Callers build up one shared quad through the setters, then draw a picture with it, either whole
// or as a box whose border keeps a fixed thickness. The code here clears nothing after a draw, so
// settings carry over to the next picture until they are set again or bitmap_param_reset runs. The
// box functions cut the picture three by three and pass the parts they need to draw_piece, which
// changes only its own copy of the quad.
sprite_quad bitmap_param;

void bitmap_param_reset() {
    // The offset, angle, u_left and v_top rely on this clearing for their zeros; with u_right and
    // v_bottom at 1 the quad then covers the whole picture.
    std::memset(&bitmap_param, 0, sizeof bitmap_param);
    bitmap_param.depth = 1.0f;
    bitmap_param.scale_x = 1.0f;
    bitmap_param.scale_y = 1.0f;
    bitmap_param.u_right = 1.0f;
    bitmap_param.v_bottom = 1.0f;
    bitmap_param.alpha = 1.0f;
    bitmap_param.minus_one = -1;
    bitmap_param.flags = SPRQ_ANCHOR_CENTRE;
    bitmap_param.colour = 0xffffffff;
    bitmap_param.add_colour = 0;
}

void bitmap_set_offset(f32 x, f32 y) {
    bitmap_param.x = x;
    bitmap_param.y = y;
}

void bitmap_set_depth(f32 depth) {
    bitmap_param.depth = depth;
}

void bitmap_set_scale(f32 x, f32 y) {
    bitmap_param.scale_x = x;
    bitmap_param.scale_y = y;
}

void bitmap_set_angle(s32 angle) {
    bitmap_param.angle = angle;
}

void bitmap_set_alpha(f32 alpha) {
    bitmap_param.alpha = alpha;
}

void bitmap_set_blend(u32 anchor) {
    bitmap_param.flags = (bitmap_param.flags & ~SPRQ_ANCHOR_MASK) | (anchor & SPRQ_ANCHOR_MASK);
}

void bitmap_set_flags(u32 flags) {
    // Bits only accumulate here, and anchor bits in the argument are dropped because
    // bitmap_set_blend owns those.
    bitmap_param.flags |= flags & ~SPRQ_ANCHOR_MASK;
}

void bitmap_set_color(u32 colour) {
    bitmap_param.colour = colour;
}

namespace {

u32 argb(u32 a, u32 r, u32 g, u32 b) {
    return (a & 0xff) << 24 | (r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff);
}

struct piece {
    f32 dx, dy;     // centre, in halves of the box less the 3-unit border
    s32 kx, ky;     // 0 the middle part (W - 12), 1 a 6-unit border
    s32 ucol, vrow; // 0 first border, 1 middle, 2 last border
};

// Top, bottom, left, right, then the four corners; the middle is separate.
constexpr piece border_pieces[8] = {
    {0, -1, 0, 1, 1, 0},  {0, 1, 0, 1, 1, 2},  {-1, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 2, 1},
    {-1, -1, 1, 1, 0, 0}, {1, -1, 1, 1, 2, 0}, {-1, 1, 1, 1, 0, 2}, {1, 1, 1, 1, 2, 2},
};
constexpr piece middle_piece = {0, 0, 0, 0, 1, 1};

constexpr f32 BORDER = 6.0f;

// One piece of the box around (x, y) of size W x H from picture w x h.
void draw_piece(sprite_quad q, const piece& p, f32 x, f32 y, f32 W, f32 H, f32 w, f32 h) {
    const f32 a = BORDER / w, b = BORDER / h;
    const f32 u0[3] = {0, a, 1 - a}, u1[3] = {a, 1 - a, 1};
    const f32 v0[3] = {0, b, 1 - b}, v1[3] = {b, 1 - b, 1};
    // A border part is centred 3 units inside the box edge: with W = 100 a right-hand part sits at
    // x + 47 and spans x + 44 to x + 50. Its scale of 6 / w shrinks the picture's width to 6
    // units, while the middle gets 88 / w.
    q.x = x + p.dx * (W / 2 - BORDER / 2);
    q.y = y + p.dy * (H / 2 - BORDER / 2);
    q.scale_x = p.kx ? BORDER / w : (W - 2 * BORDER) / w;
    q.scale_y = p.ky ? BORDER / h : (H - 2 * BORDER) / h;
    q.u_left = u0[p.ucol];
    q.u_right = u1[p.ucol];
    q.v_top = v0[p.vrow];
    q.v_bottom = v1[p.vrow];
    q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_CENTRE;
    sprite_put_quad(&q);
}

} // namespace

void bitmap_set_color4(u32 a, u32 r, u32 g, u32 b) {
    bitmap_param.colour = argb(a, r, g, b);
}

void bitmap_set_add_color(u32 colour) {
    bitmap_param.add_colour = colour;
}

void bitmap_set_add_color4(u32 a, u32 r, u32 g, u32 b) {
    bitmap_param.add_colour = argb(a, r, g, b);
}

void bitmap_set_wrap(u32 id, u32 wrap_s, u32 wrap_t) {
    // The wrap mode goes into the picture's texture object, not the parameter block, so
    // bitmap_param_reset does not undo it.
    if (texture_object* t = bitmap_texobj(id)) GsTexSetWrapMode(t, wrap_s, wrap_t);
}

void bitmap_draw(u32 id) {
    bitmap_param.bitmap_id = id;
    sprite_put_quad(&bitmap_param);
}

void bitmap_draw_frame(u32 id) {
    const f32 w = bitmap_width(id), h = bitmap_height(id);
    if (w == 0 || h == 0) return;
    sprite_quad& q = bitmap_param;
    q.bitmap_id = id;
    const f32 W = w * q.scale_x, H = h * q.scale_y;
    // Moves x from the anchored edge to the box centre, which draw_piece works from: with W = 100
    // and x = 200, field value 1 gives 250 and 3 gives 150. q is the shared block, so the shift
    // outlasts the call.
    switch (q.flags & 3) {
    case 3:
        q.x -= W / 2;
        break;
    case 1:
        q.x += W / 2;
        break;
    default:
        break;
    }
    switch (q.flags >> 2 & 3) {
    case 3:
        q.y -= H / 2;
        break;
    case 1:
        q.y += H / 2;
        break;
    default:
        break;
    }
    // x and y now mean the centre, so the anchor must say the same for later draws. This clears
    // the whole low byte of the flags, not just the two fields read above.
    q.flags = (q.flags & ~0xffu) | SPRQ_ANCHOR_CENTRE;
    const sprite_quad block = q;
    draw_piece(block, middle_piece, q.x, q.y, W, H, w, h);
    for (const piece& p : border_pieces)
        draw_piece(block, p, q.x, q.y, W, H, w, h);
}

void bitmap_draw_frame_border(u32 id) {
    const f32 w = bitmap_width(id), h = bitmap_height(id);
    if (w == 0 || h == 0) return;
    // The copy leaves the shared position and flags alone. x and y are taken as the box centre
    // whatever the anchor bits say.
    sprite_quad block = bitmap_param;
    block.bitmap_id = id;
    const f32 W = w * block.scale_x, H = h * block.scale_y;
    for (const piece& p : border_pieces)
        draw_piece(block, p, block.x, block.y, W, H, w, h);
}
