#include "core/math/math_mtx.h"
#include "platform/gs/dma/gs_path.h"
#include "platform/gs/gs_regs.h"
#include "render/capture.h"
#include "render/draw_sync.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"
#include "render/resident_tex.h"

u32 gs_startup_clear_colour = 0xc8c8c8c8;

namespace {

constexpr u32 DEPTH_TILE = 64;

} // namespace

u32 gs_tex_direct_room() {
    // Boot's frame: the 640 x 480 mode less 16 lines of overscan at the top
    // and at the bottom, drawn into 32-bit colour over 24-bit depth tiles.
    constexpr u32 W = 640, H = 448;
    const u32 frames = 2 * GsPsmBlockSize(GS_PSMCT32, W, H, nullptr, nullptr);
    const u32 depth = (W / DEPTH_TILE) * (H / DEPTH_TILE) *
                      GsPsmBlockSize(GS_PSMZ24, DEPTH_TILE, DEPTH_TILE, nullptr, nullptr);
    const u32 capture = GsPsmBlockSize(GS_PSMCT32, CAPTURE_SIZE, CAPTURE_SIZE, nullptr, nullptr);
    return GS_VRAM_BLOCK_COUNT - frames - depth - capture;
}

gs_packet_buf* GsVideoInit(void* fifo, u32 size, u32 unused) {
    (void)unused;
    gs_path_reset();
    gx->retrace_count = 0;
    gx->retrace_callback = nullptr;
    gx->reserved = 0;
    GsInstallVBlankHandler();
    gx->draw_done_callback = nullptr;

    gs_packet_buf* buf = &gs_packet_fifo[0];
    GsPacketInit(buf, fifo, size);
    GsPacketReset(buf, fifo, fifo);
    GsPacketBegin(buf);

    GXSetCopyClear(gs_startup_clear_colour, 0xffffff);
    GsTexCacheSetup();
    GXSetCurrentMtx(0);
    mtx identity;
    mtx_identity(&identity);
    GXLoadIdentityMtxImm(&identity, 60);
    GXLoadIdentityMtxImm(&identity, 125);

    // The allocator hands out descending addresses, so the depth tiles end
    // as one region whose lowest (last) tile is the depth buffer's base.
    u32 w = gx->fb_width, h = gx->fb_height;
    for (int i = 0; i < 2; ++i) {
        s32 id = GsTexCacheCreateVram(gs_tex_cache_ptr, w, h, gx->fb_format, 1);
        gx->fb_cache_id[i] = u16(id);
        gx->fb_base[i] = GsTexCacheVramBase(id);
    }
    u32 tiles = (w / DEPTH_TILE) * (h / DEPTH_TILE);
    for (u32 i = 0; i < tiles; ++i) {
        s32 id =
            GsTexCacheCreateVram(gs_tex_cache_ptr, DEPTH_TILE, DEPTH_TILE, gx->depth_format, 1);
        gx->depth_cache_id = u16(id);
        gx->depth_base = GsTexCacheVramBase(id);
    }
    resident_tex_reset(w, h);

    GsPacketKick(buf);
    gs_path_sync();
    return buf;
}
