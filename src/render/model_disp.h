// Model display: the drawing interface every part of the game uses for GMA
// models. Callers set the display state through the setters, load the
// current matrix as position and normal matrix 0, and call one of the draw
// calls; a draw either goes to the model display library at once or is
// queued, with a copy of the state, in the ordering table. The alpha and
// the cull scale apply to one draw only: every draw call, whatever it did,
// puts them back to 1.0.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"

struct model_disp_state {
    f32 colour[4];
    f32 ambient[4];
    f32 alpha;
    u8 z_enable;
    u8 z_func;
    u8 z_update;
    u8 cull_flip;
    u8 fog_enable;
    u8 fog_type;
    u8 fog_colour[4];
    f32 fog_start;
    f32 fog_end;
    s32 light_group;
    qedisp_mesh_hook mesh_hook;
    // Non-zero: the models blend with these factors, not their meshes' own.
    u8 blend_forced;
    u8 blend_src;
    u8 blend_dst;
    mtx tex_mtx;
    // Adds texture layers to every material of the following draws.
    void (*material_hook)(void* record);
};
extern model_disp_state model_disp;
extern f32 model_disp_cull_scale;
extern u8 model_disp_tex_mtx_enabled;
// The light direction the ball drawing reads (unit length).
extern vec3 model_disp_light_dir;

// A queued draw: the request head, the model, the matrix and light group at
// queue time, and a copy of the state.
struct model_draw_entry {
    ot_request head;
    gcmf_model* model;
    mtx matrix;
    s32 current_light_group;
    f32 colour[4];
    f32 ambient[4];
    f32 alpha;
    u8 z_enable;
    u8 z_func;
    u8 z_update;
    u8 cull_flip;
    u8 fog_enable;
    u8 fog_type;
    u8 fog_colour[4];
    f32 fog_start;
    f32 fog_end;
    s32 light_group;
    qedisp_mesh_hook mesh_hook;
    u8 blend_forced;
    u8 blend_src;
    u8 blend_dst;
    mtx* tex_mtx; // a copy in the ordering-table pool, or null
    void (*material_hook)(void* record);
};

void model_disp_init();
void model_disp_shutdown();
void model_disp_files_reset();

void model_disp_set_color(f32 r, f32 g, f32 b, f32 a);
void model_disp_set_ambient(f32 r, f32 g, f32 b, f32 a);
void model_disp_get_ambient(f32* r, f32* g, f32* b, f32* a);
void model_disp_set_alpha(f32 alpha);
// Compare enable, GX compare function (0 never .. 7 always), depth write.
void model_disp_set_zmode(u8 enable, u8 func, u8 update);
void model_disp_set_zupdate(u8 update);
void model_disp_set_cull_flip(u8 flag);
void model_disp_set_fog(u8 enable);
// The fog colour's alpha byte stays as it is.
void model_disp_set_fog_color(u8 r, u8 g, u8 b);
void model_disp_set_fog_range(u8 type, f32 start, f32 end);
void model_disp_set_light_group(s32 group);
void model_disp_set_mesh_hook(qedisp_mesh_hook hook);
typedef void (*model_material_hook)(void* record);
// Installs the material layer hook every following draw (queued ones
// included) runs for each of its meshes; returns the one it replaced.
model_material_hook model_disp_set_material_hook(model_material_hook hook);
// GX blend factors for every mesh of the following draws, queued ones
// included (GX_BLEND_ONE, GX_BLEND_ONE: additive); the reset gives each mesh
// its own factors again.
void model_disp_set_blend_mode(u8 src, u8 dst);
void model_disp_reset_blend_mode();
void model_disp_set_tex_mtx(u32 slot, const mtx* m);
u8 model_disp_enable_tex_mtx(u8 flag);
void model_disp_set_cull_scale(f32 scale);
// The ambient scale of the model display library.
void model_disp_set_vec3(f32 r, f32 g, f32 b);
void model_disp_set_light_dir(const vec3* dir);

// The names other parts of the game use for the depth mode.
inline void model_disp_set_depth_mode(u8 enable, u8 func, u8 update) {
    model_disp_set_zmode(enable, func, update);
}
inline void model_disp_set_blend(u8 enable, u8 func, u8 update) {
    model_disp_set_zmode(enable, func, update);
}

// The eight draw calls.
void model_draw(gcmf_model* model);
void model_draw_culled(gcmf_model* model);
void model_draw_alpha(gcmf_model* model);
void model_draw_scaled(gcmf_model* model);
void model_draw_sorted(gcmf_model* model);
void model_draw_sorted_scaled(gcmf_model* model);
void model_draw_raw_layer2(gcmf_model* model);
void model_draw_raw_layer1(gcmf_model* model);
// The opaque and the translucent pass under the names other parts use.
inline void model_draw_raw(gcmf_model* model) {
    model_draw_raw_layer1(model);
}
inline void model_draw_raw_alpha(gcmf_model* model) {
    model_draw_raw_layer2(model);
}

// Leading characters two strings share, a shared terminator included.
u32 str_match_len(const char* a, const char* b);
