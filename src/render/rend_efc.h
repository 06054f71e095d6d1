// Render effects: the REND_EFC event hosts up to four effects, each a row
// of four callbacks and a 24-byte slot. The event runs every running
// effect's main once per tick; the world draw calls the draw callbacks at
// five points of the frame, filtered by phase and view.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct rend_efc_slot;
typedef void (*rend_efc_fn)(rend_efc_slot* slot);
typedef void (*rend_efc_draw_fn)(s32 phase, rend_efc_slot* slot);

struct rend_efc_kind {
    rend_efc_fn init;
    rend_efc_fn dest;
    rend_efc_fn main;
    rend_efc_draw_fn draw;
};

enum : u8 {
    REND_EFC_FREE = 0,
    REND_EFC_RUNNING = 1,
    REND_EFC_END = 3, // set by the effect's own callbacks: dest at the next main
};

// Draw phases: 1 before the mode's draw, 2 after it; within each game view
// 4 before the stage, 16 after the background and 8 after the ordering
// table's flush.
enum : u32 {
    REND_EFC_PHASE_PRE = 1,
    REND_EFC_PHASE_POST = 2,
    REND_EFC_PHASE_VIEW_START = 4,
    REND_EFC_PHASE_VIEW_END = 8,
    REND_EFC_PHASE_AFTER_BG = 16,
};

struct rend_efc_slot {
    u8 state;
    u8 unused[3];
    u16 view_mask; // bit v: draw in view v
    u16 unused2;
    u32 phase_mask;
    u32 unused3;
    ptr32<void> work;
    ptr32<const rend_efc_kind> kind_row;
};
static_assert(sizeof(rend_efc_slot) == 24);

constexpr s32 REND_EFC_SLOTS = 4;
constexpr s32 REND_EFC_KINDS = 10;
constexpr s32 REND_EFC_WORMHOLE = 7;

extern rend_efc_slot rend_efc_slots[REND_EFC_SLOTS];
extern const rend_efc_kind rend_efc_kind_table[REND_EFC_KINDS];

// Starts an effect in a slot: kind 0 takes the record's own row, other
// kinds the kind table's row. Nothing unless the event is running.
void rend_efc_set(s32 slot, s32 kind, const rend_efc_slot* record);
// Ends the slot's effect (dest, then free). Nothing unless the event runs.
void rend_efc_clear(s32 slot);
void rend_efc_draw(u32 phase);

void rend_efc_init();
void rend_efc_main();
void rend_efc_exit(s32 reason);
