/*
 * Tracks which stages of the story's ten worlds are won, on two levels. The bitfield
 * story_progress is what the save image holds, and story_world_records is the live detail of the
 * game being played. Clearing entries fills the live record, and the clear that completes a world
 * also sets its bits; story_worlds_restore goes the other way and rebuilds the records from the
 * bits, so the bitfield must be loaded first. Most queries compare a world with
 * story_current_world: earlier worlds count as cleared, later ones as untouched, and just the
 * current one has its record read.
 */
#include "frontend/story.h"

#include "core/debug/debug_mode.h"
#include "save/sysdata.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

#include "frontend/data/story_worlds.inc"

// Takes the count from the array's type, so it cannot disagree with the entries.
template <size_t N> constexpr story_world world(const story_entry (&e)[N]) {
    return {s16(N), e};
}

bool valid_world(s32 w) {
    return w >= 0 && w < STORY_WORLDS;
}

bool valid_entry(s32 w, s32 e) {
    return valid_world(w) && e >= 0 && e < story_worlds[w].count;
}

// World 3, entry 7 is bit 67: bit 3 of byte 8. Ten worlds of 20 use all 200 bits of the 25 bytes,
// so callers must check the range first.
s32 bit_of(s32 w, s32 e) {
    return w * STORY_WORLD_ENTRIES + e;
}

void set_bit(s32 bit) {
    story_progress[bit / 8] |= u8(1u << (bit % 8));
}

bool get_bit(s32 bit) {
    return story_progress[bit / 8] >> (bit % 8) & 1;
}

void course_hook() {}

// A world has 20 bits whatever its count, so a slot without an entry is passed over here.
void mark_seen(s32 w, s32 e) {
    if (story_stage_seen_hook && valid_entry(w, e))
        story_stage_seen_hook(story_worlds[w].entries[e].stage_id);
}

bool all_open_switches() {
    return (dip_switch & (DIP_DEBUG | DIP_PLAY_STG_ALL)) == (DIP_DEBUG | DIP_PLAY_STG_ALL);
}

// Stages whose story time limit is 30 seconds.
constexpr s16 short_stages[] = {30,  517, 521, 522, 523, 526, 529, 532, 534, 537,
                                538, 539, 540, 541, 542, 543, 547, 551, 555, 556,
                                557, 558, 563, 565, 566, 571, 573, 574, 576, 577,
                                578, 579, 581, 584, 585, 586, 587, 588, 589, 590};

} // namespace

const story_world story_worlds[STORY_WORLDS] = {
    world(story_world_0), world(story_world_1), world(story_world_2), world(story_world_3),
    world(story_world_4), world(story_world_5), world(story_world_6), world(story_world_7),
    world(story_world_8), world(story_world_9),
};

story_world_record story_world_records[STORY_WORLDS];
u8 story_progress[STORY_PROGRESS_BYTES];
s16 story_current_world;
u32 story_flags;
void (*story_stage_seen_hook)(s32 stage);
story_session_record story_session = {0, 0, -1, 0, 0, 0, 0, 0};

void story_session_reset() {
    story_session = {};
    // Zero would mean that world 0 was just completed.
    story_session.completed = -1;
}

bool story_progress_empty() {
    for (u8 b : story_progress)
        if (b) return false;
    return true;
}

void story_progress_clear() {
    std::memset(story_progress, 0, sizeof story_progress);
}

void story_progress_fill() {
    std::memset(story_progress, 0xff, sizeof story_progress);
}

void story_progress_load() {
    std::memcpy(story_progress, sysdata + STORY_SAVE_OFFSET, sizeof story_progress);
}

void story_progress_save() {
    std::memcpy(sysdata + STORY_SAVE_OFFSET, story_progress, sizeof story_progress);
}

// Leaves the bitfield and story_current_world as they are.
void story_worlds_reset() {
    std::memset(story_world_records, 0, sizeof story_world_records);
    story_world_records[0].flags |= STORY_WORLD_OPEN;
}

void story_worlds_restore() {
    story_worlds_reset();
    s32 current = 0;
    // Stops at world 9 at the latest, so current stays a valid index even when all bits are set.
    while (current < STORY_WORLDS - 1) {
        bool complete = true;
        // Tests all 20 bits and not just the world's count, because completing a world sets all of
        // them.
        for (s32 e = 0; e < STORY_WORLD_ENTRIES && complete; ++e)
            complete = get_bit(bit_of(current, e));
        if (!complete) break;
        story_world_records[current].flags |= STORY_WORLD_CLEARED | STORY_WORLD_OPEN;
        story_world_records[current].cleared = story_worlds[current].count;
        ++current;
    }
    story_current_world = s16(current);
    story_world_record& r = story_world_records[current];
    r.flags |= STORY_WORLD_OPEN;
    // Bits 2 and 5 give order {2, 5} and cleared 2.
    for (s32 e = 0; e < story_worlds[current].count; ++e) {
        if (!get_bit(bit_of(current, e))) continue;
        r.entry_flags[e] |= 1;
        r.order[r.cleared++] = s8(e);
    }
    // This can come out true for world 9 alone, as the loop above leaves any other world at a
    // missing bit.
    bool complete = true;
    for (s32 e = 0; e < STORY_WORLD_ENTRIES && complete; ++e)
        complete = get_bit(bit_of(current, e));
    if (complete || r.cleared >= STORY_CLEARS_TO_COMPLETE) r.flags |= STORY_WORLD_CLEARED;
}

s32 story_world_locked(s32 w) {
    return !valid_world(w) || !(story_world_records[w].flags & STORY_WORLD_OPEN);
}

// Sets just the saved bit. The live record does not change, so story_stage_cleared sees the mark
// only after a restore.
void story_stage_mark(s32 w, s32 e) {
    if (!valid_world(w) || e < 0 || e >= STORY_WORLD_ENTRIES) return;
    set_bit(bit_of(w, e));
    mark_seen(w, e);
    course_hook();
}

void story_stage_clear(s32 w, s32 e) {
    if (w != story_current_world || !valid_entry(w, e)) return;
    story_world_record& r = story_world_records[w];
    // An entry won again must not count twice towards the five clears that complete the world.
    if (r.entry_flags[e] & 1) return;
    r.entry_flags[e] |= 1;
    if (r.cleared < STORY_WORLD_ENTRIES) r.order[r.cleared] = s8(e);
    ++r.cleared;
    if (r.cleared >= STORY_CLEARS_TO_COMPLETE) {
        r.flags |= STORY_WORLD_CLEARED;
        // All 20 bits are set, entries not played included, since that is how a restore recognises
        // a completed world.
        for (s32 i = 0; i < STORY_WORLD_ENTRIES; ++i)
            set_bit(bit_of(w, i));
        for (s32 i = 0; i < STORY_WORLD_ENTRIES; ++i) {
            mark_seen(w, i);
            course_hook();
            mark_seen(w, i);
        }
    }
    // Opens the next world but does not move story_current_world on to it.
    if ((r.flags & STORY_WORLD_CLEARED) && w + 1 < STORY_WORLDS)
        story_world_records[w + 1].flags |= STORY_WORLD_OPEN;
    story_flags |= STORY_FLAG_ENTRY_CLEARED;
}

s32 story_stage_marked(s32 w, s32 e) {
    if (all_open_switches()) return 1;
    if (!valid_world(w)) return 0;
    // Entry -1 asks whether any slot of the world is marked.
    if (e == -1) {
        for (s32 i = 0; i < STORY_WORLD_ENTRIES; ++i)
            if (get_bit(bit_of(w, i))) return 1;
        return 0;
    }
    return e >= 0 && e < STORY_WORLD_ENTRIES && get_bit(bit_of(w, e));
}

s32 story_stage_cleared(s32 w, s32 e) {
    if (w < story_current_world) return 1;
    if (w > story_current_world || !valid_entry(w, e)) return 0;
    return story_world_records[w].entry_flags[e] & 1;
}

s32 story_world_cleared(s32 w) {
    if (w < story_current_world) return 1;
    if (w > story_current_world || !valid_world(w)) return 0;
    return (story_world_records[w].flags & STORY_WORLD_CLEARED) != 0;
}

s32 story_all_worlds_cleared() {
    // Holds only once the current world is the last and its own cleared flag is set.
    for (s32 w = 0; w < STORY_WORLDS; ++w)
        if (!story_world_cleared(w)) return 0;
    return 1;
}

s32 story_stage_id(s32 w, s32 e) {
    return valid_entry(w, e) ? story_worlds[w].entries[e].stage_id : 0;
}

s32 story_stage_value(s32 w, s32 e) {
    return valid_entry(w, e) ? story_worlds[w].entries[e].value : 0;
}

s32 story_world_stage_count(s32 w) {
    return valid_world(w) ? story_worlds[w].count : 0;
}

s32 story_world_progress(s32 w) {
    if (!valid_world(w)) return 0;
    if (w < story_current_world) return story_worlds[w].count;
    if (w > story_current_world) return 0;
    return story_world_records[w].cleared;
}

// The entry won k-th, or -1 if there is none: after clearing 4 and then 1, k = 1 gives 1 and k = 2
// gives -1. Earlier worlds answer k itself.
s32 story_clear_order(s32 w, s32 k) {
    if (w < story_current_world) return k;
    if (w > story_current_world || !valid_world(w)) return -1;
    const story_world_record& r = story_world_records[w];
    return k >= 0 && k < r.cleared && k < STORY_WORLD_ENTRIES ? r.order[k] : -1;
}

// 1800 frames are 30 seconds and 3600 are 60. An invalid entry has stage id 0, which is not in the
// list, and so gets 3600.
s32 story_stage_time_limit(s32 w, s32 e) {
    const s16 id = s16(story_stage_id(w, e));
    return std::find(std::begin(short_stages), std::end(short_stages), id) != std::end(short_stages)
               ? 1800
               : 3600;
}
