/*
 * Routes messages to cut-scene effects by the type of their record and keeps those records on one
 * list. A send looks the type up in the table and calls that handler with the record. Freeing
 * sends the free message first, then unlinks the record and returns it to its own heap. Record
 * sizes are worked out from the same table, so a type's handler and its size stay in step.
 */
#include "scene/scnplay_fx.h"

#include "core/os/os.h"
#include "scene/scnplay_fx_core.h"
#include "scene/scnplay_fx_default.h"
#include "scene/scnplay_fx_emitters.h"
#include "scene/scnplay_fx_glow.h"
#include "scene/scnplay_fx_props.h"
#include "scene/scnplay_fx_storm.h"

scnplay_fx_entry scnplay_fx_list;

namespace {
constexpr scnplay_fx_handler N = scnplay_fx_nop;
constexpr scnplay_fx_handler D = scnplay_fx_default;
constexpr scnplay_fx_handler JG = scnplay_fx_joint_glow;
constexpr scnplay_fx_handler BG = scnplay_fx_body_glow;
constexpr scnplay_fx_handler OT = scnplay_fx_orbit_trail;
constexpr scnplay_fx_handler DU = scnplay_fx_joint_dust;
constexpr scnplay_fx_handler TR = scnplay_fx_joint_trails;
constexpr scnplay_fx_handler SH = scnplay_fx_screen_shake;
} // namespace

// Indexed by type, so an entry's place is its meaning: type 33 is the fourth entry of the 30-39
// row. Types that share a handler can still differ inside it; joint dust tests for type 50.
scnplay_fx_handler scnplay_fx_table[SCNPLAY_FX_TYPES] = {
    JG, BG, OT, OT, scnplay_fx_ship_shadow, scnplay_fx_storm_smoke, scnplay_fx_storm_wind, N, N, D, // 0-9
    D, D, D, D, D, DU, TR, N, TR, TR,                                                            // 10-19
    D, N, D, scnplay_fx_gun, scnplay_fx_gun_beam, scnplay_fx_hand_sparks, N, D, D, D,              // 20-29
    D, D, D, scnplay_fx_core_breakup, D, N, N, D, D, scnplay_fx_screen_fall,                     // 30-39
    D, scnplay_fx_screen_swirl, SH, N, D, D, D, scnplay_fx_object_flare, BG, SH,                 // 40-49
    DU,                                                                                          // 50
};

s32 scnplay_fx_nop(scnplay_fx_entry*, s32) {
    return 1;
}

scnplay_fx_handler scnplay_fx_handler_of(s32 type) {
    // A type out of range still gets a callable handler, so send and free work on such a record
    // without reading past the table.
    if (type < 0 || type >= SCNPLAY_FX_TYPES) return scnplay_fx_nop;
    return scnplay_fx_table[type];
}

s32 scnplay_fx_send(scnplay_fx_entry* fx, s32 message) {
    return scnplay_fx_handler_of(fx->type)(fx, message);
}

void scnplay_fx_link(scnplay_fx_entry* fx) {
    // With the anchor as prev, unlinking the first record needs no case of its own.
    fx->prev = &scnplay_fx_list;
    fx->next = scnplay_fx_list.next;
    if (fx->next) fx->next->prev = fx;
    scnplay_fx_list.next = fx;
}

void scnplay_fx_free(scnplay_fx_entry* fx) {
    scnplay_fx_entry* next = fx->next;
    // The handler still sees the record (and its object) while it releases.
    scnplay_fx_send(fx, SCNPLAY_FX_FREE);
    // The record must have been linked: prev is followed without a test.
    fx->prev->next = next;
    if (next) next->prev = fx->prev;
    OSFreeToHeap(fx->heap, fx);
}

s32 scnplay_fx_free_all() {
    scnplay_fx_entry* fx = scnplay_fx_list.next;
    while (fx) {
        // Read before the free, because fx is back in its heap afterwards.
        scnplay_fx_entry* next = fx->next;
        scnplay_fx_free(fx);
        fx = next;
    }
    scnplay_fx_list.next = nullptr;
    return 1;
}

// Compares handlers, not type numbers, so a type moved to another handler gets that handler's
// size. A handler not named here gets the bare head; one that gains a work area needs a line here
// too.
u32 scnplay_fx_record_size(s32 type) {
    const scnplay_fx_handler h = scnplay_fx_handler_of(type);
    if (h == scnplay_fx_default) return sizeof(scnplay_fx_default_record);
    if (h == scnplay_fx_orbit_trail) return sizeof(scnplay_fx_orbit_record);
    if (h == scnplay_fx_ship_shadow) return sizeof(scnplay_fx_shadow_record);
    if (h == scnplay_fx_storm_smoke) return sizeof(scnplay_fx_storm_record);
    if (h == scnplay_fx_joint_dust || h == scnplay_fx_joint_trails || h == scnplay_fx_hand_sparks)
        return sizeof(scnplay_fx_emitter_record);
    if (h == scnplay_fx_core_breakup) return sizeof(scnplay_fx_core_record);
    if (h == scnplay_fx_gun) return sizeof(scnplay_fx_gun_record);
    if (h == scnplay_fx_gun_beam) return sizeof(scnplay_fx_beam_record);
    if (h == scnplay_fx_object_flare) return sizeof(scnplay_fx_flare_record);
    if (h == scnplay_fx_screen_fall || h == scnplay_fx_screen_swirl) return sizeof(scnplay_fx_screen_record);
    if (h == scnplay_fx_screen_shake) return sizeof(scnplay_fx_shake_record);
    return sizeof(scnplay_fx_entry);
}
