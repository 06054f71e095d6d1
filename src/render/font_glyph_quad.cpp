// Glyph quads of ARAM fonts (flag 0x400000): a 24 x 24 cell showing the whole
// 32 x 32 glyph image of a cache slot, bent by the glyph style.
#include "core/math/math_angle.h"
#include "render/font_sys.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/sprite_quad.h"

#include <utility>

namespace {

constexpr f32 CELL = 24.0f;
constexpr f32 PERSPECTIVE_UNIT = 0.0024056260f; // tan 30 degrees / 240

// Corner offsets of the glyph styles: top-left, top-right, bottom-left,
// bottom-right, x then y.
constexpr f32 style_offsets[6][4][2] = {
    {},
    {},
    {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
    {{2.6f, 0}, {2.6f, 0}, {0, 0}, {0, 0}},
    {{1.6f, -1}, {3.6f, -1}, {-1, 1}, {1, 1}},
    {{-1.4f, 3.7f}, {1.3f, 0}, {1.6f, 0.5f}, {-0.9f, -0.8f}},
};

// Corners of the cell relative to the anchor, in the order top-left,
// top-right, bottom-left, bottom-right.
struct cell_corners {
    f32 xy[4][2];
};
// Set by aram_batch_begin and read by each aram_batch_put, so a whole batch shares the anchor of
// the quad that opened it.
cell_corners batch_corners;

// Bits 0-1 choose the horizontal anchor and bits 2-3 the vertical one: 2 centres, 3 uses the far
// edge, and other values the near edge. Flags of 0xE give x0 -12 and y0 -24.
cell_corners anchor_corners(u32 flags) {
    f32 x0 = 0, y0 = 0;
    switch (flags & 3) {
    case 2:
        x0 = -CELL / 2;
        break;
    case 3:
        x0 = -CELL;
        break;
    default:
        break;
    }
    switch (flags >> 2 & 3) {
    case 2:
        y0 = -CELL / 2;
        break;
    case 3:
        y0 = -CELL;
        break;
    default:
        break;
    }
    cell_corners c;
    const f32 xs[4] = {x0, x0 + CELL, x0, x0 + CELL};
    const f32 ys[4] = {y0, y0, y0 + CELL, y0 + CELL};
    for (s32 i = 0; i < 4; ++i) {
        c.xy[i][0] = xs[i];
        c.xy[i][1] = ys[i];
    }
    return c;
}

// The mask lets callers pass a colour that is only shifted. Two halves add up to at most 254, so a
// channel cannot spill into the next.
u8 half(u32 v) {
    return u8((v & 0xFF) / 2);
}

// The constant colour: each channel halved and added to the halved add
// colour, 128 being full intensity.
u32 quad_colour(const sprite_quad* q) {
    f32 a = q->alpha * 255.0f;
    // Clamped before the conversion, because a float outside the range of u8 has no defined
    // result.
    if (a < 0) a = 0;
    if (a > 255) a = 255;
    const u32 r = half(q->colour >> 16) + half(q->add_colour >> 16);
    const u32 g = half(q->colour >> 8) + half(q->add_colour >> 8);
    const u32 b = half(q->colour) + half(q->add_colour);
    const u32 alpha = u32(u8(a)) / 2 + half(q->add_colour >> 24);
    // Red moves from bits 16-23 of the quad's colour to the lowest byte. Colour 0xFF8000 with
    // alpha 1 and no add colour gives 0x7F00407F.
    return r | g << 8 | b << 16 | alpha << 24;
}

// The id is laid out as font_glyph_key packs it. A slot out of range or already freed draws
// nothing, so a stale id does not reach an empty texture.
void draw_glyph(const cell_corners& base, const sprite_quad* q) {
    const u32 slot = q->bitmap_id & 0xFFFF;
    const u32 style = q->bitmap_id >> 24;
    if (slot >= u32(FONT_CACHE_SLOTS) || font_slot_address[slot] == 0) return;
    f32 s, c;
    ang_sin_cos(static_cast<s16>(-q->angle), &s, &c);
    f32 out[4][2];
    for (s32 i = 0; i < 4; ++i) {
        // Scaling comes before the rotation, and both are about the anchor, which lands on the
        // quad's x and y.
        const f32 x = base.xy[i][0] * q->scale_x;
        const f32 y = base.xy[i][1] * q->scale_y;
        out[i][0] = q->x + x * c - y * s;
        out[i][1] = q->y + x * s + y * c;
        if (style < 6) {
            // Added after the rotation, so the bend stays upright on screen. It grows at half the
            // rate of the scale: 2.6 at scale 1 becomes 3.9 at scale 2.
            out[i][0] += style_offsets[style][i][0] * (1 + q->scale_x) / 2;
            out[i][1] += style_offsets[style][i][1] * (1 + q->scale_y) / 2;
        }
        if (q->flags & SPRQ_PERSPECTIVE) {
            // Moves the origin to the middle of a 640 x 480 screen, turns y upward and sizes by
            // depth, so that the picture keeps its size at any distance.
            const f32 k = q->depth * PERSPECTIVE_UNIT;
            out[i][0] = (out[i][0] - 320) * k;
            out[i][1] = -(out[i][1] - 240) * k;
        }
    }
    f32 ul = q->u_left, ur = q->u_right, vt = q->v_top, vb = q->v_bottom;
    if (q->flags & SPRQ_MIRROR_X) std::swap(ul, ur);
    if (q->flags & SPRQ_MIRROR_Y) std::swap(vt, vb);
    GsTexBind(&font_slot_texture[slot]);
    GsSetColorReg(0, quad_colour(q));
    u8 z_enable = 1, z_update = 1;
    u32 z_func = 0;
    // The current depth mode is saved here and put back after the quad, so later drawing is
    // unaffected.
    if (q->flags & SPRQ_DEPTH_ALWAYS) {
        GXGetZMode(&z_enable, &z_func, &z_update);
        GXSetZMode(1, 7, 1);
    }
    const f32 z = -q->depth;
    GsPrimBegin(GX_QUADS, 0, 4);
    prim_position3f(out[0][0], out[0][1], z);
    prim_texcoord2f(ul, vt);
    prim_position3f(out[1][0], out[1][1], z);
    prim_texcoord2f(ur, vt);
    // Corner 3 comes before corner 2, because a quad needs its corners in order around the edge;
    // in stored order the sides would cross.
    prim_position3f(out[3][0], out[3][1], z);
    prim_texcoord2f(ur, vb);
    prim_position3f(out[2][0], out[2][1], z);
    prim_texcoord2f(ul, vb);
    GsPrimEnd();
    if (q->flags & SPRQ_DEPTH_ALWAYS) GXSetZMode(z_enable, z_func, z_update);
}

} // namespace

void aram_batch_begin(const sprite_quad* q) {
    batch_corners = anchor_corners(q->flags);
}

void aram_batch_put(const sprite_quad* q) {
    draw_glyph(batch_corners, q);
}

// Nothing is pending here: each put opens and closes its own primitive.
void aram_batch_end(const sprite_quad*) {}

// Works out its own anchor and leaves batch_corners alone.
void aram_glyph_quad(const sprite_quad* q) {
    draw_glyph(anchor_corners(q->flags), q);
}
