// Demo replays: the disc's replay files that keep the attract loop's pool
// (slots 0-11) filled, the pick of the replay it shows next (slot 12), and
// the demo priority that steers which replays stay and which are shown.
#pragma once
#include "platform/types.h"
#include "save/replay_info.h"

constexpr s32 REPLAY_DEMO_SLOTS = 13; // the slots the attract showings pick from
constexpr s32 REPLAY_DEMO_FILES = 160;
constexpr s32 REPLAY_DEMO_PICKS = 7;

struct replay_demo_entry {
    u32 entry; // the disc entry
    s16 age;
    u16 key; // the name's last four characters as hexadecimal: the replay's flags
};
extern replay_demo_entry replay_demo_table[REPLAY_DEMO_FILES];
extern s32 replay_demo_count;
extern u8 replay_demo_pending[REPLAY_DEMO_PICKS];
extern s32 replay_demo_pending_count;
extern s32 replay_demo_character;

// The key of a file name: its last four characters read as hexadecimal
// digits (any other character counts 0); 0 for a name shorter than four.
u16 replay_demo_key(const char* name);
// Lists "/replay/" (none when the disc has no such folder).
void replay_demo_list();
// Keeps the attract replays filled; true when slot 12 holds one to show.
bool replay_demo_update();
// Loads a demo file into slot; false only when ReplayHeap is unusable. A
// file that fails its check is refused with a message naming it and
// installs nothing.
bool replay_demo_load(s32 file, s32 slot);
s32 replay_demo_pick();
s32 replay_demo_pick_oldest();
s32 replay_demo_slot_pick();
// The same among the slots whose bit (1 << slot) is clear in taken: the
// recorders of one floor each take a slot of their own. -1 when none is left.
s32 replay_demo_slot_pick_except(u32 taken);
s32 replay_best_goal_slot();
// The demo priority of recorder's finished recording, stored in its block.
void replay_demo_priority(s32 recorder);
// The same formula over a block's own fields, the motion sum and ground ticks.
f32 replay_demo_priority_of(u16 flags, s32 recorded, s32 time_limit, s32 end_clock, s32 floor,
                            f32 motion_sum, s32 ground_ticks);
// Halves a shown replay's demo priority, so the others come first.
void replay_priority_halve(s32 slot);
// Clears every replay's new flag and, unless DIP_DEBUG is on, decays its
// demo priority by 0.92.
void replay_priority_decay();
// Sets up the game state (mode flags, course, floor, character) a replay was
// made in.
void replay_apply_setup(s32 slot);
// Names every new replay (refused characters give an empty name).
void replay_set_name(const char* name);
