// Effect kind 19, the tumbling body: gravity and the first turn, damping
// against its own direction by the sign of the motion, the ending's freeze;
// and which cameras the author view draws.
#include "scene/effect19.h"

#include "effect/effect.h"
#include "ball/camera.h"
#include "core/memory/pool.h"
#include "scene/author_view.h"
#include "scene/ending_state.h"

#include <gtest/gtest.h>

namespace {

// A zeroed entry moving along y only, with a unit vector up y, so the sign of vy alone decides
// whether it moves with or against the damping direction.
effect_entry effect19_body(f32 vy) {
    effect_entry e{};
    e.vel = {0.0f, vy, 0.0f};
    e.surf_pos = {0.0f, 1.0f, 0.0f}; // the damping direction
    return e;
}

TEST(Effect19, TumblingBodyPhysics) {
    effect_entry e = effect19_body(0.0f);
    // Without a direction, and starting at rest, the first tick shows gravity alone. The position
    // equals the new velocity, so the velocity is updated before it is added.
    e.surf_pos = {0.0f, 0.0f, 0.0f};
    effect19_init(&e);
    EXPECT_EQ(e.life, 3600);
    EXPECT_EQ(e.view_mask, 0xFFFF);
    effect19_main(&e);
    EXPECT_EQ(e.vel.y, -0.0048999959f);
    EXPECT_EQ(e.pos.y, -0.0048999959f);
    EXPECT_EQ(e.rot[0], -30);
    EXPECT_EQ(e.rot[1], 0);
    EXPECT_EQ(e.rot[2], 0);

    // Moving against the direction keeps 0.7 of the speed and moving along it 0.95, each times
    // 0.99, before gravity is taken off: -1 becomes -0.693 - 0.0049 = -0.6979, and 1 becomes
    // 0.9405 - 0.0049 = 0.9356.
    const struct {
        f32 vy;
        f32 kept;
    } cases[] = {{-1.0f, 0.7f * 0.99f}, {1.0f, 0.95f * 0.99f}};
    for (const auto& c : cases) {
        effect_entry b = effect19_body(c.vy);
        effect19_main(&b);
        EXPECT_NEAR(b.vel.y, c.vy * c.kept - 0.0049f, 1e-6f) << c.vy;
    }

    // Velocity and angle start away from zero so that a tick which was not frozen would show.
    effect_entry held = effect19_body(-1.0f);
    held.rot[0] = 100;
    ending_state.flags = ENDING_FLAG_BODIES_STILL;
    effect19_main(&held);
    // The flags are global, so they are cleared before the checks and the next test starts without
    // the freeze.
    ending_state.flags = 0;
    EXPECT_FLOAT_EQ(held.vel.y, -1.0f);
    EXPECT_FLOAT_EQ(held.pos.y, 0.0f);
    EXPECT_EQ(held.rot[0], 100);
}

TEST(AuthorView, CamerasDrawnByViewportStatusAndFlags) {
    const camera saved = camera_pool[1];
    u8 statuses[CAMERA_COUNT] = {};
    u8* saved_status = pool_table[POOL_CAMERA].status;
    // The pool's status pointer is aimed at a local array, which dies with this test, so the saved
    // pointer must be put back before returning.
    pool_table[POOL_CAMERA].status = statuses;
    const struct {
        f32 w, h;
        bool on;
        u16 flags;
        bool drawn;
    } cases[] = {
        {0.0f, 1.0f, true, 0, false},
        {1.0f, -1.0f, true, 0, false},
        {1.0f, 1.0f, true, 0, true},
        {1.0f, 1.0f, false, 0, false},
        {1.0f, 1.0f, false, CAMERA_FLAG_FORCE, true},
        {1.0f, 1.0f, true, CAMERA_FLAG_EXTRA_PASS, false},
        {1.0f, 1.0f, true, CAMERA_FLAG_EXTRA_PASS | CAMERA_FLAG_FORCE, true},
    };
    // The checks in this loop are EXPECT, not ASSERT, so a failing row still reaches the restore
    // below. Viewport, flags and status are set anew for each row, because the camera carries over
    // from the one before. The last row shows FORCE winning over EXTRA_PASS.
    for (const auto& c : cases) {
        camera_pool[1].viewport_w = c.w;
        camera_pool[1].viewport_h = c.h;
        camera_pool[1].flags = c.flags;
        if (c.on) camera_enable(1);
        else camera_disable(1);
        EXPECT_EQ(author_view_camera_shown(1), c.drawn) << c.w << "x" << c.h << " on " << c.on
                                                        << " flags " << c.flags;
    }
    pool_table[POOL_CAMERA].status = saved_status;
    camera_pool[1] = saved;
}

} // namespace
