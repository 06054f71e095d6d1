// Stage 892 from the demo disc as the game loads it: the shape list finds
// the field's model in the stage's NL pack by name, the STAGE event deforms
// a copy of it at the stage clock every tick (the loaded model stays flat),
// and the collision meets the very surface the copy shows. Leaving the
// stage takes the field away.
#include "demo_stage_fixture.h"

#include "render/nl_model.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stage_probe.h"
#include "stage/stage_shape_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class StageShapeField : public DemoStageTest {};

std::vector<nl_vertex_lit> walked;

std::vector<nl_vertex_lit> vertices_of(void* object) {
    walked.clear();
    mesh_vertex_walk(
        static_cast<nl_object*>(object),
        [](const void* v) { walked.push_back(*static_cast<const nl_vertex_lit*>(v)); }, nullptr);
    return walked;
}

TEST_F(StageShapeField, TheFieldIsDeformedAtTheClockAndCollidedWhereItIsDrawn) {
    load_stage(STAGE_SHAPE_FIELD_ID, 0);
    const stage_shape_hook& e = stage_shape_hooks[0];
    ASSERT_NE(e.source, nullptr);
    ASSERT_NE(e.copy, nullptr);
    ASSERT_NE(e.copy, e.source);
    ASSERT_NE(stage_shape_surface, nullptr);
    stage_init();

    std::vector<f32> previous;
    for (u32 clock : {37u, 52u}) {
        SCOPED_TRACE(clock);
        stage_state.frame = clock;
        stage_main();
        EXPECT_EQ(stage_state.clock, f32(clock));
        const std::vector<nl_vertex_lit> drawn = vertices_of(e.copy);
        ASSERT_GE(drawn.size(), size_t(21 * 21));
        f32 lo = 0, hi = 0, tilt = 0;
        std::vector<f32> heights;
        for (const nl_vertex_lit& v : drawn) {
            // What the ball meets under each vertex is where it is drawn.
            const f32 at[3] = {v.pos[0], 0.0f, v.pos[2]};
            f32 surface[3], normal[3];
            ASSERT_EQ(stage_shape_surface(at, surface, normal), 1);
            ASSERT_NEAR(surface[1], v.pos[1], 1e-5f) << v.pos[0] << " " << v.pos[2];
            lo = std::min(lo, v.pos[1]);
            hi = std::max(hi, v.pos[1]);
            tilt = std::max(tilt, std::fabs(v.normal[0]) + std::fabs(v.normal[2]));
            heights.push_back(v.pos[1]);
        }
        // Troughs of up to half a unit near the middle (the surface moves
        // only in the half of each wave the front has passed, where the
        // sine is negative), bending the normals.
        EXPECT_LT(lo, -0.2f);
        EXPECT_GE(lo, -0.5f);
        EXPECT_LE(hi, 0.0f);
        EXPECT_GT(tilt, 0.1f);
        // The next clock moves them.
        if (!previous.empty()) {
            EXPECT_NE(heights, previous);
        }
        previous = heights;
        // The loaded model stays flat: each tick deforms a fresh copy.
        for (const nl_vertex_lit& v : vertices_of(e.source))
            ASSERT_EQ(v.pos[1], 0.0f);

        // The game's probe finds the field's surface from above.
        for (f32 x : {-6.0f, 0.0f, 3.0f}) {
            vec3 p = {x, 5.0f, -2.0f};
            stage_probe_result r;
            ASSERT_TRUE(stage_coli_probe(&p, &r, nullptr)) << x;
            const f32 at[3] = {x, 0.0f, -2.0f};
            f32 surface[3];
            stage_shape_surface(at, surface, nullptr);
            EXPECT_NEAR(r.point.y, surface[1], 1e-4f) << x;
        }
    }

    // Off the field's edge nothing holds the ball: only the goal's plate.
    const f32 beyond[3] = {12.0f, 0.0f, 0.0f};
    f32 out[3];
    EXPECT_EQ(stage_shape_surface(beyond, out, nullptr), 0);

    load_stage(stage_course_ids[0], 0);
    EXPECT_EQ(stage_shape_surface, nullptr);
    EXPECT_EQ(stage_shape_hooks[0].copy, nullptr);
    EXPECT_EQ(stage_shape_hooks[0].source, nullptr);
}

} // namespace
