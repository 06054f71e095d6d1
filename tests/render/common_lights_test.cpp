// The demo disc's common set as the draws that use it see it: the halo, the
// glow and the cut scenes' floor light add to what lies behind them with no
// edge showing (the halo brightest in a ring), the shadow darkens, and the
// storm's puff is a pale ball of its own (entry 77 stays the banana).
#include "gma/gma_stage_object_models.h"
#include "render/common_sets.h"
#include "render/model_disp.h"
#include "render/model_fixture.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class CommonLightsTest : public ModelTest {
  protected:
    static constexpr u32 GREY = 0x40;
    static constexpr f32 DEPTH = -3.0f;

    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["common.tpl"] = tpl_make_demo_disc_common();
        model_fixture::files["common.gma"] = gma_make_demo_disc_common();
        common_gma = load("common.gma", "common.tpl");
        ASSERT_NE(common_gma, nullptr);
    }
    void TearDown() override {
        common_gma = nullptr;
        ModelTest::TearDown();
    }

    // The model facing the camera at DEPTH on a grey frame, drawn as the
    // depth-sorted draws do it.
    gs_image draw(gcmf_model* m) {
        begin_frame();
        GXSetCopyClear(0xff000000 | GREY << 16 | GREY << 8 | GREY, 0xffffff);
        GsDrawSyncBegin();
        mtx_a_from_translate(0, 0, DEPTH);
        load_matrix();
        model_draw_sorted(m);
        end_frame();
        return drawn_frame();
    }
    static u32 channel(u32 c, u32 i) { return (c >> (8 * i)) & 255; }
};

TEST_F(CommonLightsTest, LightsAddWithoutAnEdgeAndTheShadowDarkens) {
    struct row {
        const char* what;
        u32 entry;
        f32 brightest; // where along the radius the light peaks
    } rows[] = {
        {"halo", GMA_COMMON_HALO, 0.33f},
        {"glow", GMA_COMMON_GLOW, 0.0f},
        {"floor light", COMMON_LIGHT_DISC, 0.0f},
    };
    for (const row& r : rows) {
        gcmf_model* m = common_model(r.entry);
        ASSERT_NE(m, nullptr) << r.what;
        const gs_image img = draw(m);
        const f32 radius = m->radius;
        const u32 peak = view_rgb(img, radius * r.brightest, 0, DEPTH);
        const u32 rim = view_rgb(img, radius * 0.9f, 0, DEPTH);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_GT(channel(peak, i), GREY + 0x60) << r.what << " channel " << i;
            // Towards the rim the light thins out to what is behind it.
            EXPECT_GE(channel(rim, i), GREY) << r.what << " channel " << i;
            EXPECT_LT(channel(rim, i), channel(peak, i) - 0x40) << r.what << " channel " << i;
        }
        // Beyond it the grey stays.
        EXPECT_EQ(view_rgb(img, radius * 1.1f, 0, DEPTH), GREY << 16 | GREY << 8 | GREY) << r.what;
        EXPECT_EQ(view_rgb(img, 0, radius * 1.1f, DEPTH), GREY << 16 | GREY << 8 | GREY) << r.what;
    }
    // The halo is a ring: its middle is darker than its ring.
    const gs_image halo = draw(common_model(GMA_COMMON_HALO));
    const f32 hr = common_model(GMA_COMMON_HALO)->radius;
    EXPECT_LT(channel(view_rgb(halo, 0, 0, DEPTH), 1), channel(view_rgb(halo, hr / 3, 0, DEPTH), 1));

    // The shadow takes light away where it lies.
    const gs_image shadow = draw(common_model(COMMON_LIGHT_DISC_FALLBACK));
    const u32 under = view_rgb(shadow, 0, 0, DEPTH);
    for (u32 i = 0; i < 3; ++i) EXPECT_LT(channel(under, i), GREY - 0x10) << "shadow channel " << i;
}

// The cut scenes' floor light takes the colour of its draw: an orbit
// trail's blue (0, 0.3, 1) or red (1, 0, 0) by its link id, the grey-blue
// of a floor glow's joint row (116, 124, 128) at a third of its strength;
// each channel rises by its share of what a mid grey light adds (white
// would clip on the grey behind it).
TEST_F(CommonLightsTest, TheFloorLightTakesTheColourOfItsDraw) {
    gcmf_model* m = common_model(COMMON_LIGHT_DISC);
    ASSERT_NE(m, nullptr);
    auto lit = [&](f32 r, f32 g, f32 b) {
        model_disp_set_color(r, g, b, 1.0f);
        const u32 c = view_rgb(draw(m), 0, 0, DEPTH);
        model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
        return c;
    };
    const f32 full_lift = 2.0f * (f32(channel(lit(0.5f, 0.5f, 0.5f), 0)) - f32(GREY));
    ASSERT_GT(full_lift, 150.0f);
    const struct {
        const char* what;
        f32 rgb[3];
    } rows[] = {
        {"blue spark", {0.0f, 0.3f, 1.0f}},
        {"red spark", {1.0f, 0.0f, 0.0f}},
        {"joint row", {116 / 765.0f, 124 / 765.0f, 128 / 765.0f}},
    };
    for (const auto& r : rows) {
        const u32 c = lit(r.rgb[0], r.rgb[1], r.rgb[2]);
        for (u32 i = 0; i < 3; ++i) {
            const f32 want = std::min(255.0f, f32(GREY) + r.rgb[i] * full_lift);
            EXPECT_NEAR(f32(channel(c, i)), want, 3.0f) << r.what << " channel " << i;
        }
    }
}

TEST_F(CommonLightsTest, ThePuffIsAPaleBallOfItsOwn) {
    ASSERT_NE(common_puff(), nullptr);
    ASSERT_NE(common_puff(), common_model(COMMON_PUFF_FALLBACK));
    const u32 c = view_rgb(draw(common_puff()), 0, 0, DEPTH);
    // Pale and without a hue: the three channels close together, above grey.
    for (u32 i = 0; i < 3; ++i) EXPECT_GT(channel(c, i), GREY) << i;
    EXPECT_LT(std::max({channel(c, 0), channel(c, 1), channel(c, 2)}) -
                  std::min({channel(c, 0), channel(c, 1), channel(c, 2)}),
              16u);
}

} // namespace
