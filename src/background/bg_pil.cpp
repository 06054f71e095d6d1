// The sea world: the sea surface, the coral reef and three islands are
// taken out of the default object draw. The reef and the islands are drawn
// under the tilted view without their own placement (their vertices sit at
// their world places), the sea with its placement.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"

#include <initializer_list>

static_assert(sizeof(bg_pil_work) <= 960);

bg_pil_work* bg_pil_work_of() {
    return bg_type == 11 && bg_state.work ? static_cast<bg_pil_work*>(bg_state.work) : nullptr;
}

namespace {

u8 bg_pil_object_cb(s32 row, bg_object* o) {
    bg_pil_work* w = bg_pil_work_of();
    if (!w) return 1;
    switch (row) {
    case 0:
        w->sea = o;
        w->sea_model = o->model.get();
        break;
    case 1:
        w->reef = o->model.get();
        o->model = nullptr;
        break;
    default:
        w->islands[row - 2] = o->model.get();
        o->model = nullptr;
        break;
    }
    return 1;
}

u8 bg_pil_model_cb(s32 row, gma_entry* e) {
    bg_pil_work* w = bg_pil_work_of();
    gcmf_model* m = e->model.get();
    if (!w || !m) return 1;
    if (row <= 1)
        w->textures[row] = m->texobjs.get();
    else if (row <= 3)
        w->models[row - 2] = m;
    else if (w->list_count < 8)
        w->list[w->list_count++] = m;
    return 1;
}

constexpr bg_name_row pil_objects[] = {
    {0, "PIL_SEA_"}, {1, "PIL_SANGOSYO_A"}, {1, "PIL_ISLAND_A"}, {1, "PIL_ISLAND_B"}, {1, "PIL_ISLAND_C"},
    {0, nullptr},
};
constexpr bg_name_row pil_models[] = {
    {1, "PIL_WATER_SPEC"}, {1, "PIL_IND_MAP_A"}, {1, "PIL_SEA_MASK"}, {1, "PIL_VTX_SEA_BALL_A"},
    {1, "PIL_IND_MAP_B"},  {1, "PIL_IND_MAP_C"}, {0, "PIL_HAMON_"},   {0, nullptr},
};

void pil_efc_nothing(rend_efc_slot*) {}
void pil_efc_draw(s32, rend_efc_slot*) {}
constexpr rend_efc_kind pil_efc = {pil_efc_nothing, pil_efc_nothing, pil_efc_nothing, pil_efc_draw};

} // namespace

void bg_pil_init() {
    bg_default_init();
    bg_pil_work* w = bg_pil_work_of();
    if (w) {
        w->list_count = 0;
        bg_find_models_by_name(pil_models, bg_pil_model_cb);
        w->sea = nullptr;
        bg_world_find_objects(pil_objects, bg_pil_object_cb);
    }
    bg_theme_park_slot0(&pil_efc);
}

void bg_pil_main() {
    bg_default_main();
}

void bg_pil_draw() {
    bg_pil_work* w = bg_pil_work_of();
    bg_object* sea = w ? w->sea.get() : nullptr;
    if (sea) sea->flags &= ~BG_OBJ_VISIBLE;
    bg_default_draw();
    if (!w) return;
    mtx_a_from_mtx(&mtx_b);
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    for (ptr32<gcmf_model> m : {w->reef, w->islands[0], w->islands[1], w->islands[2]})
        if (m) model_draw_culled(m.get());
    if (sea && w->sea_model && !(draw_pass_flags & 0x04)) {
        bg_world_object_matrix(&mtx_b, *sea);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_draw_scaled(w->sea_model.get());
    }
}
