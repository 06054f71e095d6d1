// The ending's background: it draws nothing itself (the ending scene draws
// the stage); each paradise island gets an effect that lays the water flat
// under it.
#include "background/bg_worlds.h"
#include "stage/stcoli_format.h"

static_assert(sizeof(bg_ending_work) <= 176);

bg_ending_work* bg_ending_work_of() {
    return bg_type == 16 && bg_state.work ? static_cast<bg_ending_work*>(bg_state.work) : nullptr;
}

namespace {

u8 bg_ending_model_cb(s32, gma_entry* e) {
    if (bg_ending_work* w = bg_ending_work_of()) w->water = e->model.get();
    return 1;
}

u8 bg_ending_object_cb(s32, bg_object* o) {
    effect_entry d = {};
    d.kind = EFFECT_ENDING_WATER;
    d.state = 0;
    d.model = o;
    effect_create(&d);
    return 1;
}

constexpr bg_name_row ending_models[] = {{1, "END_YOUSAI_WATER_C"}, {0, nullptr}};
constexpr bg_name_row ending_objects[] = {{0, "END_PARADISE_"}, {0, nullptr}};

} // namespace

void bg_ending_init() {
    bg_default_init();
    bg_ending_work* w = bg_ending_work_of();
    if (w && !w->models_found) {
        bg_find_models_by_name(ending_models, bg_ending_model_cb);
        w->models_found = 1;
    }
    bg_world_find_objects(ending_objects, bg_ending_object_cb);
}

void bg_ending_main() {
    bg_default_main();
}

void bg_ending_draw() {}
