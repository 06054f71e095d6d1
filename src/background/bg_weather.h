// The weather and water worlds: the storm's rain (type 9) and the billiard
// hall (type 30). Each keeps its state in its type's work area.
#pragma once
#include "background/background.h"
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct texture_object;

// Type 9: a field of drops repeating in cells around the viewer.
constexpr s32 BG_STM_DROPS = 64;
constexpr f32 BG_STM_CELL[3] = {6.0f, 9.0f, 6.0f};
struct bg_stm_drop {
    f32 pos[3];
    f32 width;
};
struct bg_stm_work {
    ptr32<gcmf_model> models[3]; // the streak, a spare, the splash
    f32 offset[3];
    f32 drift[3];
    bg_stm_drop drops[BG_STM_DROPS];
};
bg_stm_work* bg_stm_work_of();
void bg_stm_init();
void bg_stm_main();
void bg_stm_draw();
u8 bg_stm_model_cb(s32 row, gma_entry* entry);
// Brings a field offset back into [-size / 2, size / 2]; the bounds stay.
f32 bg_stm_wrap(f32 v, f32 size);
// The centre of the cell round the eye coordinate e along one axis.
f32 bg_stm_cell_centre(f32 e, f32 offset, f32 size);
// The streak's alpha at a distance from the eye (none from 6 on).
f32 bg_stm_alpha(f32 dist);
// Stretches a streak's head and tail (view space) by its motion and its
// width: a still drop gives a vertical streak of length 2w.
void bg_stm_streak_ends(vec3* head, vec3* tail, f32 width);

// Type 30: the billiard hall's sliding light reflections and spectators.
struct bg_bill_entry {
    ptr32<stage_bg_object> object;
    f32 u, v;
    f32 du, dv;
    f32 spare[6];
};
struct bg_bill_work {
    ptr32<texture_object> shine;
    u32 count;
    bg_bill_entry entries[4];
    ptr32<bg_bill_entry> drawing;
};
bg_bill_work* bg_bill_work_of();
void bg_bill_init();
void bg_bill_main();
void bg_bill_draw();
void bg_bill_exit();
u8 bg_bill_object_cb(s32 row, stage_bg_object* object);
void bg_bill_setup(bg_bill_work* w);
void bg_bill_draw_shine(bg_bill_work* w, u32 mask);
// The layer hook of the reflections (kept by the model display, never
// called by our one-stage graphics layer).
void bg_bill_shine_hook(void* record);
