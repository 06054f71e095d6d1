// What the rumble code needs of the event table, until it is built: the state
// of an event row. The stand-in keeps the states in a plain table that tests
// set; the event table will answer from its rows instead.
#pragma once
#include "platform/types.h"

constexpr u8 STAT_NULL = 0;
constexpr u8 STAT_INIT = 1;
constexpr u8 STAT_NORMAL = 2;
constexpr u8 STAT_DEST = 3;
constexpr u8 STAT_FREEZE = 4;

constexpr s32 EVENT_VIBRATION = 11;
constexpr s32 EVENT_COUNT = 22;

u8 event_state(s32 id);
void event_stub_set_state(s32 id, u8 state);
