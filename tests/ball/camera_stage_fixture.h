// Camera tests on a built stage: a StageBuilder stage made current from the
// stage heap, every collision group at rest, and helpers that run camera 0's
// mode tick by tick without building its view.
#pragma once
#include "ball/camera_fixture.h"
#include "support/stage_heap_load.h"
#include "ball/camera_modes.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"
#include "stage/info.h"
#include "stage/stage_writer.h"

#include <vector>

inline bool finite_vec(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline f32 vec_distance(const vec3& a, const vec3& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class StageCameraTest : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        info = info_record{};
        info.goal_index = 0;
        info.goal_group = 0;
        info.attempt = 1;
        ball_pool[0].player = 0;
        std::fill(std::begin(player_pad_map), std::end(player_pad_map), 0);
        for (s32 i = 0; i < PAD_COUNT; ++i)
            player_pad_map[i] = i;
        game_srand(1);
    }

    void TearDown() override {
        coli_group_states = nullptr;
        stage_def = nullptr;
        if (heap_made_) StageHeap = -1;
        CameraTest::TearDown();
    }

    // A floor from (-20, -40) to (20, 20), the goal at (0, 0, -17).
    static StageBuilder plain_stage() {
        StageBuilder s;
        s.groups.resize(1);
        s.add_floor(0, -20, -40, 20, 20, 0);
        s.groups[0].goals.push_back({{0, 0, -17}, {0, 0, 0}, 0, 0});
        return s;
    }

    void load_stage(const StageBuilder& s) {
        ASSERT_NE(test_support::stage_heap_load(s, &heap_made_), nullptr);
        states_.assign(stage_def->group_count, coli_group_state{});
        for (coli_group_state& g : states_) {
            mtx_identity(&g.current);
            mtx_identity(&g.previous);
        }
        coli_group_states = states_.data();
    }

    // One tick of camera 0's mode.
    static void tick() { camera_mode_table[cam(0).mode](&cam(0), &ball_pool[0]); }

    // Camera 0 put in mode m and run once.
    static void start(u8 m) {
        cam(0).mode = m;
        tick();
    }

    static void expect_finite() {
        ASSERT_TRUE(finite_vec(cam(0).eye)) << int(cam(0).mode);
        ASSERT_TRUE(finite_vec(cam(0).look)) << int(cam(0).mode);
    }

    std::vector<coli_group_state> states_;
    bool heap_made_ = false;
};
