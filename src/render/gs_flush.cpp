/*
 * Brings the GS and vector unit 1 up to date with the GX state before a primitive. GsFlushState
 * picks the vector-unit program, uses the bits of gx->dirty to decide which registers and
 * vector-unit memory to append to the current packet, and then clears the word. Code that changes
 * state has to set the matching bit, or the GS keeps the old value.
 */
#include "core/os/os.h"
#include "platform/ee/ptr32.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_vu1_program.h"
#include "render/gx_state.h"

#include <bit>

namespace {

void send_reg(u8 reg, u64 data) {
    const gs_ad_write w{data, reg};
    gs_pkt_gs_writes(&w, 1, VIF_NOP);
}

void unpack_words(u32 vu_addr, u32 x, u32 y, u32 z, u32 w) {
    alignas(16) const u32 q[4] = {x, y, z, w};
    gs_pkt_unpack(vu_addr, q, 1);
}

void send_params() {
    unpack_words(VU1_PARAMS, gx->pos_slot, gx->tex_slot,
                 std::bit_cast<u32>(gx->cull_sign * gx_cull_factor), gx->post_slot);
}

void send_templates() {
    // Lists of position and normal alone carry no coordinates, but a
    // material layer generates them from the position.
    bool with_st = gx->vu1_column != 1 || (gx->prim_attr & GX_PRIM_TEXTURE);
    // The count must match the number of 4-bit register codes in regs.
    u32 nreg = with_st ? 3 : 2;
    u64 regs = with_st ? u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8
                       : u64(GS_RGBAQ) | u64(GS_XYZF2) << 4;
    u64 tri_tag = gs_giftag(0, 1, 1, GS_PRIM_TRIANGLE, GS_GIF_PACKED, nreg);
    u64 fan_tag = gs_giftag(0, 1, 1, GS_PRIM_TRIFAN, GS_GIF_PACKED, nreg);
    alignas(16) const u64 tri[2] = {tri_tag, regs};
    alignas(16) const u64 fan[2] = {fan_tag, regs};
    gs_pkt_unpack(VU1_TRI_TEMPLATE, tri, 1);
    gs_pkt_unpack(VU1_FAN_TEMPLATE, fan, 1);
}

} // namespace

u64 gs_scissor_image() {
    const u16* s = gx->scissor;
    // The GS wants inclusive edges: x 0 and width 640 give 0 to 639. A zero width at x 0 wraps to
    // 65535.
    return gs_scissor(s[0], u16(s[0] + s[2] - 1), s[1], u16(s[1] + s[3] - 1));
}

void GsFlushState() {
    // Runs before the dirty word is read, so that bits it sets count in this flush.
    GsSelectVu1Program();
    u32 dirty = gx->dirty;
    if (dirty == 0) return;
    if (!gx->vu1_program) {
        // Calling "no program" would send the chain to address 0.
        OSPanic("gsdraw", __LINE__,
                "no vector-unit program for vertex attributes 0x%x, texture generation %u, cull "
                "mode %u\n",
                gx->vtx_attr_mask, gx->texgen_kind, gx->cull_bits & 3);
    }

    // Waits for the primitives already queued, which still use the old vector-unit memory and
    // registers.
    gs_pkt_flush_then(VIF_NOP);
    if (dirty & GX_DIRTY_PROGRAM) {
        // CALL runs the chain at vu1_program and comes back to the next tag; vu1_layout packs BASE
        // in its low half and OFFSET in its high half.
        gs_pkt_tag(dma_tag(DMA_TAG_CALL, 0, addr32(gx->vu1_program)),
                   vif_base(gx->vu1_layout & 0xffff), vif_offset(gx->vu1_layout >> 16));
    }
    if (gx->texgen_kind == 1) gs_pkt_unpack(VU1_TEXGEN, gx->texgen_quad, 1);
    if (dirty & GX_DIRTY_MATRICES) {
        gs_pkt_unpack(VU1_LIGHT_DIR, gx->lights.dir_mtx, 3);
        gs_pkt_unpack(VU1_LIGHT_COLOUR, gx->lights.colour, 4);
        send_params();
        // The set-up entry runs after the matrices and parameters are in place; a changed program
        // without changed matrices gets the same run below.
        gs_pkt_flush_then(vif_mscal(VU1_SETUP_ENTRY));
    } else {
        if (dirty & GX_DIRTY_CULL) send_params();
        if (dirty & GX_DIRTY_PROGRAM) gs_pkt_flush_then(vif_mscal(VU1_SETUP_ENTRY));
    }

    if (dirty & GX_DIRTY_PRIM_ATTR) {
        u64 attr = gx->prim_attr;
        // Works on a copy, so gx->prim_attr still asks for texturing once a texture is there.
        if (gx->texture_missing) attr &= ~u64(GX_PRIM_TEXTURE);
        send_reg(GS_PRMODE, attr);
    }
    if (dirty & GX_DIRTY_PIXEL_TEST) send_reg(GS_TEST_1, gx->pixel_test);
    if (dirty & GX_DIRTY_DEPTH) {
        send_reg(GS_ZBUF_1, gs_zbuf(gx->depth_base / 32, gx->depth_format, gx->depth_write_off));
    }
    if (dirty & GX_DIRTY_SCISSOR) send_reg(GS_SCISSOR_1, gs_scissor_image());
    if (dirty & GX_DIRTY_CONST_COLOUR) {
        const u8* c = gx->const_colour;
        unpack_words(VU1_CONST_COLOUR, c[0], c[1], c[2], c[3]);
    }
    if ((dirty & GX_DIRTY_BLEND) && (gx->prim_attr & GX_PRIM_BLEND)) {
        const u8* s = gx->blend_sel;
        send_reg(GS_ALPHA_1, gs_alpha(s[0], s[1], s[2], s[3], s[4]));
    }
    if (dirty & GX_DIRTY_PRIM_TYPE) {
        const f32* sign =
            gx->prim_type == GX_TRIANGLESTRIP ? gx_prim_sign_strip : gx_prim_sign_other;
        gs_pkt_unpack(VU1_PRIM_SIGN, sign, 1);
    }
    if (dirty & GX_DIRTY_EXTRA) unpack_words(VU1_EXTRA, gx->vu1_extra[0], 0, 0, gx->vu1_extra[1]);
    // Sent on each flush that gets this far, whatever the bits, as are the fog values while fog is
    // on.
    send_templates();
    if (gx->prim_attr & GX_PRIM_FOG) {
        const f32* extra = gx->fog_extra;
        alignas(16) const f32 fog[4] = {gx->fog_scale, gx->fog_offset, extra[0], extra[1]};
        gs_pkt_unpack(VU1_FOG, fog, 1);
        const u8* c = gx->fog_colour;
        send_reg(GS_FOGCOL, gs_fogcol(c[0], c[1], c[2]));
    }
    gx->dirty = 0;
}
