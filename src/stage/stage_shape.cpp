// Stage 892's shape field: a floor model of the stage's NL pack that ripples.
// At load each entry of the shape list finds its model by name and copies it
// into a work area of its own; every tick the STAGE event copies the source
// over the copy again and deforms it at the stage clock, and the main pass
// draws the copy. The collision asks the entry's surface query at the same
// clock, so the ball rolls on the floor it is shown on.
#include "core/math/math_mtx.h"
#include "render/nl_model.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"

#include <cstring>

namespace {

constexpr s32 SHAPE_FIELD_STAGE = 892;
// A model's name is matched from this character on (its first four name the
// pack it came from).
constexpr size_t SHAPE_NAME_SKIP = 4;

// The copies, taken downwards from the top; the source models stay as loaded.
alignas(32) u8 shape_work[STAGE_SHAPE_WORK_SIZE];

// The entry whose surface the collision asks (null: no field).
const stage_shape_hook* shape_field_entry;
// What the vertex walk deforms with: one entry at one clock.
const stage_shape_hook* shape_walk_entry;
f32 shape_walk_clock;

u32 shape_entry_count() {
    u32 n = 0;
    while (n < sizeof stage_shape_hooks / sizeof stage_shape_hooks[0] && stage_shape_hooks[n].name)
        ++n;
    return n;
}

// The name the first word before the object leads to; null when it leads
// back to the object (no name). The loader checked that it ends in the file.
const char* shape_object_name(const nl_object* obj) {
    const auto* word = reinterpret_cast<const ptr32<const char>*>(
        reinterpret_cast<const u8*>(obj) - 2 * sizeof(u32));
    const char* name = word->get();
    if (!name || name == reinterpret_cast<const char*>(obj)) return nullptr;
    return name;
}

// The bytes of an object: its head, its meshes and the word that ends them.
u32 shape_object_size(nl_object* obj) {
    nl_mesh* m = nl_object_meshes(obj);
    while (m->flags != 0)
        m = nl_mesh_next(m);
    return u32(reinterpret_cast<u8*>(m) - reinterpret_cast<u8*>(obj)) + 4;
}

// Whether every vertex reference of the object lands inside it: a copy
// elsewhere must not read back into the file it came from (or past the
// work area's end).
bool shape_object_self_contained(nl_object* obj, u32 size) {
    const u8* lo = reinterpret_cast<const u8*>(obj);
    const u8* hi = lo + size;
    for (nl_mesh* m = nl_object_meshes(obj); m->flags != 0; m = nl_mesh_next(m)) {
        if (m->vertex_kind == NL_VTX_SKIP) continue;
        const u8* at = reinterpret_cast<const u8*>(m + 1);
        const u8* end = at + m->data_size;
        while (at < end) {
            const auto* b = reinterpret_cast<const nl_block*>(at);
            at += sizeof(nl_block);
            const u32 n = nl_block_vertices(b);
            for (u32 i = 0; i < n; ++i) {
                u32 entry;
                const u8* v = nl_vertex_of(at, &entry);
                if (v < lo || v + NL_VERTEX_SIZE > hi) return false;
                at += entry;
            }
        }
    }
    return true;
}

// Leading characters the name shares with the entry's, from the skipped
// prefix on.
size_t shape_name_match(const char* model_name, const char* entry_name) {
    if (std::strlen(model_name) <= SHAPE_NAME_SKIP) return 0;
    const char* a = model_name + SHAPE_NAME_SKIP;
    size_t n = 0;
    while (a[n] && a[n] == entry_name[n])
        ++n;
    return n;
}

// The model of the loaded NL packs whose name shares the most leading
// characters with the entry's (at least one; the first found wins a tie).
nl_object* shape_source_find(const char* entry_name) {
    nl_object* best = nullptr;
    size_t best_n = 0;
    for (nl_model_slot* slot : {&stage_nl_slot, &common_nl_slot}) {
        if (!slot->model) continue;
        for (u32 i = 0; slot->model->objects[i]; ++i) {
            nl_object* obj = slot->model->objects[i].get();
            if (obj->empty == NL_EMPTY_OBJECT) continue;
            const char* name = shape_object_name(obj);
            if (!name) continue;
            const size_t n = shape_name_match(name, entry_name);
            if (n > best_n) {
                best = obj;
                best_n = n;
            }
        }
    }
    return best;
}

void shape_vertex_lit(const void* vertex) {
    auto* v = static_cast<nl_vertex_lit*>(const_cast<void*>(vertex));
    shape_walk_entry->deform_normal(v->pos, v->normal, shape_walk_clock);
}

void shape_vertex_prelit(const void* vertex) {
    auto* v = static_cast<nl_vertex_prelit*>(const_cast<void*>(vertex));
    shape_walk_entry->deform_pos(v->pos, shape_walk_clock);
}

// The collision's view of the field: the entry's surface at the stage clock
// the floor is drawn at.
s32 shape_field_surface(const f32 point[3], f32 out[3], f32* normal) {
    if (!shape_field_entry) return 0;
    return shape_field_entry->surface(point, out, normal, stage_state.clock);
}

} // namespace

void stage_shape_list_clear() {
    for (stage_shape_hook& e : stage_shape_hooks) {
        e.source = nullptr;
        e.copy = nullptr;
    }
    shape_field_entry = nullptr;
    stage_shape_surface = nullptr;
}

void stage_shape_list_setup() {
    stage_shape_list_clear();
    if (stage_requested_id != SHAPE_FIELD_STAGE) return;
    u8* top = shape_work + sizeof shape_work;
    for (u32 k = 0; k < shape_entry_count(); ++k) {
        stage_shape_hook& e = stage_shape_hooks[k];
        if (e.surface && !shape_field_entry) shape_field_entry = &e;
        nl_object* source = shape_source_find(e.name);
        if (!source) continue;
        e.source = source;
        const u32 size = shape_object_size(source);
        const u32 room = (size + 31) & ~31u;
        // A model too big for what is left, or one that reads outside
        // itself, is not deformed: it stays as loaded and is not drawn here.
        if (room > u32(top - shape_work) || !shape_object_self_contained(source, size)) continue;
        top -= room;
        std::memcpy(top, source, size);
        e.copy = top;
    }
    if (shape_field_entry) stage_shape_surface = shape_field_surface;
}

void stage_shapes_update() {
    for (u32 k = 0; k < shape_entry_count(); ++k) {
        stage_shape_hook& e = stage_shape_hooks[k];
        if (!e.copy) continue;
        auto* source = static_cast<nl_object*>(e.source);
        std::memcpy(e.copy, source, shape_object_size(source));
        shape_walk_entry = &e;
        shape_walk_clock = stage_state.clock;
        mesh_vertex_walk(static_cast<nl_object*>(e.copy), e.deform_normal ? shape_vertex_lit : nullptr,
                         e.deform_pos ? shape_vertex_prelit : nullptr);
    }
}

void stage_shapes_draw() {
    for (u32 k = 0; k < shape_entry_count(); ++k) {
        stage_shape_hook& e = stage_shape_hooks[k];
        if (!e.copy) continue;
        mtx_a_from_mtx_b();
        nl_obj_draw(static_cast<nl_object*>(e.copy));
    }
}
