// A storm about the characters on stage: smoke at their feet and puffs
// blown away from them (types 5 and 6), and a ship's projected shadow cast
// from the brightest light (type 4), handed to the shadow hook.
#pragma once
#include "render/shadow_req.h"
#include "scene/scnplay_fx.h"

struct scnplay_fx_storm_record {
    scnplay_fx_entry head;
    s32 clock; // updates since init
};

struct scnplay_fx_shadow_record {
    scnplay_fx_entry head;
    texture_object texture;
    u8 has_texture; // the shadow model had a texture
};

s32 scnplay_fx_storm_smoke(scnplay_fx_entry* fx, s32 message); // 5
s32 scnplay_fx_storm_wind(scnplay_fx_entry* fx, s32 message);  // 6
s32 scnplay_fx_ship_shadow(scnplay_fx_entry* fx, s32 message); // 4
void scnplay_fx_storm_smoke_update(scnplay_fx_entry* fx);
void scnplay_fx_storm_wind_update(scnplay_fx_entry* fx);
s32 scnplay_fx_ship_shadow_draw(scnplay_fx_entry* fx);

// The direction angles of the brightest kind-1 light (the first on a tie),
// or light slot 0's without a kind-1 light of id 0.
void scnplay_fx_shadow_light(s16* angle_x, s16* angle_y);
