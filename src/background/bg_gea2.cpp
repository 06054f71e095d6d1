// The gear world: the river and its mask are drawn by the theme, the
// cameras keep a near plane of their own (closer while the line-up shows),
// and render-effect slot 0 is parked on an effect that draws nothing.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "ball/commend.h"
#include "core/math/math_mtx.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "stage/stcoli_format.h"
#include "world/camera_record.h"

static_assert(sizeof(bg_gea2_work) <= 464);

bg_gea2_work* bg_gea2_work_of() {
    return (bg_type == 24 || bg_type == 38) && bg_state.work ? static_cast<bg_gea2_work*>(bg_state.work)
                                                             : nullptr;
}

namespace {

u8 bg_gea2_model_cb(s32 row, gma_entry* e) {
    bg_gea2_work* w = bg_gea2_work_of();
    if (w && row == 0) w->river_mask = e->model.get();
    return 1;
}

u8 bg_gea2_object_cb(s32 row, bg_object* o) {
    bg_gea2_work* w = bg_gea2_work_of();
    if (w && row == 0) w->river = o;
    return 1;
}

constexpr bg_name_row gea2_models[] = {{1, "GEAR_RIVER_MASK"}, {0, nullptr}};
constexpr bg_name_row gea2_objects[] = {{1, "GEAR_RIVER"}, {0, nullptr}};

// The parked effect: waits in the view-start phase and draws nothing.
void gea2_efc_init(rend_efc_slot* s) {
    s->phase_mask = REND_EFC_PHASE_VIEW_START;
    s->work = nullptr;
}
void gea2_efc_nothing(rend_efc_slot*) {}
void gea2_efc_draw(s32, rend_efc_slot*) {}
constexpr rend_efc_kind gea2_efc = {gea2_efc_init, gea2_efc_nothing, gea2_efc_nothing, gea2_efc_draw};

} // namespace

void bg_gea2_init() {
    bg_default_init();
    bg_gea2_work* w = bg_gea2_work_of();
    if (w) {
        if (!w->models_found) {
            bg_find_models_by_name(gea2_models, bg_gea2_model_cb);
            w->models_found = 1;
        }
        w->river = nullptr;
        bg_world_find_objects(gea2_objects, bg_gea2_object_cb);
    }
    bg_theme_park_slot0(&gea2_efc);
}

void bg_gea2_main() {
    const f32 near = commend_active() ? BG_GEA2_NEAR_LINEUP : BG_GEA2_NEAR;
    for (camera& c : camera_pool)
        c.near_plane = near;
    bg_default_main();
}

void bg_gea2_draw() {
    const u32 mask = bg_view_mask();
    bg_gea2_work* w = bg_gea2_work_of();
    bg_object* river = w ? w->river.get() : nullptr;
    if (river && (river->flags & mask)) {
        river->flags &= ~BG_OBJ_VISIBLE;
        bg_world_object_matrix(&bg_world_flat_view(), *river);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        if (gcmf_model* m = river->model.get()) model_draw_scaled(m);
        if (gcmf_model* m = w->river_mask.get()) model_draw_scaled(m);
    }
    bg_default_draw();
}
