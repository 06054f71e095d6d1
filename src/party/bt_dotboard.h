// The dot-matrix face board: five stored faces turned into lists of dot
// positions, a pool of dot records the game module lights and ages, and the
// draw of every live dot with its growth, flicker and colour fade.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct gcmf_model;

constexpr s32 BT_DOT_PICTURES = 5;
constexpr s32 BT_DOT_ROWS = 40;
constexpr s32 BT_DOT_COLUMNS = 64;
constexpr s32 BT_DOT_LIST_SIZE = 635;
constexpr s32 BT_DOT_POOL = 2600;
constexpr s32 BT_DOT_COLOUR_TYPES = 7;
// The age at which the module frees a dot.
constexpr s16 BT_DOT_LIFE = 120;

// Each row 64 cells and its terminating 0; '0' is a dot.
extern const char bt_dot_pictures[BT_DOT_PICTURES][BT_DOT_ROWS][BT_DOT_COLUMNS + 1];

struct bt_dot_list {
    f32 x[BT_DOT_LIST_SIZE];
    f32 y[BT_DOT_LIST_SIZE];
    u32 count;
};
extern bt_dot_list bt_dot_patterns[BT_DOT_PICTURES];

struct bt_dot {
    vec3 pos;
    u8 module_fields[12];
    s16 age; // 0 free
    s8 colour_type;
};
extern bt_dot bt_dots[BT_DOT_POOL];
extern s16 bt_dot_count;

// The module's own two tables; the board only clears them.
struct bt_dot_module_record {
    u8 bytes[16];
};
extern bt_dot_module_record bt_dot_module_a[4];
extern bt_dot_module_record bt_dot_module_b[4];

struct bt_dot_colour {
    f32 end[3];
    f32 start[3];
};
extern const bt_dot_colour bt_dot_colours[BT_DOT_COLOUR_TYPES];

void bt_dotboard_init();
void bt_dotboard_draw();

// The size of a dot of that age.
f32 bt_dot_scale(s32 age);
// The draw of one dot under matrix A: loads it and draws the model (a test
// may stand a recorder in); the model may be null when the set lacks it.
extern void (*bt_dot_model_draw)(gcmf_model* model);
