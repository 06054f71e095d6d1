// The STAGE event and the collision-group animation.
#include "stage/stage_event.h"

#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "stage/stage_curve.h"
#include "stage/stage_draw.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "world/replay_view.h"

#include <cmath>
#include <cstring>

// The clock shared by the whole stage: frame is the running tick count, and clock is the value the
// fog and light animations read in stage_main.
stage_state_record stage_state;

namespace {

constexpr u32 INFO_COUNTDOWN_CLOCK = 0x100;
constexpr u32 INFO_REPLAY_CLOCK = 0x10;

bool debug_held() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

bool replay_playing() {
    return (info.flags & INFO_REPLAY_CLOCK) != 0;
}

// Signed ticks to add per update; a stopped group, or a state not listed, stands still.
s32 frame_step(u32 state) {
    switch (state & GROUP_PLAY_STATE_MASK) {
    case GROUP_PLAY:
        return 1;
    case GROUP_REVERSE:
        return -1;
    case GROUP_FAST_FORWARD:
        return 2;
    case GROUP_FAST_REVERSE:
        return -2;
    default:
        return 0;
    }
}

// The countdown before the start: 6 seconds of ticks less the mode timer.
s32 countdown_frames() {
    s32 f = 6 * tick_rate - mode.timer;
    // At 60 ticks a second, timer 100 gives 260 and timer 400 is held at 0 instead of going
    // negative.
    return f < 0 ? 0 : f;
}

f32 loop_wrap(f32 time, const coli_header& h) {
    return stage_loop_wrap(time, h.loop_start, h.loop_end);
}

// The curves are the file's: any float may come. An angle wraps as it
// would for a value in range, and one that is no number stays level.
s16 degrees_to_angle(f32 degrees) {
    const f32 units = ANG_UNITS_PER_DEGREE * degrees;
    if (!std::isfinite(units)) return 0;
    // Going through s64 matters, because a float beyond the s16 range can't be converted directly.
    // 450 degrees wraps to 0x4000; 270 degrees gives 49152, which becomes -16384, the same
    // direction.
    return s16(s64(std::fmod(units, 65536.0f)));
}

// The group's curves at time t: rotations and translations move on, the
// previous translation trailing by the conveyor's move of one tick.
void apply_curves(coli_group_state& s, const coli_header& h, f32 t) {
    // The group must have an animation. An axis without keys keeps both its current and previous
    // values. The previous rotation is whatever the last call left, so calling this twice for one
    // tick changes the motion that build_matrices sees.
    const group_anim* a = h.anim.get();
    for (s32 k = 0; k < 3; ++k) {
        if (!stage_curve_has_keys(a->rot[k])) continue;
        s.prev_rot[k] = s.rot[k];
        s.rot[k] = degrees_to_angle(stage_curve_value(a->rot[k], t));
    }
    for (s32 k = 0; k < 3; ++k) {
        if (!stage_curve_has_keys(a->pos[k])) continue;
        // The conveyor speed is per sixtieth of a second, so at 120 ticks a second each tick takes
        // half of it.
        s.prev_pos[k] = s.pos[k] - 60.0f * h.conveyor[k] / tick_rate_f;
        s.pos[k] = stage_curve_value(a->pos[k], t);
    }
}

// Both poses are built through matrix A, which is overwritten. Call it after apply_curves so that
// the pair describes one tick's motion.
void build_matrices(coli_group_state& s, const coli_header& h) {
    stage_group_pose_matrix(h, s.pos, s.rot, &s.current);
    stage_group_pose_matrix(h, s.prev_pos, s.prev_rot, &s.previous);
}

void stage_895_setup() {
    if (sub_mode != SMD_GAME_PLAY_INIT) return;
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        // At 60 ticks a second this is frame 150, or 2.5 seconds in. It is set before the groups'
        // clocks step, so the same update already plays from there.
        if (stage_def->groups[i].anim) coli_group_states[i].frame = 3 * tick_rate - 30;
    }
}

// Rebuilds a group from the recording instead of stepping it. Each counter pair holds the play
// state and the frame. Positions count backwards, so p - 1 is the newer sample and p the older.
void replay_group(u32 index, coli_group_state& s, const coli_header& h) {
    s32 slot = replay_playback_slot();
    f32 p = replay_playback.position;
    f32 newer[2] = {}, older[2] = {};
    if (replay_view.get_counter) {
        replay_view.get_counter(slot, s32(index), newer, p - 1.0f);
        replay_view.get_counter(slot, s32(index), older, p);
    }
    f32 time_new = newer[1] / tick_rate_f;
    f32 time_old = older[1] / tick_rate_f;
    if (!(h.flags & COLI_GROUP_ONE_SHOT)) {
        time_new = loop_wrap(time_new, h);
        time_old = loop_wrap(time_old, h);
    }
    s.play_state = u32(s64(newer[0]));
    s.frame = s32(newer[1]);
    // The older pose goes first so that the second call shifts its rotation into prev_rot. In the
    // other order the group would appear to turn backwards.
    apply_curves(s, h, time_old);
    s.time = time_new;
    apply_curves(s, h, time_new);
    build_matrices(s, h);
}

// Carries each group's first reference point from its rest place to where the current matrix puts
// it, so it has to run after the matrices are up to date. Matrix A is overwritten.
void fill_ref_points() {
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        const coli_header& h = stage_def->groups[i];
        if (!h.ref_points.count) continue;
        coli_group_state& s = coli_group_states[i];
        mtx_a_from_mtx(&s.current);
        vec3 p;
        const f32* q = h.ref_points.items[0].point;
        mtx_a_tf_point_xyz(&p, q[0], q[1], q[2]);
        s.ref_point[0] = p.x;
        s.ref_point[1] = p.y;
        s.ref_point[2] = p.z;
    }
}

bool stage_loaded() {
    return stage_def && coli_group_states;
}

} // namespace

// Maps time 0 to the loop's start, not to itself. With a loop from 2 to 5, t = 7 leaves 1 and
// gives 3, and t = -1 gives 4, because floor rounds down for negative times. An empty loop returns
// its start and avoids dividing by zero.
f32 stage_loop_wrap(f32 t, f32 start, f32 end) {
    f32 length = end - start;
    if (length == 0.0f) return start;
    return start + (t - length * std::floor(t / length));
}

// The model is stored in its rest pose, so the chain first takes away the origin and rest
// rotation, then applies the current ones. With pos at the origin and rot at rest, everything
// cancels to the identity. The two x turns sit side by side and are merged into one.
void stage_group_pose_matrix(const coli_header& h, const f32 pos[3], const s16 rot[3], mtx* out) {
    mtx_a_from_translate(pos[0], pos[1], pos[2]);
    mtx_a_rotate_z(rot[2]);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_x(s16(rot[0] - h.rest_rot[0]));
    mtx_a_rotate_y(s16(-h.rest_rot[1]));
    mtx_a_rotate_z(s16(-h.rest_rot[2]));
    mtx_a_translate_neg(h.origin[0], h.origin[1], h.origin[2]);
    mtx_a_to_mtx(out);
}

void stage_init() {
    stage_hook_fn hook = stage_state.hook; // a module's hook outlives a restart
    stage_state = {};
    stage_state.hook = hook;
    stage_blur_find();
    // Minus one means no fog animation: stage_main runs it for kinds of zero and up.
    stage_fog_anim_kind = -1;
    if (!stage_loaded()) return;
    for (u32 i = 0; i < stage_def->group_model_defs.count; ++i) {
        if (stage_def->group_model_defs.items[i]->flags & STAGE_MODEL_LATE) {
            stage_state.flags |= STAGE_HAS_LATE_MODELS;
        }
    }
    // The state is cleared before the handlers start, so whatever their init writes into it
    // survives. The handler pointers themselves are kept through the clearing.
    stage_group_state_init();
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        stage_group_handler* h = coli_group_states[i].handler;
        if (h) h->init(h, 0);
    }
}

// One tick of the stage. The clock is chosen first, then groups move, the hook runs, shapes
// update, and reference points follow the finished matrices. A debug pause skips all of it,
// leaving the frame count where it was.
void stage_main() {
    if (debug_held()) return;
    if (info.flags & INFO_COUNTDOWN_CLOCK) {
        stage_state.clock = f32(countdown_frames());
        // Holds the count one short of the countdown's length. At 60 ticks a second it is 359, and
        // the increment at the end makes it 360, so normal play picks up where the countdown's
        // clock ends.
        stage_state.frame = u32(6 * tick_rate - 1);
    } else if (replay_playing()) {
        stage_state.clock =
            replay_view.stage_frame
                ? replay_view.stage_frame(replay_playback_slot(), replay_playback.position)
                : 0.0f;
        stage_state.frame = u32(s64(stage_state.clock));
    } else {
        stage_state.clock = f32(stage_state.frame);
    }
    stage_anim_update();
    if (stage_state.hook) stage_state.hook();
    stage_shapes_update();
    if (stage_loaded()) fill_ref_points();
    if (stage_fog_anim_kind >= 0) stage_fog_anim(stage_state.clock);
    if (stage_light_anim_flag) stage_light_anim(stage_state.clock);
    // Either flag stops the stage clock, though the groups' own clocks treat the two differently.
    if (!(stage_state.flags & (STAGE_CLOCK_HELD | STAGE_CLOCK_FROZEN))) ++stage_state.frame;
}

void stage_dest(s32) {
    stage_fog_anim_kind = -1;
    stage_light_anim_flag = 0;
    stage_fog_select();
}

void stage_anim_update() {
    if (!stage_loaded()) return;
    f32 time_factor = 1.0f;
    s32 frame_factor = 1;
    if (stage_id == 895) {
        if (info.flags & INFO_COUNTDOWN_CLOCK) {
            // Zero factors pin the groups of this stage to time 0 for the whole countdown.
            time_factor = 0.0f;
            frame_factor = 0;
        }
        stage_895_setup();
    }
    bool playback = replay_playing();
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        const coli_header& h = stage_def->groups[i];
        if (!h.anim) continue;
        coli_group_state& s = coli_group_states[i];
        // Playback is handled before the stop test because the recorded state replaces the live
        // one, and a group stopped now may have been moving then.
        if (playback) {
            replay_group(i, s, h);
            continue;
        }
        if ((s.play_state & GROUP_PLAY_STATE_MASK) == GROUP_STOP) continue;
        // The clock steps s.frame and may stop a one-shot group; the pose is still built below, so
        // the final position is reached before later updates skip it.
        f32 t = stage_group_clock(&s, &h) * time_factor;
        s.frame *= frame_factor;
        s.time = t;
        apply_curves(s, h, t);
        build_matrices(s, h);
    }
    // Handlers run after every curve has been applied, so one that looks at another group finds it
    // already moved for this tick.
    if (stage_group_handler_count > 0) {
        for (u32 i = 0; i < stage_def->group_count; ++i) {
            stage_group_handler* hd = coli_group_states[i].handler;
            if (!hd) continue;
            if (playback) {
                hd->replay(hd, replay_playback_slot(), replay_playback.position);
            } else {
                hd->tick(hd);
            }
        }
    }
    if (stage_id == 5 || stage_id == 209) stage_group_spin_pair();
}

// Returns the group's time in seconds. During the countdown, while the view event is idle, the
// frame is derived afresh from the mode timer; otherwise it is stepped by the play state. Looping
// groups wrap the result, and one-shot groups return it as it is.
f32 stage_group_clock(coli_group_state* s, const coli_header* h) {
    bool one_shot = h->flags & COLI_GROUP_ONE_SHOT;
    u32 state = s->play_state & GROUP_PLAY_STATE_MASK;
    f32 time;
    if ((info.flags & INFO_COUNTDOWN_CLOCK) && event_get_state(EVENT_VIEW) == STAT_NULL) {
        s32 f = countdown_frames();
        switch (state) {
        case GROUP_STOP:
            time = 0.0f;
            break;
        case GROUP_REVERSE:
            s->frame = f;
            time = f32(-f) / tick_rate_f;
            break;
        case GROUP_FAST_FORWARD:
            s->frame = 2 * f;
            time = f32(2 * f) / tick_rate_f;
            break;
        case GROUP_FAST_REVERSE:
            s->frame = -2 * f;
            time = f32(-2 * f) / tick_rate_f;
            break;
        default:
            s->frame = f;
            time = f32(f) / tick_rate_f;
            break;
        }
    } else {
        // Held skips both the step and the end check; frozen skips the step alone, so a one-shot
        // group past its bound is still pulled back and stopped.
        if (!(stage_state.flags & STAGE_CLOCK_HELD)) {
            if (!(stage_state.flags & STAGE_CLOCK_FROZEN)) s->frame += frame_step(state);
            if (one_shot) {
                // The bounds count 60 frames a second whatever the tick rate.
                s32 end = math_trunc_s32(60.0f * h->loop_end);
                s32 start = math_trunc_s32(60.0f * h->loop_start);
                bool forward = state == GROUP_PLAY || state == GROUP_FAST_FORWARD;
                bool backward = state == GROUP_REVERSE || state == GROUP_FAST_REVERSE;
                // With bounds of 90 and 240, a forward group reaching 241 is set to 240 and
                // stopped, and a backward one reaching 89 is set to 90.
                if ((forward && s->frame > end) || (backward && s->frame < start)) {
                    s->frame = forward ? end : start;
                    s->play_state = (s->play_state & ~GROUP_PLAY_STATE_MASK) | GROUP_STOP;
                }
            }
        }
        time = f32(s->frame) / tick_rate_f;
    }
    if (one_shot) return time;
    return loop_wrap(time, *h);
}

void stage_group_set_state(s32 anim_id, u32 play_state) {
    if (!stage_loaded()) return;
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        const coli_header& h = stage_def->groups[i];
        if (h.anim_id != anim_id) continue;
        coli_group_state& s = coli_group_states[i];
        bool stopped = (s.play_state & GROUP_PLAY_STATE_MASK) == GROUP_STOP;
        bool forward = play_state == GROUP_PLAY || play_state == GROUP_FAST_FORWARD;
        // Starting a stopped one-shot forward rewinds it to its beginning. Starting it in reverse
        // keeps the frame, so it runs back from where it stopped.
        if ((h.flags & COLI_GROUP_ONE_SHOT) && stopped && forward) {
            s.frame = math_trunc_s32(60.0f * h.loop_start);
        }
        // Bits outside the mask are kept. On a stop, the previous matrix must be made equal here:
        // stage_anim_update skips stopped groups, so the last tick's motion would otherwise
        // remain.
        s.play_state =
            (s.play_state & ~GROUP_PLAY_STATE_MASK) | (play_state & GROUP_PLAY_STATE_MASK);
        // A stopped group carries nothing.
        if ((play_state & GROUP_PLAY_STATE_MASK) == GROUP_STOP) s.previous = s.current;
    }
}

// Gives 1 when every group with this id is in the given state, and also when there is no such
// group or no stage. The argument is compared unmasked, so pass a bare play state.
s32 stage_group_find(s32 anim_id, u32 play_state) {
    if (!stage_loaded()) return 1;
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        if (stage_def->groups[i].anim_id != anim_id) continue;
        if ((coli_group_states[i].play_state & GROUP_PLAY_STATE_MASK) != play_state) return 0;
    }
    return 1;
}

// One or more turns the mask on, anything less turns it off. The index is stored either way, cut
// to 8 bits.
void stage_draw_mask_set(s32 n) {
    if (n >= 1) {
        stage_state.flags |= STAGE_DRAW_MASK_ON;
    } else {
        stage_state.flags &= ~STAGE_DRAW_MASK_ON;
    }
    stage_state.draw_mask_index = u8(n);
}

void stage_coli_mask_set(s32 n) {
    if (n >= 1) {
        stage_state.flags |= STAGE_COLI_MASK_ON;
    } else {
        stage_state.flags &= ~STAGE_COLI_MASK_ON;
    }
    stage_state.coli_mask_index = u8(n);
}

// Returns the old hook so that the caller can chain to it or put it back.
stage_hook_fn stage_hook_swap(stage_hook_fn hook) {
    stage_hook_fn old = stage_state.hook;
    stage_state.hook = hook;
    return old;
}

void stage_group_state_init() {
    if (!stage_loaded()) return;
    f32 per_tick = 60.0f / tick_rate_f;
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        const coli_header& h = stage_def->groups[i];
        coli_group_state& s = coli_group_states[i];
        stage_group_handler* handler = s.handler;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        // The handler was attached before this reset and has to outlive the clearing.
        s.handler = handler;
        for (s32 k = 0; k < 3; ++k) {
            s.pos[k] = h.origin[k];
            s.prev_pos[k] = h.origin[k] - per_tick * h.conveyor[k];
            s.rot[k] = s.prev_rot[k] = h.rest_rot[k];
        }
        mtx_identity(&s.current);
        mtx_identity(&s.previous);
        // With the current matrix at identity, a previous one set back by a conveyor step
        // describes the belt's motion. Groups without an animation never have these rebuilt by
        // stage_anim_update, so their belts rely on this.
        for (s32 k = 0; k < 3; ++k)
            s.previous[3][k] = -per_tick * h.conveyor[k];
        if (h.ref_points.count) {
            std::memcpy(s.ref_point, h.ref_points.items[0].point, sizeof s.ref_point);
            s.radius = h.ref_points.items[0].radius;
        }
        s.play_state |= h.initial_play_state;
    }
}
