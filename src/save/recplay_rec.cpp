// The replay recorder: a 720-frame ring per recording player, written once
// per logic tick by the RECPLAY event, marked with how the floor ended,
// stopped (at once or after a delay) and trimmed to an exact block.
#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "save/replay_block.h"
#include "save/replay_demo.h"
#include "world/course_record.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Copies each recording player's ball, tilt and stage-group state into the replay block of the
// recorder's slot. A slot is assigned first, replay_rec_start then builds the block, and
// recplay_main adds a frame per tick while the state is 1. The mark functions note on the block
// how the floor ended, and replay_rec_finish closes the recording, either at once or when
// stop_delay runs out. The compact recording is started, fed, marked and finished from the same
// places. The motion figures are one set shared by the four recorders.
replay_recorder replay_recorders[4] = {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
f32 replay_motion_sum;
s32 replay_ground_ticks;

namespace {

// Set by replay_mark_frame and moved by record_frame onto the next frame it writes, so a mark made
// between two ticks is not lost.
constexpr u16 JUMP_PENDING = 1;

// Ticks until the delayed stop, counted down in recplay_main; 0 means none is waiting. stop_keep
// holds the keep choice for that moment.
s32 stop_delay;
u8 stop_keep;
vec3 motion_previous;
vec3 motion_step;

// The tracked groups of the loaded stage, kept while its id stays.
s32 tracks_stage = -1;
// Animated groups that some switch of the stage refers to; their frame and play state are
// recorded. tracks_b holds the groups with a handler, and tracks_b_sizes the state size at the
// same index.
std::vector<u32> tracks_a;
std::vector<u32> tracks_b;
std::vector<u32> tracks_b_sizes;

// Reads stage_def without a test, so a stage must be loaded.
bool switched(const coli_header& g) {
    for (u32 k = 0; k < stage_def->switches.count; ++k)
        if (stage_def->switches.items[k].anim_id == g.anim_id) return true;
    return false;
}

void plan_tracks() {
    if (tracks_stage == stage_id && stage_def) return;
    tracks_a.clear();
    tracks_b.clear();
    tracks_b_sizes.clear();
    tracks_stage = stage_id;
    if (!stage_def || !coli_group_states) return;
    // Group 0 never moves as a part of its own.
    for (u32 g = 1; g < stage_def->group_count; ++g)
        if (stage_def->groups[g].anim && switched(stage_def->groups[g])) tracks_a.push_back(g);
    for (u32 g = 0; g < stage_def->group_count; ++g)
        if (const stage_group_handler* h = coli_group_states[g].handler) {
            tracks_b.push_back(g);
            tracks_b_sizes.push_back(stage_group_handler_state_size(h));
        }
}

} // namespace

// The plan points into the static vectors above, so it holds only until plan_tracks next rebuilds
// them; lay the block out from it right away.
replay_track_plan replay_current_plan() {
    plan_tracks();
    replay_track_plan p;
    p.a_count = u16(tracks_a.size());
    p.b_count = u16(tracks_b.size());
    p.a_groups = tracks_a.data();
    p.b_groups = tracks_b.data();
    p.b_state_sizes = tracks_b_sizes.data();
    return p;
}

namespace {

// A story floor, or a practised one chosen from a story world: its replay
// is numbered by world and stage.
bool story_numbering() {
    return mode.game_kind == GAME_KIND_STORY ||
           (mode.game_kind == GAME_KIND_PRACTICE && info_practice_options[0] == 1);
}

// The course level bits: practice has them from its selection, every other
// game from the mode record.
u16 course_level_flags() {
    u16 f = 0;
    if (mode.game_kind == GAME_KIND_PRACTICE) {
        if (screen_course.flags & SCREEN_COURSE_EXTRA) f |= REPLAY_FLAG_EXTRA;
        if (screen_course.flags & SCREEN_COURSE_MASTER) f |= REPLAY_FLAG_MASTER;
        if (screen_course.flags & SCREEN_COURSE_MASTER_EXTRA) f |= REPLAY_FLAG_MASTER_EXTRA;
        return f;
    }
    if (mode.flag & 0x8u) f |= REPLAY_FLAG_EXTRA;
    if (mode.flag & 0x10u) f |= REPLAY_FLAG_MASTER;
    if (mode.flag & 0x800000u) f |= REPLAY_FLAG_MASTER_EXTRA;
    return f;
}

} // namespace

u8 replay_start_floor() {
    // The story test has to come first, because a practised story floor also has the practice game
    // kind and would otherwise be numbered from screen_course.
    if (story_numbering()) return u8(info.world_arg);
    if (mode.game_kind == GAME_KIND_PRACTICE) return u8(screen_course.floor);
    return u8(info.floor);
}

u8 replay_start_course() {
    return u8(story_numbering() ? info.world_no : mode.course);
}

// REPLAY_FLAG_NEW is what replay_set_name later looks for when it writes the player's name. The 50
// rate bit lets playback convert clocks when the game runs at another rate.
u16 replay_start_flags() {
    u16 flags = REPLAY_FLAG_NEW;
    if (story_numbering()) flags |= REPLAY_FLAG_STORY;
    if (info.flags & INFO_FLAG_SPECIAL) flags |= REPLAY_FLAG_SPECIAL;
    flags |= course_level_flags();
    if (tick_rate == 50) flags |= REPLAY_FLAG_RATE_50;
    return flags;
}

namespace {

// The compact recording runs in the games a player may keep a floor of.
bool compact_applies() {
    return mode.game_kind == GAME_KIND_CHALLENGE || mode.game_kind == GAME_KIND_PRACTICE ||
           mode.game_kind == GAME_KIND_STORY;
}

// stage_frame and base_frame are overwritten every tick and so belong to the newest frame; codes
// and handler states are kept per ring entry h, from which playback works back.
void record_tracks(replay_block* b, s32 h) {
    b->stage_frame = stage_state.frame;
    if (!coli_group_states) return;
    for (u32 i = 0; i < b->track_a_count; ++i) {
        replay_track& tr = b->tracks_a[i];
        const coli_group_state& s = coli_group_states[tr.group];
        tr.base_frame = s16(s.frame & 0xffff);
        tr.codes[h] = u8(s.play_state & GROUP_PLAY_STATE_MASK);
    }
    for (u32 i = 0; i < b->track_b_count; ++i) {
        replay_track& tr = b->tracks_b[i];
        stage_group_handler* hd = coli_group_states[tr.group].handler;
        if (hd && tr.states) stage_group_handler_save(hd, tr.states.get() + u32(h) * tr.state_size);
    }
}

// Scales a unit component to 16 bits, so 0.5 becomes 16383. NaN and out-of-range values are dealt
// with before the cast, which would be undefined for them.
s16 normal_part(f32 v) {
    const f32 s = v * 32767.0f;
    if (!(s == s)) return 0;
    if (s >= 32767.0f) return 32767;
    if (s <= -32768.0f) return -32768;
    return s16(s);
}

// Everything is written at the old head, and head and count move on last, so all the arrays of one
// tick share an index.
void record_frame(replay_recorder& r, s32 player, replay_block* b) {
    const s32 h = b->head;
    const ball& bl = ball_pool[player];
    replay_ball_frame& f = b->ball[h];
    f.position[0] = bl.position.x;
    f.position[1] = bl.position.y;
    f.position[2] = bl.position.z;
    for (int i = 0; i < 3; ++i)
        f.rotation[i] = bl.rotation[i];
    f.direction[0] = normal_part(bl.surface_direction.x);
    f.direction[1] = normal_part(bl.surface_direction.y);
    f.direction[2] = normal_part(bl.surface_direction.z);
    f.flags = u32(bl.flags);
    if (r.flags & JUMP_PENDING) {
        f.flags |= u32(BALL_FLAG_REPLAY_MARK);
        r.flags &= ~JUMP_PENDING;
    }
    f.impact_speed = bl.impact_speed;
    const world& w = world_records[player];
    b->tilt[h] = {w.tilt_x, w.tilt_z};
    // recorded runs on past the ring's capacity and is held at 32767. Playback needs it for the
    // clock, and replay_rec_finish to tell whether the ring came round.
    if (b->recorded < 32767) ++b->recorded;
    record_tracks(b, h);
    // In a ring of 720, entry 719 is followed by 0; from then on each tick replaces the oldest
    // frame while count stays at the capacity.
    b->head = s16(h + 1 >= s32(b->capacity) ? 0 : h + 1);
    if (b->count < s16(b->capacity)) ++b->count;
}

f32 length(vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Adds twice the change in step length plus the root of the dot product of this step and the last.
// Steps of 1 and then 4 along one axis add 2 * 3 + 2 = 8.
void replay_motion_tick() {
    if (!nowball) return;
    const vec3 pos = nowball->position;
    const vec3 d = {pos.x - motion_previous.x, pos.y - motion_previous.y, pos.z - motion_previous.z};
    const vec3 p = motion_step;
    f32 s = 2.0f * (length(d) - length(p));
    const f32 dot = d.x * p.x + d.y * p.y + d.z * p.z;
    // Steps in opposing directions give a negative dot product, whose root would be NaN and would
    // spoil the running sum for good.
    if (dot > 1.1920929e-7f) s += std::sqrt(dot);
    if (nowball->flags & BALL_FLAG_TOUCHING) ++replay_ground_ticks;
    motion_step = d;
    motion_previous = pos;
    replay_motion_sum += s;
}

// The gate for the end marks: null unless the player number is 0 to 3, the recorder is running and
// its slot holds a block.
replay_block* recording(s32 player) {
    if (player < 0 || player > 3) return nullptr;
    const replay_recorder& r = replay_recorders[player];
    if (r.state != 1) return nullptr;
    return replay_slot_get(r.slot);
}

} // namespace

void replay_recorders_idle() {
    stop_delay = 0;
    stop_keep = 0;
}

void replay_recorder_set_slot(s32 recorder, s32 slot) {
    if (recorder >= 0 && recorder < 4) replay_recorders[recorder].slot = slot;
}

// Recorders must have their slots before this call; those without one are passed over. The course,
// flags and track plan are worked out once, so all blocks started together agree on them.
void replay_rec_start() {
    const u16 flags = replay_start_flags();
    const u8 course = replay_start_course();
    const u8 floor = replay_start_floor();

    const replay_track_plan plan = replay_current_plan();
    const u32 size = replay_block_layout_size(REPLAY_RING_FRAMES, plan);
    for (s32 i = 0; i < 4; ++i) {
        replay_recorder& r = replay_recorders[i];
        if (r.slot < 0 || r.slot >= REPLAY_SLOT_COUNT) continue;
        // The old block goes first, so its memory is free again before room for the new one is
        // sought and fewer other replays need evicting.
        replay_slot_free(r.slot);
        auto* b = static_cast<replay_block*>(
            replay_alloc_evicting(size + 32, "Can't alloc the memory for RECPLAY!\n"));
        replay_block_lay_out(b, REPLAY_RING_FRAMES, plan);
        replay_slot_set(r.slot, b);
        b->time_limit = info.timer;
        b->flags = flags;
        b->stage_id = u16(stage_id);
        b->course = course;
        b->floor = floor;
        b->character = u8(player_chara_table[i]);
        r.state = 1;
        replay_type_count_add(stage_id);
        replay_motion_sum = 0.0f;
        replay_ground_ticks = 0;
        // Starting from the ball's present position and velocity keeps the first tick from
        // counting the whole distance from an old position as movement.
        motion_previous = ball_pool[i].position;
        motion_step = ball_pool[i].velocity;
        record_tracks(b, 0);
    }
    if (compact_applies()) creplay_rec_start();
}

void recplay_init() {
    stop_delay = 0;
}

void recplay_main() {
    // A paused game neither records nor counts down the delayed stop, so the replay has no run of
    // still frames.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    // The countdown comes before recording, so the tick on which it ends is not recorded: a delay
    // of 3 still takes in two more frames.
    if (stop_delay > 0 && --stop_delay == 0) replay_rec_finish(stop_keep);
    for (s32 i = 0; i < 4; ++i) {
        replay_recorder& r = replay_recorders[i];
        if (r.state == 0) continue;
        replay_block* b = replay_slot_get(r.slot);
        if (!b) continue;
        record_frame(r, i, b);
        replay_motion_tick();
    }
    if (compact_applies()) creplay_record_frame();
}

void recplay_dest(s32) {
    // A stop still waiting is carried out now, since clearing the recorders below would otherwise
    // leave a replay meant to be kept untrimmed and without its priority.
    if (stop_delay > 0) replay_rec_finish(stop_keep);
    stop_delay = 0;
    creplay_rec_finish();
    for (replay_recorder& r : replay_recorders) {
        r.slot = -1;
        r.state = 0;
    }
}

void replay_rec_stop_all(s32 keep, s32 delay) {
    stop_keep = u8(keep);
    stop_delay = delay;
    if (delay == 0) replay_rec_finish(keep);
}

// With keep set the block is flagged, given its demo priority and compacted. Without it the
// recorder only goes idle, and the block stays in its slot as it is.
void replay_rec_finish(s32 keep) {
    stop_delay = 0;
    for (s32 i = 0; i < 4; ++i) {
        replay_recorder& r = replay_recorders[i];
        if (r.slot < 0) continue;
        replay_block* b = replay_slot_get(r.slot);
        if (r.state == 1 && b && keep) {
            // recorded below capacity means the ring still has the floor from its first tick: 719
            // ticks in a ring of 720 set the flag, while 720, where head is back at 0, clear it.
            if (b->recorded < s16(b->capacity))
                b->flags |= REPLAY_FLAG_WHOLE;
            else
                b->flags &= ~REPLAY_FLAG_WHOLE;
            replay_demo_priority(i);
            replay_compact(r.slot);
            // Compacting may put a different block into the slot, so it is fetched again and b is
            // not read after this point.
            const replay_block* kept = replay_slot_get(r.slot);
            if (replay_trace && kept)
                std::printf("kovir: tick %u replay kept slot %d flags %04x frames %d priority %g\n",
                            run_tick, r.slot, kept->flags, kept->count,
                            f64(kept->demo_priority));
        }
        if (b) r.state = 0;
    }
    if (compact_applies()) creplay_rec_finish(keep);
}

void replay_recorders_reset() {
    // Finishing comes before the slots are cleared, because replay_rec_finish skips recorders
    // without a slot and would leave them in the recording state.
    replay_rec_finish(0);
    for (replay_recorder& r : replay_recorders)
        r.slot = -1;
}

// Stores the goal data that apply_setup puts back into info. end_clock takes the time at the goal,
// not the running timer, and playback holds its clock there.
void replay_mark_goal(s32 player) {
    replay_block* b = recording(player);
    if (!b) return;
    creplay_mark_goal();
    b->flags |= REPLAY_FLAG_GOAL;
    b->end_clock = info.time_at_goal;
    b->goal_index = u16(info.goal_index);
    b->goal_group = u16(info.goal_group);
    for (int i = 0; i < 3; ++i)
        b->goal_velocity[i] = info.goal_velocity[i];
}

void replay_mark_fall_out(s32 player) {
    replay_block* b = recording(player);
    if (!b) return;
    creplay_mark_fall_out();
    b->flags |= REPLAY_FLAG_FALL_OUT;
    b->end_clock = info.timer;
}

void replay_mark_time_over(s32 player) {
    replay_block* b = recording(player);
    if (!b) return;
    b->flags |= REPLAY_FLAG_TIME_OVER;
    creplay_mark_time_over();
}

void replay_mark_bonus_end(s32 player) {
    replay_block* b = recording(player);
    if (!b) return;
    creplay_mark_bonus_end();
    b->flags |= REPLAY_FLAG_BONUS_END;
    b->end_clock = info.timer;
}

// Touches no block itself: the pending bit waits for the next record_frame. Several marks before
// that tick merge into one.
void replay_mark_frame(s32 player) {
    if (player < 0 || player > 3 || replay_recorders[player].state != 1) return;
    replay_recorders[player].flags |= JUMP_PENDING;
    creplay_mark_frame();
}

// Any of the listed characters, anywhere in the string, blanks the whole name, as does null.
// Otherwise the first three characters are kept, so ABCD is stored as ABC with its closing zero.
void replay_set_name(const char* name) {
    char use[4] = {};
    bool refused = false;
    for (size_t i = 0; name && name[i]; ++i)
        if (std::strchr("#$%@^", name[i])) refused = true;
    if (name && !refused)
        for (size_t i = 0; i < 4 && name[i]; ++i)
            use[i] = name[i];
    use[3] = 0;
    for (s32 s = 0; s < REPLAY_SLOT_COUNT; ++s) {
        replay_block* b = replay_slot_get(s);
        // Replays without the new flag keep the name they already carry.
        if (b && (b->flags & REPLAY_FLAG_NEW)) std::memcpy(b->name, use, 4);
    }
    creplay_set_name(use);
}
