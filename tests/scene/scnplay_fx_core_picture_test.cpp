// The core breakup and the gun beam drawn as the scene's director draws
// them, over the demo disc's own stage models: the core whole until its
// release, then empty where it was once the last piece has waited its
// delay and fallen; the beam fading in as 1 - 0.8^n.
#include "effect/effect.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/model_disp.h"
#include "render/model_fixture.h"
#include "scene/scene_demo.h"
#include "scene/scene_fx_director.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx.h"
#include "scene/scnplay_fx_props.h"
#include "scnplay_fx_record.h"
#include "stage/stage_load.h"
#include "support/effect_walk.h"
#include "world/camera_record.h"

#include <cmath>
#include <cstring>

namespace {

constexpr f32 CORE_Y = 101.5f;
constexpr f32 EYE_BACK = 20.0f; // the eye on the z axis, looking at the core

u32 channel(u32 c, u32 i) {
    return (c >> (8 * i)) & 255;
}

class CorePicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["st000.gma"] = gma_build(scene_demo_stage_models());
        saved_stage = stage_gma;
        stage_gma = load("st000.gma", "");
        ASSERT_NE(stage_gma, nullptr);
        saved_rate = tick_rate;
        saved_rate_f = tick_rate_f;
        tick_rate = 50;
        tick_rate_f = 50.0f;
        game_srand(7);
        scnplay_fx_list.next = nullptr;
        effect_walk_reset();
    }
    void TearDown() override {
        scnplay_fx_free_all();
        stage_gma = saved_stage;
        tick_rate = saved_rate;
        tick_rate_f = saved_rate_f;
        ModelTest::TearDown();
    }
    static void* alloc(u32 size) { return scnplay_test_alloc(size); }
    static scnplay_fx_entry* record(s32 type, scnplay_object* o) { return scnplay_test_record(type, o); }
    // The record drawn by the director, the view moved by `view` (the
    // camera at the origin looking down -z).
    gs_image draw(scnplay_fx_entry* fx, vec3 view) {
        begin_frame();
        mtx_a_from_translate(view.x, view.y, view.z);
        mtx_a_to_mtx_b();
        scene_fx_director_draw_owned(fx);
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    gma_model_set* saved_stage = nullptr;
    s32 saved_rate = 0;
    f32 saved_rate_f = 0;
};

TEST_F(CorePicture, TheCoreStandsUntilItsReleaseThenItsPiecesFallAway) {
    scnplay_fx_entry* core = record(33, nullptr);
    // The core's middle row, from its centre: the plate facing the eye (its
    // colour (202, 120, 90)) and the one to the right, at x 4.5 ((234,
    // 120, 90)), each sampled off the plates' light spokes.
    struct spot {
        const char* what;
        vec3 at; // from the core's centre
        u32 red;
    } spots[] = {
        {"front plate", {0.5f, 0.5f, 4.5f}, 202},
        {"right plate", {4.5f + 0.5f, 0.5f, 0}, 234},
    };
    // The eye `back` from the core on the z axis, `up` below its centre.
    auto seen = [&](const gs_image& img, vec3 p, f32 back, f32 up) {
        return view_rgb(img, p.x, p.y + up, p.z - back);
    };
    for (s32 n = 0; n < 98; ++n) scnplay_fx_send(core, SCNPLAY_FX_UPDATE);
    const gs_image whole = draw(core, {0, -CORE_Y, -EYE_BACK});
    for (const spot& s : spots) {
        const u32 c = seen(whole, s.at, EYE_BACK, 0);
        EXPECT_NEAR(channel(c, 0), s.red, 4) << s.what;
        EXPECT_NEAR(channel(c, 1), 120u, 4) << s.what;
        EXPECT_NEAR(channel(c, 2), 90u, 4) << s.what;
    }
    EXPECT_EQ(seen(whole, {8.0f, 0, 0}, EYE_BACK, 0), 0u) << "nothing beyond the core";

    // Released on the 99th update; the pieces wait half a second per unit
    // of their distance from the vertical axis (at most 4.5: 112 ticks),
    // then fall. A hundred ticks later every one has fallen more than ten
    // units: seen from twice as far back and 6 lower, the core's place is
    // empty, its last pieces lie below it.
    for (s32 n = 98; n < 99 + 113 + 100; ++n) scnplay_fx_send(core, SCNPLAY_FX_UPDATE);
    constexpr f32 FAR = 2.0f * EYE_BACK, LOW = 6.0f;
    const gs_image fallen = draw(core, {0, -(CORE_Y - LOW), -FAR});
    for (const spot& s : spots) EXPECT_EQ(seen(fallen, s.at, FAR, LOW), 0u) << s.what;
    const u32 core_foot = view_pixel(0, LOW - 5.9f, -FAR)[1];
    s32 above = 0, below = 0;
    for (u32 y = 0; y < 448; ++y)
        for (u32 x = 0; x < 640; ++x)
            if (rgb(fallen, x, y)) (y < core_foot ? above : below) += 1;
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, 200);
}

TEST_F(CorePicture, TheBeamFadesInAsOneLessFourFifthsToTheN) {
    // The beam's ring (255, 120, 80, alpha 200) about (2.6, 0.5) of the
    // object's frame, the object 6 in front of the eye.
    auto* o = static_cast<scnplay_object*>(alloc(sizeof(scnplay_object)));
    o->kind = SCN_KIND_EFFECT;
    mtx_identity(&o->world);
    scnplay_fx_entry* beam = record(24, o);
    const vec3 view = {-2.6f, -0.5f, -6.0f};
    s32 done = 0;
    for (s32 n : {1, 3, 20}) {
        while (done < n) {
            scnplay_fx_send(beam, SCNPLAY_FX_UPDATE);
            ++done;
        }
        const f32 intensity = 1.0f - std::pow(0.8f, f32(n));
        const gs_image img = draw(beam, view);
        // Off the spokes, inside the ring; the light's ring lies about the
        // object's origin, away from here.
        const u32 c = view_rgb(img, 0.25f, 0.25f, -6.0f);
        const f32 a = intensity * 200.0f / 255.0f;
        EXPECT_NEAR(f32(channel(c, 0)), 255.0f * a, 5.0f) << n;
        EXPECT_NEAR(f32(channel(c, 1)), 120.0f * a, 5.0f) << n;
        EXPECT_NEAR(f32(channel(c, 2)), 80.0f * a, 5.0f) << n;
    }
}

} // namespace
