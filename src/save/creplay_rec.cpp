// The compact recorder: one tick per tick of the floor's time limit, the
// current player's ball and tilt split over the byte planes, positions as
// 16-bit deltas from a running position it decodes itself (the next delta
// corrects this tick's rounding). Finishing shrinks the block to the ticks
// recorded.
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cstdio>
#include <cstring>
#include <vector>

// 1 while recording, 0 otherwise; a finished or loaded replay is held with 0.
s32 creplay_state;
creplay_block* creplay_current;
// The position playback will reach after the ticks stored so far, which differs from the ball's by
// the rounding of the last delta.
f32 creplay_running[3];
s32 creplay_floor_start_score;

namespace {

u16 cr_jump_mark; // bit 0: the next tick carries a jump mark

// Scales -1..1 to -127..127, dropping the fraction: 0.5 gives 63. Larger values are held at the
// ends, -128 is not produced, and NaN becomes 0.
s8 cr_byte_of(f32 v) {
    const f32 s = v * 127.0f;
    if (!(s == s)) return 0;
    if (s >= 127.0f) return 127;
    if (s <= -127.0f) return -127;
    return s8(s);
}

void cr_put16(creplay_block* b, u32 plane, u32 k, u16 v) {
    b->planes[plane][k] = u8(v);
    b->planes[plane + 1][k] = u8(v >> 8);
}

ball& cr_player_ball() {
    return ball_pool[mode.current_player & 3];
}

// stage_frame and base_frame are overwritten on each call, so they end up describing the last
// tick, the point creplay_get_counter works back from.
void cr_record_tracks(creplay_block* b, u32 k) {
    b->stage_frame = stage_state.frame;
    // Without group states the codes and states of this tick keep their zeros from the layout.
    if (!coli_group_states) return;
    for (u32 i = 0; i < b->track_a_count; ++i) {
        creplay_track& tr = b->tracks_a[i];
        const coli_group_state& s = coli_group_states[tr.group];
        tr.base_frame = s16(s.frame & 0xffff);
        tr.codes[k] = u8(s.play_state & GROUP_PLAY_STATE_MASK);
    }
    for (u32 i = 0; i < b->track_b_count; ++i) {
        creplay_track& tr = b->tracks_b[i];
        stage_group_handler* hd = coli_group_states[tr.group].handler;
        // Tick k's state starts k * state_size bytes in, the spacing that creplay_get_object reads
        // by.
        if (hd && tr.states) stage_group_handler_save(hd, tr.states.get() + k * tr.state_size);
    }
}

void cr_free_block(creplay_block* b) {
    if (b && StageHeap >= 0) OSFreeToHeap(StageHeap, b);
}

// The plan points into the caller's arrays, not into the block, so it outlives the block but not
// the arrays. They need room for the block's track counts.
replay_track_plan cr_plan_of(const creplay_block* b, u32 groups_a[], u32 groups_b[], u32 sizes[]) {
    replay_track_plan p;
    p.a_count = b->track_a_count;
    p.b_count = b->track_b_count;
    for (u32 i = 0; i < p.a_count; ++i)
        groups_a[i] = b->tracks_a[i].group;
    for (u32 i = 0; i < p.b_count; ++i) {
        groups_b[i] = b->tracks_b[i].group;
        sizes[i] = b->tracks_b[i].state_size;
    }
    p.a_groups = groups_a;
    p.b_groups = groups_b;
    p.b_state_sizes = sizes;
    return p;
}

// The marks and the recorder go through this, so they do nothing to a finished or loaded replay.
creplay_block* cr_recording() {
    return creplay_state == 1 ? creplay_current : nullptr;
}

} // namespace

void creplay_rec_start() {
    creplay_state = 0;
    cr_jump_mark = 0;
    // Frees a loaded replay as well, so the old one is gone even if the allocation below fails.
    replay_free_compact(0);
    // A floor without time has no ticks to hold.
    const s32 n = info.time_limit;
    if (n <= 0 || StageHeap < 0) return;
    const replay_track_plan plan = replay_current_plan();
    const u32 size = creplay_layout_size(u32(n), plan);
    auto* b = static_cast<creplay_block*>(OSAllocFromHeap(StageHeap, size));
    if (!b) return;
    creplay_lay_out(b, u32(n), plan);
    const ball& bl = cr_player_ball();
    // Both start from the same value, so the first delta covers the movement since this call.
    creplay_running[0] = b->start[0] = bl.position.x;
    creplay_running[1] = b->start[1] = bl.position.y;
    creplay_running[2] = b->start[2] = bl.position.z;
    b->time_limit = info.timer;
    b->flags = u16(replay_start_flags() & ~REPLAY_FLAG_NEW);
    b->stage_id = u16(stage_id);
    b->course = replay_start_course();
    b->floor = replay_start_floor();
    b->character = u8(player_chara_table[mode.current_player & 3]);
    b->ball_colour = u8(bl.colour_index + 1);
    // Gives the tracks a base before the first tick; recording tick 0 writes the same slot again.
    cr_record_tracks(b, 0);
    // Stands for no score yet; replay_has_compact refuses the replay until this becomes 0 or more.
    b->score_gain = -1;
    creplay_floor_start_score = bl.score;
    creplay_current = b;
    creplay_state = 1;
}

// Appends one tick at index frames. Once the capacity is reached further ticks are dropped without
// a sign, and a pending jump mark stays pending.
void creplay_record_frame() {
    creplay_block* b = cr_recording();
    if (!b || b->frames >= b->capacity) return;
    const u32 k = b->frames;
    const ball& bl = cr_player_ball();
    u32 w = u32(bl.flags);
    if (cr_jump_mark & 1u) {
        w |= CREPLAY_FLAG_JUMP;
        cr_jump_mark &= ~1u;
    }
    const f32 pos[3] = {bl.position.x, bl.position.y, bl.position.z};
    u16 h[3];
    for (u32 i = 0; i < 3; ++i) {
        // Measured from the decoded running position, not the last true one, so rounding does not
        // pile up. Moving from 0 to 0.1 stores about 0.099976, and the next delta includes the
        // missing 0.000024.
        h[i] = creplay_delta_encode(pos[i] - creplay_running[i]);
        cr_put16(b, CREPLAY_PLANE_POS + 2 * i, k, h[i]);
        cr_put16(b, CREPLAY_PLANE_ROT + 2 * i, k, u16(bl.rotation[i]));
    }
    b->planes[CREPLAY_PLANE_NORMAL][k] = u8(cr_byte_of(bl.surface_direction.x));
    b->planes[CREPLAY_PLANE_NORMAL + 1][k] = u8(cr_byte_of(bl.surface_direction.y));
    b->planes[CREPLAY_PLANE_NORMAL + 2][k] = u8(cr_byte_of(bl.surface_direction.z));
    b->planes[CREPLAY_PLANE_IMPACT][k] = u8(cr_byte_of(bl.impact_speed));
    // cr_delta looks for this mark at tick 0 to choose the decoding; without it the deltas would
    // be read as scaled integers.
    w |= CREPLAY_FLAG_HALF_DELTAS;
    for (u32 i = 0; i < 4; ++i)
        b->planes[CREPLAY_PLANE_FLAGS + i][k] = u8(w >> (8 * i));
    const world& wr = world_records[mode.current_player & 3];
    cr_put16(b, CREPLAY_PLANE_TILT, k, u16(wr.tilt_x));
    cr_put16(b, CREPLAY_PLANE_TILT + 2, k, u16(wr.tilt_z));
    for (u32 i = 0; i < 3; ++i)
        creplay_running[i] += creplay_delta_decode(h[i]);
    ++b->recorded;
    cr_record_tracks(b, k);
    // Raised after the tick's planes and tracks are written, so frames counts complete ticks.
    b->frames = u16(k + 1);
    if (replay_trace) {
        u32 bits[3];
        std::memcpy(bits, creplay_running, sizeof bits);
        std::printf("kovir: tick %u compact tick %u running %08x %08x %08x\n", run_tick, k,
                    bits[0], bits[1], bits[2]);
    }
}

// With keep 0 the block stays current at its full capacity; it is not freed. A second call does
// nothing, since the state is already 0.
void creplay_rec_finish(s32 keep) {
    if (creplay_state != 1) return;
    creplay_state = 0;
    if (keep && creplay_current) creplay_compact(creplay_current);
}

void creplay_rec_finish() {
    creplay_rec_finish(1);
}

// Replaces the block with one sized to its frames, freeing the old one, so the caller's pointer
// may be dead afterwards. A block recorded to capacity already fits and is left alone.
void creplay_compact(creplay_block* block) {
    if (!block || block->frames >= block->capacity) return;
    const u32 n = block->frames;
    // These arrays keep the plan usable after the block it was read from has been freed.
    std::vector<u32> ga(block->track_a_count), gb(block->track_b_count), sz(block->track_b_count);
    const replay_track_plan plan = cr_plan_of(block, ga.data(), gb.data(), sz.data());
    const u32 size = creplay_layout_size(n, plan);
    const bool current = block == creplay_current;
    // Parking the copy in the work area lets the large block be freed before the small one is
    // allocated, so the heap need not hold both. The price is that a failed allocation loses the
    // replay.
    if (size < REPLAY_WORK_SIZE && replay_work_area) {
        auto* work = static_cast<creplay_block*>(replay_work_area);
        creplay_lay_out(work, n, plan);
        creplay_copy(work, block);
        cr_free_block(block);
        // Cleared before allocating, so that the early return leaves no pointer to freed memory.
        if (current) creplay_current = nullptr;
        auto* small = static_cast<creplay_block*>(OSAllocFromHeap(StageHeap, size));
        if (!small) return; // no compact replay any more
        creplay_lay_out(small, n, plan);
        creplay_copy(small, work);
        if (current) creplay_current = small;
        return;
    }
    // Here both blocks must fit in the heap together, but the original is intact if they do not.
    auto* small = static_cast<creplay_block*>(OSAllocFromHeap(StageHeap, size));
    if (!small) return; // the full block stays
    creplay_lay_out(small, n, plan);
    creplay_copy(small, block);
    cr_free_block(block);
    if (current) creplay_current = small;
}

// Has to come before creplay_rec_finish, as do the other marks. The score gain is not set here and
// needs creplay_set_score_gain.
void creplay_mark_goal() {
    creplay_block* b = cr_recording();
    if (!b) return;
    b->flags |= REPLAY_FLAG_GOAL;
    b->end_clock = info.time_at_goal;
    b->goal_index = u16(info.goal_index);
    b->goal_group = u16(info.goal_group);
    for (int i = 0; i < 3; ++i)
        b->goal_velocity[i] = info.goal_velocity[i];
}

void creplay_mark_fall_out() {
    creplay_block* b = cr_recording();
    if (!b) return;
    b->flags |= REPLAY_FLAG_FALL_OUT;
    // The gain counts from the score held when the recording of this floor began.
    b->score_gain = cr_player_ball().score - creplay_floor_start_score;
    b->end_clock = info.timer;
}

void creplay_mark_time_over() {
    creplay_block* b = cr_recording();
    if (!b) return;
    b->flags |= REPLAY_FLAG_TIME_OVER;
    b->score_gain = cr_player_ball().score - creplay_floor_start_score;
}

void creplay_mark_bonus_end() {
    creplay_block* b = cr_recording();
    if (!b) return;
    b->flags |= REPLAY_FLAG_BONUS_END;
    b->end_clock = info.timer;
}

// Takes effect on the next recorded tick, which clears it; several calls before that tick make one
// mark.
void creplay_mark_frame() {
    if (creplay_state == 1) cr_jump_mark |= 1u;
}

// Copies exactly four bytes, so the name need not end in a zero.
void creplay_set_name(const char name[4]) {
    if (creplay_current) std::memcpy(creplay_current->name, name, 4);
}

// Works after the recording has finished too, which lets a goal replay get its gain late.
void creplay_set_score_gain() {
    if (creplay_current) creplay_current->score_gain = cr_player_ball().score - creplay_floor_start_score;
}

bool replay_has_compact() {
    return creplay_state == 0 && creplay_current && creplay_current->recorded > 0 &&
           creplay_current->score_gain >= 0;
}

// With keep_loaded set, a replay that came from creplay_load survives. The pointer and state are
// cleared before the memory goes, ending any recording into it.
void replay_free(s32 keep_loaded) {
    creplay_block* b = creplay_current;
    if (!b || (keep_loaded && (b->flags & REPLAY_FLAG_LOADED))) return;
    creplay_current = nullptr;
    creplay_state = 0;
    cr_free_block(b);
}

void replay_free_compact(s32 keep_loaded) {
    replay_free(keep_loaded);
}

// Unlike replay_free, this drops the pointer without returning the memory to the heap.
void creplay_forget() {
    creplay_current = nullptr;
    creplay_state = 0;
}
