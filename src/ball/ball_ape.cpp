// Apes without balls and their per-tick drivers.
#include "ball/ball_ape.h"

#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/memory/timer_list.h"

// Creates apes that have no ball and keeps up to eight of them driven by callbacks. Attaching adds
// a callback-list node whose argument is the slot number; drive uses that number to find the slot
// and hands its ape to the driver. Detaching only removes the node, and the removal message is
// what makes drive clear the slot and tell the driver. ball_ape_lod is shared by every creation
// here, so callers set it first and put it back afterwards.
s32 ball_ape_lod = 1;

namespace {

struct driver_slot {
    ball_ape_driver driver;
    ape* who;
    s32 node;
    s32 serial; // of who: an ape freed by others is not driven
};
constexpr driver_slot NO_DRIVER = {nullptr, nullptr, -1, -1};
driver_slot drivers[BALL_APE_DRIVER_SLOTS] = {NO_DRIVER, NO_DRIVER, NO_DRIVER, NO_DRIVER,
                                              NO_DRIVER, NO_DRIVER, NO_DRIVER, NO_DRIVER};

// The slot's ape while it is still registered (a heap-layout change frees
// every ape under the drivers).
ape* live_ape(const driver_slot& d) {
    // Both pointer and serial must match, since a new ape may occupy the same address as a freed
    // one.
    for (s32 s = 0; s < APE_SLOTS; ++s) {
        ape* a = ape_slot_get(s);
        if (a && a == d.who && a->serial == d.serial) return a;
    }
    return nullptr;
}

// The callback-list node of a slot: its argument is the slot number.
int drive(u32 arg, int code, callback_list_node* node) {
    if (arg >= u32(BALL_APE_DRIVER_SLOTS)) return 0;
    driver_slot& d = drivers[arg];
    ball_ape_driver fn = d.driver;
    ape* a = live_ape(d);
    if (code == TIMER_LIST_REMOVED) {
        // The slot is emptied before the driver hears of it, so node already reads -1 during
        // message 3. The ape passed may be null if it was freed elsewhere.
        d = NO_DRIVER;
        if (fn) fn(a, 3, node->index);
        return 0;
    }
    // If the ape is gone the driver is skipped, but the node stays until the slot is detached.
    if (fn && a) fn(a, 0, node->index);
    return 0;
}

void face_right(ape* a) {
    mtx_a_push();
    // A full turn is 0x10000, so this is minus 90 degrees.
    mtx_a_from_rot_y(-0x4000);
    quat_from_mtx_a(&a->facing);
    mtx_a_pop();
}

} // namespace

void ball_ape_lod_set(s32 lod) {
    ball_ape_lod = lod;
}
void ball_ape_lod_default() {
    ball_ape_lod = 1;
}

ape* ball_ape_create(s32 kind) {
    return ape_create_for_game(kind, ball_ape_lod, 1);
}

ape* ball_ape_attach(s32 kind) {
    ape* a = ball_ape_create(kind);
    a->counter = 0;
    face_right(a);
    return a;
}

ape* ball_ape_attach(s32 slot, s32 kind, ball_ape_driver driver) {
    if (slot < 0 || slot >= BALL_APE_DRIVER_SLOTS || kind < 0 || kind >= APE_KINDS) return nullptr;
    if (drivers[slot].node >= 0) ball_ape_detach(slot);
    // The node is claimed before the ape is made, so a full list returns null without leaving an
    // ape behind.
    s32 node = timer_list_add(BALL_APE_DRIVER_LIST, drive, u32(slot));
    if (node < 0) return nullptr;
    ape* a = ball_ape_attach(kind);
    drivers[slot] = {driver, a, node, a->serial};
    return a;
}

bool ball_ape_detach(s32 slot) {
    if (slot < 0 || slot >= BALL_APE_DRIVER_SLOTS || drivers[slot].node < 0) return false;
    // The slot itself is cleared by drive when it receives TIMER_LIST_REMOVED.
    timer_list_remove(drivers[slot].node);
    return true;
}

s32 ball_ape_driver_node(s32 slot) {
    return slot >= 0 && slot < BALL_APE_DRIVER_SLOTS ? drivers[slot].node : -1;
}

void ball_ape_set_motion(ape* a, s32 set, s32 motion, s32 node) {
    ape_set_motion_force(a, set, motion, node);
}

void ball_ape_set_motion(ape* a, s32 set, s32 motion, s32 node, f32 blend) {
    if (!a) return;
    ape_set_motion_force(a, set, motion, node);
    // The blend is written after the request, and only when the motion or node really changes;
    // repeating the current motion leaves request_blend as it is.
    bool change = a->request_motion != a->current_motion || a->request_node != a->current_node;
    if (change && blend >= 0.0f) a->request_blend = blend;
}

void ball_ape_draw_thunk(ape* a) {
    ape_draw(a);
}
void ball_ape_update_thunk(ape* a) {
    ape_update(a);
}
void ball_ape_free(ape* a) {
    ape_free(a);
}
