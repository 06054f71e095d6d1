/*
 * Once per frame GsCopyToDisplay either captures the drawn picture into a texture in VRAM or drops
 * an earlier capture. For a capture it binds the texture as a render target, locks its cache entry
 * and then sends three packet pieces in a fixed order: GsCaptureSetTarget turns drawing to the
 * texture, GsCaptureCopy draws the frame as one sprite, and GsCaptureFinish turns drawing back to
 * the frame. The pieces share no data of their own, so the GS registers written by one are what
 * the next relies on. A release is acted on only while no request stands.
 */
#include "render/capture.h"

#include "core/util/util_report.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_display.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gx_state.h"

#include <bit>

u8 screen_capture_request;
u8 screen_capture_release;
u8 screen_capture_hold;
// Starts with no cache id, so a release before the first capture has no entry to unlock.
texture_object screen_capture_tex = {TEX_CACHE_NONE, 0, 0, 0, {nullptr, nullptr}, 0, 0};

namespace {

// The image the capture texture is made over; the DMA sends it at the first
// bind. The copy writes only colour and keeps this alpha, which the captured
// picture is later blended with: it must be full (128), or the picture
// draws as nothing.
alignas(64) u8 capture_image[CAPTURE_SIZE * CAPTURE_SIZE * 4];

void capture_image_make_opaque() {
    static bool done;
    if (done) return;
    // Byte 3 of each four-byte texel is its alpha, so the walk touches 3, 7, 11 and so on, and the
    // colour bytes stay zero.
    for (u32 i = 3; i < sizeof capture_image; i += 4)
        capture_image[i] = 0x80;
    done = true;
}

// Unlocks before releasing, and only where the cache still knows the id. The id is cleared in
// either case, so a second call finds no entry to act on.
void release_capture() {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    const u32 id = screen_capture_tex.cache_id;
    if (!screen_capture_hold && id != TEX_CACHE_NONE && GsTexCacheIsValid(&cache->entries, id)) {
        GsTexCacheUnlock(cache, id);
        GsTexCacheRelease(cache, id);
    }
    screen_capture_tex.cache_id = TEX_CACHE_NONE;
}

} // namespace

// Reads base, width and format out of the entry's TEX0 value. The id must have a cache entry,
// which GsCopyToDisplay checks first. TEX0 counts the base in blocks and FRAME in pages of 32
// blocks, so base 3200 becomes page 100, and the base has to lie on a page boundary.
void GsCaptureSetTarget(u32 id) {
    const tex_cache_entry* e = GsTexCacheEntry(gs_tex_cache_ptr, id);
    const u64 tex0 = e->reg_tex0;
    const u32 base = u32(tex0) & 0x3fff, width = u32(tex0 >> 14) & 0x3f,
              psm = u32(tex0 >> 20) & 0x3f;
    const u32 w = e->image.width, h = e->image.height;
    // Offsets are in sixteenths of a pixel and place GS_CENTRE at the middle of the target.
    // Scissor bounds are inclusive, hence 255 for a width of 256.
    const gs_ad_write writes[4] = {
        {gs_frame(base / 32, width, psm), GS_FRAME_1},
        {gs_xyoffset((GS_CENTRE - w / 2) * 16, (GS_CENTRE - h / 2) * 16), GS_XYOFFSET_1},
        {gs_scissor(0, w - 1, 0, h - 1), GS_SCISSOR_1},
        {gs_test(1, GS_ATST_ALWAYS, 0, GS_AFAIL_FB_ONLY, 0, 0, 1, GS_ZTST_ALWAYS), GS_TEST_1},
    };
    gs_pkt_gs_writes(writes, 4, VIF_FLUSH);
}

void GsCaptureCopy(u32 w, u32 h) {
    // The alpha test fails on purpose: colour is written, alpha and depth kept.
    const gs_ad_write writes[2] = {
        {GS_PRIM_TME, GS_PRMODE},
        {gs_test(1, GS_ATST_NEVER, 0, GS_AFAIL_RGB_ONLY, 0, 0, 1, GS_ZTST_ALWAYS), GS_TEST_1},
    };
    gs_pkt_gs_writes(writes, 2, VIF_FLUSH);

    const u32 fw = gx->fb_width, fh = gx->fb_height;
    // Texture coordinates are fractions of the texture's span, not of the frame: a 640-wide frame
    // in a span of 1024 would run from 1.5/1024 to 639/1024.
    const f32 tw = f32(gs_texture_span(fw)), th = f32(gs_texture_span(fh));
    const f32 s[2] = {1.5f / tw, f32(fw - 1) / tw}, t[2] = {1.5f / th, f32(fh - 1) / th};
    // For w = 256 the corners are the centre minus and plus 128 pixels, which fills the window
    // GsCaptureSetTarget opened. Another size than the target's would be cropped or leave a
    // border.
    const u32 x[2] = {(GS_CENTRE - w / 2) * 16, (GS_CENTRE + w / 2) * 16};
    const u32 y[2] = {(GS_CENTRE - h / 2) * 16, (GS_CENTRE + h / 2) * 16};
    const u64 one = std::bit_cast<u32>(1.0f);
    // Seven quadwords follow: one GIF tag and two vertices of three registers. The DMA tag and the
    // DIRECT code must both carry this count.
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, 7), VIF_NOP, vif_direct(7));
    gs_pkt_qword(gs_giftag(2, 1, 1, GS_PRIM_SPRITE, GS_GIF_PACKED, 3),
                 u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZ2) << 8);
    // ST goes before RGBAQ because packed mode takes Q from the ST quadword, and XYZ2 comes last
    // because it completes the vertex. Colour 128 is the neutral value when a texel is modulated.
    for (u32 c = 0; c < 2; ++c) {
        gs_pkt_qword(gs_st(s[c], t[c]), one);
        gs_pkt_qword(128 | u64(128) << 32, 128 | u64(128) << 32);
        gs_pkt_qword(x[c] | u64(y[c]) << 32, 0);
    }
}

// Must follow the copy, or later drawing would still land in the texture. FRAME counts width in
// units of 64 pixels, so 640 gives 10.
void GsCaptureFinish() {
    const u32 w = gx->fb_width, h = gx->fb_height;
    const gs_ad_write writes[4] = {
        {gs_frame(gx->drawn_base / 32, w / 64, gx->fb_format), GS_FRAME_1},
        {gs_xyoffset((GS_CENTRE - w / 2) * 16, (GS_CENTRE - h / 2) * 16), GS_XYOFFSET_1},
        {gs_scissor(0, w - 1, 0, h - 1), GS_SCISSOR_1},
        {gs_test(0, 0, 0, GS_AFAIL_FB_ONLY, 0, 0, 1, GS_ZTST_GEQUAL), GS_TEST_1},
    };
    gs_pkt_gs_writes(writes, 4, VIF_FLUSH);
}

void GsCopyToDisplay() {
    gs_tex_cache* cache = gs_tex_cache_ptr;
    if (screen_capture_request == CAPTURE_REQUESTED) {
        texture_object* obj = &screen_capture_tex;
        capture_image_make_opaque();
        GsTexObjInitVram(obj, capture_image, CAPTURE_SIZE, CAPTURE_SIZE, TEX_FORMAT_RGBA32,
                         GX_CLAMP, GX_CLAMP, 0);
        // Raised for this one bind and lowered at once, so that later binds are not treated as
        // render targets.
        gs_tex_render_target = 1;
        GsTexBind(obj);
        gs_tex_render_target = 0;
        // Set before the check for room, so a capture that fails is not tried again each frame.
        screen_capture_request = CAPTURE_DONE;
        const tex_cache_entry* target = GsTexCacheEntry(cache, obj->cache_id);
        if (!target || !target->resident) {
            // No VRAM for it: the captured picture is shown as nothing.
            UtilWarning("capture.cpp", __LINE__, "no room in VRAM for the screen capture");
            return;
        }
        // Locked before the source is loaded, so that the load cannot take the target's place in
        // VRAM.
        GsTexCacheLock(cache, obj->cache_id);
        GsCaptureSetTarget(obj->cache_id);
        // The source is the frame drawn into, which is always frame buffer 0.
        GsTexCacheLoad(cache, gx->fb_cache_id[0], 0);
        GsCaptureCopy(CAPTURE_SIZE, CAPTURE_SIZE);
        GsCaptureFinish();
    } else if (screen_capture_request == CAPTURE_IDLE && screen_capture_release == 2) {
        // Cleared first so that the release runs once for each time the word is set to 2.
        screen_capture_release = 0;
        release_capture();
    }
}
