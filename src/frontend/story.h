// Story progress: the story mode's fixed world table (ten worlds of stages),
// the live progress of the current story game, and the cleared-stage
// bitfield kept in the system save image.
#pragma once
#include "platform/types.h"

constexpr s32 STORY_WORLDS = 10;
constexpr s32 STORY_WORLD_ENTRIES = 20;
constexpr s32 STORY_CLEARS_TO_COMPLETE = 5;
constexpr u32 STORY_PROGRESS_BYTES = 25;
constexpr u32 STORY_SAVE_OFFSET = 848;

struct story_entry {
    s16 stage_id;
    s16 value; // 1-10
};
struct story_world {
    s16 count;
    const story_entry* entries;
};
extern const story_world story_worlds[STORY_WORLDS];

enum : u16 {
    STORY_WORLD_CLEARED = 0x1,
    STORY_WORLD_OPEN = 0x2,
};

struct story_world_record {
    u16 flags;
    s16 cleared;
    s8 order[STORY_WORLD_ENTRIES];        // entries in the order they were cleared
    u32 entry_flags[STORY_WORLD_ENTRIES]; // 0x1 cleared
};
static_assert(sizeof(story_world_record) == 104);
extern story_world_record story_world_records[STORY_WORLDS];

// The cleared-stage bitfield: bit (world x 20 + entry).
extern u8 story_progress[STORY_PROGRESS_BYTES];

// The story state of the main-game module.
extern s16 story_current_world;
extern u32 story_flags;
constexpr u32 STORY_FLAG_ENTRY_CLEARED = 0x40;

// The story game under way, kept over its scenes (the main-game module that
// plays it is unlinked while one plays): the world and entry chosen, the
// floors won in this game, the world the last floor completed, and what the
// ball carries from floor to floor once a floor of this game was played.
struct story_session_record {
    s16 world;
    s16 entry;
    s16 completed; // -1 none
    u8 playing;
    s32 floors_won;
    s32 lives, bananas, score;
};
extern story_session_record story_session;
void story_session_reset();
// Nothing of the story is won yet: no bit of the cleared-stage bitfield set.
bool story_progress_empty();

// Marks a stage as seen (the course's seen-stage bitmap); null until set.
extern void (*story_stage_seen_hook)(s32 stage);

void story_progress_clear();
void story_progress_fill();
void story_progress_load();
void story_progress_save();
void story_worlds_reset();
// A story taken up again from the cleared-stage bitfield (as the card kept
// it): the current world is the first whose 20 bits are not all set (a
// completed world sets them all), the worlds before it count as cleared and
// every world up to it is open; the current world's entries whose bits are
// set count as cleared, in entry order (the order they were won in is not
// kept). With every world complete the current world is world 9, cleared.
void story_worlds_restore();
s32 story_world_locked(s32 w);
void story_stage_mark(s32 w, s32 e);
void story_stage_clear(s32 w, s32 e);
s32 story_stage_marked(s32 w, s32 e);
s32 story_stage_cleared(s32 w, s32 e);
s32 story_world_cleared(s32 w);
s32 story_all_worlds_cleared();
s32 story_stage_id(s32 w, s32 e);
s32 story_stage_value(s32 w, s32 e);
s32 story_world_stage_count(s32 w);
s32 story_world_progress(s32 w);
s32 story_clear_order(s32 w, s32 k);
// In 60-Hz frames.
s32 story_stage_time_limit(s32 w, s32 e);
