// The demo disc's replays, written from scripted rolls on the demo course's
// floors: the ball waits at the start, speeds up along the floor's line
// (x = 0, towards -z) to a steady pace, goes through the goal and rolls on
// for the 90 ticks a recording keeps after it; one roll drifts off the side
// of a narrow bridge and falls. Everything follows from the floor layouts,
// so the files come out the same on every build.
#include "replay/replay_writer.h"
#include "stage/stage_course.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 BALL_RADIUS = 0.5f;
constexpr s16 TIME_LIMIT = 3000;    // 60 s at 50 ticks a second
constexpr s32 AFTER_GOAL = 90;      // the delayed stop after a goal
constexpr s32 FALL_TICKS = 60;      // a fall is watched this long
constexpr f32 ACCELERATION = 0.004f; // units per tick per tick
constexpr f32 LEAN = 0x600;          // the tilt while speeding up, 1/65536 turns

struct roll_plan {
    s32 stage;
    s32 wait;   // ticks standing at the start
    f32 pace;   // top speed, units per tick
    f32 drift;  // sideways units per unit rolled (0: straight)
    bool falls; // leaves the floor instead of reaching the goal
};

// The floor's height under (x, z): the highest piece of group 0 there, or
// nothing (off the floor).
bool floor_height(const stage_course_floor& f, f32 x, f32 z, f32* y) {
    bool found = false;
    for (const stage_course_piece& p : f.pieces) {
        if (p.group != 0 || x < p.x0 || x > p.x1 || z < p.z0 || z > p.z1) continue;
        const f32 h = p.y0 + (p.y1 - p.y0) * (z - p.z0) / (p.z1 - p.z0);
        if (!found || h > *y) *y = h;
        found = true;
    }
    return found;
}

replay_demo_file roll(const roll_plan& plan, u32 number) {
    const stage_course_floor f = stage_course_make(plan.stage);
    const f32 goal_z = f.stage.groups[0].goals.at(0).pos[2];
    replay_desc d;
    d.stage_id = u16(plan.stage);
    d.time_limit = TIME_LIMIT;
    // The floor byte is the course's floor number, from 1, as the recorder
    // writes it.
    d.floor = u8(std::find(stage_course_ids.begin(), stage_course_ids.end(), plan.stage) -
                 stage_course_ids.begin() + 1);
    f32 x = f.stage.start.pos[0], z = f.stage.start.pos[2];
    f32 y = f.stage.start.pos[1];
    f32 speed = 0.0f, rolled = 0.0f, fall_speed = 0.0f;
    s32 goal_tick = -1, off_tick = -1;
    for (s32 tick = 0;; ++tick) {
        if (tick >= plan.wait) {
            const bool after = goal_tick >= 0;
            speed = after ? std::max(0.0f, speed - ACCELERATION)
                          : std::min(plan.pace, speed + ACCELERATION);
        }
        z -= speed;
        x += speed * plan.drift;
        rolled += speed;
        f32 ground = 0.0f;
        const bool on_floor = off_tick < 0 && floor_height(f, x, z, &ground);
        if (on_floor) {
            y = ground + BALL_RADIUS;
        } else {
            if (off_tick < 0) off_tick = tick;
            fall_speed += 0.02f;
            y -= fall_speed;
        }
        replay_ball_frame b{};
        b.position[0] = x;
        b.position[1] = y;
        b.position[2] = z;
        // Rolling towards -z turns the ball backwards about x.
        const f64 turns = f64(rolled) / (2.0 * M_PI * BALL_RADIUS);
        b.rotation[0] = s16(-s32(std::fmod(turns, 1.0) * 65536.0));
        b.direction[1] = on_floor ? 32767 : 0;
        b.flags = on_floor ? 1u : 0u;
        b.impact_speed = on_floor ? 0.0f : fall_speed;
        d.ball.push_back(b);
        const bool speeding = tick >= plan.wait && goal_tick < 0 && speed < plan.pace;
        const f32 lean = goal_tick >= 0 ? 0.0f : speeding ? LEAN : LEAN * 0.5f * (speed > 0);
        d.tilt.push_back({s16(-lean), s16(-lean * plan.drift)});
        if (goal_tick < 0 && !plan.falls && z <= goal_z) {
            goal_tick = tick;
            d.end_clock = s16(TIME_LIMIT - tick - 1);
            d.goal_velocity[2] = -speed;
        }
        if (goal_tick >= 0 && tick >= goal_tick + AFTER_GOAL) break;
        if (off_tick >= 0 && tick >= off_tick + FALL_TICKS) {
            d.end_clock = s16(TIME_LIMIT - off_tick - 1);
            break;
        }
    }
    d.flags = REPLAY_FLAG_RATE_50 | REPLAY_FLAG_WHOLE |
              (plan.falls ? REPLAY_FLAG_FALL_OUT : REPLAY_FLAG_GOAL);
    d.stage_frame = u32(d.ball.size());
    d.demo_priority = 1.0f;
    return {replay_file_name(d.stage_id, number, d.flags), replay_write(d)};
}

} // namespace

std::vector<replay_demo_file> replay_demo_files() {
    const roll_plan plans[] = {
        {331, 60, 0.10f, 0.0f, false}, {332, 40, 0.09f, 0.0f, false},
        {335, 50, 0.08f, 0.0f, false}, {337, 70, 0.09f, 0.0f, false},
        {333, 40, 0.08f, 0.09f, true},
    };
    std::vector<replay_demo_file> files;
    u32 number = 0;
    for (const roll_plan& p : plans)
        files.push_back(roll(p, number++));
    return files;
}
