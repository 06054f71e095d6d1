// Material layers: a material hook installed on the model display appends
// texture layers to every material the following draws set up (caustics on
// the sea floor, a glow over lava, a shine on the billiard balls). The hook
// writes its layers as stage orders, coordinate generators and texture
// binds after the mesh's own stage; our GS draws one texture per primitive,
// so while a hook runs those calls are caught here instead of changing the
// live state, and the model display draws each caught stage as one more
// pass over the mesh, added onto it.
#pragma once
#include "platform/types.h"

struct texture_object;

// The record a material hook advances: a fresh-material byte, then the
// running counts of texture stages, coordinates, texture-matrix ids (in
// steps of 3), maps, post-transform ids and two more.
struct material_setup {
    u8 fresh;
    u8 pad[3];
    u32 stages;
    u32 coords;
    u32 matrix_ids;
    u32 maps;
    u32 post_ids;
    u32 extra[2];
};
typedef void (*material_hook_fn)(void* record);

constexpr u32 MATERIAL_STAGES = 8;

// One caught stage: the map bound when its order was given and the
// generator of its coordinate (source 0 position, 1 normal, 4 the vertex's
// texture coordinate; the texture matrix id; the post-transform id when
// normalising, else none).
struct material_layer {
    u8 used;
    u8 source;
    u8 normalise;
    const texture_object* map;
    u32 tex_mtx;
    u32 post_mtx;
};

struct material_layer_state {
    u8 catching;
    const texture_object* bound;
    u32 first_coord;
    u32 next_coord;
    material_layer coords[MATERIAL_STAGES];
    // By stage; kept from one hook call to the next as the hardware keeps
    // its stages, so a hook that finds the material set up already and only
    // advances the counts draws the same layers again.
    material_layer stages[MATERIAL_STAGES];
};
extern material_layer_state material_layers;

// The counts a mesh's own material uses before the hook's layers: stage 0,
// coordinate 0, map 0, texture matrices 30-36 and post-transform 64.
material_setup material_setup_base(u8 fresh);
// Runs the hook on a record of the base counts while catching its calls;
// returns how many stages it added (those from stage 1 on).
u32 material_layers_catch(material_hook_fn hook, u8 fresh);
// Forgets every caught stage (a new model's layers start from nothing).
void material_layers_reset();

// Called by the texture bind, the coordinate generator and the stage order
// while a hook runs; each returns true when it caught the call.
bool material_layers_bind(const texture_object* map);
bool material_layers_texgen(u32 source, u32 tex_mtx, u32 normalise, u32 post_mtx);
bool material_layers_order(u32 stage, u32 coord, u32 map);
