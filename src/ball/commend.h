// The commend line-up: the closing tableau of a competition. The players'
// apes stand on pedestals in finishing order, a banner names the result,
// sparkles fall over the winners and the commend camera travels along the
// row. The COMMEND event runs the apes' reactions and the timed sound cues;
// the module's draw calls commend_draw. "MINI COMMEND" cycles fourteen
// preset line-ups.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ape;
struct gma_model_set;
struct tpl_set;
struct stage_probe_result;

constexpr s32 COMMEND_SLOTS = 8;
constexpr s32 COMMEND_PEDESTALS = 5;
constexpr s32 COMMEND_MESSAGES = 13;
// Player plates exist for players 0-3.
constexpr s32 COMMEND_PLATE_PLAYERS = 4;

// Flags of the line-up.
enum : u32 {
    COMMEND_ACTIVE = 0x1,
    COMMEND_ALL_FIRST = 0x2,
    COMMEND_ALL_LAST = 0x4,
    COMMEND_SPECIAL = 0x8,
    COMMEND_ALONE = 0x20,
    COMMEND_NO_SPARKLES = 0x40,
    COMMEND_SPARKLES_HALF = 0x80,
    COMMEND_ROW_OF_FIVE = 0x100,
    COMMEND_LAYOUT_200 = 0x200,
    COMMEND_FAN = 0x400,
    COMMEND_RAISED = 0x800,
    COMMEND_CROWNS = 0x1000,
};

struct commend_lineup {
    u32 flags;
    ape* apes[COMMEND_SLOTS];
    s8 character_count;
    s8 running_apes;
    s8 pedestal[COMMEND_SLOTS];
    s8 player[COMMEND_SLOTS];
    s8 computer[COMMEND_SLOTS];
    mtx view;
    tpl_set* textures;
    gma_model_set* models;
    s8 message;
    s32 cue_clock;
    s32 saved_heap;
    u8 banner_colour[4];
};
extern commend_lineup commend_state_record;

struct commend_cue {
    s32 tick; // -1: never
    s32 label;
};
struct commend_message {
    const char* const* texts; // six languages
    f32 height;
    f32 letter_scale;
    u32 second_line;
    const commend_cue* cues;
    u32 cue_count;
};
extern const commend_message commend_messages[COMMEND_MESSAGES];
extern const f32 commend_pedestal_heights[COMMEND_PEDESTALS];

// The COMMEND event.
void commend_init();
void commend_main();
void commend_dest(s32 reason);

// characters[p]: the ape kind of player p (bit 6: the computer plays it;
// negative: absent); ranks[p]: its place (0 first). Both arrays hold 8.
void commend_start(s8* characters, s8* ranks);
void commend_end();
void commend_add_special(s8* characters, s8* ranks, s32 player);
void commend_row_start(s32 colour, s32 raised);

void commend_set_message(s32 row);
void commend_set_color(u32 rgba);
void commend_side_set(s32 n);
void commend_layout_200();
void commend_layout_1000();
void commend_copy_matrix_in(const mtx* m);
void commend_copy_matrix_out(mtx* m);

commend_lineup* commend_state();
bool commend_active();
s32 commend_count();
bool commend_is_idle();
void commend_bounds(vec3* out);
vec3 commend_slot_pos(s32 slot);
void commend_slot_of_player(s32 player, vec3* out);
bool commend_passed();
u32 commend_passed_mask();
u32 commend_floor_query(const vec3* point, stage_probe_result* out, vec3* motion);
// The message rule: which row names this line-up.
s32 commend_message_pick();

void commend_preload();
void commend_draw();
void commend_banner_draw(s32 row);
// The commend model set's entry for a banner byte (52 for any other byte).
u32 commend_glyph_model(u8 byte);

// Handlers of SMD_MINI_COMMEND_INIT and SMD_MINI_COMMEND_MAIN, the draw of
// the test screen and its sub-mode destructor.
void commend_test_init();
void commend_test_main();
void commend_test_draw();
void commend_test_dest(const char* new_name, s32 new_sub_mode);
