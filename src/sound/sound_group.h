// The sound groups: a bank script, an optional ADX sample collection in the
// player's language and an optional HD/BD pair for the effect server, loaded
// together, registered as one MusyX bank and pushed on an 8-deep stack. Four
// groups are resident from start-up; game modes load and pop the others
// above them.
#pragma once
#include "platform/types.h"

constexpr s32 SOUND_GROUPS = 27;
constexpr s32 SOUND_GROUP_SLOTS = 17;
constexpr s32 SOUND_GROUP_STACK = 8;
constexpr s32 SOUND_GROUP_RESIDENT = 4;

struct sound_group_entry {
    const char* label;
    u16 bank_id;
    u16 marker; // 0xFFFF on the stream and end rows
    u32 slot;
    const char* base;
};

struct sound_group_slot {
    u8 loaded;
    void* script;
    u32 script_size;
    void* samples;
    u32 samples_size;
    u32 directory;
    u32 pool;
};

struct sound_group_stack_t {
    s32 ids[SOUND_GROUP_STACK];
    s32 depth;
};

extern const sound_group_entry sound_group_table[SOUND_GROUPS];
extern sound_group_slot sound_group_slots[SOUND_GROUP_SLOTS];
extern sound_group_stack_t sound_group_stack;

bool sound_group_accepted(s32 group);
bool sound_group_resident(s32 group);
// The sample collection's path for the language (1 German, 2 French,
// 3 Spanish, 4 Italian, others the plain one).
void sound_group_collection_path(s32 group, s32 language, char* out, u32 size);
// Empty stack, nothing loaded.
void sound_group_reset();
