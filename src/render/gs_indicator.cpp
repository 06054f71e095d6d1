/*
 * Makes a turning-ring picture, keeps it in VRAM and shows it in one of two ways.
 * gs_access_icon_strip builds the packed strip and GsUploadSplash uploads it, which must happen
 * before either way is used, since it also sets strip_tex0. GsDrawAccessIcon stores a packet that
 * gs_indicator_swap_write sends during the next swap. GsCaptureControl sets the capture position
 * and a flag, and gs_overlay_vblank programs read circuit 2 while the flag stands.
 */
#include "render/gs_indicator.h"

#include "core/os/os.h"
#include "core/util/rle_palette.h"
#include "platform/gs/gs.h"
#include "render/gs_display.h"
#include "render/gx_state.h"

#include <cmath>
#include <cstring>
#include <vector>

u8 gs_overlay_on;
u8 gs_indicator_requested;

namespace {

constexpr u32 STRIP_PIXELS = GS_INDICATOR_STRIP_W * GS_INDICATOR_STRIP_H;
// The strip's rows inside its 256 x 64 area.
constexpr u32 STRIP_TOP = 16;

// Read circuit 2's capture rectangle (32 clocks x 16 field lines at its
// display origin) and its display rectangle while the overlay is on.
constexpr u64 OVERLAY_EXTDATA[2] = {0xf01f0201927c, 0xf01f02024290}; // NTSC, PAL
constexpr u64 OVERLAY_DISPLAY2[2] = {0x0003f9ff0203227c, 0x0003f9ff02048290};
// Circuit 1 opaque over circuit 2.
constexpr u64 PMODE_OVERLAY = 0xff27;

u64 strip_tex0;
alignas(16) u64 indicator_packet[13][2];

u32 strip_base() {
    return gx->displayed_base + GS_INDICATOR_VRAM_OFFSET;
}

u32 current_frame() {
    // Retrace 20 gives frame 2, and retrace 64 starts again at 0.
    return (gx->retrace_count / 8) % GS_INDICATOR_FRAMES;
}

u32 pal_index() {
    return GsGetDisplayMode() == GS_DISPLAY_PAL ? 1 : 0;
}

// --- The strip's picture ------------------------------------------------------

// 1-5-5-5 colour with the alpha bit set.
constexpr u16 rgb15(u32 r, u32 g, u32 b) {
    // The brightest ring colour, (255, 255, 200), packs to 0xe7ff: 31, 31 and 25 in five bits
    // each, with the alpha bit on top.
    return u16(0x8000 | (b >> 3) << 10 | (g >> 3) << 5 | r >> 3);
}

// A ring of eight dots; in frame f the dot at position f is brightest and
// the ones behind it fade, so the ring seems to turn.
void draw_strip(u8* indices, u16* palette) {
    palette[0] = 0; // transparent
    for (u32 k = 0; k < 8; ++k) {
        u32 level = 255 - k * 26;
        palette[1 + k] = rgb15(level, level, u32(level * 0.55f) + 60);
    }
    std::memset(indices, 0, STRIP_PIXELS);
    for (u32 f = 0; f < GS_INDICATOR_FRAMES; ++f) {
        for (u32 dot = 0; dot < 8; ++dot) {
            const f32 a = f32(dot) * 6.2831853f / 8.0f;
            // Dot 0 sits at the top, at (15.5, 5), and the numbers go clockwise because y grows
            // downwards. The furthest edge of a dot is at about 29.2, inside the 32-pixel cell, so
            // no dot is cut off.
            const f32 cx = 15.5f + 10.5f * std::sin(a), cy = 15.5f - 10.5f * std::cos(a);
            // In frame 2, dot 2 has age 0, dot 1 age 1 and dot 3 age 7.
            const u32 age = (f + 8 - dot) % 8;
            for (u32 y = 0; y < GS_INDICATOR_SIZE; ++y) {
                for (u32 x = 0; x < GS_INDICATOR_SIZE; ++x) {
                    const f32 dx = f32(x) - cx, dy = f32(y) - cy;
                    if (dx * dx + dy * dy <= 10.0f) {
                        indices[y * GS_INDICATOR_STRIP_W + f * GS_INDICATOR_SIZE + x] = u8(1 + age);
                    }
                }
            }
        }
    }
}

// Runs of three or more become repeat packets, the rest literal packets.
void pack(const u8* indices, u32 count, const u16* palette, std::vector<u8>& out) {
    out.resize(RLE_PALETTE_BYTES);
    std::memcpy(out.data(), palette, RLE_PALETTE_BYTES);
    u32 i = 0;
    while (i < count) {
        u32 run = 1;
        // The cap of 127 keeps the count clear of bit 7, which marks a repeat; 300 equal pixels
        // become runs of 127, 127 and 46.
        while (i + run < count && run < 127 && indices[i + run] == indices[i])
            ++run;
        if (run >= 3) {
            out.push_back(u8(0x80 | run));
            out.push_back(indices[i]);
            i += run;
            continue;
        }
        u32 start = i, n = 0;
        while (i < count && n < 127) {
            // Stops where the next repeat begins. The test above ruled out three equal pixels at
            // the start, so at least one is taken and the outer loop moves on.
            if (i + 2 < count && indices[i] == indices[i + 1] && indices[i] == indices[i + 2])
                break;
            ++i;
            ++n;
        }
        out.push_back(u8(n));
        out.insert(out.end(), indices + start, indices + start + n);
    }
}

} // namespace

const u8* gs_access_icon_strip(u32* size) {
    static std::vector<u8> packed;
    if (packed.empty()) {
        std::vector<u8> indices(STRIP_PIXELS);
        u16 palette[256] = {};
        draw_strip(indices.data(), palette);
        pack(indices.data(), STRIP_PIXELS, palette, packed);
    }
    *size = u32(packed.size());
    return packed.data();
}

void GsUploadSplash(const u8* packed, u32 size, const char* name) {
    // The arena's low end serves as the unpacking buffer: nothing is taken.
    auto lo = reinterpret_cast<uintptr_t>(OSGetArenaLo());
    // Rounds up to 16 bytes. The picture needs 16384 bytes from here, and they are borrowed: the
    // next user of the arena may overwrite them.
    u8* pixels = reinterpret_cast<u8*>((lo + 15) & ~uintptr_t(15));
    if (!rle_palette_unpack(pixels, packed, size, STRIP_PIXELS, RLE_PALETTE_RAW16_ALT)) {
        OSPanic("qesystem", __LINE__,
                "%s: the access indicator's picture is damaged: its %u bytes hold fewer than "
                "%u x %u pixels\n",
                name, size, GS_INDICATOR_STRIP_W, GS_INDICATOR_STRIP_H);
    }
    const u32 base = strip_base();
    // TRXDIR starts the transfer, so it comes after the three registers that describe it; the
    // image tag then announces 1024 quadwords.
    alignas(16) u64 head[6][2] = {
        {gs_giftag(4, 0, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD},
        {gs_bitbltbuf(0, 0, 0, base, GS_INDICATOR_STRIP_W / 64, GS_PSMCT16S), GS_BITBLTBUF},
        {gs_trxpos(0, 0, 0, STRIP_TOP), GS_TRXPOS},
        {gs_trxreg(GS_INDICATOR_STRIP_W, GS_INDICATOR_STRIP_H), GS_TRXREG},
        {0, GS_TRXDIR},
        {gs_giftag(STRIP_PIXELS * 2 / 16, 1, 0, 0, GS_GIF_IMAGE, 0), 0},
    };
    GsGifFifoWrite(head, 6);
    GsGifFifoWrite(pixels, STRIP_PIXELS * 2 / 16);
    GsWaitPathsIdle();

    gs_overlay_on = 0;
    gs_indicator_requested = 0;
    strip_tex0 = gs_tex0(base, GS_INDICATOR_STRIP_W / 64, GS_PSMCT16S, 8, 6, 1, GS_TFX_DECAL);
}

void GsDrawAccessIcon(s32 x, s32 y) {
    const u32 f = current_frame();
    const f32 s0 = f32(f) / 8.0f, s1 = f32(f + 1) / 8.0f;
    const u32 hd = GsGetDisplayHeight();
    // Scales 640 to 512: x 320 gives 256 and lands on GS_CENTRE. A negative x wraps as unsigned
    // and the sum wraps back.
    const u32 x0 = (GS_CENTRE + u32(s32(0.8f * f32(x))) - 256) * 16;
    const u32 y0 = (GS_CENTRE + u32(y) - hd / 2) * 16;
    const u32 x1 = x0 + GS_INDICATOR_SIZE * 16, y1 = y0 + GS_INDICATOR_SIZE * 16;
    // TEXA turns a set alpha bit into 0x80 and a clear one into 0, so with this blend the dots are
    // opaque and the picture shows between them. strip_tex0 is 64 rows high, so T from 0.25 to
    // 0.75 covers rows 16 to 48.
    const u64 packet[13][2] = {
        {gs_giftag(12, 1, 0, 0, GS_GIF_PACKED, 1), GS_GIF_AD},
        {gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS), GS_TEST_1},
        {gs_texa(0, 0, 0x80), GS_TEXA},
        {strip_tex0, GS_TEX0_1},
        {gs_tex1(0, 0, GS_FILTER_NEAREST, GS_FILTER_NEAREST), GS_TEX1_1},
        {GS_PRIM_TME | GS_PRIM_ABE, GS_PRMODE},
        {gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0), GS_ALPHA_1},
        {GS_PRIM_SPRITE, GS_PRIM},
        {gs_rgbaq(128, 128, 128, 128), GS_RGBAQ},
        {gs_st(s0, 0.25f), GS_ST},
        {gs_xyz2(x0, y0, 0xffffff00), GS_XYZ2},
        {gs_st(s1, 0.75f), GS_ST},
        {gs_xyz2(x1, y1, 0xffffff00), GS_XYZ2},
    };
    std::memcpy(indicator_packet, packet, sizeof packet);
    gs_indicator_requested = 1;
}

void gs_indicator_swap_write() {
    if (!gs_indicator_requested) return;
    gs_indicator_requested = 0;
    GsGifFifoWrite(indicator_packet, 13);
}

// The position is taken when the overlay goes on; a further call with on set changes nothing until
// it has been switched off.
void GsCaptureControl(u32 on, s32 x, s32 y) {
    if (!on) {
        gs_priv_write(GS_PRIV_EXTWRITE, 0);
    } else if (!gs_overlay_on) {
        gs_priv_write(GS_PRIV_EXTDATA, OVERLAY_EXTDATA[pal_index()]);
        gs_priv_write(GS_PRIV_EXTBUF, gs_extbuf(gx->displayed_base, 512 / 64, 1, 0, 0, 0,
                                                u32(s32(0.8f * f32(x))), u32(y)));
    }
    gs_overlay_on = on ? 1 : 0;
}

void gs_overlay_vblank() {
    if (!gs_overlay_on) return;
    gs_priv_write(GS_PRIV_PMODE, PMODE_OVERLAY);
    gs_priv_write(GS_PRIV_DISPLAY2, OVERLAY_DISPLAY2[pal_index()]);
    gs_priv_write(GS_PRIV_DISPFB2,
                  gs_dispfb(strip_base() / 32, GS_INDICATOR_STRIP_W / 64, GS_PSMCT16S,
                            current_frame() * GS_INDICATOR_SIZE, STRIP_TOP));
    // Comes last, once circuit 2 is set to the chosen frame, since that is what the write
    // captures.
    gs_priv_write(GS_PRIV_EXTWRITE, 1);
}
