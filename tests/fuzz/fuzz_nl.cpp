// The NL model target: a model image relocated as the loader does it, its
// textures bound from the demo disc's common texture file, then every
// object walked vertex by vertex and drawn through the primitives.
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "fuzz/fuzz_support.h"
#include "render/nl_model.h"
#include "tpl/tpl_writer.h"
#include "world/view_frustum.h"

#include <cstring>

namespace {

volatile u32 sink;

void touch_vertex(const void* v) {
    u32 sum = 0;
    for (u32 i = 0; i < NL_VERTEX_SIZE; ++i)
        sum += static_cast<const u8*>(v)[i];
    sink = sink + sum;
}

tpl_set* common_textures() {
    static const std::vector<u8> file = tpl_make_demo_common();
    auto* block = static_cast<u8*>(
        heap_alloc_or_panic(HEAP_CURRENT, u32(file.size()) + NL_TEXTURE_ROOM, "fuzz", __LINE__));
    std::memcpy(block + NL_TEXTURE_ROOM, file.data(), file.size());
    return nl_texture_set_make("common.tpl", block, u32(file.size()));
}

} // namespace

namespace fuzz {

void nl_target(const u8* data, size_t size) {
    console_boot();
    video_boot();
    u8* image = place_file(data, size);
    if (!image) return;
    nl_model* model = nl_model_relocate("fuzz.nl", image, u32(size));
    tpl_set* textures = common_textures();
    nl_model_bind_textures("fuzz.nl", model, textures);
    nl_state_reset();
    const vec3 eye{0, 0, 0};
    mtx_a_identity();
    view_frustum_set_simple(&eye, 45.0f);
    for (u32 i = 0; model->objects[i]; ++i) {
        nl_object* obj = model->objects[i];
        mesh_vertex_walk(obj, touch_vertex, touch_vertex);
        if (obj->empty == NL_EMPTY_OBJECT) continue;
        // In front of the eye, whatever the object's bounds say.
        mtx_a_from_translate(-obj->centre[0], -obj->centre[1], -obj->centre[2] - 50.0f);
        nl_obj_draw(obj);
        video_kick();
    }
    nl_texture_free(textures);
}

} // namespace fuzz
