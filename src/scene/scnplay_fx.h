// Cut-scene effects: records bound to one object of the running scene, kept
// on one doubly linked list and driven by small messages. A record's type
// (0-50) picks its handler from the table; most handlers do their visible
// work by creating general effects. The creator (the scene's effect
// director) makes, links and drives the records; the player frees them all
// with the scene.
#pragma once
#include "platform/types.h"

struct scnplay_object;

constexpr s32 SCNPLAY_FX_TYPES = 51;

// The messages a handler understands; any other value is ignored.
enum : s32 {
    SCNPLAY_FX_INIT = 0,
    SCNPLAY_FX_UPDATE = 2,
    SCNPLAY_FX_END = 3,
    SCNPLAY_FX_FREE = 4,
    SCNPLAY_FX_DRAW = 5,
};

// `status` after the end message.
constexpr u8 SCNPLAY_FX_ENDING = 3;

// The head every record starts with; the type's work area follows it.
struct scnplay_fx_entry {
    u8 status;              // the creator's state byte; 3 once ended
    s32 heap;               // the heap the record goes back to
    scnplay_fx_entry* prev; // the anchor for the first record; never null
    scnplay_fx_entry* next; // null at the end
    u32 source;             // the creator's own word (no handler reads it)
    s32 type;
    scnplay_object* object;
    s32 creator_hint; // set by some inits for the creator; unread here
};

typedef s32 (*scnplay_fx_handler)(scnplay_fx_entry* fx, s32 message);

// The anchor: only its `next` is used.
extern scnplay_fx_entry scnplay_fx_list;
extern scnplay_fx_handler scnplay_fx_table[SCNPLAY_FX_TYPES];

s32 scnplay_fx_nop(scnplay_fx_entry* fx, s32 message);
// The handler of a type; scnplay_fx_nop outside 0-50.
scnplay_fx_handler scnplay_fx_handler_of(s32 type);
s32 scnplay_fx_send(scnplay_fx_entry* fx, s32 message);

// Links a record at the head of the list.
void scnplay_fx_link(scnplay_fx_entry* fx);
// Free message, unlink and back to its heap: one record.
void scnplay_fx_free(scnplay_fx_entry* fx);
// Every record on the list, in list order; returns 1.
s32 scnplay_fx_free_all();
// The bytes a record of the type needs (head and work area).
u32 scnplay_fx_record_size(s32 type);

// General effect kinds 39-67 back to the empty defaults (the director's
// stand-ins leave with the scene).
void scnplay_effect_kinds_reset();
