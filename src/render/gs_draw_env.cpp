/*
 * Writes the drawing environment that heads a frame's packet, and two kinds of full-frame sprite.
 * GsSendDrawEnv points the GS at the drawn frame and depth buffer and, when asked, clears both;
 * GsClearScreen paints a colour on demand. Both append to the current packet buffer and share the
 * corner helpers, so a buffer must be current and gx must hold the frame's size.
 */
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"

namespace {

// The drawing space is 4096 pixels square; the frame sits at its centre.
constexpr u32 GS_CENTRE = 2048;

// Top-left and bottom-right corners of the frame in 12.4 fixed point.
u32 left_16() {
    // For a 640-wide frame: (2048 - 320) * 16 = 27648.
    return (GS_CENTRE - gx->fb_width / 2) * 16;
}
u32 top_16() {
    return (GS_CENTRE - gx->fb_height / 2) * 16;
}
u32 right_16() {
    return (GS_CENTRE + gx->fb_width / 2) * 16;
}
u32 bottom_16() {
    return (GS_CENTRE + gx->fb_height / 2) * 16;
}

} // namespace

void GsSendDrawEnv() {
    const gs_ad_write env[5] = {
        {gs_frame(gx->drawn_base / 32, gx->fb_width / 64, gx->fb_format), GS_FRAME_1},
        {gs_zbuf(gx->depth_base / 32, GS_PSMZ24, 0), GS_ZBUF_1},
        {gs_xyoffset(left_16(), top_16()), GS_XYOFFSET_1},
        {gs_scissor_image(), GS_SCISSOR_1},
        {1, GS_COLCLAMP},
    };
    gs_pkt_gs_writes(env, 5, VIF_FLUSH);
    if (gx->copy_flags & 1) {
        const u8* c = gx->clear_colour;
        u32 z = gx->clear_depth;
        const gs_ad_write clear[7] = {
            {gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS), GS_TEST_1},
            {0, GS_PRMODE},
            {GS_PRIM_SPRITE, GS_PRIM},
            {gs_rgbaq(c[0], c[1], c[2], c[3]), GS_RGBAQ},
            {gs_xyzf2(left_16(), top_16(), z, 0), GS_XYZF2},
            {gs_xyzf2(right_16(), bottom_16(), z, 0), GS_XYZF2},
            {gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL), GS_TEST_1},
        };
        gs_pkt_gs_writes(clear, 7, VIF_FLUSH);
        // The clear left PRMODE at 0, so the next GsFlushState has to send the primitive
        // attributes again.
        gx->dirty |= GX_DIRTY_PRIM_ATTR;
    }
    if (gs_tex_cache_ready) GsTexCacheAge();
}

void GsClearScreen(u8 r, u8 g, u8 b) {
    // Seven quadwords: a tag and PRMODE, a second tag, then two corners of two registers.
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, 7), VIF_NOP, vif_direct(7));
    // End-of-packet stays clear here because the sprite's tag below continues the same packet.
    gs_pkt_qword(gs_giftag(1, 0, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD);
    gs_pkt_qword(0, GS_PRMODE);
    u64 regs = u64(GS_RGBAQ) | u64(GS_XYZ2) << 4;
    gs_pkt_qword(gs_giftag(2, 1, 1, GS_PRIM_SPRITE, GS_GIF_PACKED, 2), regs);
    const u32 corners[2][2] = {{left_16(), top_16()}, {right_16(), bottom_16()}};
    for (const auto& xy : corners) {
        gs_pkt_qword(r | u64(g) << 32, b | u64(128) << 32);
        gs_pkt_qword(xy[0] | u64(xy[1]) << 32, 0x7fff);
    }
}
