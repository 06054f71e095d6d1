/*
 * Runs the effects held in a fixed array of slots, through the callbacks in each slot's kind row.
 * Setting a slot copies in a record, picks the row and calls init; each tick then calls main on
 * running slots, and drawing filters them by phase and view bits. A callback ends its own effect
 * by setting REND_EFC_END, which leads to dest and a free slot once init or main returns.
 */
#include "render/rend_efc.h"

#include "core/mode/event.h"
#include "render/world_draw.h"

rend_efc_slot rend_efc_slots[REND_EFC_SLOTS];

namespace {

bool event_running() {
    u8 s = event_get_state(EVENT_REND_EFC);
    return s == STAT_NORMAL || s == STAT_FREEZE || s == STAT_DEST;
}

bool slot_valid(s32 slot) {
    return slot >= 0 && slot < REND_EFC_SLOTS;
}

void call_dest(rend_efc_slot* s) {
    const rend_efc_kind* row = s->kind_row;
    if (row && row->dest) row->dest(s);
}

void end_slot(rend_efc_slot* s) {
    call_dest(s);
    s->state = REND_EFC_FREE;
}

} // namespace

void rend_efc_set(s32 slot, s32 kind, const rend_efc_slot* record) {
    if (!event_running() || !slot_valid(slot)) return;
    rend_efc_slot* s = &rend_efc_slots[slot];
    // The old effect's dest must run before the copy below overwrites its work pointer and row.
    if (s->state == REND_EFC_RUNNING) call_dest(s);
    s->state = REND_EFC_FREE;
    *s = *record;
    // Kind 0 keeps the row that came with the record and 1 to 9 take the table's row; a negative
    // kind or one from 10 up leaves no row, so the slot ends up free.
    if (kind > 0 && kind < REND_EFC_KINDS) {
        s->kind_row = &rend_efc_kind_table[kind];
    } else if (kind != 0) {
        s->kind_row = nullptr;
    }
    if (!s->kind_row) {
        s->state = REND_EFC_FREE;
        return;
    }
    s->state = REND_EFC_RUNNING;
    // Init may change the state itself: END leads to dest here, while FREE skips dest, so an init
    // that fails must release what it took.
    if (s->kind_row->init) s->kind_row->init(s);
    if (s->state == REND_EFC_END) end_slot(s);
}

void rend_efc_clear(s32 slot) {
    if (!event_running() || !slot_valid(slot)) return;
    rend_efc_slot* s = &rend_efc_slots[slot];
    if (s->state != REND_EFC_FREE) call_dest(s);
    s->state = REND_EFC_FREE;
}

void rend_efc_draw(u32 phase) {
    if (!(draw_layer_mask & DRAW_LAYER_REND_EFC)) return;
    u32 view = 1u << draw_view_index;
    for (rend_efc_slot& s : rend_efc_slots) {
        if (s.state == REND_EFC_FREE || !(s.phase_mask & phase) || !(s.view_mask & view)) continue;
        const rend_efc_kind* row = s.kind_row;
        if (row && row->draw) row->draw(s32(phase), &s);
    }
}

void rend_efc_init() {
    for (rend_efc_slot& s : rend_efc_slots)
        s = {};
}

void rend_efc_main() {
    for (rend_efc_slot& s : rend_efc_slots) {
        if (s.state != REND_EFC_RUNNING) continue;
        const rend_efc_kind* row = s.kind_row;
        if (row && row->main) row->main(&s);
        if (s.state == REND_EFC_END) end_slot(&s);
    }
}

void rend_efc_exit(s32) {
    for (rend_efc_slot& s : rend_efc_slots) {
        if (s.state != REND_EFC_FREE) call_dest(&s);
        s.state = REND_EFC_FREE;
    }
}
