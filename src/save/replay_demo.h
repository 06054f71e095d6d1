// The attract showings' side of the replay store. Until replays are held in
// memory the store answers "no replay"; tests hand it heads and lengths of
// their own to show.
#pragma once
#include "platform/types.h"
#include "save/replay_info.h"

constexpr s32 REPLAY_DEMO_SLOTS = 13; // the slots the attract showings pick from

// Keeps the attract replays filled; false when there are none to show.
bool replay_demo_update();
// Sets up the game state (mode flags, course, floor, character) a replay was
// made in.
void replay_apply_setup(s32 slot);
// A shown replay's demo priority is halved, so the others come first.
void replay_priority_halve(s32 slot);
// The name written into the next saved replay's head.
void replay_set_name(const char* name);
extern char replay_name[4];

// Heads and lengths handed in by tests (null: none).
struct replay_fed_slot {
    replay_info head;
    f32 frames;
};
extern const replay_fed_slot* replay_fed_slots;
extern s32 replay_fed_count;
