// Builds a floor of pieces, walls, goals and bananas: the hand-made floors
// and the generated family share it, so every floor is put together (and
// drawn) the same way.
#pragma once
#include "stage/stage_course.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

inline constexpr s16 STAGE_FLOOR_FACING_NEG_Z = 0; // the camera behind the ball at +z looks down -z
inline constexpr f32 STAGE_FLOOR_BALL_LIFT =
    0.5f; // the ball's radius: it starts resting on the floor

// Every floor starts at x = 0 facing -z: holding the stick forward rolls the
// ball straight down the z axis towards the goal.
struct stage_floor_maker {
    stage_course_floor f;

    stage_floor_maker(s32 id, const char* name, f32 start_z, f32 start_y) {
        f.id = id;
        f.name = name;
        f.stage.start = {
            {0, start_y + STAGE_FLOOR_BALL_LIFT, start_z}, {0, STAGE_FLOOR_FACING_NEG_Z, 0}, 0};
        f.stage.groups.resize(1);
        f.stage.fog_kind = 4;
    }
    void piece(f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1, u32 group = 0) {
        if (group >= f.stage.groups.size()) f.stage.groups.resize(group + 1);
        f.stage.add_slope(group, x0, z0, x1, z1, y0, y1);
        f.pieces.push_back({x0, z0, x1, z1, y0, y1, group});
    }
    void wall(f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1, u32 group = 0) {
        f.stage.add_wall(group, x0, z0, x1, z1, y0, y1);
        f.stage.add_wall(group, x1, z1, x0, z0, y0, y1);
        f.walls.push_back({x0, z0, x1, z1, y0, y1, group});
    }
    // Walls round the rectangle x0..x1, z0..z1.
    void fence(f32 x0, f32 z0, f32 x1, f32 z1, f32 y0, f32 y1) {
        wall(x0, z0, x1, z0, y0, y1);
        wall(x1, z0, x1, z1, y0, y1);
        wall(x1, z1, x0, z1, y0, y1);
        wall(x0, z1, x0, z0, y0, y1);
    }
    void goal(f32 z, f32 y, f32 x = 0) {
        f.stage.groups[0].goals.push_back({{x, y, z}, {0, 0, 0}, 0, 0});
    }
    // A goal of a kind (0 blue, 1 green, 2 red) turned by yaw about its
    // upright; every goal stands in the first group, where the course's
    // rules look its kind up.
    void goal_of(f32 x, f32 y, f32 z, s16 yaw, u8 kind) {
        f.stage.groups[0].goals.push_back({{x, y, z}, {0, yaw, 0}, kind, 0});
    }
    void banana(f32 x, f32 z, f32 y, u16 kind = 0, u32 group = 0) {
        f.stage.groups.at(group).bananas.push_back({{x, y + STAGE_FLOOR_BALL_LIFT, z}, kind, 0});
    }
    // Group g moves along axis (0 x, 2 z) through the offsets of keys
    // {time, offset}, looping over the last key's time. Cubic keys with
    // flat tangents: the floor eases into and out of each key, since a
    // floor that started or stopped at once would throw off a ball
    // standing on it.
    void moves(u32 g, s32 axis, std::vector<std::pair<f32, f32>> keys) {
        stage_group_desc& d = f.stage.groups.at(g);
        for (auto [t, v] : keys)
            d.anim[3 + axis].push_back({t, v, 2, 0, 0});
        d.loop_start = 0;
        d.loop_end = keys.back().first;
    }
    stage_course_floor done() {
        // Falling well below the lowest piece is out.
        f32 lowest = 0;
        // The collision's reference sphere must hold every piece: the ball
        // is tested against a group only inside it, and the demo floors lie
        // far from the origin.
        f32 reach = 40;
        for (const stage_course_piece& p : f.pieces) {
            lowest = std::min({lowest, p.y0, p.y1});
            for (f32 x : {p.x0, p.x1})
                for (f32 z : {p.z0, p.z1})
                    for (f32 y : {p.y0, p.y1})
                        reach = std::max(reach, std::sqrt(x * x + y * y + z * z) + 2);
        }
        f.stage.fallout_height = lowest - 10;
        stage_group_desc& g0 = f.stage.groups[0];
        g0.ref_points.push_back({{0, 0, 0}, reach});
        char name[32];
        for (u32 g = 0; g < f.stage.groups.size(); ++g) {
            std::snprintf(name, sizeof name, "st%03d_g%u", f.id, g);
            f.stage.model_defs.push_back({0, {{name, 0}}});
            f.stage.groups[g].models.push_back(g);
        }
        return f;
    }
};
