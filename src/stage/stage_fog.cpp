#include "stage/stage_fog.h"

#include "world/loaded_stage.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/nl_state.h"

fog_state_record fog_state;

const fog_table_row fog_table[] = {
    {8, 5, 150.0f, 1880.0f, 236, 250, 255},    {0, 2, 0.0f, 0.0f, 0, 0, 0},
    {17, 2, 2000.0f, 4000.0f, 139, 79, 59},    {18, 2, 300.0f, 1300.0f, 26, 28, 82},
    {32, 2, 2500.0f, 13000.0f, 25, 25, 51},    {21, 2, 2000.0f, 21000.0f, 89, 89, 119},
    {25, 2, 8000.0f, 20000.0f, 255, 255, 255}, {24, 2, 30.0f, 25000.0f, 109, 102, 130},
    {23, 2, 600.0f, 10000.0f, 5, 0, 15},       {-1, 0, 0.0f, 0.0f, 0, 0, 0},
};

void stage_fog_select() {
    for (const fog_table_row* r = fog_table; r->bg_type != -1; ++r) {
        if (r->bg_type != bg_type) continue;
        // A row with no depth between start and end (type 0's, the
        // cut-scene stage's) stands for no fog: taken as a fog it would
        // paint everything in front of the camera its colour.
        const s8 on = r->end > r->start ? 1 : 0;
        fog_state = {r->type, r->start, r->end, r->red, r->green, r->blue, on};
        return;
    }
    fog_state = {5, 0.0f, 100.0f, 0, 0, 0, 0};
}

void fog_enable(s32 on) {
    model_disp_set_fog(on > 0);
    nl_set_fog_enable(on > 0);
}

void fog_enable_stored() {
    fog_enable(fog_state.on);
}

void fog_apply() {
    if (fog_state.on) {
        model_disp_set_fog_range(fog_state.type, fog_state.start, fog_state.end);
        model_disp_set_fog_color(fog_state.red, fog_state.green, fog_state.blue);
        nl_set_fog_range(fog_state.type, fog_state.start, fog_state.end);
        nl_set_fog_color(fog_state.red, fog_state.green, fog_state.blue);
    }
    fog_enable(fog_state.on);
}

void fog_setup() {
    if (!fog_state.on) {
        GXDisableFog();
        return;
    }
    // The fog uses red, green and blue; the alpha byte is opaque.
    GXSetFogColor(u32(fog_state.red) | u32(fog_state.green) << 8 | u32(fog_state.blue) << 16 |
                  0xffu << 24);
    GXSetFog(fog_state.type, fog_state.start, fog_state.end);
}
