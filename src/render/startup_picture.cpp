#include "render/startup_picture.h"

#include "core/os/os.h"
#include "platform/ee/ptr32.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/dma/dma_memory.h"
#include "platform/gs/gs_regs.h"
#include "render/draw_sync.h"
#include "render/gs_indicator.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"

#include <cstring>
#include <vector>

namespace {

constexpr u32 N = STARTUP_PICTURE_SIZE;

// A sky of twelve bands from deep blue to warm orange, and the name in large
// block letters with a shadow.
constexpr u32 BANDS = 12;
constexpr u32 SHADOW = 14, LETTER = 15;

constexpr u8 glyphs[5][7] = {
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // K
    {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, // O
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}, // V
    {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x1f}, // I
    {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}, // R
};
constexpr u32 CELL = 14, GAP = 28, SHADOW_OFFSET = 6;

u32 colour(u32 r, u32 g, u32 b) {
    return r | g << 8 | b << 16 | 0x80u << 24;
}

void build(std::vector<u8>& pixels, u32* palette) {
    for (u32 i = 0; i < BANDS; ++i) {
        const u32 k = i * 255 / (BANDS - 1);
        palette[i] = colour(20 + k * 220 / 255, 40 + k * 110 / 255, 110 - k * 50 / 255);
    }
    palette[12] = palette[13] = colour(0, 0, 0);
    palette[SHADOW] = colour(16, 20, 48);
    palette[LETTER] = colour(255, 250, 235);

    pixels.resize(N * N);
    for (u32 y = 0; y < N; ++y)
        std::memset(&pixels[y * N], int(y * BANDS / N), N);

    const u32 width = 5 * 5 * CELL + 4 * GAP, height = 7 * CELL;
    const u32 left = (N - width) / 2, top = (N - height) / 2;
    auto stamp = [&](u32 dx, u32 dy, u8 index) {
        for (u32 g = 0; g < 5; ++g) {
            for (u32 row = 0; row < 7; ++row) {
                for (u32 col = 0; col < 5; ++col) {
                    if (!(glyphs[g][row] >> (4 - col) & 1)) continue;
                    const u32 x0 = left + g * (5 * CELL + GAP) + col * CELL + dx;
                    const u32 y0 = top + row * CELL + dy;
                    for (u32 y = y0; y < y0 + CELL; ++y)
                        std::memset(&pixels[y * N + x0], index, CELL);
                }
            }
        }
    };
    stamp(SHADOW_OFFSET, SHADOW_OFFSET, SHADOW);
    stamp(0, 0, LETTER);
}

struct picture {
    std::vector<u8> pixels;
    u32 palette[16] = {};
};

const picture& the_picture() {
    static picture p;
    if (p.pixels.empty()) build(p.pixels, p.palette);
    return p;
}

// The picture scaled to a w x h frame: frame pixel (x, y) shows picture
// pixel (x N / w, y N / h). Frames up to the largest display mode are kept in
// static data, where the packet can send them by reference instead of
// copying a megabyte into itself every frame; the copy changes only with the
// frame size, between frames, after the packets that sent the old one.
constexpr size_t STATIC_FRAME_PIXELS = 640 * 512;
alignas(16) u32 static_frame[STATIC_FRAME_PIXELS];

const u32* scaled_picture(const picture& p, u32 w, u32 h) {
    static std::vector<u32> large_frame;
    static u32 frame_w, frame_h;
    const size_t size = size_t(w) * h;
    u32* const frame = size <= STATIC_FRAME_PIXELS ? static_frame : nullptr;
    if (frame_w == w && frame_h == h) return frame ? frame : large_frame.data();
    if (!frame) large_frame.resize(size);
    frame_w = w;
    frame_h = h;
    u32* out = frame ? frame : large_frame.data();
    for (u32 y = 0; y < h; ++y) {
        const u8* source_row = p.pixels.data() + size_t(y * N / h) * N;
        for (u32 x = 0; x < w; ++x)
            *out++ = p.palette[source_row[x * N / w]];
    }
    return frame ? frame : large_frame.data();
}

// GIF IMAGE packets carry at most 32767 quadwords.
constexpr u32 IMAGE_CHUNK_QWORDS = 32767;

} // namespace

const u8* startup_picture_pixels() {
    return the_picture().pixels.data();
}

const u32* startup_picture_palette() {
    return the_picture().palette;
}

void clear_screen_frame() {
    const picture& p = the_picture();
    const u32 w = gx->fb_width, h = gx->fb_height;
    const gs_ad_write head[4] = {
        {gs_bitbltbuf(0, 0, 0, gx->drawn_base, w / 64, GS_PSMCT32), GS_BITBLTBUF},
        {gs_trxpos(0, 0, 0, 0), GS_TRXPOS},
        {gs_trxreg(w, h), GS_TRXREG},
        {0, GS_TRXDIR},
    };
    gs_pkt_gs_writes(head, 4, VIF_FLUSH);

    // The pixels go by reference where the DMA can read them, else into the
    // packet itself.
    const u32* frame = scaled_picture(p, w, h);
    const u32 total = w * h / 4;
    const bool by_reference = dma_readable(frame, size_t(total) * 16);
    for (u32 done = 0; done < total;) {
        const u32 n = total - done < IMAGE_CHUNK_QWORDS ? total - done : IMAGE_CHUNK_QWORDS;
        const u64 giftag = gs_giftag(n, done + n == total, 0, 0, GS_GIF_IMAGE, 0);
        const u32* chunk = frame + size_t(done) * 4;
        if (by_reference) {
            gs_pkt_tag(dma_tag(DMA_TAG_CNT, 1), VIF_NOP, vif_direct(1));
            gs_pkt_qword(giftag, 0);
            gs_pkt_tag(dma_tag(DMA_TAG_REF, n, addr32(chunk)), VIF_NOP, vif_direct(n));
        } else {
            gs_pkt_tag(dma_tag(DMA_TAG_CNT, n + 1), VIF_NOP, vif_direct(n + 1));
            gs_pkt_qword(giftag, 0);
            std::memcpy(gs_pkt_reserve(n * 16), chunk, size_t(n) * 16);
        }
        done += n;
    }
}

void startup_picture_show() {
    void* lo = OSGetArenaLo();
    void* hi = OSGetArenaHi();
    GXSetCopyClear(0xffffffff, 0xffffff);
    GsDrawSyncBegin();
    GsDrawSyncWait();
    GsVSyncWait();
    u32 size;
    const u8* strip = gs_access_icon_strip(&size);
    GsUploadSplash(strip, size, GS_ACCESS_ICON_STRIP_NAME);
    for (u32 i = 0; i < STARTUP_PICTURE_FRAMES; ++i) {
        GsDrawSyncBegin();
        clear_screen_frame();
        GsDrawSyncWait();
        GsVSyncWait();
    }
    OSSetArenaLo(lo);
    OSSetArenaHi(hi);
}
