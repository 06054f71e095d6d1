/*
 * Lists the replay files on the disc, draws some of them for showing, loads them into the pool
 * slots and scores recordings. replay_demo_list has to fill the table first; replay_demo_update
 * then draws a batch of table indexes, loads each through replay_demo_load and moves the best
 * whole goal replay into the show slot. Ages in the table steer the draw towards files not picked
 * lately. The priority kept in each block decides both which replay is shown and which slot gives
 * way, and it shrinks through halving and decay.
 */
#include "save/replay_demo.h"

#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "save/recplay.h"
#include "save/recplay_internal.h"
#include "save/replay_block.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <cstring>

replay_demo_entry replay_demo_table[REPLAY_DEMO_FILES];
s32 replay_demo_count;
u8 replay_demo_pending[REPLAY_DEMO_PICKS];
s32 replay_demo_pending_count;
s32 replay_demo_character;

namespace {

constexpr char DEMO_FOLDER[] = "/replay/";
constexpr char DEMO_PACK[] = "replay\\";

s32 rand15() {
    return game_rand() & 0x7fff;
}

void age_all() {
    for (s32 i = 0; i < replay_demo_count; ++i)
        ++replay_demo_table[i].age;
}

} // namespace

// Reads the last four characters as hex digits, so a name ending in 00B1 gives 0x00B1. Anything
// but 0-9 and A-F, lower case included, counts as digit 0, and a name shorter than four gives 0.
u16 replay_demo_key(const char* name) {
    const size_t n = std::strlen(name);
    if (n < 4) return 0;
    u16 key = 0;
    for (size_t i = n - 4; i < n; ++i) {
        const char c = name[i];
        u16 d = 0;
        if (c >= '0' && c <= '9') d = u16(c - '0');
        else if (c >= 'A' && c <= 'F') d = u16(c - 'A' + 10);
        key = u16(key << 4 | d);
    }
    return key;
}

void replay_demo_list() {
    std::memset(replay_demo_table, 0, sizeof replay_demo_table);
    replay_demo_count = 0;
    replay_demo_pending_count = 0;
    // A disc without demo replays lists none.
    if (DVDEmuFindPack(DEMO_PACK) < 0) return;
    DVDEmuDir dir;
    DVDEmuOpenDir(DEMO_FOLDER, &dir, 1);
    DVDEmuDirEntry e;
    s32 position = 0;
    while (replay_demo_count < REPLAY_DEMO_FILES && DVDEmuReadDir(&dir, &e, 1)) {
        if (e.is_dir) continue;
        char path[64];
        std::snprintf(path, sizeof path, "/replay/%s", e.name);
        const s32 entry = DVDEmuConvertPathToEntry(path);
        if (entry < 0) continue;
        // Starting ages alternate 0, 1, 0, 1 over the files listed; skipped folders and unresolved
        // names do not advance the position.
        replay_demo_table[replay_demo_count++] = {u32(entry), s16(position & 1),
                                                  replay_demo_key(e.name)};
        ++position;
    }
    DVDEmuCloseDir(&dir, 1);
}

s32 replay_demo_pick() {
    // An empty table still draws one random number, so the shared random sequence moves on.
    if (replay_demo_count == 0) {
        (void)rand15();
        return -1;
    }
    age_all();
    s32 pick = -1;
    for (s32 i = 0; i < replay_demo_count; ++i) {
        const replay_demo_entry& e = replay_demo_table[i];
        // Both bits must be set in the key: 0x00B1 passes, 0x0010 does not.
        if ((e.key & 0x11) != 0x11) continue;
        if (pick < 0 || e.age > replay_demo_table[pick].age) pick = i;
    }
    if (pick < 0) return -1;
    replay_demo_entry& e = replay_demo_table[pick];
    // The new age is at most half the old one: 9 gives a remainder of 5, so 0 to 4. The + 1 keeps
    // the divisor above 0.
    e.age = s16(rand15() % (e.age / 2 + 1));
    return pick;
}

s32 replay_demo_pick_oldest() {
    if (replay_demo_count == 0) return -1;
    age_all();
    s32 pick = 0;
    s32 sum = 0;
    for (s32 i = 0; i < replay_demo_count; ++i) {
        sum += replay_demo_table[i].age;
        if (replay_demo_table[i].age > replay_demo_table[pick].age) pick = i;
    }
    // A quarter of the mean age bounds the new one: ages summing to 80 over 4 files give m = 5, so
    // 0 to 4. A mean below 4 gives m = 0, and the age becomes 0 without a random draw.
    const s32 m = (sum / replay_demo_count) / 4;
    replay_demo_table[pick].age = s16(m > 0 ? rand15() % m : 0);
    return pick;
}

s32 replay_demo_slot_pick() {
    return replay_demo_slot_pick_except(0);
}

// Bit i of taken rules out slot i. The first empty or zero-priority slot wins outright, otherwise
// the lightest; -1 comes back only when every pool slot is taken.
s32 replay_demo_slot_pick_except(u32 taken) {
    s32 pick = -1;
    f32 best = 0.0f;
    for (s32 i = 0; i < REPLAY_POOL_SLOTS; ++i) {
        if (taken & (1u << i)) continue;
        const replay_block* b = replay_slot_get(i);
        if (!b || b->demo_priority == 0.0f) return i;
        const f32 w = replay_slot_weight(b);
        if (pick < 0 || w < best) {
            pick = i;
            best = w;
        }
    }
    return pick;
}

s32 replay_best_goal_slot() {
    s32 pick = -1;
    // Starts below 0 so that a whole goal replay with priority 0 can still be chosen.
    f32 best = -1.0f;
    for (s32 i = 0; i < REPLAY_POOL_SLOTS; ++i) {
        const replay_block* b = replay_slot_get(i);
        if (!b || (b->flags & 0x11) != 0x11) continue;
        if (b->demo_priority > best) {
            best = b->demo_priority;
            pick = i;
        }
    }
    return pick;
}

// False means only that the replay heap is unusable. A file that is missing, unreadable or refused
// still returns true, so the caller carries on with its other picks.
bool replay_demo_load(s32 file, s32 slot) {
    if (!replay_heap_usable()) return false;
    if (file < 0 || file >= replay_demo_count) return true;
    const s32 entry = s32(replay_demo_table[file].entry);
    DVDEmuFileInfo info;
    if (!DVDEmuFastOpen(entry, &info)) return true;
    // Rounded up to whole 32-byte units for the disc read: 1000 bytes become 1024.
    const u32 size = (u32(info.length) + 31) & ~31u;
    void* buffer = nullptr;
    bool allocated = false;
    if (size <= REPLAY_WORK_SIZE) {
        buffer = replay_work_area;
    } else {
        buffer = OSGetCurrentHeap() >= 0 ? OSAllocFromHeap(OSGetCurrentHeap(), size) : nullptr;
        allocated = buffer != nullptr;
    }
    if (!buffer) {
        DVDEmuClose(&info);
        return true;
    }
    DVDEmuRead(&info, buffer, s32(size), 0);
    DVDEmuClose(&info);
    char why[128];
    if (replay_block_check(buffer, size, why, sizeof why)) {
        replay_install(slot, buffer);
        // The slot is looked up again because replay_install returns nothing and ignores a slot
        // out of range. Characters run 0 to 3 in turn, and a refused file does not use one up.
        if (replay_block* b = replay_slot_get(slot)) b->character = u8(replay_demo_character);
        replay_demo_character = (replay_demo_character + 1) & 3;
    } else {
        std::fprintf(stderr, "%s: %s; the replay is left out\n",
                     ee_printable(DVDEmuEntryName(entry)).c_str(), why);
    }
    if (allocated) OSFreeToHeap(OSGetCurrentHeap(), buffer);
    return true;
}

bool replay_demo_update() {
    if (!replay_heap_usable()) return false;
    replay_slot_free(REPLAY_SHOW_SLOT);
    if (replay_demo_pending_count == 0) {
        // Four to seven picks, so replay_demo_pending must hold at least seven. The batch stays
        // pending until the end, so a call that returns false is retried with the same files.
        const s32 k = 4 + rand15() % 4;
        for (s32 i = 0; i < k; ++i) {
            const s32 pick = i == 0 ? replay_demo_pick() : replay_demo_pick_oldest();
            replay_demo_pending[i] = u8(pick < 0 ? 0xff : pick);
        }
        replay_demo_pending_count = k;
    }
    // Runs backwards so that pick 0, the one chosen by key, loads last and no later load of the
    // batch can take its slot.
    for (s32 i = replay_demo_pending_count - 1; i >= 0; --i) {
        const u8 pick = replay_demo_pending[i];
        if (pick == 0xff) continue;
        if (!replay_demo_load(pick, replay_demo_slot_pick())) return false;
    }
    if (!replay_heap_usable()) return false;
    replay_demo_pending_count = 0;
    const s32 best = replay_best_goal_slot();
    if (best >= 0) {
        replay_slot_set(REPLAY_SHOW_SLOT, replay_slot_get(best));
        // The block now belongs to the show slot; leaving it here too would get it freed twice.
        replay_slot_set(best, nullptr);
    }
    return true;
}

f32 replay_demo_priority_of(u16 flags, s32 recorded, s32 time_limit, s32 end_clock, s32 floor,
                            f32 motion_sum, s32 ground_ticks) {
    // A recording without a tick has nothing to score.
    if (recorded <= 0) return 0.0f;
    // Average motion per tick, with g below as the share of ticks on the ground.
    f32 p = motion_sum * (1.0f / f32(recorded + 1));
    const f32 g = f32(ground_ticks) / f32(recorded);
    if (flags & REPLAY_FLAG_GOAL) {
        // A time limit of 0 or less has no share of time left to weigh.
        if (time_limit > 0) {
            // Works out to twice end_clock over time_limit: 2700 of 3600 gives a factor of 1.5.
            const f32 used = f32(time_limit - end_clock) / f32(time_limit);
            p = p * 2.0f * f32(1.0 - f64(used));
        }
        // Shorter runs score higher: 180 ticks multiply by 1.25, 360 by 1 and 720 by 0.5.
        if (flags & REPLAY_FLAG_WHOLE) p = p * f32(1.0 - f64(f32(recorded - 360) / 720.0f));
        p = p * (1.0f + 0.5f * f32(1.0 - f64(g)));
        p = p * (1.0f + 0.25f * (0.02f * f32(floor)));
    }
    // A fall with no ground ticks scores 0, which makes its block the first to be given up.
    if (flags & REPLAY_FLAG_FALL_OUT) p = p * 0.25f * g;
    if (flags & REPLAY_FLAG_TIME_OVER) p = p * 0.1f;
    return p;
}

// Uses the motion and ground totals as they stand now, so call it before they are cleared for
// another recording.
void replay_demo_priority(s32 recorder) {
    if (recorder < 0 || recorder > 3) return;
    replay_block* b = replay_slot_get(replay_recorders[recorder].slot);
    if (!b) return;
    b->demo_priority = replay_demo_priority_of(b->flags, b->recorded, b->time_limit, b->end_clock,
                                               b->floor, replay_motion_sum, replay_ground_ticks);
}

void replay_priority_halve(s32 slot) {
    if (replay_block* b = replay_slot_get(slot)) b->demo_priority *= 0.5f;
}

void replay_priority_decay() {
    for (s32 i = 0; i < REPLAY_SLOT_COUNT; ++i) {
        replay_block* b = replay_slot_get(i);
        if (!b) continue;
        b->flags &= ~REPLAY_FLAG_NEW;
        // Blocks present together keep their ratios, while later ones start undecayed and so gain
        // on them. Nine calls bring a priority just under half.
        if (!(dip_switch & DIP_DEBUG)) b->demo_priority *= 0.92f;
    }
}
