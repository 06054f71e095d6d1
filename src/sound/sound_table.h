// The sound table: every sound effect the game asks for, found by label.
// Group-marker rows cut it into sections, one per sound group.
#pragma once
#include "platform/types.h"

struct sound_entry {
    u16 effect;       // the id for mxeStartSe; SOUND_NO_EFFECT: none of its own
    u16 reserved;     // 0
    const char* name; // for messages
    u16 flags;
    s16 group_time; // ticks an exclusive group stays closed after this row
    s16 label;      // -1: found by no label
};

constexpr s32 SOUND_ROWS = 1464;
constexpr u16 SOUND_NO_EFFECT = 0xFFFF;
constexpr u16 SOUND_END_EFFECT = 0xFFFE;

enum : u16 {
    SOUND_FLAG_GROUP = 0x0007,      // exclusive group 1-7 (with SOUND_FLAG_EXCLUSIVE)
    SOUND_FLAG_KEEP = 0x0008,       // survives the end of the SOUND event
    SOUND_FLAG_SLOT0 = 0x0030,      // filed and controlled under player slot 0
    SOUND_FLAG_STOP_SAME = 0x0040,  // stops every voice whose row has the same flags
    SOUND_FLAG_NO_SENDS = 0x0080,   // no reverb and chorus sends
    SOUND_FLAG_ONE = 0x0100,        // refused while this player's voice plays
    SOUND_FLAG_VARIANT = 0x0200,    // one row per character
    SOUND_FLAG_RESTART = 0x0400,    // this player's voice stops first
    SOUND_FLAG_POSITIONAL = 0x0800, // Auto Surround applies
    SOUND_FLAG_MARKER = 0x2000,     // a group marker: never played
    SOUND_FLAG_NO_MASTER = 0x4000,  // not scaled by the effect master
    SOUND_FLAG_EXCLUSIVE = 0x8000,  // member of an exclusive group
};

extern const sound_entry sound_table[SOUND_ROWS];
