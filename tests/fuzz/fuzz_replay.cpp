// The replay block target: a demo file's bytes checked as the demo service
// checks them; when accepted, installed into a slot and asked every query
// over play positions from -1 to count + 1 and every group it tracks (and
// some it does not), shown on a ball, then copied out again.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "save/recplay.h"
#include "save/replay_block.h"
#include "save/replay_info.h"

#include <cstring>
#include <vector>

namespace {

volatile f32 replay_sink;

void touch(f32 v) {
    replay_sink = replay_sink + v;
}

void query_all(s32 slot, const replay_block* b) {
    std::vector<u32> groups = {0, 1, 0xffffffffu};
    for (u32 i = 0; i < b->track_a_count; ++i)
        groups.push_back(b->tracks_a[i].group);
    for (u32 i = 0; i < b->track_b_count; ++i)
        groups.push_back(b->tracks_b[i].group);
    replay_info head;
    replay_get_info(slot, &head);
    touch(f32(head.flags));
    touch(replay_frame_count(slot) + replay_length_sec(slot));
    // Past a few hundred positions the same frames come back; every frame
    // is still reached through the oldest-frame cases.
    const s32 last = b->count + 1 < 300 ? b->count + 1 : 300;
    for (s32 k = -1; k <= last; ++k) {
        for (f32 t : {f32(k), f32(k) + 0.5f}) {
            replay_ball_frame f{};
            replay_get_ball(slot, &f, t);
            touch(f.position[0] + f32(f.direction[0]) + f.impact_speed);
            s16 tilt[2];
            replay_get_tilt(slot, tilt, t);
            touch(f32(tilt[0]));
            touch(replay_stage_frame(slot, t) + replay_clock(slot, t));
            for (u32 g : groups) {
                f32 c[2];
                replay_get_counter(slot, s32(g), c, t);
                touch(c[0] + c[1]);
                u8 state[16] = {};
                replay_get_object(slot, k, s32(g), state);
                touch(f32(state[0]));
            }
        }
    }
}

} // namespace

namespace fuzz {

void replay_target(const u8* data, size_t size) {
    console_boot();
    u8* file = place_file(data, size);
    if (!file) return;
    if (!replay_block_check(file, u32(size), nullptr, 0)) return;
    void* heap_memory = OSAllocFromArenaHi(1 << 20, 64);
    ReplayHeap = OSCreateHeap(heap_memory, static_cast<u8*>(heap_memory) + (1 << 20));
    replay_work_area = OSAllocFromArenaHi(REPLAY_WORK_SIZE, 64);
    replay_free_all();
    replay_install(0, file);
    const replay_block* b = replay_slot_get(0);
    if (!b) std::abort();
    query_all(0, b);
    show_on_ball(0);
    std::vector<u8> out(b->size);
    replay_ptrs_to_rel(replay_slot_get(0), out.data());
    if (!replay_block_check(out.data(), u32(out.size()), nullptr, 0)) std::abort();
    replay_slot_free(0);
    replay_work_area = nullptr;
    ReplayHeap = -1;
}

} // namespace fuzz
