// Wormholes: pairs of stage entries. A ball that crosses one is carried, with
// its camera, to the partner and leaves it through its back, keeping its
// speed relative to whatever moves the two ends.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct coli_group_state;
struct stage_wormhole;
struct stagedef;

struct wormhole_xform {
    mtx x; // entry frame to partner frame (world to world)
    const stage_wormhole* entry;
    coli_group_state* entry_group;
    const stage_wormhole* partner;
    coli_group_state* partner_group;
};

// Bit 0x1: a ball went through a wormhole (the render effects read it).
extern u32 wormhole_warp_flags;
// The replay recorder's frame mark for the player; null: none.
extern void (*wormhole_replay_mark_hook)(s32 player);

// The collision group whose wormhole list holds the entry, or -1.
s32 wormhole_group_of(const stagedef* def, const stage_wormhole* w);
// Stops the program, naming the file, when a wormhole's partner lies in no
// group's list (such a stage cannot be warped through).
void wormhole_partners_check(const stagedef* def, const char* file);

// Fills the record for wormhole w (an index into the stage's list); false
// when there is no such wormhole.
bool wormhole_transform(s32 w, wormhole_xform* out);
// Carries a point and its velocity from the entry to the partner; the
// velocity relative to the entry's group becomes relative to the partner's.
void wormhole_carry_point(vec3* point, vec3* velocity, const wormhole_xform* xf);
// Carries the player's ball and camera through wormhole w.
void wormhole_warp_ball(s32 player, s32 w);

// Pitch, yaw and roll (x, y, z) of the rotation of m, built as
// rotate y, then x, then z.
void wormhole_angles_yxz(const mtx* m, s16 out[3]);
