// Effects that belong to a character: tinted light discs on the floor under
// its joints (type 0) or its body (types 1 and 48), drawn every draw pass,
// and a point circling about it that leaves coloured sparks behind (types 2
// and 3).
#pragma once
#include "core/math/math_types.h"
#include "scene/scnplay_fx.h"

struct draw_req;

struct scnplay_fx_glow_row {
    s32 joint; // negative ends the table
    f32 size;
    u8 r, g, b, a;
};
extern const scnplay_fx_glow_row scnplay_fx_glow_default[];
extern const scnplay_fx_glow_row scnplay_fx_glow_large[];
// The character kind -> table pairs; a kind of -1 ends the list.
struct scnplay_fx_glow_choice {
    s32 kind;
    const scnplay_fx_glow_row* table;
};
extern const scnplay_fx_glow_choice scnplay_fx_glow_tables[];
const scnplay_fx_glow_row* scnplay_fx_glow_table_of(s32 character_kind);

struct scnplay_fx_orbit_record {
    scnplay_fx_entry head;
    s32 tick; // stops at 65536
    f32 acc;
    s16 rot[3];
    s16 rot_speed[3];
    vec3 point;
    vec3 delta;
};

// The spark colour of an orbit trail by the scene object's link id.
void scnplay_fx_link_colour(u16 link, f32 out[3]);

s32 scnplay_fx_joint_glow(scnplay_fx_entry* fx, s32 message);
s32 scnplay_fx_body_glow(scnplay_fx_entry* fx, s32 message);
s32 scnplay_fx_orbit_trail(scnplay_fx_entry* fx, s32 message);
s32 scnplay_fx_joint_glow_draw(scnplay_fx_entry* fx);
s32 scnplay_fx_body_glow_draw(scnplay_fx_entry* fx);
s32 scnplay_fx_orbit_trail_init(scnplay_fx_entry* fx);
void scnplay_fx_orbit_trail_update(scnplay_fx_entry* fx);

// Where the glows go: draw_req_add unless a test watches them.
extern s32 (*scnplay_fx_glow_sink)(draw_req* req);
