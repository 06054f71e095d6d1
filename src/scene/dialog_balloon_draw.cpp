// Drawing a balloon: the frame from the nine pieces of font 21, the tail as
// one coloured triangle, then the revealed glyphs in font 3, all under the
// balloon's swing and scales.
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "render/bitmap.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/text.h"
#include "scene/dialog_balloon.h"
#include "scene/scnplay.h"

#include <cmath>
#include <cstring>

namespace {

constexpr f32 PIECE = 24.0f;
constexpr u32 TAIL_ATTRS = 0xa00; // position, colour 0
constexpr u32 BLEND_SRC_ALPHA = 4;
constexpr u32 BLEND_INV_SRC_ALPHA = 5;

// Balloon space (layout units) to the screen: the swing and the scales
// about the centre, then the outer scale about the anchor, then the
// widescreen squeeze.
struct balloon_xform {
    f32 cx, cy, ax, ay;
    f32 sin_r, cos_r, sin_a, cos_a;
    f32 sx, sy, ox, oy;
    f32 wx, wy;
    void apply(f32 x, f32 y, f32* out_x, f32* out_y) const {
        f32 dx = (x - cx) * sx, dy = (y - cy) * sy;
        f32 qx = cx + cos_r * dx - sin_r * dy, qy = cy + sin_r * dx + cos_r * dy;
        // At an outer scale near zero all points fall together on the anchor, so the balloon
        // appears to grow out of the point it is anchored to.
        dx = (qx - ax) * ox;
        dy = (qy - ay) * oy;
        *out_x = (ax + cos_a * dx - sin_a * dy) * wx;
        *out_y = (ay + sin_a * dx + cos_a * dy) * wy;
    }
};

balloon_xform xform_of(const dialog_text_state* t) {
    balloon_xform f{};
    f.cx = t->centre_x;
    f.cy = t->centre_y;
    f.ax = t->anchor_x;
    f.ay = t->anchor_y;
    ang_sin_cos(t->rotation, &f.sin_r, &f.cos_r);
    ang_sin_cos(t->anchor_rotation, &f.sin_a, &f.cos_a);
    f.sx = t->scale_x;
    f.sy = t->scale_y;
    f.ox = t->outer_x;
    f.oy = t->outer_y;
    f.wx = f.wy = 1.0f;
    if (mode.widescreen) {
        const dialog_window_layout& L = dialog_layout();
        // The first wide layout gives 640 / 853.3333 = 0.75, so its right edge lands on 640.
        f.wx = 640.0f / L.screen_w;
        f.wy = 480.0f / L.screen_h;
    }
    return f;
}

void frame_pass(const dialog_text_state* t, const balloon_xform& f, f32 alpha) {
    text_reset();
    text.font = FONT_ICON_SD;
    text.depth = t->depth;
    text.colour = 0xFFFFFF;
    text.alpha = alpha;
    text.align = 4; // centred
    // Each piece turns by the same sum of angles that apply gives its position, or the pieces
    // would come apart during a swing.
    text.angle = s16(t->rotation + t->anchor_rotation);
    const f32 w = t->width, h = t->height;
    const f32 xs[3] = {t->centre_x - 0.5f * w - 0.5f * PIECE, t->centre_x, t->centre_x + 0.5f * w + 0.5f * PIECE};
    const f32 ys[3] = {t->centre_y - 0.5f * h - 0.5f * PIECE, t->centre_y, t->centre_y + 0.5f * h + 0.5f * PIECE};
    const f32 stretch_x[3] = {1.0f, w / PIECE, 1.0f};
    const f32 stretch_y[3] = {1.0f, h / PIECE, 1.0f};
    static constexpr char codes[3][3] = {{1, 2, 3}, {6, 7, 8}, {11, 12, 13}};
    for (s32 row = 0; row < 3; ++row) {
        for (s32 col = 0; col < 3; ++col) {
            f32 x, y;
            f.apply(xs[col], ys[row], &x, &y);
            text.line_start_x = text.x = x;
            text.y = y;
            text.scale_x = stretch_x[col] * f.sx * f.ox * f.wx;
            text.scale_y = stretch_y[row] * f.sy * f.oy * f.wy;
            const char s[2] = {codes[row][col], 0};
            text_draw_string(s);
        }
    }
}

} // namespace

// The one coloured triangle of the rendering services, at a depth, with the
// depth compare given: the tail passes where the frame's invisible pass left
// nothing nearer, so the frame's interior never covers it twice.
void dialog_tail_triangle(const f32 p[3][2], f32 depth, u8 r, u8 g, u8 b, u8 a, u32 compare) {
    gx->vtx_attr_mask = TAIL_ATTRS;
    GXSetBlendMode(1, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    GXDisableFog();
    GXSetTevOrder(0, 255, 255);
    GXSetCullMode(0);
    // The corners have been through balloon_xform already, so the position matrix is the identity.
    mtx m{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    GXLoadPosMtxImm(&m, 0);
    // Depth is tested but not written, so the tail leaves the depth of the frame as it was.
    GXSetZMode(1, compare, 0);
    GsPrimBegin(GX_TRIANGLES, 0, 3);
    for (s32 i = 0; i < 3; ++i) {
        prim_position3f(p[i][0], p[i][1], -depth);
        prim_color4u8(r, g, b, a);
    }
    GsPrimEnd();
    // The state set above would spoil the text drawing that follows, so the 2D state is put back.
    bitmap_set_2d_state();
}

void dialog_balloon_draw(dialog_text_state* t) {
    if (dialog_suppress || !t || !t->ring || !dialog_balloon_visible(t)) return;
    const balloon_xform f = xform_of(t);
    if (t->frame) {
        // The order matters: the unseen frame first, then the tail at the same depth, which the
        // strict compare keeps out of the frame, then the visible frame.
        frame_pass(t, f, 0.0f);
        if (t->tail) {
            const f32 len = std::sqrt(t->tail_x * t->tail_x + t->tail_y * t->tail_y);
            const f32 half = 0.05f * t->width;
            // The tail's base lies across its direction: a tail of (0, 100) gives (-1, 0). A tail
            // with no length gets a fixed direction instead of a division by zero.
            const f32 nx = len > 0.0f ? -t->tail_y / len : 0.0f, ny = len > 0.0f ? t->tail_x / len : 1.0f;
            f32 p[3][2];
            f.apply(t->centre_x + t->tail_x, t->centre_y + t->tail_y, &p[0][0], &p[0][1]);
            f.apply(t->centre_x + nx * half, t->centre_y + ny * half, &p[1][0], &p[1][1]);
            f.apply(t->centre_x - nx * half, t->centre_y - ny * half, &p[2][0], &p[2][1]);
            // Vertex alpha counts 128 as opaque.
            dialog_tail_triangle(p, t->depth, 245, 245, 245, u8(30 * 128 / 255), GX_CMP_LESS);
        }
        frame_pass(t, f, 64.0f / 255.0f);
    }

    text_reset();
    text.font = FONT_ASC_24x24;
    // The glyph positions were summed from proportional advances, so the drawing must use the same
    // mode.
    text.flags |= TEXT_PROPORTIONAL;
    text.depth = t->depth;
    text.align = 0;
    text.angle = s16(t->rotation + t->anchor_rotation);
    const s32 first_line = s32(std::trunc(t->scroll));
    // No 24-bit colour equals this value, so the first glyph drawn sets its colour.
    u32 colour = 0xFFFFFFFF;
    for (u16 i = t->ring_read; i != t->ring_write; i = u16((i + 1) % t->ring_size)) {
        const dialog_glyph& g = t->ring[i];
        if (g.scale <= 0.0f || s32(g.line) < first_line) continue;
        const f32 lx = t->centre_x - 0.5f * t->width + f32(g.x);
        // A glyph that is not yet at normal size is shifted to keep its foot near the line: at
        // scale 0.25 it sits 0.6 of a line, 16.8 units, lower, and at scale 2 it sits 22.4 units
        // higher.
        const f32 ly = t->centre_y - 0.5f * t->height - DIALOG_LINE_HEIGHT * t->scroll +
                       DIALOG_LINE_HEIGHT * (f32(g.line) + 0.8f * (1.0f - g.scale));
        f32 x, y;
        f.apply(lx, ly, &x, &y);
        const dialog_rgba& c = t->colours[g.colour < t->colour_count ? g.colour : 0];
        const u32 rgb = u32(c.r) << 16 | u32(c.g) << 8 | c.b;
        if (rgb != colour) {
            text.colour = rgb;
            colour = rgb;
        }
        text.line_start_x = text.x = x;
        text.y = y;
        text.scale_x = g.scale * f.sx * f.ox * f.wx;
        text.scale_y = g.scale * f.sy * f.oy * f.wy;
        // The glyph points into the running text, so its one or two bytes are copied out to end
        // the string after this character.
        char s[3] = {g.character[0], 0, 0};
        if (dialog_lead_byte(s[0])) s[1] = g.character[1];
        text_draw_string(s);
    }
}
