/*
 * Holds the one GX state block and gives it its starting values. The gx pointer is null until
 * GXInitEmuState runs, so that call must come before any access through it.
 */
#include "render/gx_state.h"

#include <cstring>

gx_state gx_state_block;
gx_state* gx;

alignas(16) f32 gx_prim_sign_strip[4];
alignas(16) f32 gx_prim_sign_other[4];

f32 gx_cull_factor = 1.0f;

void gx_prim_signs_init() {
    const f32 strip[4] = {-1.0f, 0, 0, 0};
    const f32 other[4] = {1.0f, 0, 0, 0};
    std::memcpy(gx_prim_sign_strip, strip, sizeof strip);
    std::memcpy(gx_prim_sign_other, other, sizeof other);
}

void GXInitEmuState() {
    gx = &gx_state_block;
    gx_prim_signs_init();
    gx->vtx_attr_mask = 0;
    gx->fog_extra[0] = 0;
    gx->fog_extra[1] = 0;
    gx->dirty = GX_DIRTY_ALL;
    gx->vu1_program = nullptr;
    gx->vu1_layout = 0;
    gx->prim_attr = GX_PRIM_GOURAUD;
    gx->texture_missing = 0;
    gx->retrace_count = 0;
    gx->retrace_callback = nullptr;
    gx->draw_done_callback = nullptr;
    gx->packet_cur = nullptr;
    gx->packet_in_flight = nullptr;
}

void GXDrawSyncNop() {}

// Sets no dirty bit itself, so a parameter quadword already sent keeps its old sign; a second call
// restores the factor.
void GsFlipCullFactor() {
    gx_cull_factor = -gx_cull_factor;
}
