/*
 * Records a capture request and draws the captured picture back over the view. The draw goes
 * through capture_view_begin, which sets matrices, blending and the bound texture, and the quad
 * must be sent after it because it relies on that state.
 */
#include "render/capture_draw.h"

#include "core/math/math_mtx.h"
#include "render/capture.h"
#include "render/gs_display.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/qedisp.h"

capture_request_record capture_req;

void capture_request(void* buffer, s32 x, s32 y, s32 width, s32 height, u32 flag) {
    capture_req.buffer = buffer;
    // Clearing the low bit rounds down for negative numbers too: 5 gives 4 and -3 gives -4. Sizes
    // get one added first, so 5 gives 6 and 6 stays 6. Results must fit in 16 bits.
    capture_req.x = s16(x & ~1);
    capture_req.y = s16(y & ~1);
    capture_req.width = s16((width + 1) & ~1);
    capture_req.height = s16((height + 1) & ~1);
    capture_req.flag = flag;
    capture_req.pending = 1;
}

void capture_view_begin(texture_object* tex, u32 colour, bool add) {
    gx->vtx_attr_mask = 1u << GX_VA_POS | 1u << GX_VA_TEX0;
    GsSetTexGenMtx(4, 60, 0, 125);
    GXSetTevOrder(0, 0, 0);
    // Source alpha scales the picture; the destination is scaled by one minus that alpha (5), or
    // kept in full (1) when adding.
    GXSetBlendMode(1, 4, add ? 1 : 5);
    GXSetFog(0, 0.0f, 100.0f);
    GXSetCullMode(2);

    mtx_a_identity();
    GXLoadPosMtxImm(&mtx_a, 0);
    const f32 w = gs_render_mode.fb_width, h = gs_render_mode.efb_height;
    mtx ortho;
    // Top is 0 and bottom is h, so y runs downwards in pixels. Depth -1 of the quad falls between
    // the planes at 0 and 20000.
    mtx_ortho(&ortho, 0.0f, h, 0.0f, w, 0.0f, 20000.0f);
    GXSetProjection(&ortho, 1);

    GsSetColorReg(0, colour);
    gs_tex_render_target = 1;
    GsTexBind(tex);
    gs_tex_render_target = 0;
}

void capture_draw_full_view(texture_object* tex, u32 colour) {
    capture_view_begin(tex, colour, false);
    const f32 w = gs_render_mode.fb_width, h = gs_render_mode.efb_height;

    GsPrimBegin(GX_QUADS, 0, 4);
    prim_position3f(0, 0, -1);
    prim_texcoord2f(0, 0);
    prim_position3f(w, 0, -1);
    prim_texcoord2f(1, 0);
    prim_position3f(w, h, -1);
    prim_texcoord2f(1, 1);
    prim_position3f(0, h, -1);
    prim_texcoord2f(0, 1);
    GsPrimEnd();
}

void capture_draw() {
    capture_draw_full_view(&screen_capture_tex, 0x80808080);
}
