// The billiard hall: up to four light reflections whose extra texture
// layer slides slowly over them, and the spectators filling the hall. It
// has no files of its own and works on the stage's own scenery.
#include "background/bg_weather.h"
#include "background/bg_worlds.h"
#include "ball/bg_guest.h"
#include "core/math/math_mtx.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

// Draws the reflection objects itself, with an extra texture layer whose offset moves on in every
// unpaused frame, and leaves the rest to the default background and the guests. bg_bill_init fills
// the entries through the object callback and then gives them random offsets and speeds, so the
// search has to come before bg_bill_setup. bg_bill_main adds the speeds to the offsets.
// bg_bill_draw_shine points `drawing` at one entry at a time, and bg_bill_shine_hook reads the
// offset through that pointer while the model is drawn.
static_assert(sizeof(bg_bill_work) <= 188);

bg_bill_work* bg_bill_work_of() {
    return bg_type == 30 && bg_state.work ? static_cast<bg_bill_work*>(bg_state.work) : nullptr;
}

namespace {

constexpr bg_name_row bill_objects[] = {{0, "BILL_HIKARI"}, {0, nullptr}};

// Null when the object, its extra block or the scroll data is missing; the callers then go without
// a speed of the object's own.
const f32* bill_scroll_speed(const bg_object* o) {
    const bg_object_extra* x = o ? o->extra.get() : nullptr;
    return x ? x->scroll.get() : nullptr;
}

} // namespace

u8 bg_bill_object_cb(s32 row, bg_object* object) {
    bg_bill_work* w = bg_bill_work_of();
    if (!w || row != 0 || !object) return 1;
    // A fifth match is dropped. The texture table below comes from the last match that has a
    // model, so the entries share one shine texture.
    if (w->count < 4) w->entries[w->count++].object = object;
    if (const gcmf_model* m = object->model.get()) w->shine = m->texobjs.get();
    return 1;
}

void bg_bill_setup(bg_bill_work* w) {
    if (!w) return;
    for (u32 i = 0; i < w->count && i < 4; ++i) {
        bg_bill_entry& e = w->entries[i];
        e.u = bg_world_rand();
        e.v = bg_world_rand();
        // The division by 60 turns a speed per second into a step per frame: a random 0.5 gives
        // -(0.25 + 0.25) / 60, about -0.0083. An object with scroll data has this multiplied by
        // its own speed on both axes.
        const f32 ku = -(0.25f + 0.5f * bg_world_rand()) / 60.0f;
        const f32 kv = -(0.25f + 0.5f * bg_world_rand()) / 60.0f;
        if (const f32* s = bill_scroll_speed(e.object.get())) {
            e.du = s[0] * ku;
            e.dv = s[1] * kv;
        } else {
            e.du = ku;
            e.dv = kv;
        }
        e.spare[0] = 0.08f * (1.0f + bg_world_rand());
        e.spare[1] = -0.04f * (1.0f + bg_world_rand());
        e.spare[2] = 0.0f;
        e.spare[3] = 0.0f;
        e.spare[4] = 0.08f * (1.0f + bg_world_rand());
        e.spare[5] = 0.04f * (1.0f + bg_world_rand());
    }
}

void bg_bill_shine_hook(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    // One layer: the shine texture on the vertex's own coordinates, slid by
    // the drawn entry's offset.
    const bg_bill_work* w = bg_bill_work_of();
    const bg_bill_entry* e = w ? w->drawing.get() : nullptr;
    if (e) {
        mtx slide;
        mtx_identity(&slide);
        slide[3][0] = e->u;
        slide[3][1] = e->v;
        slide[3][2] = 1.0f;
        bg_material_layer(*r, w->shine.get(), slide, BG_LAYER_FROM_TEXCOORD);
    } else {
        // With no entry set, no layer is built, but the record's counters still move on, the
        // matrix ids by three and the others by one.
        r->stages += 1;
        r->coords += 1;
        r->matrix_ids += 3;
        r->maps += 1;
    }
    r->extra[0] += 1;
    r->extra[1] += 1;
}

void bg_bill_draw_shine(bg_bill_work* w, u32 mask) {
    if (!w) return;
    const model_material_hook previous = model_disp_set_material_hook(bg_bill_shine_hook);
    model_disp_enable_tex_mtx(1);
    for (u32 i = 0; i < w->count && i < 4; ++i) {
        bg_bill_entry& e = w->entries[i];
        bg_object* o = e.object.get();
        if (!o || !(o->flags & mask)) continue;
        // The hook finds the offset through this pointer, so it must be set before the model is
        // drawn.
        w->drawing = &e;
        // This pass draws it; the default draw leaves it alone.
        o->flags &= ~BG_OBJ_VISIBLE;
        if (const f32* s = bill_scroll_speed(o)) bg_tex_scroll(s);
        gcmf_model* m = o->model.get();
        if (!m) continue;
        bg_world_object_matrix(&mtx_b, *o);
        const vec3 c = bg_model_centre(m);
        if (!view_point_visible_b(&c, m->radius * o->scale[0])) continue;
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw_sorted(m);
    }
    // Undone in reverse order, so the default draw that follows runs under the hook that was
    // installed before.
    model_disp_enable_tex_mtx(0);
    model_disp_set_material_hook(previous);
}

void bg_bill_init() {
    bg_default_init();
    if (bg_bill_work* w = bg_bill_work_of()) {
        w->count = 0;
        w->drawing = nullptr;
        bg_world_find_objects(bill_objects, bg_bill_object_cb);
        bg_bill_setup(w);
    }
    bg_guest_init();
}

void bg_bill_main() {
    bg_view_mask();
    bg_default_main();
    // A pause stops the sliding and the guests alike; the default background has already had its
    // turn.
    if (bg_is_paused()) return;
    if (bg_bill_work* w = bg_bill_work_of()) {
        for (u32 i = 0; i < w->count && i < 4; ++i) {
            w->entries[i].u += w->entries[i].du;
            w->entries[i].v += w->entries[i].dv;
        }
    }
    bg_guest_main();
}

void bg_bill_draw() {
    const u32 mask = bg_view_mask();
    mtx_a_from_mtx(&mtx_b);
    light_group_load(bg_state.light_group_fg);
    bg_bill_draw_shine(bg_bill_work_of(), mask);
    bg_default_draw();
    bg_guest_draw();
}

void bg_bill_exit() {
    bg_guest_exit();
}
