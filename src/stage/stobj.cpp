// The stage-object pool, its operation table and the STOBJ event.
#include "stage/stobj.h"

#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/goal_tape.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/stobj_types.h"
#include "world/look_target.h"

#include <cstdio>
#include <cstring>

// Slot i here belongs to entry i of the pool's status bytes: the object counts as present only
// while that byte is non-zero.
stobj stobj_pool[STOBJ_MAX];
stobj_ops stobj_type_ops[STOBJ_TYPE_COUNT];
// Bit 0 asks for one sound at the end of stobj_main, so several objects asking in the same tick
// still make a single call.
u32 stobj_sound_request;
void (*stobj_sound_hook)(s32 label);

gcmf_model* stobj_bumper_models[4];
// How many leading entries of stobj_bumper_models are in use: 1 to 4 once stobj_setup_stage has
// run.
s32 stobj_bumper_model_count;
gcmf_model* stobj_jamabar_model;
gcmf_model* stobj_button_models[5];

namespace {

// The serial the next created object gets; it stays within 0 to 32767.
s16 serial_counter;

bool held() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

u8* status() {
    return pool_table[POOL_STOBJ].status;
}

// Overwrites matrix A. No group matrix is applied, so the centre comes out in the same frame as
// the object's position.
void centre_update(stobj* obj) {
    stobj_matrix(obj);
    mtx_a_tf_point(&obj->centre_offset, &obj->centre);
}

// The model of a set whose name from its fifth character on is `name`;
// `last` keeps the last match instead of the first.
gcmf_model* find_from_fifth(const gma_model_set* set, const char* name, bool last) {
    if (set == nullptr) return nullptr;
    gcmf_model* found = nullptr;
    for (u32 i = 0; i < set->count; i++) {
        const gma_entry& e = set->entries.get()[i];
        if (!e.model || !e.name) continue;
        const char* n = e.name.get();
        // The length test keeps n + 4 inside the string. The match is exact and case-sensitive:
        // "STG_JAMABAR" matches "JAMABAR", "STG_JAMABAR2" does not.
        if (std::strlen(n) < 4 || std::strcmp(n + 4, name) != 0) continue;
        found = e.model.get();
        if (!last) break;
    }
    return found;
}

// First model, in set order, whose name ends in suffix: for "MY_BUTTON_P" (11 characters) and
// "BUTTON_P" (8) the comparison starts at character 3. "BUTTON_FR" is not taken for "BUTTON_R",
// because the suffix includes the underscore.
gcmf_model* find_suffix(const gma_model_set* set, const char* suffix) {
    if (set == nullptr) return nullptr;
    size_t sl = std::strlen(suffix);
    for (u32 i = 0; i < set->count; i++) {
        const gma_entry& e = set->entries.get()[i];
        if (!e.model || !e.name) continue;
        const char* n = e.name.get();
        size_t nl = std::strlen(n);
        if (nl >= sl && std::strcmp(n + nl - sl, suffix) == 0) return e.model.get();
    }
    return nullptr;
}

// The sets the shared models are looked for in, in order.
const gma_model_set* search_set(s32 i) {
    // An index without a set gives null, which both finders accept as "nothing found". SEARCH_SETS
    // has to grow along with the sets returned here.
    return i == 0 ? stage_gma : nullptr;
}
constexpr s32 SEARCH_SETS = 1;

} // namespace

void stobj_sound(s32 label) {
    if (stobj_sound_hook) stobj_sound_hook(label);
}

void stobj_op_none(stobj*) {}
void stobj_coli_none(stobj*, ball_contact*) {}

// Leaves the object's placement in matrix A, replacing what was there; scale is not included. The
// flag selects the order of the three turns, and the same angles in another order give another
// orientation. stobj_main repeats both orders for the look point, so change the two together.
void stobj_matrix(const stobj* obj) {
    mtx_a_from_translate_v(&obj->position);
    if (obj->flags & STOBJ_FLAG_ROT_YXZ) {
        mtx_a_rotate_y(obj->rot[1]);
        mtx_a_rotate_x(obj->rot[0]);
        mtx_a_rotate_z(obj->rot[2]);
    } else {
        mtx_a_rotate_z(obj->rot[2]);
        mtx_a_rotate_y(obj->rot[1]);
        mtx_a_rotate_x(obj->rot[0]);
    }
}

// Gaps are filled with do-nothing functions, which lets callers run any operation without a null
// test. A null ops resets the whole type, and a type outside the table is ignored.
void stobj_type_set(s32 type, const stobj_ops* ops) {
    if (type < 0 || type >= STOBJ_TYPE_COUNT) return;
    stobj_ops& t = stobj_type_ops[type];
    t.init = ops && ops->init ? ops->init : stobj_op_none;
    t.main = ops && ops->main ? ops->main : stobj_op_none;
    t.draw = ops && ops->draw ? ops->draw : stobj_op_none;
    t.collide = ops && ops->collide ? ops->collide : stobj_coli_none;
    t.dest = ops && ops->dest ? ops->dest : stobj_op_none;
    t.debug = ops && ops->debug ? ops->debug : stobj_op_none;
}

void stobj_type_table_reset() {
    // Every type is given callable entries first, so the types not set below do nothing instead of
    // holding null pointers.
    for (s32 i = 0; i < STOBJ_TYPE_COUNT; i++)
        stobj_type_set(i, nullptr);
    const stobj_ops bumper = {stobj_bumper_init, stobj_bumper_main, stobj_bumper_draw,
                              stobj_bumper_hit,  nullptr,           nullptr};
    const stobj_ops bumper2 = {stobj_bumper2_init,
                               stobj_bumper2_main,
                               stobj_bumper2_draw,
                               stobj_bumper2_collide,
                               nullptr,
                               nullptr};
    const stobj_ops jamabar = {
        stobj_jamabar_init, stobj_jamabar_main, stobj_jamabar_draw, stobj_jamabar_collide, nullptr,
        stobj_debug_offsets};
    const stobj_ops button = {stobj_switch_init,    stobj_switch_main, stobj_switch_draw,
                              stobj_switch_collide, nullptr,           nullptr};
    // A wormhole has no main or draw of its own; those become no-ops, while stobj_main still keeps
    // its centre up to date.
    const stobj_ops membrane = {stobj_wormhole_init,    nullptr, nullptr,
                                stobj_wormhole_collide, nullptr, nullptr};
    const stobj_ops tape = {goal_tape_init,    goal_tape_main, goal_tape_draw,
                            goal_tape_collide, nullptr,        nullptr};
    const stobj_ops bag = {goal_bag_init,    goal_bag_main, goal_bag_draw,
                           goal_bag_collide, nullptr,       nullptr};
    stobj_type_set(STOBJ_GOAL_TAPE, &tape);
    stobj_type_set(STOBJ_GOAL_BAG, &bag);
    stobj_type_set(STOBJ_GOAL_BAG_ALT, &bag);
    const stobj_ops block = {stobj_block_init,    stobj_block_main, stobj_block_draw,
                             stobj_block_collide, nullptr,          nullptr};
    stobj_type_set(STOBJ_BLOCK, &block);
    stobj_type_set(STOBJ_SWITCH, &button);
    stobj_type_set(STOBJ_WORMHOLE, &membrane);
    stobj_type_set(STOBJ_BUMPER, &bumper);
    stobj_type_set(STOBJ_JAMABAR, &jamabar);
    stobj_type_set(STOBJ_BUMPER_BG, &bumper2);
}

namespace {
// The constructor fills the table during static initialisation, so no set-up call is needed.
struct table_setup {
    table_setup() { stobj_type_table_reset(); }
} table_setup_now;
} // namespace

// Copies the template into a fresh slot, so the caller's object can be a local. Returns the new
// object's serial, not its slot, or -1 when no slot could be had.
s32 stobj_create(const stobj* templ) {
    s32 slot = pool_alloc_slot(POOL_STOBJ, STOBJ_STATUS_LIVE);
    if (slot < 0) return -1;
    stobj* obj = &stobj_pool[slot];
    *obj = *templ;
    // Set after the copy, which has just overwritten it with the template's value.
    obj->slot = u16(slot);
    s32 type = obj->type;
    // An out-of-range type uses entry 0, keeping the two table reads below inside the array.
    if (type < 0 || type >= STOBJ_TYPE_COUNT) type = 0;
    stobj_type_ops[type].init(obj);
    // Done after init, so changes init makes to the position or centre offset are included.
    // Previous and current start equal, so a new object shows no movement.
    obj->prev_position = obj->position;
    centre_update(obj);
    obj->prev_centre = obj->centre;
    obj->collide = stobj_type_ops[type].collide;
    obj->serial = serial_counter;
    serial_counter = s16(serial_counter + 1);
    // 32767 + 1 turns into -32768 in 16 bits and is put back to 0, so a valid serial can't be
    // confused with the -1 returned on failure.
    if (serial_counter < 0) serial_counter = 0;
    return obj->serial;
}

void stobj_setup_buttons() {
    // The order matches the play states of stage_switch: play, stop, reverse, fast forward, fast
    // reverse.
    static const char* const names[5] = {"BUTTON_P", "BUTTON_S", "BUTTON_R", "BUTTON_FF",
                                         "BUTTON_FR"};
    for (s32 i = 0; i < 5; i++) {
        gcmf_model* m = nullptr;
        for (s32 s = 0; s < SEARCH_SETS && m == nullptr; s++)
            m = find_suffix(search_set(s), names[i]);
        // The fallback is chosen per button, so a set may supply some of the five and leave the
        // rest to the common model.
        stobj_button_models[i] = m ? m : stage_common_model(34);
    }
}

void stobj_setup_stage() {
    gcmf_model* slots[4] = {};
    for (s32 s = 0; s < SEARCH_SETS; s++) {
        for (s32 n = 1; n <= 4; n++) {
            // A model found in an earlier set is kept, whereas within one set the last match wins.
            if (slots[n - 1]) continue;
            char name[24];
            std::snprintf(name, sizeof name, "BUMPER_L%d", n);
            slots[n - 1] = find_from_fifth(search_set(s), name, true);
        }
    }
    stobj_bumper_model_count = 0;
    // Packs the models found to the front: with only BUMPER_L1 and BUMPER_L3 present, entries 0
    // and 1 are filled, the count is 2 and the rest become null.
    for (gcmf_model* m : slots)
        if (m) stobj_bumper_models[stobj_bumper_model_count++] = m;
    for (s32 i = stobj_bumper_model_count; i < 4; i++)
        stobj_bumper_models[i] = nullptr;
    // The common pair is used only when the stage has no bumper model at all; a single one of its
    // own is enough to keep both out.
    if (stobj_bumper_model_count == 0) {
        stobj_bumper_models[0] = stage_common_model(69);
        stobj_bumper_models[1] = stage_common_model(70);
        stobj_bumper_model_count = 2;
    }
    stobj_jamabar_model = nullptr;
    for (s32 s = 0; s < SEARCH_SETS && !stobj_jamabar_model; s++)
        stobj_jamabar_model = find_from_fifth(search_set(s), "JAMABAR", false);
    if (!stobj_jamabar_model) stobj_jamabar_model = stage_common_model(71);
    stobj_setup_buttons();
}

namespace {

// Fields not set here are zero. The source pointer leads into the loaded stage image, so it must
// not be followed after the stage is freed.
stobj stage_template(s16 type, const f32 pos[3], const s16 rot[3], s32 group, const void* src) {
    stobj t{};
    t.type = type;
    t.position = {pos[0], pos[1], pos[2]};
    t.rot[0] = rot[0];
    t.rot[1] = rot[1];
    t.rot[2] = rot[2];
    t.scale = {1, 1, 1};
    t.group = s8(group);
    t.source = src;
    return t;
}

} // namespace

// Without a hook the background type counts as -1, which selects the ordinary bumpers.
s32 (*stobj_bg_type_hook)() = nullptr;

namespace {

// Calls visit(entry, group, index) for every entry of one list of every
// collision group of the loaded stage.
template <class T, class F> void each_group_entry(stage_list<T> coli_header::* list, F visit) {
    // The list is named by a member pointer, so one walk serves bumpers, bars, switches and
    // wormholes. Entries come group by group in file order, which is also the order in which the
    // objects get their serials.
    if (!stage_def) return;
    coli_header* groups = stage_def->groups.get();
    for (u32 g = 0; g < stage_def->group_count; g++) {
        const stage_list<T>& l = groups[g].*list;
        for (u32 i = 0; i < l.count; i++)
            visit(l.items.get()[i], g, i);
    }
}

} // namespace

void stobj_create_bumpers() {
    if (!stage_def) return;
    s32 bg = stobj_bg_type_hook ? stobj_bg_type_hook() : -1;
    s16 type = (bg == 2 || bg == 9 || bg == 17) ? STOBJ_BUMPER_BG : STOBJ_BUMPER;
    each_group_entry(&coli_header::bumpers, [&](const stage_bumper& b, u32 g, u32 i) {
        // The test goes by position in the group's list, so it depends on the order of the bumpers
        // in that stage's file.
        if (stage_id == 555 && g == 0 && (i == 10 || i == 11 || (i >= 24 && i <= 27))) return;
        stobj t = stage_template(type, b.pos, b.rot, s32(g), &b);
        t.scale = {b.scale[0], b.scale[1], b.scale[2]};
        stobj_create(&t);
    });
}

void stobj_create_jamabars() {
    each_group_entry(&coli_header::bars, [](const stage_bumper& b, u32 g, u32) {
        stobj t = stage_template(STOBJ_JAMABAR, b.pos, b.rot, s32(g), &b);
        t.scale = {b.scale[0], b.scale[1], b.scale[2]};
        // The file position is kept apart from position, which can change while the object runs.
        t.home = t.position;
        stobj_create(&t);
    });
}

void stobj_create_switches() {
    each_group_entry(&coli_header::switches, [](const stage_switch& s, u32 g, u32) {
        stobj t = stage_template(STOBJ_SWITCH, s.pos, s.rot, s32(g), &s);
        t.home = t.position;
        stobj_create(&t);
    });
}

void stobj_create_wormholes() {
    each_group_entry(&coli_header::wormholes, [](const stage_wormhole& w, u32 g, u32) {
        if (!(w.flags & 1)) return;
        stobj t = stage_template(STOBJ_WORMHOLE, w.pos, w.rot, s32(g), &w);
        stobj_create(&t);
    });
}

// Needs the stage file and its models loaded beforehand. The order matters: slots and status bytes
// are cleared before anything is created, and the shared models are looked up before the objects
// that go with them. No dest operation is called here; stobj_dest does that.
void stobj_init() {
    serial_counter = 0;
    stobj_chosen_block = nullptr;
    for (s32 i = 0; i < STOBJ_MAX; i++) {
        stobj_pool[i] = stobj{};
        stobj_pool[i].slot = u16(i);
        // Must follow the reset of the slot, which would wipe the free mark.
        stobj_pool[i].serial = STOBJ_SERIAL_FREE;
    }
    pool_clear(POOL_STOBJ);
    stobj_setup_stage();
    stobj_create_bumpers();
    stobj_create_jamabars();
    stobj_create_switches();
    // Guarded here because the group array is read from stage_def right in the call; the creators
    // around it test for a missing stage themselves.
    if (stage_def) goal_tape_setup(stage_def->groups.get(), s32(stage_def->group_count));
    stobj_create_wormholes();
    // Drops any request raised while the objects were being created.
    stobj_sound_request = 0;
}

void stobj_main() {
    // Returning this early also leaves a pending sound request in place until the hold ends.
    if (held()) return;
    u8* st = status();
    for (s32 i = 0; i < STOBJ_MAX; i++) {
        if (st[i] == 0) continue;
        stobj* obj = &stobj_pool[i];
        const stobj_ops& ops = stobj_type_ops[obj->type & 15];
        // Removal is deferred: an object marked for it gets dest instead of main on this pass. The
        // status byte is cleared only afterwards, so the slot still counts as taken while dest
        // runs.
        if (st[i] == STOBJ_STATUS_REMOVE) {
            ops.dest(obj);
            st[i] = 0;
            obj->serial = STOBJ_SERIAL_FREE;
            continue;
        }
        // Saved before main moves the object, so the previous and current values span exactly this
        // tick.
        obj->prev_position = obj->position;
        std::memcpy(obj->prev_rot, obj->rot, sizeof obj->rot);
        ops.main(obj);
        // The centre still holds last tick's value unless main changed it, so it must be saved
        // before centre_update recomputes it.
        obj->prev_centre = obj->centre;
        centre_update(obj);
        if (obj->flags & STOBJ_FLAG_LOOK) {
            // Takes the look point into stage space. Group 0 has no matrix applied, here as in
            // stobj_draw_all, and neither has any group while the states are missing.
            if (obj->group != 0 && coli_group_states)
                mtx_a_from_mtx(&coli_group_states[obj->group].current);
            else
                mtx_a_identity();
            mtx_a_translate_v(&obj->position);
            // stobj_matrix can't be called here: it starts matrix A afresh and would lose the
            // group's matrix.
            if (obj->flags & STOBJ_FLAG_ROT_YXZ) {
                mtx_a_rotate_y(obj->rot[1]);
                mtx_a_rotate_x(obj->rot[0]);
                mtx_a_rotate_z(obj->rot[2]);
            } else {
                mtx_a_rotate_z(obj->rot[2]);
                mtx_a_rotate_y(obj->rot[1]);
                mtx_a_rotate_x(obj->rot[0]);
            }
            vec3 p;
            mtx_a_tf_point(&obj->look_point, &p);
            ape_look_target_offer(5, &p, obj->look_strength);
        }
    }
    if (stobj_sound_request & 1) stobj_sound(790);
    stobj_sound_request = 0;
}

// Also takes objects already marked for removal, so their dest runs here if stobj_main has not
// reached them yet. The argument is ignored.
void stobj_dest(s32) {
    u8* st = status();
    for (s32 i = 0; i < STOBJ_MAX; i++) {
        if (st[i] == 0) continue;
        stobj_type_ops[stobj_pool[i].type & 15].dest(&stobj_pool[i]);
        st[i] = 0;
        stobj_pool[i].serial = STOBJ_SERIAL_FREE;
    }
}

void stobj_draw_all() {
    if (!(draw_layer_mask & DRAW_LAYER_STOBJ) || (dip_switch & DIP_NO_STAGE)) return;
    s32 lights = light_group_current();
    light_group_set(0);
    mtx view;
    mtx_a_push();
    // Matrix B holds the view on entry. A copy is kept because B is overwritten at each change of
    // group; the push saves the caller's matrix A.
    mtx_a_from_mtx_b();
    mtx_a_to_mtx(&view);
    u8* st = status();
    // Group 0 matches what B already holds, so leading group 0 objects need no reload. B is
    // rebuilt only when the group changes: for groups 0, 0, 2, 2, 0 that is twice. Each rebuild
    // starts from the saved view, so group matrices don't pile up.
    s32 group = 0;
    for (s32 i = 0; i < STOBJ_MAX; i++) {
        if (st[i] == 0) continue;
        stobj* obj = &stobj_pool[i];
        if (obj->group != group) {
            group = obj->group;
            // The objects draw from matrix B: the view, times the group's
            // matrix for a moving group.
            mtx_a_from_mtx(&view);
            if (group > 0 && coli_group_states) mtx_a_mul_right(&coli_group_states[group].current);
            mtx_a_to_mtx_b();
        }
        stobj_type_ops[obj->type & 15].draw(obj);
    }
    // The last object may have left its group's matrix in B. The view goes back through A, so this
    // has to come before the pop.
    mtx_a_from_mtx(&view);
    mtx_a_to_mtx_b();
    mtx_a_pop();
    // Clears any mesh hook a draw operation has left set, so it doesn't carry over into later
    // drawing.
    model_disp_set_mesh_hook(nullptr);
    light_group_set(lights);
}
