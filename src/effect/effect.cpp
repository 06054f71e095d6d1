// The effect pool: 512 records in one static array, their status bytes in
// the effect row of the slot pools, serials that count up across the whole
// run of the event, and the view-filtered draw.
#include "effect/effect.h"

#include "effect/effect_kinds.h"
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "render/world_draw.h"
#include "world/camera_record.h"

#include <cstring>

// An entry's index is also its index into the pool's status bytes, and its slot field repeats it,
// which effect_status relies on.
effect_entry effect_pool[EFFECT_POOL_SIZE];
s16 effect_next_serial;

void effect_default_init(effect_entry*) {}
void effect_default_main(effect_entry*) {}
void effect_default_draw(effect_entry*) {}
void effect_default_exit(effect_entry*) {}

effect_kind_table_set effect_kind_tables;

namespace {

constexpr effect_op nop = effect_default_main;

// Kinds 0-23 that live here. The worlds' own kinds (6-9, 11-14, 17, 21, 22)
// are installed by the background, the praise stars (23) by the ape, and
// kind 19 (the ending's objects) keeps the empty defaults until the ending
// installs it.
const effect_ops resident_ops[EFFECT_RESIDENT_KINDS] = {
    {effect0_init, effect0_main, effect0_draw, nop},    // 0 confetti
    {effect1_init, effect1_main, effect1_draw, nop},    // 1 banana to the counter
    {effect2_init, effect2_main, effect2_draw, nop},    // 2 spark
    {effect3_init, effect3_main, effect3_draw, nop},    // 3 banana pick-up
    {effect4_init, effect4_main, effect4_draw, nop},    // 4 twinkle
    {effect5_init, effect5_main, effect5_draw, nop},    // 5 star
    {}, {}, {}, {},                                     // 6-9 the worlds'
    {effect10_init, effect10_main, effect10_draw, nop}, // 10 impact ring
    {}, {}, {}, {},                                     // 11-14 the worlds'
    {effect15_init, effect15_main, effect15_draw, nop}, // 15 ring letter
    {effect16_init, effect16_main, effect16_draw, nop}, // 16 letter pop
    {},                                                 // 17 the worlds'
    {effect18_init, effect18_main, effect18_draw, nop}, // 18 line-up confetti
    {},                                                 // 19 the ending's objects
    {effect20_init, effect20_main, effect20_draw, nop}, // 20 popping bit
    {}, {},                                             // 21-22 the worlds'
    {},                                                 // 23 the ape's
};

// Runs during static initialisation and gives every kind callable operations. It overwrites
// whatever the tables hold, so other installers must run after it; kinds from 24 up start with the
// empty defaults.
struct kind_tables_init {
    kind_tables_init() {
        for (s32 k = 0; k < EFFECT_KIND_COUNT; ++k)
            effect_kind_set(k, k < EFFECT_RESIDENT_KINDS ? &resident_ops[k] : nullptr);
    }
} kind_tables_installed;

// Null while the pool has no status array; effect_create tests for that before it takes a slot.
u8* status() {
    return pool_table[POOL_EFFECT].status;
}

s32 high_water() {
    const pool_info& p = pool_table[POOL_EFFECT];
    return p.high_water < p.count ? p.high_water : p.count;
}

bool kind_ok(s32 kind) {
    return kind >= 0 && kind < EFFECT_KIND_COUNT;
}

// The exit operation runs first, while the entry still has its serial and a status other than
// free; the slot is released last.
void free_slot(s32 i) {
    effect_entry& e = effect_pool[i];
    effect_kind_tables.exit[e.kind](&e);
    e.serial = -1;
    status()[i] = EFFECT_FREE;
}

// Only marks the matches. The hidden flag stops drawing at once, while the exit operation and the
// release wait for the next unpaused effect_main.
void end_where(bool (*match)(const effect_entry&, s32), s32 arg, bool first_only) {
    u8* st = status();
    s32 n = high_water();
    for (s32 i = 0; i < n; ++i) {
        effect_entry& e = effect_pool[i];
        if (st[i] == EFFECT_FREE || !match(e, arg)) continue;
        st[i] = EFFECT_ENDING;
        e.flags |= EFFECT_FLAG_HIDDEN;
        if (first_only) return;
    }
}

// Either flag holds back effect_main; effect_draw does not ask, so a paused effect stays on
// screen.
bool paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

} // namespace

s32 effect_high_water() {
    return high_water();
}

u8* effect_status(const effect_entry* e) {
    return &status()[e->slot];
}

void effect_kind_set(s32 kind, const effect_ops* ops) {
    if (!kind_ok(kind)) return;
    // Works on a copy whose gaps are filled with the defaults, so the pool can call any operation
    // without a null test.
    effect_ops o = ops ? *ops : effect_ops{};
    effect_kind_tables.init[kind] = o.init ? o.init : effect_default_init;
    effect_kind_tables.main[kind] = o.main ? o.main : effect_default_main;
    effect_kind_tables.draw[kind] = o.draw ? o.draw : effect_default_draw;
    effect_kind_tables.exit[kind] = o.exit ? o.exit : effect_default_exit;
}

s32 effect_create(const effect_entry* desc) {
    if (!desc || !kind_ok(desc->kind) || !status()) return -1;
    s32 i = pool_alloc_slot(POOL_EFFECT, EFFECT_LIVE);
    if (i < 0) return -1;
    effect_entry& e = effect_pool[i];
    e = *desc;
    e.slot = s16(i);
    // Runs after the copy and the slot number, but before the serial: init may still set life or
    // view_mask, and an effect created from inside it gets the earlier serial.
    effect_kind_tables.init[e.kind](&e);
    // A life of 0 would make effect_main free the slot on its next pass, so unset means endless.
    // An unset view mask becomes 31, views 0 to 4.
    if (e.life == 0) e.life = -1;
    if (e.view_mask == 0) e.view_mask = 31;
    e.serial = effect_next_serial;
    // Wraps from 32767 to 0, which keeps serials clear of the -1 that marks a free entry.
    effect_next_serial = effect_next_serial >= 32767 ? 0 : s16(effect_next_serial + 1);
    return e.serial;
}

void effect_kill(s32 serial) {
    end_where([](const effect_entry& e, s32 s) { return e.serial == s; }, serial, true);
}

void effect_kill_kind(s32 kind) {
    end_where([](const effect_entry& e, s32 k) { return e.kind == k; }, kind, false);
}

effect_entry* effect_find(s32 serial) {
    if (serial < 0) return nullptr;
    u8* st = status();
    s32 n = high_water();
    for (s32 i = 0; i < n; ++i)
        if (st[i] != EFFECT_FREE && effect_pool[i].serial == serial) return &effect_pool[i];
    return nullptr;
}

// Wipes the pool without running exit operations, unlike effect_exit, and restarts the serials at
// 0.
void effect_init() {
    effect_next_serial = 0;
    std::memset(effect_pool, 0, sizeof(effect_pool));
    for (s32 i = 0; i < EFFECT_POOL_SIZE; ++i) {
        effect_pool[i].slot = s16(i);
        effect_pool[i].serial = -1;
    }
    pool_clear(POOL_EFFECT);
}

void effect_main() {
    if (paused()) return;
    u8* st = status();
    // Read once, so a slot that a main opens beyond this mark first runs on the next tick.
    s32 n = high_water();
    for (s32 i = 0; i < n; ++i) {
        if (st[i] == EFFECT_FREE) continue;
        effect_entry& e = effect_pool[i];
        // Counted down before the test: a life of 3 runs main with 2 and 1 left, then the third
        // tick frees the slot. The endless -1 is never counted.
        if (e.life > 0) --e.life;
        if (e.life != 0 && st[i] != EFFECT_ENDING) {
            // Saved before main moves the effect, so prev_pos holds the last tick's position.
            e.prev_pos = e.pos;
            effect_kind_tables.main[e.kind](&e);
        } else {
            free_slot(i);
        }
    }
}

void effect_exit(s32) {
    u8* st = status();
    s32 n = high_water();
    for (s32 i = 0; i < n; ++i)
        if (st[i] != EFFECT_FREE) free_slot(i);
}

void effect_draw() {
    if (!(draw_layer_mask & DRAW_LAYER_EFFECTS) || (dip_switch & DIP_NO_STAGE)) return;
    // In the three listed modes any nonzero view mask passes. Otherwise the camera id picks one
    // bit: camera 2 gives 4, which the default mask 31 contains, while camera 5 gives 32, which it
    // lacks. An id outside 0 to 15 draws nothing.
    s32 cam = camera_current_id;
    u32 view_bit;
    if (mode.game_kind == GAME_KIND_FIGHT || mode.game_kind == GAME_KIND_GOLF ||
        mode.game_kind == GAME_KIND_SHOT)
        view_bit = 0xFFFF;
    else
        view_bit = cam >= 0 && cam < 16 ? 1u << cam : 0;
    bool placed = camera_current && (camera_current->flags & CAMERA_FLAG_RESET);
    u8* st = status();
    s32 n = high_water();
    for (s32 i = 0; i < n; ++i) {
        effect_entry& e = effect_pool[i];
        if (st[i] == EFFECT_FREE || !(e.view_mask & view_bit) || (e.flags & EFFECT_FLAG_HIDDEN))
            continue;
        // Reached only by effects visible in this view, so a placed camera ends or resets no
        // others.
        if (placed) {
            if (e.flags & EFFECT_FLAG_END_ON_PLACE) {
                free_slot(i);
                continue;
            }
            // EFFECT_FLAG_TRAIL_RESET covers three bits, and any one of them is enough. Without
            // this the trail would stretch from the old position across the camera's jump.
            if (e.flags & EFFECT_FLAG_TRAIL_RESET) e.prev_pos = e.pos;
        }
        effect_kind_tables.draw[e.kind](&e);
    }
}
