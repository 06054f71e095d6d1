// The display state and the draw calls: which calls draw at once and which
// queue, the per-draw alpha and cull scale, what a queued draw carries and
// puts back when the ordering table replays it.
#include "gma/gma_writer.h"
#include "platform/gs/dma/dma_codes.h"
#include "render/gs_vu1_program.h"
#include "render/light.h"
#include "render/model_fixture.h"

#include <array>

namespace {

// A pre-lit plate with one layer-1 mesh, or with a layer-2 mesh too.
gma_model plate(bool translucent_part) {
    gma_model m{.name = "plate", .radius = 1.5f};
    std::vector<gma_vertex> strip(4);
    for (u32 k = 0; k < 4; ++k)
        strip[k].position = {f32(k / 2), f32(k % 2), 0};
    gma_mesh mesh{.flags = 0x09,
                  .layer_count = 0,
                  .attr_mask = 0x600,
                  .list0 = gma_display_list(0x600, {strip})};
    m.layer1 = {mesh};
    if (translucent_part) {
        mesh.alpha = 128;
        m.layer2 = {mesh};
    }
    return m;
}

class ModelDispTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["p.gma"] = gma_build({plate(false), plate(true)});
        set = load("p.gma", "");
        begin_frame();
        mtx_a_translate(0, 0, -5);
        load_matrix();
    }
    void TearDown() override {
        end_frame();
        ModelTest::TearDown();
    }
    gcmf_model* opaque() { return set->entries[0].model; }
    gcmf_model* mixed() { return set->entries[1].model; }

    // Display lists the frame's packet called since a mark.
    static u32 lists_called_since(const u8* mark) {
        u32 calls = 0;
        for (const u8* p = mark; p < gs_pkt_ptr();) {
            u64 tag;
            std::memcpy(&tag, p, 8);
            u32 id = u32(tag >> 28) & 7, qwc = u32(tag & 0xffff);
            u32 addr = u32(tag >> 32);
            bool program = addr >= addr32(gs_vu1_blocks.data()) &&
                           addr < addr32(gs_vu1_blocks.data() + gs_vu1_blocks.size());
            calls += id == DMA_TAG_CALL && !program;
            p += 16 + (id == DMA_TAG_CNT ? 16 * qwc : 0);
        }
        return calls;
    }
    static bool per_draw_values_reset() {
        return model_disp.alpha == 1.0f && model_disp_cull_scale == 1.0f;
    }

    gma_model_set* set = nullptr;
};

struct alpha_case {
    const char* name;
    f32 alpha;
    bool mixed;
    u32 drawn_now; // display lists called before the flush
    s32 queued;
};

class ModelDrawAlpha : public ModelDispTest, public testing::WithParamInterface<alpha_case> {};

TEST_P(ModelDrawAlpha, DrawsNowOrQueues) {
    const alpha_case& c = GetParam();
    model_disp_set_alpha(c.alpha);
    model_disp_set_cull_scale(3.0f);
    const u8* mark = gs_pkt_ptr();
    model_draw_alpha(c.mixed ? mixed() : opaque());
    EXPECT_EQ(lists_called_since(mark), c.drawn_now);
    EXPECT_EQ(ot_pool_state.size - ot_pool_state.left > 0, c.queued > 0);
    EXPECT_TRUE(per_draw_values_reset());
    mark = gs_pkt_ptr();
    ot_flush();
    EXPECT_EQ(lists_called_since(mark), u32(c.queued));
}

INSTANTIATE_TEST_SUITE_P(
    ModelDisp, ModelDrawAlpha,
    testing::Values(alpha_case{"OpaqueModelAtOne", 1.0f, false, 1, 0},
                    alpha_case{"OpaqueModelJustBelowOneIsQueuedWhole", 0.999f, false, 0, 1},
                    alpha_case{"MixedModelAtOneQueuesLayer2", 1.0f, true, 1, 1},
                    alpha_case{"MixedModelBelowOneIsQueuedWhole", 0.5f, true, 0, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(ModelDispTest, CulledMissDrawsNothingButResetsAlphaAndCullScale) {
    mtx_a_translate(0, 0, 20); // behind the camera
    load_matrix();
    for (void (*draw)(gcmf_model*) :
         {model_draw_culled, model_draw_scaled, model_draw_sorted_scaled}) {
        model_disp_set_alpha(0.5f);
        model_disp_set_cull_scale(2.0f);
        const u8* mark = gs_pkt_ptr();
        draw(opaque());
        EXPECT_EQ(lists_called_since(mark), 0u);
        EXPECT_TRUE(per_draw_values_reset());
        EXPECT_EQ(ot_pool_state.size, ot_pool_state.left);
    }
    // The next draw is opaque and unscaled: at once, not queued.
    mtx_a_translate(0, 0, -20);
    load_matrix();
    const u8* mark = gs_pkt_ptr();
    model_draw_scaled(opaque());
    EXPECT_EQ(lists_called_since(mark), 1u);
}

TEST_F(ModelDispTest, CullScaleWidensTheVisibilityTest) {
    // A plate of radius 1.5 just off the left edge of the view.
    mtx_a_translate(-5.8f, 0, 0);
    load_matrix();
    const u8* mark = gs_pkt_ptr();
    model_draw_culled(opaque());
    EXPECT_EQ(lists_called_since(mark), 0u);
    model_disp_set_cull_scale(3.0f);
    model_draw_culled(opaque());
    EXPECT_EQ(lists_called_since(mark), 1u);
}

TEST_F(ModelDispTest, FogColourKeepsItsAlphaByte) {
    model_disp.fog_colour[3] = 77;
    model_disp_set_fog_color(1, 2, 3);
    EXPECT_EQ(model_disp.fog_colour[0], 1);
    EXPECT_EQ(model_disp.fog_colour[2], 3);
    EXPECT_EQ(model_disp.fog_colour[3], 77);
}

s32 keep_mesh(gcmf_mesh*, gcmf_texture*) {
    return 1;
}

TEST_F(ModelDispTest, QueuedDrawWithAMeshHookLeavesFogAlone) {
    for (bool hook : {true, false}) {
        model_disp_set_fog(0);
        model_disp_set_mesh_hook(hook ? keep_mesh : nullptr);
        model_draw_sorted(opaque());
        model_disp_set_mesh_hook(nullptr);
        GXSetFog(1, 1.0f, 10.0f);
        ot_flush();
        EXPECT_EQ((gx->prim_attr & GX_PRIM_FOG) != 0, hook);
    }
}

TEST_F(ModelDispTest, ReplayUsesTheSavedStateThenPutsTheLiveStateBack) {
    light_group_set(4);
    model_disp_set_color(0.5f, 0.25f, 1.0f, 1.0f);
    model_disp_set_cull_flip(1);
    model_disp_set_zmode(1, 3, 0);
    model_draw_sorted(opaque());
    model_disp_set_color(1, 1, 1, 1);
    model_disp_set_cull_flip(0);
    model_disp_set_zmode(1, 3, 1);
    light_group_set(2);
    mtx_a_identity();
    ot_flush();
    // The entry's light group and matrix were put back for its draw; the
    // library's colour, cull flip and depth mode are the live block's again.
    EXPECT_EQ(light_group_current(), 4);
    EXPECT_FLOAT_EQ(mtx_a[3][2], -5.0f);
    EXPECT_EQ(qedisp.material[1], 1.0f);
    EXPECT_EQ(qedisp.cull_flip, 0);
    u8 enable, update;
    u32 func;
    GXGetZMode(&enable, &func, &update);
    EXPECT_EQ(update, 1);
}

TEST_F(ModelDispTest, TextureMatrixTravelsWithAQueuedDrawOnlyWhenEnabled) {
    mtx t;
    mtx_identity(&t);
    t[3][0] = 0.5f;
    model_disp_set_tex_mtx(0, &t);
    EXPECT_EQ(model_disp_enable_tex_mtx(1), 0);
    model_draw_sorted(opaque());
    EXPECT_EQ(model_disp_enable_tex_mtx(0), 1);
    EXPECT_EQ(qedisp.tex_mtx_on[0], 0);
    ot_flush();
    // The replay loaded the copy, then put the live (disabled) slot back.
    EXPECT_EQ(qedisp.tex_mtx_on[0], 0);
    EXPECT_FLOAT_EQ(qedisp.tex_mtx[0][3][0], 0.5f);
}

// A blend mode set on the display state replaces the meshes' own factors,
// also for a queued draw replayed after the reset; after the reset each
// mesh blends by its own factors again.
TEST_F(ModelDispTest, BlendModeReplacesTheMeshFactorsAndTravelsWithAQueuedDraw) {
    auto blend = [] { return std::array<u32, 3>{gx->blend_type, gx->blend_src, gx->blend_dst}; };
    const std::array<u32, 3> additive = {1, GX_BLEND_ONE, GX_BLEND_ONE};
    const std::array<u32, 3> own = {1, GX_BLEND_SRC_ALPHA, GX_BLEND_INV_SRC_ALPHA};
    model_disp_set_blend_mode(GX_BLEND_ONE, GX_BLEND_ONE);
    model_draw(mixed());
    EXPECT_EQ(blend(), additive);
    model_draw_sorted(opaque());
    model_disp_reset_blend_mode();
    model_draw(opaque());
    EXPECT_EQ(blend(), own);
    ot_flush();
    EXPECT_EQ(blend(), additive); // the queued draw kept the mode
    EXPECT_EQ(qedisp.blend_forced, 0); // and the live state is back
    model_draw(opaque());
    EXPECT_EQ(blend(), own);
}

TEST(ModelDisp, StrMatchLenCountsASharedTerminator) {
    struct match_case {
        const char *a, *b;
        u32 want;
    };
    for (const match_case& c :
         {match_case{"ab", "ab", 3}, match_case{"ab", "ac", 1}, match_case{"a", "b", 0},
          match_case{"", "", 1}, match_case{"abc", "ab", 2}}) {
        EXPECT_EQ(str_match_len(c.a, c.b), c.want) << c.a << " / " << c.b;
    }
}

} // namespace
