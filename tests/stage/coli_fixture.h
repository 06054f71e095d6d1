// Collision tests: a StageBuilder stage made the loaded stage, with group
// states whose frames the test drives (the group animation is not run), and
// a ball of the game's first type stepped at 50 ticks per second.
#pragma once
#include "core/debug/debug_mode.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stage_fixture.h"

#include <cmath>
#include <vector>

namespace test_support {

// Ball type 0 at 50 ticks: radius 0.5, gravity 0.0098 x 1.44, restitution
// 0.5, and the friction that matches 1 % per tick at 60.
constexpr f32 BALL_RADIUS = 0.5f;
constexpr f32 BALL_GRAVITY = 0.0098f * 1.44f;
constexpr f32 BALL_RESTITUTION = 0.5f;
constexpr f32 BALL_FRICTION = 0.011987967f;

inline ball_contact make_contact(vec3 pos, vec3 vel = {0, 0, 0}, vec3 prev = {NAN, 0, 0}) {
    ball_contact c = {};
    c.pos = pos;
    c.prev_pos = std::isnan(prev.x) ? vec3{pos.x - vel.x, pos.y - vel.y, pos.z - vel.z} : prev;
    c.vel = vel;
    c.radius = BALL_RADIUS;
    c.gravity = BALL_GRAVITY;
    c.restitution = BALL_RESTITUTION;
    c.friction = BALL_FRICTION;
    return c;
}

inline mtx translation(f32 x, f32 y, f32 z) {
    mtx m = {};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

class coli_stage_test : public stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        dip_switch = 0;
        stage_state = {};
        stage_shape_surface = nullptr;
    }
    void TearDown() override {
        stage_def = nullptr;
        coli_group_states = nullptr;
        stage_shape_surface = nullptr;
        dip_switch = 0;
        stage_state = {};
        stage_heap_test::TearDown();
    }

    // Makes the stage the loaded one; every group at rest (identity frames).
    stagedef* load(const StageBuilder& b) {
        stagedef* d = relocate(b.image());
        states_.assign(d->group_count ? d->group_count : 1, coli_group_state{});
        for (u32 g = 0; g < d->group_count; ++g) {
            coli_group_state& s = states_[g];
            s.current = s.previous = translation(0, 0, 0);
            const coli_header& h = d->groups[g];
            if (h.ref_points.count) {
                for (int k = 0; k < 3; ++k)
                    s.ref_point[k] = h.ref_points.items[0].point[k];
                s.radius = h.ref_points.items[0].radius;
            }
        }
        tri_count_.clear();
        for (const auto& g : b.groups)
            tri_count_.push_back(u32(g.tris.size()));
        stage_def = d;
        coli_group_states = states_.data();
        return d;
    }

    // One physics step as the ball code does it: gravity (tilted by g_dir),
    // the move, then the stage collision on the contact record.
    void step(ball_contact& c, vec3 g_dir = {0, -1, 0}) {
        c.prev_pos = c.pos;
        c.vel.x += g_dir.x * c.gravity;
        c.vel.y += g_dir.y * c.gravity;
        c.vel.z += g_dir.z * c.gravity;
        c.pos.x += c.vel.x;
        c.pos.y += c.vel.y;
        c.pos.z += c.vel.z;
        c.flags = 0;
        c.impact_speed = 0;
        c.impact_group = 0;
        c.frame_group = 0;
        stage_coli_ball(&c, stage_def);
    }

    // No triangle of any group carries a query mark.
    bool no_marks() const {
        for (u32 g = 0; g < stage_def->group_count; ++g)
            for (u32 i = 0; i < tri_count_[g]; ++i)
                if (stage_def->groups[g].tris[i].surface & COLI_TRI_MARK) return false;
        return true;
    }

    std::vector<coli_group_state> states_;
    std::vector<u32> tri_count_;
};

inline bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace test_support
