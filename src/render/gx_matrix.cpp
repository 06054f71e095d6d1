// Matrix loads, viewport and projection. Matrices go into the current
// packet at once as VU1 data. They are passed in the matrix library's layout
// (rows, translation in row 3), which the vector unit reads as columns, so
// they go as given; only the two projection products are transposed.
#include "core/math/math_float.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"

#include <cstring>

namespace {

// Depth scale: a little below 2^24 - 1, so that rounding never reaches the
// 24-bit limit.
constexpr f32 DEPTH_SCALE = 16777000.0f;
// Centre of the GS drawing space.
constexpr f32 GS_CENTRE = 2048.0f;

void mul(const mtx& a, const mtx& b, mtx* out) {
    mtx r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            f32 sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    }
    *out = r;
}

mtx transposed(const mtx& m) {
    mtx t;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            t[i][j] = m[j][i];
    }
    return t;
}

void upload_viewport_products() {
    mtx vp, screen, vp_pt;
    GXComputeViewportMtx(&vp, &screen);
    mul(vp, gx->proj_flip, &vp_pt);
    mtx t = transposed(vp_pt);
    gs_pkt_unpack(VU1_VIEWPORT_PROJ, &t, 4);
    gs_pkt_unpack(VU1_SCREEN_MTX, &screen, 4);
}

} // namespace

void GXComputeViewportMtx(mtx* vp, mtx* screen) {
    const f32* v = gx->viewport;
    f32 x = v[0], y = v[1], w = v[2], h = v[3], n = v[4], f = v[5];
    f32 ox = GS_CENTRE + x + w / 2 - f32(gx->fb_width) / 2;
    f32 oy = GS_CENTRE + y + h / 2 - f32(gx->fb_height) / 2;
    *vp = mtx{{{w / 2, 0, 0, ox},
               {0, h / 2, 0, oy},
               {0, 0, DEPTH_SCALE * (n - f), DEPTH_SCALE * (1 - n)},
               {0, 0, 0, 1}}};
    *screen = mtx{{{w, 0, 0, 0},
                   {0, h, 0, 0},
                   {0, 0, DEPTH_SCALE * (n - f) / 2, 0},
                   {ox, oy, DEPTH_SCALE * (2 - n - f) / 2, 1}}};
}

void GXUploadViewProjection(f32 x, f32 y, f32 w, f32 h, f32 near, f32 far) {
    const f32 v[6] = {x, y, w, h, near, far};
    std::memcpy(gx->viewport, v, sizeof v);
    if (gs_packet_current && gs_packet_current->open) upload_viewport_products();
    gx->dirty |= GX_DIRTY_MATRICES;
}

void GXSetCurrentMtx(u32 id) {
    gx->current_mtx_id = id;
    gx->pos_slot = id / 3;
    gx->dirty |= GX_DIRTY_MATRICES;
}

void GXLoadPosMtxImm(const mtx* m, u32 id) {
    gs_pkt_unpack(VU1_POS_MTX + 4 * (id / 3), m, 4);
    gx->dirty |= GX_DIRTY_MATRICES;
}

void GXLoadNrmMtxImm(const mtx* m, u32 id) {
    mtx n{};
    for (int row = 0; row < 3; ++row) {
        const f32* r = (*m)[row];
        f32 k = math_rsqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        n[row][0] = r[0] * k;
        n[row][1] = r[1] * k;
        n[row][2] = r[2] * k;
    }
    gs_pkt_unpack(VU1_NRM_MTX + 3 * (id / 3), &n, 3);
    gx->dirty |= GX_DIRTY_MATRICES;
}

void GXLoadTexMtxImm(const mtx* m, u32 id) {
    if (id >= 30 && id <= 57) {
        gs_pkt_unpack(VU1_TEX_MTX + 4 * ((id - 30) / 3), m, 4);
    } else if (id >= 64 && id <= 76) {
        gs_pkt_unpack(VU1_POST_MTX + 4 * ((id - 64) / 3), m, 4);
    }
}

void GXLoadIdentityMtxImm(const mtx* m, u32 id) {
    if (id == 60) {
        gs_pkt_unpack(VU1_TEX_MTX_IDENT, m, 4);
    } else if (id == 125) {
        gs_pkt_unpack(VU1_POST_MTX_IDENT, m, 4);
    }
}

void GXSetProjection(const mtx* m, u32 type) {
    const mtx& p = *m;
    gx->projection[0] = f32(type);
    const f32 perspective[6] = {p[0][0], p[0][2], p[1][1], p[1][2], p[2][2], p[2][3]};
    const f32 orthographic[6] = {p[0][0], p[0][3], p[1][1], p[1][3], p[2][2], p[2][3]};
    std::memcpy(gx->projection + 1, type == 0 ? perspective : orthographic, sizeof perspective);

    // y and z flipped: GX's y points up and its eye looks down -z; the GS's
    // y points down and the clip w must be the positive distance.
    const mtx flip{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    mul(p, flip, &gx->proj_flip);

    // Halving x and y puts the clip planes at twice the viewport (the guard
    // band); z is mapped from [0, w] to [-w, w].
    const mtx guard{{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 2, -1}, {0, 0, 0, 1}}};
    mtx clip;
    mul(guard, gx->proj_flip, &clip);
    mtx t = transposed(clip);
    gs_pkt_unpack(VU1_CLIP_MTX, &t, 4);
    upload_viewport_products();
    gx->dirty |= GX_DIRTY_MATRICES;
}

void GXProjectionFromParams(const f32 desc[7]) {
    mtx m{};
    s32 type = math_trunc_s32(desc[0]);
    const f32* p = desc + 1;
    if (type == 0) {
        m[0][0] = p[0];
        m[0][2] = p[1];
        m[1][1] = p[2];
        m[1][2] = p[3];
        m[2][2] = p[4];
        m[2][3] = p[5];
        m[3][2] = 1.0f;
    } else if (type == 1) {
        m[0][0] = p[0];
        m[0][3] = p[1];
        m[1][1] = p[2];
        m[1][3] = p[3];
        m[2][2] = p[4];
        m[2][3] = p[5];
        m[3][3] = 1.0f;
    }
    GXSetProjection(&m, u32(type));
}
