// The jungle's water: the water strips and the splash edges are drawn by
// the theme, the translucent ones queued in the ordering table so they are
// drawn after the opaque scene from far to near.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

// Init gathers the named water objects into one list and caches each one's scroll data. Draw runs
// the water pass before the default draw, because the pass clears the visible bit of what it
// handles. Strips with a second layer are put in the ordering table together with their matrix,
// and the others are drawn at once.
static_assert(sizeof(bg_jun2_work) <= 2592);

bg_jun2_work* bg_jun2_work_of() {
    return bg_type == 19 && bg_state.work ? static_cast<bg_jun2_work*>(bg_state.work) : nullptr;
}

namespace {

// The row is ignored, so strips and splash edges share one list. Objects past the sixteenth are
// not stored and stay with the default draw.
u8 bg_jun2_object_cb(s32, bg_object* o) {
    bg_jun2_work* w = bg_jun2_work_of();
    if (w && w->water_count < 16) w->water[w->water_count++].object = o;
    return 1;
}

constexpr bg_name_row jun2_objects[] = {{0, "JUN_WATER0"}, {0, "JUN_SPLA_EDGE_"}, {0, nullptr}};

// The head must stay the first member, because the draw callback casts the ot_request pointer back
// to the whole request.
struct water_request {
    ot_request head;
    ptr32<bg_jun2_water> water;
    u32 pad[3];
    mtx matrix;
};

void jun2_scroll_of(const bg_jun2_water& r) {
    if (const f32* s = r.scroll.get()) bg_tex_scroll(s);
}

// This runs later, when the table is drawn, so it sets up depth mode, texture matrix and position
// matrix itself and then restores the first two.
void bg_jun2_water_draw(ot_request* head) {
    auto* r = reinterpret_cast<water_request*>(head);
    const bg_jun2_water* water = r->water.get();
    const bg_object* o = water ? water->object.get() : nullptr;
    if (!o || !o->model) return;
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 0);
    model_disp_enable_tex_mtx(1);
    jun2_scroll_of(*water);
    mtx_a_from_mtx(&r->matrix);
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_draw_culled(o->model.get());
    model_disp_enable_tex_mtx(0);
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
}

void jun2_water_pass(bg_jun2_work& w) {
    const u32 mask = bg_view_mask();
    if (draw_pass_flags & (0x04 | 0x80)) {
        // Water is not seen in the reflection passes, not even plainly.
        for (s32 i = 0; i < w.water_count; ++i)
            if (bg_object* o = w.water[i].object.get()) o->flags &= ~BG_OBJ_VISIBLE;
        return;
    }
    model_disp_enable_tex_mtx(1);
    for (s32 i = 0; i < w.water_count; ++i) {
        bg_jun2_water& r = w.water[i];
        bg_object* o = r.object.get();
        if (!o || !(o->flags & mask)) continue;
        // Cleared before the model and view tests, so a strip rejected below is not drawn by
        // bg_default_draw either.
        o->flags &= ~BG_OBJ_VISIBLE;
        gcmf_model* m = o->model.get();
        if (!m) continue;
        bg_world_object_matrix(&bg_world_flat_view(), *o);
        const vec3 centre = bg_model_centre(m);
        const view_box box = bg_model_box(m);
        if (!view_sphere_visible(&centre, &box, m->radius, o->scale[0])) continue;
        if (m->layer2_count != 0) {
            auto* q = reinterpret_cast<water_request*>(ot_alloc(sizeof(water_request)));
            // With no room in the table the strip is left out of this pass, since its visible bit
            // is already gone.
            if (!q) continue;
            q->head.set_draw(bg_jun2_water_draw);
            q->water = &r;
            // The matrix is copied because the next strip overwrites mtx_a long before the request
            // is drawn.
            mtx_a_to_mtx(&q->matrix);
            ot_insert(ot_key_of_point(&centre), &q->head);
            continue;
        }
        jun2_scroll_of(r);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw_culled(m);
    }
    model_disp_enable_tex_mtx(0);
}

} // namespace

void bg_jun2_init() {
    bg_default_init();
    bg_jun2_work* w = bg_jun2_work_of();
    if (!w) return;
    w->water_count = 0;
    bg_world_find_objects(jun2_objects, bg_jun2_object_cb);
    for (s32 i = 0; i < w->water_count; ++i) {
        bg_jun2_water& r = w->water[i];
        const bg_object_extra* x = r.object->extra.get();
        // A null scroll marks an object without scroll data, and jun2_scroll_of then does nothing.
        r.scroll = x ? x->scroll.get() : nullptr;
    }
}

void bg_jun2_main() {
    bg_default_main();
}

void bg_jun2_draw() {
    if (bg_jun2_work* w = bg_jun2_work_of()) jun2_water_pass(*w);
    bg_default_draw();
}
