// Backgrounds: the scenery around the floating stage. A stage names only a
// background type; per-type tables give its files, work size, clear colour,
// light groups and handlers, and the BACKGROUND event runs those handlers.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"
#include "stage/stage_bg_tables.h"
#include "world/bg_record.h"
#include "world/loaded_stage.h"

struct gma_model_set;
struct tpl_set;
struct nl_model;
struct gcmf_model;
struct bg_object;
struct bg_object_extra;

void background_init();
void background_main();
void background_exit(s32 reason);
// The worlds' kinds into the effect pool's tables (once, at boot).
void bg_effect_kinds_install();

constexpr s32 BG_TYPE_COUNT = 44;

enum : u32 {
    BG_FLAG_LENS_FLARE = 0x1, // the world draw draws the lens flare
};

typedef void (*bg_banana_handler)(s32 bunch);

// The per-type tables (rows 0, 42 and 43 have no handlers).
struct bg_type_row {
    const char* model_name; // the stem of "bg/<stem>.gma" and ".tpl", or null
    u32 work_size;
    bg_handler init, main, exit, draw;
    bg_banana_handler banana;
    u8 clear_color[4];
    s16 light_pair[2]; // foreground, background; negative: 0 and 4
};
extern const bg_type_row bg_type_table[BG_TYPE_COUNT];
// Filled only by loadable modules.
extern const char* bg_nl_names[BG_TYPE_COUNT];
extern u32 bg_type_param_a[BG_TYPE_COUNT];
extern u32 bg_type_param_b[BG_TYPE_COUNT];


// The loaded type's files (null when none; the model set in world/bg_record.h).
extern tpl_set* bg_tpl;
extern nl_model* bg_nl;

// Loads the background of that type (nothing when it is already loaded).
void bg_load(s32 type);
void bg_free();
// Queues a read-ahead of the type's files.
void bg_preload(s32 type);
// The per-view draw, the view's draw hook, a banana picked up.
void bg_draw();
void bg_draw_hook();
void bg_banana_notify(s32 bunch);
// The seed of the next layout (the stage id, from the menus and the demo).
void bg_set_option(u32 seed);
void bg_loading_draw();
// The clear colour as 0xRRGGBBAA.
u32 bg_clear_color_rgba();
// Called at every BACKGROUND init (the trace option).
extern void (*bg_init_trace_hook)(s32 type, s32 stage, s32 sky);

// The sky sphere: decided at BACKGROUND init, drawn in place of the type's
// own draw while active.
extern u8 bg_sky_active;
s32 bg_sky_sphere_init();
s32 bg_sky_sphere_draw();
void stage_kanban_draw();
// The sky table's model name of a type, or null.
const char* bg_sky_model_name(s32 type);

// Object services.
u32 bg_view_mask();
bool bg_is_paused();
void bg_clear_object_flags();
struct bg_name_row {
    s32 kind; // 0 prefix, 1 exact, 2 suffix
    const char* name; // null ends the table
};
struct gma_entry;
typedef u8 (*bg_object_cb)(s32 row, bg_object* object);
typedef u8 (*bg_model_cb)(s32 row, gma_entry* entry);
void bg_find_objects_by_name(bg_object* list, s32 count, const bg_name_row* table,
                             bg_object_cb callback);
void bg_find_models_by_name(const bg_name_row* table, bg_model_cb callback);
extern mtx bg_tex_matrix;
void bg_tex_scroll(const f32 speed[2]);
// The animation time of an object at base time b (seconds).
f32 bg_anim_time(f32 loop_start, f32 loop_end, u16 anim_mode, f32 b);
void bg_animate_objects(bg_object* list, s32 count);
void bg_draw_objects(const mtx* base, bg_object* list, s32 count);
s32 bg_callback_stub(void* record);

// Object flag bits the services read and write.
enum : u32 {
    BG_OBJ_LOOK_TARGET = 0x20,
    BG_OBJ_STAGE_CLOCK = 0x40,
    BG_OBJ_NO_CLIP_PASS = 0x80,
    BG_OBJ_MESH_HOOK = 0x1000000,
    BG_OBJ_VISIBLE = 0x10000,
    BG_OBJ_HIDDEN = 0x20000,
};

// The default and small handler sets.
void bg_default_init();
void bg_default_main();
void bg_default_draw();
void bg_empty();
void bg_empty_banana(s32 bunch);
// The small sets: the default set with a few additions.
#define BG_HANDLER_SET(p)                                                                          \
    void p##_init();                                                                               \
    void p##_main();                                                                               \
    void p##_draw();
BG_HANDLER_SET(bg_nig)
BG_HANDLER_SET(bg_ice)
BG_HANDLER_SET(bg_gol)
BG_HANDLER_SET(bg_bow)
BG_HANDLER_SET(bg_t12)
BG_HANDLER_SET(bg_ele2)
BG_HANDLER_SET(bg_fut2)
BG_HANDLER_SET(bg_t31)
BG_HANDLER_SET(bg_vil2)
BG_HANDLER_SET(bg_sun)
#undef BG_HANDLER_SET
void bg_fut2_exit();
// Stage 140: scenery below the height -3 only from below, the rest only
// from above (at -3 exactly: from above).
void bg_t31_exit();
void bg_t31_height_cull(double eye_y);
// The sun's drift state (kept, not applied to the draw).
struct bg_sun_drift {
    ptr32<bg_object> object;
    f32 offset[3];
    f32 velocity[3];
    f32 target[3];
    mtx matrix;
};
struct bg_sun_work {
    u32 count;
    bg_sun_drift entries[4];
    u8 hurried;
};
// The ambient colour type 23 shows at a background clock.
vec3 bg_ele2_ambient(f32 clock);
