// The quad drawer: anchor, scale, turn and place a picture's four corners,
// then one textured quad primitive with the quad's constant colour.
#include "render/sprite_quad.h"

#include "core/math/math_angle.h"
#include "core/math/math_types.h"
#include "core/mode/mode.h"
#include "render/bitmap.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/sprite_text.h"

#include <utility>

s32 sprite_picture_width;
s32 sprite_picture_height;
u8 sprite_squeeze_active;
s16 sprite_squeeze_centre;

namespace {

// The tangent of 30 degrees over 240: a screen unit at distance 1 of the
// 2-D pass's perspective projection.
constexpr f32 PERSPECTIVE_UNIT = 0.0024056260f;
constexpr f32 SQUEEZE = 0.75f;
// The vertex format of the 2-D layer: position xyz f32, texture st f32.
constexpr u32 VTX_FMT_2D = 7;

struct corner {
    f32 x, y;
};

// What a quad or a run of quads keeps between its steps.
struct quad_run {
    corner local[4]; // relative to the anchor, before scale and turn
    f32 perspective; // 0: orthographic placement
    bool drawing;    // the run draws (not every quad waits in the buffer)
    u8 saved_z_enable;
    u32 saved_z_func;
    u8 saved_z_update;
};
quad_run batch;

void load_position_matrix(const mtx& m) {
    GXLoadPosMtxImm(&m, 0);
}

mtx identity() {
    mtx m{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    return m;
}

// Points narrowed by 0.75 towards x = centre.
void load_squeeze(s32 centre) {
    mtx m = identity();
    m[0][0] = SQUEEZE;
    m[3][0] = f32(centre) * (1.0f - SQUEEZE);
    load_position_matrix(m);
}

// Picture size of a quad; false when there is nothing to draw from.
bool picture_size(const sprite_quad* q, f32* w, f32* h) {
    if ((q->bitmap_id >> 8) == u32(BITMAP_PICTURE_GROUP)) {
        *w = f32(sprite_picture_width);
        *h = f32(sprite_picture_height);
        return true;
    }
    const tpl_entry* e = bitmap_entry(q->bitmap_id);
    if (!e) return false;
    *w = f32(e->picture_width);
    *h = f32(e->picture_height);
    return true;
}

void squeeze_begin(const sprite_quad* q) {
    if (!(q->flags & SPRQ_SQUEEZE) || !mode.widescreen) return;
    if (sprite_squeeze_active && sprite_squeeze_centre == q->squeeze_x) return;
    if (sprite_buffer_phase != SPRQ_PHASE_QUEUE) load_squeeze(q->squeeze_x);
    sprite_squeeze_active = 1;
    sprite_squeeze_centre = q->squeeze_x;
}

void squeeze_end(const sprite_quad* q) {
    if (!(q->flags & SPRQ_SQUEEZE) || !mode.widescreen || !sprite_squeeze_active) return;
    if (sprite_buffer_phase != SPRQ_PHASE_QUEUE) load_position_matrix(identity());
    sprite_squeeze_active = 0;
    sprite_squeeze_centre = 0;
}

// Corners relative to the anchor: left, centre or right edge at x (anchor
// codes 0 and 1 both mean the left edge), likewise top, middle, bottom.
void anchor_corners(u32 flags, f32 w, f32 h, corner out[4]) {
    f32 x0 = 0, y0 = 0;
    switch (flags & 3) {
    case 2:
        x0 = -w / 2;
        break;
    case 3:
        x0 = -w;
        break;
    default:
        break;
    }
    switch (flags >> 2 & 3) {
    case 2:
        y0 = -h / 2;
        break;
    case 3:
        y0 = -h;
        break;
    default:
        break;
    }
    out[0] = {x0, y0};
    out[1] = {x0 + w, y0};
    out[2] = {x0 + w, y0 + h};
    out[3] = {x0, y0 + h};
}

void begin_depth_always(const sprite_quad* q) {
    if (!(q->flags & SPRQ_DEPTH_ALWAYS)) return;
    GXGetZMode(&batch.saved_z_enable, &batch.saved_z_func, &batch.saved_z_update);
    GXSetZMode(1, GX_CMP_ALWAYS, 1);
}

void end_depth_always(const sprite_quad* q) {
    if (!(q->flags & SPRQ_DEPTH_ALWAYS)) return;
    GXSetZMode(batch.saved_z_enable, batch.saved_z_func, batch.saved_z_update);
}

void bind_picture(const sprite_quad* q) {
    if ((q->bitmap_id >> 8) == u32(BITMAP_PICTURE_GROUP)) return;
    if (texture_object* t = bitmap_texobj(q->bitmap_id)) GsTexBind(t);
}

u8 half_channel(u32 word, u32 shift) {
    return u8((word >> shift & 0xff) / 2);
}

// Colour and add colour halved and summed: 128 is full intensity.
void set_quad_colour(const sprite_quad* q) {
    const u8 alpha = sprite_alpha_byte(q->alpha);
    const u32 r = half_channel(q->colour, 16) + half_channel(q->add_colour, 16);
    const u32 g = half_channel(q->colour, 8) + half_channel(q->add_colour, 8);
    const u32 b = half_channel(q->colour, 0) + half_channel(q->add_colour, 0);
    const u32 a = alpha / 2u + half_channel(q->add_colour, 24);
    GsSetColorReg(0, r | g << 8 | b << 16 | a << 24);
}

// Scales, turns and places the corners, then sends one quad.
void emit_quad(const sprite_quad* q, const corner local[4], f32 perspective) {
    f32 s, c;
    ang_sin_cos(s16(-s16(q->angle)), &s, &c);
    f32 px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        const f32 lx = local[i].x * q->scale_x, ly = local[i].y * q->scale_y;
        px[i] = q->x + lx * c - ly * s;
        py[i] = q->y + lx * s + ly * c;
        if (perspective != 0.0f) {
            px[i] = (px[i] - 320.0f) * perspective;
            py[i] = -(py[i] - 240.0f) * perspective;
        }
    }
    f32 ul = q->u_left, ur = q->u_right, vt = q->v_top, vb = q->v_bottom;
    if (q->flags & SPRQ_MIRROR_X) std::swap(ul, ur);
    if (q->flags & SPRQ_MIRROR_Y) std::swap(vt, vb);
    const f32 u[4] = {ul, ur, ur, ul}, v[4] = {vt, vt, vb, vb};
    const f32 z = -q->depth;
    GsPrimBegin(GX_QUADS, VTX_FMT_2D, 4);
    for (int i = 0; i < 4; ++i) {
        prim_position3f(px[i], py[i], z);
        prim_texcoord2f(u[i], v[i]);
    }
    GsPrimEnd();
}

f32 perspective_of(const sprite_quad* q) {
    return (q->flags & SPRQ_PERSPECTIVE) ? q->depth * PERSPECTIVE_UNIT : 0.0f;
}

} // namespace

u8 sprite_alpha_byte(f32 alpha) {
    // Outside 0..1 (or not a number) the byte would not hold it.
    if (!(alpha > 0.0f)) return 0;
    if (alpha >= 1.0f) return 255;
    return u8(alpha * 255.0f);
}

void sprite_wide_begin(s32 centre_x) {
    if (!mode.widescreen) return;
    if (sprite_squeeze_active && sprite_squeeze_centre == s16(centre_x)) return;
    if (sprite_buffer_phase != SPRQ_PHASE_QUEUE) load_squeeze(s16(centre_x));
    sprite_squeeze_centre = s16(centre_x);
    sprite_squeeze_active = 1;
}

void sprite_wide_end() {
    if (!mode.widescreen || !sprite_squeeze_active) return;
    if (sprite_buffer_phase != SPRQ_PHASE_QUEUE) load_position_matrix(identity());
    sprite_squeeze_active = 0;
    sprite_squeeze_centre = 0;
}

void sprite_put_quad(const sprite_quad* q) {
    if (nlSprPut(q)) return;
    if (q->flags & SPRQ_ARAM_GLYPH) {
        sprite_glyph_put_quad(q);
        return;
    }
    f32 w, h;
    if (!picture_size(q, &w, &h)) return;
    squeeze_begin(q);
    corner local[4];
    anchor_corners(q->flags, w, h, local);
    bind_picture(q);
    set_quad_colour(q);
    begin_depth_always(q);
    emit_quad(q, local, perspective_of(q));
    end_depth_always(q);
    squeeze_end(q);
}

void sprite_batch_begin(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) {
        sprite_glyph_batch_begin(q);
        return;
    }
    f32 w, h;
    batch.drawing = false;
    if (!picture_size(q, &w, &h)) return;
    squeeze_begin(q);
    // Before the 2-D pass every quad of the run waits in the buffer.
    if (sprite_buffer_phase == SPRQ_PHASE_QUEUE) return;
    batch.drawing = true;
    bind_picture(q);
    begin_depth_always(q);
    batch.perspective = perspective_of(q);
    anchor_corners(q->flags, w, h, batch.local);
}

void sprite_batch_put(const sprite_quad* q) {
    if (nlSprPut(q)) return;
    if (q->flags & SPRQ_ARAM_GLYPH) {
        sprite_glyph_batch_put(q);
        return;
    }
    if (!batch.drawing) return;
    set_quad_colour(q);
    emit_quad(q, batch.local, batch.perspective);
}

void sprite_batch_end(const sprite_quad* q) {
    if (q->flags & SPRQ_ARAM_GLYPH) {
        sprite_glyph_batch_end(q);
        return;
    }
    f32 w, h;
    if (!picture_size(q, &w, &h)) return;
    if (batch.drawing) end_depth_always(q);
    batch.drawing = false;
    squeeze_end(q);
}
