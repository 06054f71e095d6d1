// The scenery worlds drawn through the whole path and read back at places
// worked out from their rules: the sea under islands whose vertices sit at
// their world places, the target ramp's two lamp rows dimming along the
// row (a plain lamp, and the demo set's own warm one), a fountain column
// whose light stripe turns with the clock, and the jungle's and the sand
// world's clouds whose puffs move with their texture offsets.
#include "background/bg_themes.h"
#include "background/bg_world_rig.h"
#include "bg/bg_textures.h"
#include "bg/bg_theme_models.h"
#include "core/mode/mode.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "world/camera_record.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

u32 theme_channel(u32 c, u32 i) {
    return (c >> (8 * i)) & 255;
}

class BgThemesPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        saved_stage = stage_def;
        mode = {};
        mode.player_count = 1;
        mode.players_in_play = 1;
        main_mode = MD_GAME;
        draw_pass_flags = 0;
        for (camera& c : camera_pool)
            c = camera{};
        camera& c = camera_pool[0];
        c.tan_half_fov = 0.41421356f;
        c.aspect = 640.0f / 448.0f;
        c.viewport_w = c.viewport_h = 1.0f;
        camera_current = &c;
        camera_current_id = 0;
        mtx_identity(&camera_draw_work()[DRAW_WORK_FLAT_VIEW]);
        mtx_identity(&mtx_b);
    }
    void TearDown() override {
        camera_current = nullptr;
        stage_def = saved_stage;
        bg_gma = nullptr;
        bg_type = -1;
        bg_state = {};
        draw_pass_flags = 0;
        ModelTest::TearDown();
    }
    // A rig whose models are the loaded ones of these names.
    world_rig rig_of(s32 type, const std::vector<gma_model>& models, const std::vector<world_rig::obj>& objs) {
        model_fixture::files["theme.gma"] = gma_build(models);
        model_fixture::files["theme.tpl"] = bg_textures_tpl();
        gma_model_set* set = load("theme.gma", "theme.tpl");
        std::vector<std::pair<std::string, vec3>> names;
        for (const gma_model& m : models)
            names.push_back({m.name, {}});
        world_rig rig(type, names, objs);
        for (u32 i = 0; i < models.size(); ++i)
            rig.set->entries.get()[i].model = set->entries.get()[i].model;
        for (size_t i = 0; i < objs.size(); ++i)
            for (u32 k = 0; k < models.size(); ++k)
                if (models[k].name == objs[i].name) rig.objects[i].model = set->entries.get()[k].model;
        return rig;
    }
    gs_image frame(void (*draw)()) {
        begin_frame();
        draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    stagedef* saved_stage = nullptr;
};

TEST_F(BgThemesPicture, SeaLiesUnderIslandsDrawnAtTheirWorldPlaces) {
    // The island's vertices stand at x -6..-2, y -2..2, z -30; its object
    // is placed far off, which the draw must ignore.
    rig_of(
        11,
        {bg_shape_quad("PIL_SEA_A", {{{-50, 0, -80}, {50, 0, -80}, {-50, 0, 0}, {50, 0, 0}}}, {30, 90, 220, 255}, false),
         bg_shape_quad("PIL_ISLAND_A", {{{-6, -2, -30}, {-2, -2, -30}, {-6, 2, -30}, {-2, 2, -30}}}, {40, 200, 40, 255},
                       false)},
        {{"PIL_SEA_A", {0, -5, 0}}, {"PIL_ISLAND_A", {40, 40, 40}}});
    bg_pil_init();
    gs_image img = frame(bg_pil_draw);
    const u32 island = view_rgb(img, -4, 0, -30);
    EXPECT_GT(theme_channel(island, 1), theme_channel(island, 0) + 80) << std::hex << island;
    const u32 sea = view_rgb(img, 4, -5, -30);
    EXPECT_GT(theme_channel(sea, 2), theme_channel(sea, 0) + 80) << std::hex << sea;
    EXPECT_EQ(view_rgb(img, 4, 3, -30), 0u); // above the horizon: nothing
    // The clip-plane pass: the islands without the sea.
    draw_pass_flags = 0x04;
    gs_image clip = frame(bg_pil_draw);
    EXPECT_EQ(view_rgb(clip, 4, -5, -30), 0u);
    EXPECT_EQ(view_rgb(clip, -4, 0, -30), island);
}

TEST_F(BgThemesPicture, RampLampsDimAlongEachRow) {
    // A lamp of radius 1 whose light is a square of half-size 0.1, a ramp
    // of radius 8 with nothing to see; the ramp faces -z, turned -45 degrees
    // about y for its lamps.
    gma_model lamp = bg_shape_quad("LAMP_LIGHT", {{{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}}},
                                   {255, 255, 255, 255}, false);
    lamp.radius = 1.0f;
    lamp.centre = {0, 0, 0};
    gma_model ramp = bg_shape_quad("TAR_RAMP", {{{0, -60, 0}, {0.01f, -60, 0}, {0, -60.01f, 0}, {0.01f, -60.01f, 0}}},
                                   {0, 0, 0, 255}, false);
    ramp.radius = 8.0f;
    ramp.centre = {0, 0, 0};
    rig_of(29, {lamp, ramp}, {{"TAR_RAMP", {0, -1, -30}}});
    bg_tar2_init();
    ASSERT_EQ(bg_tar2_work_of()->ramp_count, 1);
    gs_image img = frame(bg_tar2_draw);
    // Row A runs from 8 to 12 along (-sin 45, 0, cos 45) from the ramp,
    // brightness b = (1 + cos 45) / 2; row B the other way, b = (1 - cos 45) / 2.
    const f32 s = 0.70710678f;
    auto lamp_at = [&](f32 side, s32 k) {
        const f32 d = side * (8.0f + 4.0f * f32(k - 1) / 7.0f);
        return theme_channel(view_rgb(img, -s * d, -1, -30 + s * d), 0);
    };
    const f32 b_a = 0.5f * (1.0f + s), b_b = 0.5f * (1.0f - s);
    for (s32 k : {1, 4, 8}) {
        SCOPED_TRACE(k);
        const f32 grey = 0.8f - 0.6f * f32(k - 1) / 7.0f;
        EXPECT_NEAR(f32(lamp_at(1.0f, k)), 255.0f * grey * b_a, 14.0f);
        EXPECT_NEAR(f32(lamp_at(-1.0f, k)), 255.0f * grey * b_b, 8.0f);
    }
    EXPECT_GT(lamp_at(1.0f, 1), 3 * lamp_at(1.0f, 8)); // 0.8 b down to 0.2 b
    // Between the rows, beside the ramp's centre and its glow: nothing.
    EXPECT_EQ(view_rgb(img, 0, 3, -30), 0u);
}

TEST_F(BgThemesPicture, DiscLampsLineTheDiscRampInTheirWarmColour) {
    // The demo set's own lamp (a warm disc (255, 230, 160) of a fifth of
    // its radius 1) and ramp (centre (0, 3, 0), radius about 20.4) placed
    // unturned 50 ahead: row A runs from Rr to Rr + 4 along (-sin 45, 0,
    // cos 45) from the ramp's centre, row B the other way.
    std::vector<gma_model> models;
    for (const gma_model& m : bg_theme_models("bg_tar2"))
        if (m.name == "LAMP_LIGHT" || m.name == "TAR_RAMP") models.push_back(m);
    ASSERT_EQ(models.size(), 2u);
    const gma_model& ramp = models[0].name == "TAR_RAMP" ? models[0] : models[1];
    const f32 rr = ramp.radius;
    rig_of(29, models, {{"TAR_RAMP", {0, -1, -50}}});
    bg_tar2_init();
    ASSERT_EQ(bg_tar2_work_of()->ramp_count, 1);
    const gs_image img = frame(bg_tar2_draw);
    const f32 s = 0.70710678f;
    const f32 b_a = 0.5f * (1.0f + s), b_b = 0.5f * (1.0f - s);
    struct lamp_case {
        f32 side;
        s32 k;
        f32 b;
        f32 tolerance;
    };
    // Lamps whose neighbours, drawn in any order, leave their centres alone.
    for (const lamp_case c : {lamp_case{1.0f, 1, b_a, 14.0f}, {1.0f, 4, b_a, 14.0f}, {-1.0f, 1, b_b, 8.0f}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " lamp " << c.k);
        const f32 d = c.side * (rr + 4.0f * f32(c.k - 1) / 7.0f);
        const u32 seen = view_rgb(img, -s * d, 2.0f, -50.0f + s * d);
        const f32 grey = c.b * (0.8f - 0.6f * f32(c.k - 1) / 7.0f);
        EXPECT_NEAR(f32(theme_channel(seen, 0)), 255.0f * grey, c.tolerance) << std::hex << seen;
        EXPECT_NEAR(f32(theme_channel(seen, 1)), 230.0f * grey, c.tolerance) << std::hex << seen;
        EXPECT_NEAR(f32(theme_channel(seen, 2)), 160.0f * grey, c.tolerance) << std::hex << seen;
    }
}

TEST_F(BgThemesPicture, FountainColumnTurnsWithTheClock) {
    // A column of radius 3 whose light stripe spans the first 45 degrees
    // from +x; it faces the camera (+z) once the column has turned by
    // -(90 - 22.5) degrees, that is 53248 units at 224 a tick.
    gma_model column = bg_shape_column("SND_FUNSUI_UP_TATE", 3.0f, 6.0f, {100, 100, 220, 255}, false);
    gma_model base = bg_shape_quad("SND_FUNSUI_WATER_A", {{{0, -40, 0}, {0.01f, -40, 0}, {0, -40.01f, 0}, {0.01f, -40.01f, 0}}},
                                   {0, 0, 0, 255}, false);
    world_rig rig = rig_of(7, {column, base}, {{"SND_FUNSUI_WATER_A", {0, -3, -25}}});
    bg_snd_init();
    ASSERT_EQ(bg_snd_work_of()->fountain_count, 1u);
    auto front = [&](f32 clock) {
        bg_state.clock = clock;
        rig.objects[0].flags |= BG_OBJ_VISIBLE;
        return view_rgb(frame(bg_snd_draw), 0, 0, -22);
    };
    const u32 plain = front(0.0f);
    const u32 stripe = front(53248.0f / 224.0f);
    EXPECT_NEAR(f32(theme_channel(plain, 0)), 100.0f, 12.0f) << std::hex << plain;
    EXPECT_NEAR(f32(theme_channel(stripe, 0)), 178.0f, 12.0f) << std::hex << stripe;
}

TEST_F(BgThemesPicture, JungleCloudTexelMovesWithItsOffset) {
    // A white cloud square of side 20 facing the camera 30 ahead under the
    // puffs once across: s = (x + 10) / 20, t = (10 - y) / 20. Through the
    // cloud's texture matrix the texel seen there is (s, t) + offset.
    rig_of(2,
           {bg_shape_textured_quad("JUN_FIG_CLOUD_A", {{{-10, 10, 0}, {10, 10, 0}, {-10, -10, 0}, {10, -10, 0}}},
                                   {255, 255, 255, 255}, true, BG_TEX_PUFFS, 1.0f)},
           {{"JUN_FIG_CLOUD_A", {0, 0, -30}}});
    info.time_limit = 0;
    info.timer = 0;
    bg_jun_init();
    bg_jun_work* w = bg_jun_work_of();
    ASSERT_EQ(w->cloud_count, 1);
    const tpl_image puffs = bg_texture_images()[BG_TEX_PUFFS];
    const s32 side = s32(puffs.width);
    auto cover = [&](s32 x, s32 y) { return puffs.levels[0][size_t(((y + side) % side) * side + (x + side) % side)]; };
    for (const std::array<f32, 2> offset : {std::array<f32, 2>{0.0f, 0.0f}, {0.25f, 0.375f}, {-0.5f, 0.125f}}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset[0] << ", " << offset[1]);
        bg_jun_cloud& c = w->clouds[0];
        for (s32 k = 0; k < 3; ++k)
            c.velocity[k] = c.target[k] = c.offset[k] = 0.0f;
        c.offset[0] = offset[0];
        c.offset[1] = offset[1];
        bg_jun_main();
        const gs_image img = frame(bg_jun_draw);
        // Texels whose neighbours share their cover (solid cloud or clear
        // air), so that filtering cannot blur the answer.
        s32 solid = 0, clear = 0;
        for (s32 ty = 2; ty < side - 2; ty += 3) {
            for (s32 tx = 2; tx < side - 2; tx += 3) {
                const s32 ox = s32(std::lround(offset[0] * f32(side))), oy = s32(std::lround(offset[1] * f32(side)));
                const u32 centre = cover(tx + ox, ty + oy);
                if (centre != 0 && centre != 15) continue;
                bool even = true;
                for (s32 dy = -1; dy <= 1; ++dy)
                    for (s32 dx = -1; dx <= 1; ++dx)
                        even = even && cover(tx + ox + dx, ty + oy + dy) == centre;
                if (!even) continue;
                const f32 s = (f32(tx) + 0.5f) / f32(side), t = (f32(ty) + 0.5f) / f32(side);
                const u32 seen = theme_channel(view_rgb(img, 20.0f * s - 10.0f, 10.0f - 20.0f * t, -30.0f), 1);
                if (centre == 15) {
                    ++solid;
                    EXPECT_GT(seen, 200u) << "texel " << tx << ", " << ty;
                } else {
                    ++clear;
                    EXPECT_LT(seen, 20u) << "texel " << tx << ", " << ty;
                }
            }
        }
        EXPECT_GT(solid, 10);
        EXPECT_GT(clear, 10);
    }
}

TEST_F(BgThemesPicture, SandCloudBandPuffsDriftWithTheCloudOffset) {
    // The disc's band of radius 50 and height 14 round the camera, six
    // pictures round it: a point of the chord from corner i to i + 1 at f
    // of the way has s = 6 (i + f) / 32, and t = (7 - y) / 14 at height y.
    constexpr f32 RADIUS = 50.0f, HEIGHT = 14.0f, AROUND = 6.0f;
    constexpr s32 STEPS = 32;
    rig_of(7, {bg_shape_textured_band("SND_PIRAM_CLOUD_A", RADIUS, HEIGHT, {255, 255, 255, 255}, BG_TEX_PUFFS, AROUND)},
           {{"SND_PIRAM_CLOUD_A", {0, -HEIGHT / 2, 0}}});
    bg_snd_init();
    bg_snd_work* w = bg_snd_work_of();
    ASSERT_EQ(w->cloud_count, 1u);
    const tpl_image puffs = bg_texture_images()[BG_TEX_PUFFS];
    const s32 side = s32(puffs.width);
    auto cover = [&](f32 s, f32 t) {
        const s32 x = s32(std::floor(s * f32(side))), y = s32(std::floor(t * f32(side)));
        return puffs.levels[0][size_t((((y % side) + side) % side) * side + ((x % side) + side) % side)];
    };
    const f32 texel = 1.0f / f32(side);
    for (const std::array<f32, 2> offset : {std::array<f32, 2>{0.0f, 0.0f}, {0.3125f, 0.5f}, {-0.625f, 0.1875f}}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset[0] << ", " << offset[1]);
        w->cloud_offset[0] = offset[0];
        w->cloud_offset[1] = offset[1];
        w->cloud_offset[2] = 0.0f;
        const gs_image img = frame(bg_snd_draw);
        s32 solid = 0, clear = 0;
        // The chords ahead of the camera (corner 24 lies straight ahead).
        for (s32 i = 22; i < 26; ++i) {
            const f32 a0 = 2.0f * 3.14159265f * f32(i) / f32(STEPS), a1 = 2.0f * 3.14159265f * f32(i + 1) / f32(STEPS);
            for (f32 f = 0.05f; f < 1.0f; f += 0.1f) {
                for (f32 y = -5.5f; y <= 5.5f; y += 0.5f) {
                    const f32 s = AROUND * (f32(i) + f) / f32(STEPS) + offset[0], t = (HEIGHT / 2 - y) / HEIGHT + offset[1];
                    // Only where the texel and its neighbours share their
                    // cover, so that filtering cannot blur the answer.
                    const u32 centre = cover(s, t);
                    if (centre != 0 && centre != 15) continue;
                    bool even = true;
                    for (s32 dy = -1; dy <= 1; ++dy)
                        for (s32 dx = -1; dx <= 1; ++dx)
                            even = even && cover(s + f32(dx) * texel, t + f32(dy) * texel) == centre;
                    if (!even) continue;
                    const f32 x = RADIUS * ((1.0f - f) * std::cos(a0) + f * std::cos(a1));
                    const f32 z = RADIUS * ((1.0f - f) * std::sin(a0) + f * std::sin(a1));
                    const u32 seen = theme_channel(view_rgb(img, x, y, z), 1);
                    if (centre == 15) {
                        ++solid;
                        EXPECT_GT(seen, 200u) << "s " << s << " t " << t;
                    } else {
                        ++clear;
                        EXPECT_LT(seen, 20u) << "s " << s << " t " << t;
                    }
                }
            }
        }
        EXPECT_GT(solid, 10);
        EXPECT_GT(clear, 10);
    }
}

} // namespace
