/*
 * Turns a render mode into GS state and shows a drawn frame by copying it, scaled, from frame
 * buffer 0 to frame buffer 1. video_setup stores the sizes in gx and builds three static GIF
 * packets; GsSetDisplayRegs then fills the slots that depend on the VRAM bases, so it must run
 * after GsApplyRenderMode and before the first GsFrameSwap. The swap sends set-up, strips, a
 * requested indicator and the restore in that order, then programs the read circuits and presents.
 */
#include "render/gs_display.h"

#include "platform/gs/dma/gs_path.h"
#include "platform/gs/gif_out.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_present.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_indicator.h"
#include "sound/MusyXEmuVSync.h"

#include <bit>

const gx_render_mode gs_render_mode_pal640 = {
    .tv_mode = 4,
    .fb_width = 640,
    .efb_height = 480,
    .xfb_height = 480,
    .vi_x_origin = 40,
    .vi_y_origin = 0,
    .vi_width = 640,
    .vi_height = 480,
    .xfb_mode = 1,
    .field_rendering = 0,
    .antialias = 0,
    .sample_pattern = {{6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6},
                       {6, 6}},
    .vfilter = {0, 0, 21, 22, 21, 0, 0},
};
gx_render_mode gs_render_mode;

namespace {

constexpr u32 DISPLAY_WIDTH = 512;

// Display rectangles of the two read circuits; circuit 2 starts one clock
// right and one line down.
constexpr u64 DISPLAY_WIDTH_CLOCKS = u64(2559) << 32;
constexpr u32 DISPLAY1_ORIGIN[2] = {0x0203227c, 0x02048290}; // NTSC, PAL
// Each entry is its DISPLAY1_ORIGIN partner plus 0x1001: one in the clock field and one in the
// line field that starts at bit 12.
constexpr u32 DISPLAY2_ORIGIN[2] = {0x0203327d, 0x02049291};
// Both circuits on, fixed alpha 0x80: each shown line is the mean of two.
constexpr u64 PMODE_MIXED = 0x8027;

u32 display_mode;
u16 display_height;
u32 drawn_pow2_w, drawn_pow2_h;

// The display-copy packets: set-up, the eight strips, and the restore of the
// frame's drawing environment.
alignas(16) u64 setup_packet[8][2];
alignas(16) u64 strip_packet[49][2];
alignas(16) u64 restore_packet[5][2];

void set_ad(u64 (*packet)[2], u32 index, u8 reg, u64 data) {
    packet[index][0] = data;
    packet[index][1] = reg;
}

// Slot 0 holds the tag, so the write count is the array length less one: 7 for setup_packet, 4 for
// restore_packet.
void set_ad_tag(u64 (*packet)[2], u32 writes) {
    packet[0][0] = gs_giftag(writes, 1, 0, 0, GS_GIF_PACKED, 1);
    packet[0][1] = GS_GIF_AD;
}

u32 log2_of(u32 pow2) {
    return u32(std::countr_zero(pow2));
}

// Fills what follows from the sizes and leaves slots 1 and 5 of setup_packet and slot 1 of
// restore_packet to GsSetDisplayRegs. gx->fb_width, gx->fb_height and display_height must hold the
// new mode's values by now.
void build_copy_packets() {
    const u32 w = gx->fb_width, h = gx->fb_height, hd = display_height;
    drawn_pow2_w = gs_texture_span(w);
    drawn_pow2_h = gs_texture_span(h);

    set_ad_tag(setup_packet, 7);
    set_ad(setup_packet, 2, GS_XYOFFSET_1,
           gs_xyoffset((GS_CENTRE - DISPLAY_WIDTH / 2) * 16, (GS_CENTRE - hd / 2) * 16));
    set_ad(setup_packet, 3, GS_SCISSOR_1, gs_scissor(0, DISPLAY_WIDTH - 1, 0, hd - 1u));
    set_ad(setup_packet, 4, GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    set_ad(setup_packet, 6, GS_TEX1_1, gs_tex1(0, 0, GS_FILTER_LINEAR, GS_FILTER_LINEAR));
    set_ad(setup_packet, 7, GS_PRMODE, GS_PRIM_TME);

    // Eight 64-pixel strips across the display buffer, each sampling an
    // eighth of the drawn frame (less a pixel at either edge, so that the
    // bilinear filter never reads outside it).
    strip_packet[0][0] = gs_giftag(16, 1, 1, GS_PRIM_SPRITE, GS_GIF_PACKED, 3);
    strip_packet[0][1] = u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZ2) << 8;
    const f32 tw = f32(drawn_pow2_w), th = f32(drawn_pow2_h);
    // For a 640-wide frame tw is 1024 and step is 638 / 1024 / 8, or 79.75 texels for 64 display
    // pixels; s runs from texel 1 to texel 639.
    const f32 step = f32(w - 2) / tw / 8.0f;
    const f32 t0 = 1.5f / th, t1 = f32(h - 1) / th;
    const u32 top = (GS_CENTRE - hd / 2) * 16, bottom = (GS_CENTRE + hd / 2) * 16;
    const u64 one = std::bit_cast<u32>(1.0f);
    f32 s = 1.0f / tw;
    u64(*q)[2] = strip_packet + 1;
    for (u32 i = 0; i < 8; ++i) {
        const u32 x0 = GS_CENTRE - DISPLAY_WIDTH / 2;
        const u32 left = (x0 + 64 * i) * 16, right = (x0 + 64 * (i + 1)) * 16;
        const f32 corner_s[2] = {s, s + step}, corner_t[2] = {t0, t1};
        const u32 corner_x[2] = {left, right}, corner_y[2] = {top, bottom};
        // The order matches the tag's register list: ST, RGBAQ, XYZ2. Writing XYZ2 sends the
        // vertex off, so coordinates and colour have to come before it.
        for (u32 c = 0; c < 2; ++c) {
            (*q)[0] = gs_st(corner_s[c], corner_t[c]);
            (*q)[1] = one;
            ++q;
            (*q)[0] = 128 | u64(128) << 32;
            (*q)[1] = 128 | u64(255) << 32;
            ++q;
            (*q)[0] = corner_x[c] | u64(corner_y[c]) << 32;
            (*q)[1] = 0;
            ++q;
        }
        s += step;
    }

    set_ad_tag(restore_packet, 4);
    set_ad(restore_packet, 2, GS_XYOFFSET_1,
           gs_xyoffset((GS_CENTRE - w / 2) * 16, (GS_CENTRE - h / 2) * 16));
    set_ad(restore_packet, 3, GS_SCISSOR_1, gs_scissor(0, w - 1, 0, h - 1));
    set_ad(restore_packet, 4, GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
}

// Also writes the TV mode back into the caller's rm, where a mode other than PAL becomes 0.
void video_setup(gx_render_mode* rm, u32 mode) {
    gx->interlace_mode = 0;
    gx->interlace = 1;
    gx->output_mode = mode == GS_DISPLAY_PAL ? 3 : 2;
    rm->tv_mode = mode == GS_DISPLAY_PAL ? 4 : 0;
    gx->frame_mode = rm->xfb_mode == 0 ? 1 : 0;
    display_mode = mode;

    const u16 w = rm->fb_width, h = rm->efb_height;
    gx->fb_width = w;
    gx->fb_height = h;
    GXUploadViewProjection(0, 0, w, h, 0.0f, 1.0f);
    GXSetScissor(0, 0, w, h);
    gx->colour_bits = 32;
    gx->depth_bits = 24;
    gx->fb_format = GS_PSMCT32;
    gx->depth_format = GS_PSMZ24;

    // The graphics library's reset: paths and drawing side; VRAM stays.
    gs_path_reset();
    gs_priv_write(GS_PRIV_CSR, 0x200);
    gs_priv_write(GS_PRIV_SMODE2, u64(gx->interlace) | u64(gx->frame_mode) << 1);

    display_height = mode == GS_DISPLAY_PAL ? 512 : 448;
    build_copy_packets();
}

} // namespace

// Integer division maps a tv_mode of 4 to 7 to PAL. The GX reset comes first, so it cannot undo
// what video_setup stores.
void GsApplyRenderMode(gx_render_mode* rm) {
    GXInitEmuState();
    video_setup(rm, rm->tv_mode / 4);
}

// 640 gives 1024, 448 gives 512, 512 stays and 5 gives 16.
u32 gs_texture_span(u32 n) {
    return std::bit_ceil(n < 16 ? 16u : n);
}

u32 GsGetDisplayMode() {
    return display_mode;
}

u16 GsGetDisplayHeight() {
    return display_height;
}

u16* GsGetFrameBase(u32 i) {
    return &gx->fb_base[i & 1];
}

// FRAME takes its base in units of 32 blocks and its width in units of 64 pixels, so both bases
// must be multiples of 32 and fb_width a multiple of 64; 640 gives 10. TEX0 takes the block
// address undivided.
void GsSetDisplayRegs() {
    gx->drawn_base = gx->fb_base[0];
    gx->displayed_base = gx->fb_base[1];
    const u32 w = gx->fb_width;
    set_ad(setup_packet, 1, GS_FRAME_1, gs_frame(gx->displayed_base / 32, DISPLAY_WIDTH / 64, 0));
    set_ad(setup_packet, 5, GS_TEX0_1,
           gs_tex0(gx->drawn_base, w / 64, GS_PSMCT32, log2_of(drawn_pow2_w), log2_of(drawn_pow2_h),
                   1, GS_TFX_DECAL));
    set_ad(restore_packet, 1, GS_FRAME_1, gs_frame(gx->drawn_base / 32, w / 64, gx->fb_format));
}

void GsFrameSwap() {
    mxeReadField();

    GsGifFifoWrite(setup_packet, 8);
    GsGifFifoWrite(strip_packet, 49);
    // Drawn after the strips so that the copy does not cover it, and before the restore because it
    // relies on setup_packet's FRAME and XYOFFSET aiming at the display buffer.
    gs_indicator_swap_write();
    GsWaitPathsIdle();
    GsGifFifoWrite(restore_packet, 5);
    GsWaitPathsIdle();

    const u32 pal = display_mode == GS_DISPLAY_PAL ? 1 : 0;
    // With the overlay on, PMODE and DISPFB2 are set by gs_overlay_vblank; writing them here would
    // drop the indicator from the picture until its next run.
    if (!gs_overlay_on) {
        gs_priv_write(GS_PRIV_PMODE, PMODE_MIXED);
        const u64 fb = gs_dispfb(gx->displayed_base / 32, DISPLAY_WIDTH / 64, GS_PSMCT32, 0, 0);
        gs_priv_write(GS_PRIV_DISPFB1, fb);
        gs_priv_write(GS_PRIV_DISPFB2, fb);
    }
    const u64 lines = u64(display_height - 1) << 44;
    gs_priv_write(GS_PRIV_DISPLAY1, lines | DISPLAY_WIDTH_CLOCKS | DISPLAY1_ORIGIN[pal]);
    gs_priv_write(GS_PRIV_DISPLAY2, lines | DISPLAY_WIDTH_CLOCKS | DISPLAY2_ORIGIN[pal]);
    gs_priv_write(GS_PRIV_SMODE2, 1);
    gs_priv_write(GS_PRIV_EXTWRITE, 0);

    gs_present_frame();
}

void GsGifFifoWrite(const void* data, u32 n) {
    gif_out(static_cast<const u64*>(data), n, 3);
}

void GsWaitPathsIdle() {
    gs_path_sync();
}

void (*GsSetDrawDoneCallback(void (*fn)()))() {
    void (*old)() = gx->draw_done_callback;
    gx->draw_done_callback = fn;
    return old;
}
