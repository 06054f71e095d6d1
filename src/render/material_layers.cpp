// Catching a material hook's layers (material_layers.h says why).
#include "render/material_layers.h"

#include "render/qedisp.h"

#include <cstring>

material_layer_state material_layers;

// The counts double as the next free indices: the mesh uses stage, coordinate and map 0, so a hook
// starts at 1. Matrix ids go up in threes, hence the + 3.
material_setup material_setup_base(u8 fresh) {
    material_setup r = {};
    r.fresh = fresh;
    r.stages = 1;
    r.coords = 1;
    r.matrix_ids = QEDISP_TEXMTX_MODEL + 3;
    r.maps = 1;
    r.post_ids = QEDISP_POSTMTX_ENV + 3;
    return r;
}

void material_layers_reset() {
    std::memset(&material_layers, 0, sizeof material_layers);
}

u32 material_layers_catch(material_hook_fn hook, u8 fresh) {
    if (!hook) return 0;
    material_setup r = material_setup_base(fresh);
    material_layer_state& s = material_layers;
    s.catching = 1;
    s.bound = nullptr;
    s.first_coord = r.coords;
    s.next_coord = r.coords;
    // Coordinates are per call, while the stages are deliberately left alone.
    std::memset(s.coords, 0, sizeof s.coords);
    hook(&r);
    s.catching = 0;
    // The mesh's own stage is taken off: a hook that leaves stages at 3 added 2. The result is
    // capped at 7, the last index in the stage table.
    const u32 added = r.stages - 1;
    return added < MATERIAL_STAGES ? added : MATERIAL_STAGES - 1;
}

bool material_layers_bind(const texture_object* map) {
    if (!material_layers.catching) return false;
    material_layers.bound = map;
    return true;
}

bool material_layers_texgen(u32 source, u32 tex_mtx, u32 normalise, u32 post_mtx) {
    material_layer_state& s = material_layers;
    if (!s.catching) return false;
    // Each generator call sets up the next coordinate of the material.
    if (s.next_coord < MATERIAL_STAGES) {
        material_layer& c = s.coords[s.next_coord];
        c.used = 1;
        c.source = u8(source);
        c.normalise = normalise ? 1 : 0;
        c.tex_mtx = tex_mtx;
        c.post_mtx = post_mtx;
    }
    // Counts on past the end of the table, so surplus generators are still caught but not stored.
    ++s.next_coord;
    return true;
}

bool material_layers_order(u32 stage, u32 coord, u32 map) {
    material_layer_state& s = material_layers;
    if (!s.catching) return false;
    if (stage == 0 || stage >= MATERIAL_STAGES) return true;
    material_layer& l = s.stages[stage];
    l = {};
    // The stage was cleared just above, so an order without a map or a generated coordinate
    // switches it off. A hook must bind and generate before it gives the order.
    if (map == 255 || coord >= MATERIAL_STAGES || !s.coords[coord].used) return true;
    l = s.coords[coord];
    l.map = s.bound;
    l.used = s.bound != nullptr;
    return true;
}
