// Drawing the balls: the ape inside, then the transparent shell, which always
// goes through the ordering table so that it blends over what lies behind
// it, and in a later pass a soft shadow on the stage below. The shells are
// models of the common model set tinted per ball from a colour table; the
// same routines draw balls that are not in the ball records.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct gcmf_model;

// Shell kinds 0-4 (4 is the reflective shell).
constexpr s32 BALL_SHELL_KINDS = 5;
constexpr s32 BALL_SHELL_COLOURS = 12;
constexpr s32 BALL_SHADOW_COLOURS = 10;

struct ball_shell_models {
    u8 inner, outer, part_a, part_b; // common model set entries
};
extern const ball_shell_models ball_shell_table[BALL_SHELL_KINDS];
constexpr u32 BALL_EMBLEM_MODEL = 30;
constexpr u32 BALL_SHADOW_MODEL = 87;
constexpr u32 BALL_DEBUG_MARKER_MODEL = 106;

extern const u8 ball_shell_colours[BALL_SHELL_COLOURS][4];
extern const u8 ball_story_shell_colours[BALL_SHELL_COLOURS][4];
extern const u8 ball_shadow_colours[BALL_SHADOW_COLOURS][4];

// The story record's first word (selects the story colours in the story
// game); the story progress code keeps it up to date.
extern s16 ball_draw_story_word;

// The colour of a colour index, never past a table: indices past the end
// take the last entry.
const u8* ball_shell_colour(u32 index, bool part_draw);
const u8* ball_shadow_colour(u32 index);

// A ball's shell as an ordering-table request.
struct alignas(16) ball_draw_request {
    u8 head[16]; // the ordering-table request header
    s32 light_group;
    // The emblem's turn and lift: the heading and radius of the ball the
    // request was queued for (of the current ball for balls outside the
    // records).
    s16 heading;
    u8 pad[2];
    f32 radius;
    u8 pad2[4];
    mtx matrix; // view x model x scale
    u8 colour;
    u8 shell_kind;
};
static_assert(sizeof(ball_draw_request) == 112);

// Every ball of the records for the current view (the view is matrix B).
void ball_draw_all();
// Shadows of every ball, and the name the frame draw calls them by.
void ball_draw_shadows();
void ball_draw_extra();

// Queued draws for balls outside the records (matrix = model-view).
void ball_draw_sorted(const mtx* matrix, s32 colour, s32 shell_kind);
void ball_draw_part_b_sorted(const mtx* matrix, s32 colour, s32 shell_kind);
void ball_draw_part_a_sorted(const mtx* matrix, s32 shell_kind);

// Direct draws with depth test less-or-equal.
void ball_draw_shell(const mtx* matrix, s32 colour, s32 shell_kind);
void ball_draw_shell_pair(const mtx* matrix, s32 colour, s32 shell_kind);
void ball_draw_part_b(const mtx* matrix, s32 colour, s32 shell_kind);
void ball_draw_part_b2(const mtx* matrix, s32 colour, s32 shell_kind);
void ball_draw_model_tinted(const mtx* matrix, gcmf_model* model, s32 colour);
void ball_draw_part_a(const mtx* matrix, s32 shell_kind);
void ball_draw_part_a2(const mtx* matrix, s32 shell_kind);

// Sets both colour triplets of every mesh of material kind 1, 3 or 5.
void ball_model_tint(gcmf_model* model, const u8 rgb[3]);

// The tint word (white by default; nothing reads it) and the modules' word.
void ball_draw_set_color(u32 rgba);
extern u32 ball_draw_tint;
u32 ball_draw_word_swap(u32 value);

// The common model set's entry i, or null.
gcmf_model* ball_common_model(u32 i);
