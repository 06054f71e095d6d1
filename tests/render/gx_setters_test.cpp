#include "render/gs_draw.h"
#include "render/gx_state.h"

#include "gx_fixture.h"

#include <bit>
#include <functional>

namespace {

// {DMA cnt 0, FLUSH, NOP}: the flush's first quadword.
const std::vector<u64> flush_head = {0x0000000010000000, 0x0000000011000000};

// The two GIF tag templates (PRE, PRIM triangle resp. fan, ST RGBAQ XYZF2)
// that end every flush of a column other than 1.
const std::vector<u64> templates = {
    0x0000000010000001, 0x6c0103ff01000101, 0x3001c00000008000, 0x0000000000000412,
    0x0000000010000001, 0x6c0100a501000101, 0x3002c00000008000, 0x0000000000000412,
};

// One GS register write: DMA cnt 2 {NOP, DIRECT 2}, A+D tag, {data, reg}.
std::vector<u64> gs_write(u64 data, u64 reg) {
    return {0x0000000010000002, 0x5000000200000000, 0x1000000000008001, 0xe, data, reg};
}

std::vector<u64> operator+(std::vector<u64> a, const std::vector<u64>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<u64> lights_and_setup(u64 params_lo, u64 params_hi) {
    std::vector<u64> q = {0x0000000010000003, 0x6c03007d01000101};
    q.resize(q.size() + 6, 0);
    q = q + std::vector<u64>{0x0000000010000004, 0x6c04008001000101};
    q.resize(q.size() + 8, 0);
    return q + std::vector<u64>{0x0000000010000001, 0x6c01007201000101, params_lo,
                                params_hi,          0x0000000010000000, 0x1400000011000000};
}

class GxSettersTest : public GxTest {
  protected:
    void SetUp() override {
        GxTest::SetUp();
        // Position only, front faces culled: program row 1, column 12.
        gx->vtx_attr_mask = 0x200;
        GXSetCullMode(1);
        GsFlushState();
    }
};

// Each setter from a flushed state: the dirty bits it marks and exactly
// what the next flush appends.
TEST_F(GxSettersTest, EachSetterMarksItsBitsAndFlushesItsPiece) {
    const u64 minus_one = std::bit_cast<u32>(-1.0f);
    struct row {
        const char* name;
        std::function<void()> set;
        u32 dirty;
        std::vector<u64> piece;
    };
    const row rows[] = {
        {"cull back",
         [] { GXSetCullMode(2); },
         0x004,
         {0x0000000010000001, 0x6c01007201000101, 0, minus_one}},
        {"scissor", [] { GXSetScissor(8, 16, 320, 200); }, 0x200,
         gs_write(0x00d7001001470008, 0x40)},
        {"depth lequal, no writes", [] { GXSetZMode(1, 3, 0); }, 0x180,
         gs_write(0x50000, 0x47) + gs_write(0x0000000101000000, 0x4e)},
        {"blend alpha", [] { GXSetBlendMode(1, 4, 5); }, 0x022,
         gs_write(0x48, 0x1b) + gs_write(0x44, 0x42)},
        {"constant colour",
         [] { GsSetColorReg(0, 0x80402010); },
         0x010,
         {0x0000000010000001, 0x6c01007b01000101, 0x0000002000000010, 0x0000008000000040}},
        {"current matrix", [] { GXSetCurrentMtx(3); }, 0x008, lights_and_setup(1, minus_one)},
        {"alpha test", [] { GsSetAlphaCompare(4, 0x40); }, 0x080, gs_write(0x5040d, 0x47)},
        {"texture on", [] { GXSetTevOrder(0, 0, 1); }, 0x002, gs_write(0x58, 0x1b)},
        {"model alpha", [] { GsSetModelAlpha(200); }, 0x47c,
         lights_and_setup(1, minus_one) +
             std::vector<u64>{0x0000000010000001, 0x6c01007b01000101, 0x0000002000000010,
                              0x0000008000000040} +
             gs_write(0x44, 0x42) +
             std::vector<u64>{0x0000000010000001, 0x6c01008401000101, 0x000000003f800000, 0,
                              0x0000000010000001, 0x6c01007c01000101, 200, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        r.set();
        EXPECT_EQ(gx->dirty, r.dirty);
        u8* m = mark();
        GsFlushState();
        EXPECT_EQ(since(m), flush_head + r.piece + templates);
        EXPECT_EQ(gx->dirty, 0u);
    }

    // Fog on: PRMODE, and from now on the fog quadword and FOGCOL at the end
    // of every flush.
    GXSetFog(1, 10, 110);
    GXSetFogColor(0x00302010);
    EXPECT_EQ(gx->dirty, 0x002u);
    const std::vector<u64> fog =
        std::vector<u64>{0x0000000010000001, 0x6c01008501000101, 0x438c4000c0233333, 0} +
        gs_write(0x302010, 0x3d);
    u8* m = mark();
    GsFlushState();
    EXPECT_EQ(since(m), flush_head + gs_write(0x78, 0x1b) + templates + fog);
    GsSetColorReg(0, 0x01020304);
    m = mark();
    GsFlushState();
    const std::vector<u64> colour = {0x0000000010000001, 0x6c01007b01000101, 0x0000000300000004,
                                     0x0000000100000002};
    EXPECT_EQ(since(m), flush_head + colour + templates + fog);
}

TEST_F(GxSettersTest, FlushWithNothingChangedAppendsNothing) {
    u8* m = mark();
    GsFlushState();
    EXPECT_TRUE(since(m).empty());
    // Setters given what they already hold mark nothing.
    GXSetCullMode(1);
    GXSetScissor(8, 16, 320, 200);
    GXSetScissor(8, 16, 320, 200);
    gx->dirty = 0;
    GXSetScissor(8, 16, 320, 200);
    GsSetAlphaCompare(7, 0);
    gx->dirty = 0;
    GsSetAlphaCompare(7, 0);
    GXSetTevOrder(1, 0, 0); // only stage 0 counts
    GsSetColorReg(0, 0);    // the cache starts at 0
    EXPECT_EQ(gx->dirty, 0u);
}

class GxEdgeTest : public GxTest {};

TEST_F(GxEdgeTest, CullCacheStartsAtAll) {
    gx->dirty = 0;
    GXSetCullMode(3);
    EXPECT_EQ(gx->dirty, 0u);
    GXSetCullMode(2);
    EXPECT_EQ(gx->dirty, 0x004u);
    EXPECT_EQ(gx->cull_sign, -1.0f);
    GXSetCullMode(1);
    EXPECT_EQ(gx->cull_sign, 1.0f);
    GXSetCullMode(0);
    EXPECT_EQ(gx->cull_sign, 0.0f);
    EXPECT_EQ(gx->cull_bits, 0u);

    // The reset marks everything but keeps the caches.
    GXInitEmuState();
    gx->dirty = 0;
    GXSetCullMode(0);
    EXPECT_EQ(gx->dirty, 0u);
}

TEST_F(GxEdgeTest, DepthModeMapping) {
    gx->dirty = 0;
    GXSetZMode(0, 3, 1); // depth test off: compare always, writes off whatever update says
    EXPECT_EQ(gx->dirty, 0x180u);
    EXPECT_EQ(gx->pixel_test, 0x30000u);
    EXPECT_EQ(gx->depth_write_off, 1);
    const u64 tests[8] = {0, 3, 2, 2, 2, 2, 1, 1}; // NEVER GREATER GEQUAL x4 ALWAYS x2
    for (u32 func = 0; func < 8; ++func) {
        GXSetZMode(1, func, 1);
        EXPECT_EQ(gx->pixel_test, 0x10000u | tests[func] << 17) << func;
        EXPECT_EQ(gx->depth_write_off, 0);
    }
    // The same triple again marks nothing; the alpha half of the word stays.
    GsSetAlphaCompare(2, 7);
    gx->dirty = 0;
    GXSetZMode(1, 7, 1);
    EXPECT_EQ(gx->dirty, 0u);
    EXPECT_EQ(gx->pixel_test, 0x30000u | 1 | 4 << 1 | 7 << 4);
    u8 enable, update;
    u32 func;
    GXGetZMode(&enable, &func, &update);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(func, 7u);
    EXPECT_EQ(update, 1);
}

TEST_F(GxEdgeTest, BlendModes) {
    struct row {
        u32 src, dst;
        bool on;
        u8 sel[5];
    };
    const row rows[] = {
        {4, 5, true, {0, 1, 0, 1, 0}},   {0, 4, true, {1, 2, 0, 2, 0}},
        {0, 5, true, {2, 1, 0, 1, 0}},   {0, 0, true, {2, 2, 0, 2, 0}},
        {0, 1, true, {2, 2, 0, 1, 0}},   {1, 0, true, {2, 2, 0, 0, 0}},
        {4, 1, true, {0, 2, 0, 1, 0}},   {1, 1, true, {0, 2, 2, 1, 128}},
        {0, 8, true, {1, 2, 0, 1, 128}}, {1, 4, true, {1, 2, 0, 0, 128}},
        {2, 1, true, {0, 2, 2, 1, 64}},  {5, 4, false, {0, 2, 2, 1, 64}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.src * 100 + r.dst);
        gx->dirty = 0;
        GXSetBlendMode(1, r.src, r.dst);
        EXPECT_EQ((gx->prim_attr & 0x40) != 0, r.on);
        EXPECT_EQ(gx->dirty, r.on ? 0x22u : 0x02u);
        EXPECT_EQ(std::vector<u8>(gx->blend_sel, gx->blend_sel + 5),
                  std::vector<u8>(r.sel, r.sel + 5));
    }

    // Twice in a row marks once.
    GXSetBlendMode(1, 4, 5);
    gx->dirty = 0;
    GXSetBlendMode(1, 4, 5);
    EXPECT_EQ(gx->dirty, 0u);

    // The fixed-alpha blend leaves the cache: the same mode again changes
    // nothing and the fixed selectors stay.
    GXSetBlendFixAlpha(96);
    EXPECT_EQ(std::vector<u8>(gx->blend_sel, gx->blend_sel + 5), (std::vector<u8>{0, 1, 2, 1, 96}));
    gx->dirty = 0;
    GXSetBlendMode(1, 4, 5);
    EXPECT_EQ(gx->dirty, 0u);
    EXPECT_EQ(gx->blend_sel[2], 2);

    // Type 0 maps the selectors with blending off; other types only switch off.
    GXSetBlendMode(0, 4, 5);
    EXPECT_EQ(gx->prim_attr & 0x40, 0u);
    EXPECT_EQ(gx->dirty, 0x22u);
    gx->dirty = 0;
    GXSetBlendMode(2, 0, 0);
    EXPECT_EQ(gx->dirty, 0x02u);
}

TEST_F(GxEdgeTest, FogStoresItsLineEvenWhenOff) {
    gx->dirty = 0;
    GXSetFog(0, 20, 120);
    EXPECT_EQ(gx->dirty, 0u);
    EXPECT_EQ(gx->fog_start, 20.0f);
    EXPECT_EQ(gx->fog_end, 120.0f);
    EXPECT_EQ(gx->fog_scale, -2.55f);
    EXPECT_EQ(gx->fog_offset, 306.0f);
    GXSetFog(2, 20, 120);
    EXPECT_EQ(gx->dirty, 0x002u);
    EXPECT_EQ(gx->prim_attr & 0x20, 0x20u);
    gx->dirty = 0;
    GXDisableFog();
    EXPECT_EQ(gx->dirty, 0x002u);
    gx->dirty = 0;
    GXDisableFog();
    EXPECT_EQ(gx->dirty, 0u);

    // Start equal to end: full fog from there on, with finite numbers.
    GXSetFog(1, 50, 50);
    EXPECT_EQ(gx->fog_scale * 49.0f + gx->fog_offset >= 255.0f, true);
    EXPECT_EQ(gx->fog_scale * 51.0f + gx->fog_offset <= 0.0f, true);
}

TEST_F(GxEdgeTest, ClearScissorCopyAndOverscan) {
    GXSetCopyClear(0x80c0e0ff, 0x123456);
    EXPECT_EQ(std::vector<u8>(gx->clear_colour, gx->clear_colour + 4),
              (std::vector<u8>{0xff, 0xe0, 0xc0, 0x40}));
    EXPECT_EQ(gx->clear_depth, 0xffffffu - 0x123456);
    GXCopyDisp(nullptr, 5);
    EXPECT_EQ(gx->copy_flags, 1u);
    GXCopyDisp(nullptr, 0);
    EXPECT_EQ(gx->copy_flags, 0u);

    GXSetScissor(1, 2, 3, 4);
    s32 x, y, w, h;
    GXGetScissor(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<s32>({x, y, w, h}), (std::vector<s32>{1, 2, 3, 4}));

    gx_render_mode in{};
    in.tv_mode = 4;
    in.fb_width = 640;
    in.efb_height = 480;
    in.xfb_height = 528;
    in.vi_y_origin = 0;
    in.xfb_mode = 1;
    gx_render_mode out;
    GXAdjustForOverscan(&in, &out, 99, 16);
    EXPECT_EQ(out.efb_height, 448);
    EXPECT_EQ(out.xfb_height, 496);
    EXPECT_EQ(out.vi_height, 496);
    EXPECT_EQ(out.vi_y_origin, 16);
    EXPECT_EQ(out.fb_width, 640);
    in.xfb_mode = 0;
    GXAdjustForOverscan(&in, &in, 0, 16); // in place
    EXPECT_EQ(in.vi_height, 992);
}

TEST_F(GxEdgeTest, TexGenMatrixAndModelAlpha) {
    gx->dirty = 0;
    GsSetTexGenMtx(0, 33, 0, 125);
    EXPECT_EQ(gx->tex_slot, 1u);
    EXPECT_EQ(gx->post_slot, 0xffffffffu);
    EXPECT_EQ(gx->texgen_kind, 5);
    EXPECT_EQ(gx->dirty, 0x008u);
    // Same matrix, other normalising: nothing changes.
    gx->dirty = 0;
    GsSetTexGenMtx(1, 33, 1, 64);
    EXPECT_EQ(gx->dirty, 0u);
    EXPECT_EQ(gx->post_slot, 0xffffffffu);
    GsSetTexGenMtx(1, 30, 1, 64);
    EXPECT_EQ(gx->tex_slot, 0u);
    EXPECT_EQ(gx->post_slot, 0u);

    gx->dirty = 0;
    GsSetModelAlphaSwitch(1);
    EXPECT_EQ(gx->dirty, 0x47cu);
    gx->dirty = 0;
    GsSetModelAlphaSwitch(1);
    EXPECT_EQ(gx->dirty, 0u);
}

} // namespace
