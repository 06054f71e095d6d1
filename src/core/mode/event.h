// The event table: the game's per-tick services, run once per tick in a fixed
// order by event_main. Mode handlers start and stop them by row number;
// drawing code and the pool sweep read their state bytes.
#pragma once
#include "platform/types.h"

enum : u8 {
    STAT_NULL = 0,   // stopped
    STAT_INIT = 1,   // to be started by the next event pass
    STAT_NORMAL = 2, // running
    STAT_DEST = 3,   // to be stopped by the next event pass
    STAT_FREEZE = 4, // held: main not run
};

enum event_id : s32 {
    EVENT_STAGE,
    EVENT_WORLD,
    EVENT_BALL,
    EVENT_APE,
    EVENT_STOBJ,
    EVENT_ITEM,
    EVENT_RECPLAY,
    EVENT_OBJ_COLLISION,
    EVENT_NAME_ENTRY,
    EVENT_INFO,
    EVENT_COURSE,
    EVENT_VIBRATION,
    EVENT_COMMEND,
    EVENT_VIEW,
    EVENT_EFFECT,
    EVENT_MINIMAP,
    EVENT_CAMERA,
    EVENT_SPRITE,
    EVENT_MOUSE,
    EVENT_SOUND,
    EVENT_BACKGROUND,
    EVENT_REND_EFC,
    EVENT_COUNT
};

typedef void (*event_fn)();
// The argument is 5 when the event pass stops an event and 0 otherwise.
typedef void (*event_dest_fn)(s32 reason);

constexpr s32 EVENT_DEST_BY_PASS = 5;

struct event_info {
    u8 state;
    const char* name;
    event_fn init;
    event_fn main;
    event_dest_fn dest;
    u32 time; // performance-timer reading after the row ran (always 0)
};

// Defined by the game's top, which lists every subsystem's functions.
extern event_info event_table[EVENT_COUNT];
// The functions of a row that does nothing.
void event_none();
void event_none_dest(s32 reason);

// Stops the event if it runs (dest), then starts it (init): STAT_NORMAL. Its
// main first runs in the next pass, or in this one if the pass has not yet
// reached the row.
void event_init(s32 id);
// Calls dest unless the event is already stopped: STAT_NULL.
void event_dest(s32 id);
// STAT_FREEZE whatever the state was, also for a stopped event.
void event_freeze(s32 id);
// STAT_FREEZE becomes STAT_NORMAL; other states stay.
void event_resume(s32 id);
// event_dest of every row in table order.
void event_dest_all();
// Every state to STAT_NULL without calling anything (start of a main-loop run).
void event_clear_all();
// One pass over the 22 rows in order.
void event_main();

u8 event_get_state(s32 id);
// Writes the state byte directly, as loadable modules do: STAT_INIT and
// STAT_DEST are then carried out by the next pass.
void event_set_state(s32 id, u8 state);

// The VIEW row has no resident functions: the main-game module hands in its
// own while it is linked and takes them back (nulls) when it is unlinked. A
// row without them runs empty functions.
void event_view_set(event_fn init, event_fn main, event_dest_fn dest);
