// Event states as the rest of the game reads and writes them. An event is
// addressed by its row number in the event table.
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

u8 event_get_state(s32 id);
// Writes the state byte directly, as loadable modules do; starting and
// stopping with init and dest calls is the event table's business.
void event_set_state(s32 id, u8 state);
