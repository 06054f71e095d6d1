/*
 * Turns stick input, recorded tilts or key tables into a gravity direction for each player's world
 * record, then derives the single global_gravity from those records. world_main picks the source
 * by the record's state, and the start states pass on to their running states by themselves. In
 * play, world_tilt_update chooses between following the stick and easing back to level. The mtx_a
 * calls share one current matrix, so the calls that build it and the transform that uses it must
 * stay together.
 */
#include "stage/world.h"

#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/replay_view.h"

#include <cmath>

// Read only when a world passes through WORLD_START, so a later change has no effect until the
// next start.
f32 world_fight_tilt_factor = 1.0f;
s16 world_info_view_angle[2];
s16 (*world_camera_yaw_hook)(s32 player);
void (*world_demo_tilt_hook)(world* w);

// The info screen's sweep over the stage: level for four seconds, then a
// slow lean forward that deepens to a steep look down and comes back level.
const keyframe_row world_info_x_table[] = {
    {0, 0, 0, 0},        {240, 0, 0, 0},      {300, -478, 0, 0},       {480, -382, 0, 0},
    {540, -382, 0, 0},   {720, -510, 0, 0},   {840, -640, 0, 0},       {960, -768, 0, 0},
    {1080, -896, 0, 0},  {1200, -1024, 0, 0}, {1320, -1280, 0, 0},     {1440, -1536, 0, 0},
    {1560, -1792, 0, 0}, {1680, -2048, 0, 0}, {1800, -2304, 0, 0},     {1920, -2560, 0, 0},
    {2040, -2816, 0, 0}, {2160, -3072, 0, 0}, {2280, -3328, 0, 0},     {2400, -3456, 0, 0},
    {2520, -3584, 0, 0}, {2640, -3712, 0, 0}, {2760, -3840, 0, 0},     {2880, -3968, 0, 0},
    {3060, -4096, 0, 0}, {3240, -4352, 0, 0}, {3420, -4608, 0, 0},     {3600, -4864, 0, 0},
    {3780, -5120, 0, 0}, {3960, -5376, 0, 0}, {4140, -5632, 0, 0},     {4320, -5888, 0, 0},
    {4510, -6144, 0, 0}, {4520, -6144, 0, 0}, {4700, -4096, 0, 0},     {4880, -2048, 0, 0},
    {5020, -1024, 0, 0}, {5160, 0, 0, 0},     {KEYFRAME_END, 0, 0, 0},
};
// Both tables come back to 0 at frame 5160, which is 86 seconds at 60 a second, the length
// info_screen_tilt counts from.
const keyframe_row world_info_z_table[] = {
    {0, 0, 0, 0},        {540, 0, 0, 0},      {660, -768, 0, 0},   {780, 0, 0, 0},
    {1200, 512, 0, 0},   {1680, 768, 0, 0},   {2160, 0, 0, 0},     {2640, -512, 0, 0},
    {3000, -768, 0, 0},  {3360, 0, 0, 0},     {3720, 768, 0, 0},   {3960, 1024, 0, 0},
    {4260, 1408, 0, 0},  {4420, 1408, 0, 0},  {4450, -3584, 0, 0}, {4510, -3584, 0, 0},
    {4600, -2560, 0, 0}, {4700, -1536, 0, 0}, {4800, -768, 0, 0},  {4900, -384, 0, 0},
    {5000, -128, 0, 0},  {5080, -64, 0, 0},   {5160, 0, 0, 0},     {KEYFRAME_END, 0, 0, 0},
};

namespace {

constexpr u64 BALL_GOAL = 0x1000;
constexpr u8 BALL_MODE_EASE = 23;
constexpr u32 INFO_REPLAY_CLOCK = 0x10;

bool debug_held() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

s16 camera_yaw(s32 player) {
    return world_camera_yaw_hook ? world_camera_yaw_hook(player) : 0;
}

f32 clamp_unit(f32 v) {
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

// Everything but the player number is reset, state and max_tilt included, so a caller must set
// those afterwards.
void level(world* w) {
    s8 player = w->player;
    *w = {};
    w->player = player;
    w->gravity = {0.0f, -1.0f, 0.0f};
    w->up = {0.0f, 1.0f, 0.0f};
}

// Gravity turned by the inverse of Rx(x) Rz(z), or of Rz(z) Rx(x).
void gravity_from_xz(world* w, s16 x, s16 z, bool z_first) {
    // The order matters only when both angles are non-zero. For x = 4096 (22.5 degrees) and z = 0
    // either way gives about (0, -0.92, 0.38).
    if (z_first) {
        mtx_a_from_rot_z(z);
        mtx_a_rotate_x(x);
    } else {
        mtx_a_from_rot_x(x);
        mtx_a_rotate_z(z);
    }
    mtx_a_rigid_inv_tf_vec_xyz(&w->gravity, 0.0f, -1.0f, 0.0f);
}

// What (0, 1, 0) becomes under Ry(yaw) Rx(ax) Rz(az).
vec3 tilted_up(s16 yaw, s16 ax, s16 az) {
    mtx_a_from_rot_y(yaw);
    mtx_a_rotate_x(ax);
    mtx_a_rotate_z(az);
    vec3 v;
    mtx_a_tf_vec_xyz(&v, 0.0f, 1.0f, 0.0f);
    return v;
}

// Moves a fifth of the way: 1000 towards 0 gives 800. The s16 difference wraps, so the turn goes
// the short way round. Truncation lets a fall to 0 finish (1 becomes 0), but a climb stops a few
// units short: 96 towards 100 stays at 96.
s16 ease(s16 angle, s16 target) {
    return s16(s32(f32(angle) + 0.2f * f32(s16(target - angle))));
}

// The stick gives a target up vector relative to the camera's yaw, and w->up moves a fifth of the
// way to it each tick. Tilt angles and gravity are both read from that smoothed vector, not from
// the stick.
void stick_tilt(world* w) {
    w->prev_tilt_x = w->tilt_x;
    w->prev_tilt_z = w->tilt_z;
    s32 player = w->player;
    s32 pad = player_pad_map[player];
    f32 sx = 0.0f, sy = 0.0f;
    if (pad >= 0 && pad < PAD_COUNT) {
        // A stick value of 60 already gives full tilt, and 30 gives half. With no valid pad both
        // axes stay 0 and the world eases to level.
        sx = clamp_unit(f32(pad_records[pad].current.stick_x) / 60.0f);
        sy = clamp_unit(f32(-pad_records[pad].current.stick_y) / 60.0f);
    }
    s16 k = s16(s32(ANG_UNITS_PER_DEGREE * w->max_tilt));
    s16 ax = s16(s32(sy * f32(k)));
    s16 az = s16(s32(-sx * f32(k)));
    vec3 v = tilted_up(camera_yaw(player), ax, az);
    vec3 s = {w->up.x + 0.2f * (v.x - w->up.x), w->up.y + 0.2f * (v.y - w->up.y),
              w->up.z + 0.2f * (v.z - w->up.z)};
    // s is not yet of unit length here, which does no harm because ang_atan2 depends only on the
    // ratio of its arguments.
    w->tilt_x = ang_atan2(s.z, s.y);
    w->tilt_z = s16(-ang_atan2(s.x, std::sqrt(s.y * s.y + s.z * s.z)));
    w->up = s;
    vec_normalize_len(&w->up);
    // The rotation from the y axis to the new up needs a unit vector, hence the normalising first.
    // Its inverse then turns straight-down gravity into the tilted world.
    quat q;
    const vec3 y_axis = {0.0f, 1.0f, 0.0f};
    quat_from_two_dirs(&q, &y_axis, &w->up);
    mtx_a_from_quat(&q);
    mtx_a_rigid_inv_tf_vec_xyz(&w->gravity, 0.0f, -1.0f, 0.0f);
}

void ease_back(world* w) {
    w->tilt_x = ease(w->tilt_x, 0);
    w->tilt_z = ease(w->tilt_z, 0);
    // Up goes level at once while the angles ease, so stick_tilt starts from level when it takes
    // over again.
    w->up = {0.0f, 1.0f, 0.0f};
    gravity_from_xz(w, w->tilt_x, w->tilt_z, false);
}

void info_screen_tilt(world* w) {
    w->prev_tilt_x = w->tilt_x;
    w->prev_tilt_z = w->tilt_z;
    s32 t = mode.timer;
    // The timer is turned into elapsed frames at 60 a second, the unit of the tables. At 50 ticks
    // a second, t = 1700 gives 2600 ticks, or frame 3120.
    f32 big_t = f32(86 * tick_rate - t);
    f32 f = tick_rate == 60 ? big_t : 60.0f * big_t / tick_rate_f;
    s16 ax = s16(s32(keyframe_lookup(world_info_x_table, f)));
    s16 az = s16(s32(keyframe_lookup(world_info_z_table, f)));
    // These are the raw table angles, before the camera yaw and the easing below.
    world_info_view_angle[0] = ax;
    world_info_view_angle[1] = az;
    s16 offset = 0;
    // The windows compare raw timer ticks, so each tick rate needs its own set.
    if (tick_rate == 50) {
        if (t >= 1700 && t < 1751) {
            offset = -3000;
        } else if (t >= 450 && t < 550) {
            offset = 1000;
        } else if (t >= 100 && t < 450) {
            offset = 2000;
        }
    } else if (t >= 648 && t < 951) {
        offset = 600;
    } else if (t >= 541 && t < 648) {
        offset = 4000;
    } else if (t >= 100 && t < 541) {
        offset = 2000;
    }
    vec3 v = tilted_up(s16(camera_yaw(w->player) + offset), ax, az);
    s16 a1 = ang_atan2(v.z, v.y);
    s16 a2 = ang_atan2(v.x, std::sqrt(v.z * v.z + v.y * v.y));
    w->tilt_x = ease(w->tilt_x, a1);
    w->tilt_z = ease(w->tilt_z, s16(-a2));
    gravity_from_xz(w, w->tilt_x, w->tilt_z, false);
}

void recorded_tilt(const world* w, s16 out[2]) {
    // Zeroed first so that a missing reader counts as a level recording.
    out[0] = out[1] = 0;
    if (replay_view.get_tilt)
        replay_view.get_tilt(replay_playback.slot[w->player & 3], out, replay_playback.position);
}

// The stored tilt decays to level by a quarter a tick while gravity takes the recorded angles
// directly, so the two do not match here. The shift rounds down: 100 becomes 75 and 1 becomes 0,
// but -3 stays at -3.
void replay_tilt(world* w) {
    if (debug_held()) return;
    s16 rec[2];
    recorded_tilt(w, rec);
    w->tilt_x = s16(w->tilt_x + (s16(-w->tilt_x) >> 2));
    w->tilt_z = s16(w->tilt_z + (s16(-w->tilt_z) >> 2));
    if (info.flags & INFO_REPLAY_CLOCK) {
        gravity_from_xz(w, rec[0], rec[1], false);
    } else {
        w->gravity = {0.0f, -1.0f, 0.0f};
    }
}

// Here the stored tilt follows the recording by a quarter of the gap each tick, and gravity is
// built from that eased tilt.
void replay_eased_tilt(world* w) {
    if (debug_held()) return;
    s16 rec[2];
    recorded_tilt(w, rec);
    w->tilt_x = s16(w->tilt_x + (s16(rec[0] - w->tilt_x) >> 2));
    w->tilt_z = s16(w->tilt_z + (s16(rec[1] - w->tilt_z) >> 2));
    gravity_from_xz(w, w->tilt_x, w->tilt_z, false);
}

void single_axis_tilt(world* w) {
    if (debug_held()) return;
    s32 pad = player_pad_map[w->player & 3];
    f32 sx = 0.0f;
    if (pad >= 0 && pad < PAD_COUNT) {
        sx = clamp_unit(f32(pad_records[pad].current.stick_x) / 60.0f);
    }
    s16 target = s16(s32(4096.0f * -sx));
    // Easing and then scaling by 0.8 holds the tilt well below the target: from 0 towards 4096 it
    // goes to 819, then 655, and settles near 1820.
    w->tilt_z = ease(w->tilt_z, target);
    w->tilt_z = s16(s32(f32(w->tilt_z) * 0.8f));
    gravity_from_xz(w, w->tilt_x, w->tilt_z, true);
}

bool multi_player_gravity() {
    s32 k = mode.game_kind;
    return k == GAME_KIND_COMPETITION || k == GAME_KIND_RACE || k == GAME_KIND_FIGHT;
}

bool slot_active(u8 status) {
    return status != 0 && status != 4;
}

} // namespace

void world_init() {
    for (s32 i = 0; i < WORLD_COUNT; ++i) {
        world_records[i] = {};
        // Set before level, which carries the player number over its own reset.
        world_records[i].player = s8(i);
        level(&world_records[i]);
    }
    global_gravity = {0.0f, -1.0f, 0.0f};
}

void world_main() {
    const u8* status = pool_table[POOL_PLAYER].status;
    for (s32 i = 0; status && i < WORLD_COUNT; ++i) {
        if (!slot_active(status[i])) continue;
        world* w = &world_records[i];
        w->player = s8(i);
        switch (w->state) {
        case WORLD_START:
            // Must come first, because it would wipe the max_tilt and state set below.
            level(w);
            w->max_tilt = WORLD_MAX_TILT;
            if (mode.game_kind == GAME_KIND_FIGHT) w->max_tilt *= world_fight_tilt_factor;
            w->state = WORLD_PLAY;
            break;
        case WORLD_PLAY:
            world_tilt_update(w);
            break;
        // A start state does the same work as its running state in the same tick, so no tick is
        // lost on the change.
        case WORLD_REPLAY_START:
            w->state = WORLD_REPLAY;
            replay_tilt(w);
            break;
        case WORLD_REPLAY:
            replay_tilt(w);
            break;
        case WORLD_REPLAY_EASED_START:
            w->state = WORLD_REPLAY_EASED;
            replay_eased_tilt(w);
            break;
        case WORLD_REPLAY_EASED:
            replay_eased_tilt(w);
            break;
        case WORLD_SINGLE_AXIS_START:
            w->state = WORLD_SINGLE_AXIS;
            single_axis_tilt(w);
            break;
        case WORLD_SINGLE_AXIS:
            single_axis_tilt(w);
            break;
        default:
            break;
        }
        // Counted down after the update, so a countdown of 1 still gives one tick of easing back.
        if (w->countdown > 0) --w->countdown;
    }
    // Shared play uses the direction of the summed gravities, so opposite leans cancel: (0.38,
    // -0.92, 0) and (-0.38, -0.92, 0) give straight down.
    if (multi_player_gravity()) {
        vec3 sum = {0.0f, 0.0f, 0.0f};
        for (s32 i = 0; status && i < WORLD_COUNT; ++i) {
            if (!slot_active(status[i])) continue;
            vec_add(&sum, &world_records[i].gravity, &sum);
        }
        vec_normalize_len(&sum);
        global_gravity = sum;
    } else {
        global_gravity = world_records[mode.current_player & 3].gravity;
    }
}

void world_dest(s32) {
    const u8* status = pool_table[POOL_PLAYER].status;
    for (s32 i = 0; status && i < WORLD_COUNT; ++i) {
        // Narrower than slot_active: only slots with status 2 are reset, and other records keep
        // their tilt.
        if (status[i] != 2) continue;
        s8 player = world_records[i].player;
        world_records[i] = {};
        world_records[i].player = player;
        world_records[i].gravity.y = -1.0f;
    }
    global_gravity = {0.0f, -1.0f, 0.0f};
}

void world_tilt_update(world* w) {
    if (debug_held()) return;
    // In this mode the stick is never read. Sub modes other than these two leave the record as it
    // is.
    if (main_mode == MD_ADV) {
        if (sub_mode == SMD_ADV_DEMO_MAIN) {
            if (world_demo_tilt_hook) world_demo_tilt_hook(w);
        } else if (sub_mode == SMD_ADV_INFO_MAIN) {
            info_screen_tilt(w);
        }
        return;
    }
    const ball& b = ball_pool[w->player & 3];
    // Any one of these conditions takes control from the stick, and the tilt then eases to level.
    bool ease = (b.flags & BALL_GOAL) || w->countdown > 0 ||
                (b.mode == BALL_MODE_EASE && b.sub_mode >= 4) || b.sub_mode == 1;
    if (ease) {
        ease_back(w);
    } else {
        stick_tilt(w);
    }
}
