// Which material hook the model display held while each mesh was drawn: a
// mesh hook that notes the stored hook for every mesh it sees and then sets
// the mesh's material as usual. Themes store their hooks around the draws
// they mean; this shows which meshes they reached and that nothing else did.
#pragma once
#include "render/model_disp.h"
#include "render/qedisp.h"
#include "render/qeload.h"

#include <utility>
#include <vector>

namespace material_hook_spy {

using hook = void (*)(void*);

// Every mesh drawn, in order, with the hook stored at that moment.
inline std::vector<std::pair<const gcmf_mesh*, hook>> seen;

inline s32 note(gcmf_mesh* mesh, gcmf_texture* descriptors) {
    seen.emplace_back(mesh, model_disp.material_hook);
    return qedisp_setup_material(mesh, descriptors);
}

inline void start() {
    seen.clear();
    model_disp_set_mesh_hook(note);
}

inline void stop() {
    model_disp_set_mesh_hook(nullptr);
}

// The meshes of a plain model, in drawing order.
inline std::vector<const gcmf_mesh*> meshes_of(const gcmf_model* model) {
    std::vector<const gcmf_mesh*> meshes;
    const u8* at = reinterpret_cast<const u8*>(model) + model->mesh_offset;
    for (u32 i = 0; i < u32(model->layer1_count) + model->layer2_count; ++i) {
        const auto* mesh = reinterpret_cast<const gcmf_mesh*>(at);
        meshes.push_back(mesh);
        at += gcmf_mesh_size(mesh);
    }
    return meshes;
}

// Marker hooks for the tests to store; never called.
inline void marker_a(void*) {}
inline void marker_b(void*) {}

} // namespace material_hook_spy
