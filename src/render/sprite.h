// Sprites: the building blocks of every screen. Owners take a slot of the
// pool of 80, fill it and move it through their own per-tick callbacks; the
// SPRITE event runs the callbacks and the 2-D pass draws the live sprites in
// depth order. The resident code gives sprites no motion of its own.
#pragma once
#include "platform/types.h"
#include "render/gs_texture.h"
#include "render/sprite_quad.h"

constexpr s32 SPRITE_COUNT = 80;
constexpr u32 SPRITE_TEXT_SIZE = 48;

enum : s8 {
    SPRITE_KIND_TEXT = 0,
    SPRITE_KIND_BITMAP = 1,
    SPRITE_KIND_PICTURE = 2,
};

// Owner labels the sprite code itself looks at.
enum : s8 {
    SPRITE_ID_PAUSE = 4,   // the pause menu
    SPRITE_ID_HOW_TO = 10, // a how-to-play screen
    SPRITE_ID_VIEW = 100,  // still drawn while the VIEW event runs
};

// Sprite flags beyond the quad flags.
constexpr u32 SPRITE_FIT_WIDTH = 0x2000000;
constexpr u32 SPRITE_PROPORTIONAL = 0x80000000;
constexpr u32 SPRITE_HIDDEN = 0x1; // in the hidden word

// A picture the owner supplies (kind 2); only kind 3 is drawn.
struct sprite_picture {
    u32 kind;
    texture_object texobj; // cache id TEX_CACHE_NONE: no texture
    u16 width;
    u16 height;
};
constexpr u32 SPRITE_PICTURE_DRAWN = 3;

struct sprite;
typedef void (*sprite_dest_fn)(sprite* s);
typedef void (*sprite_main_fn)(u8* status, sprite* s);
typedef void (*sprite_draw_fn)(sprite* s);

struct sprite {
    s8 kind;
    u8 font;
    s8 slot;
    u8 align; // 3 x column + row
    f32 x;    // chained: offset from the previous sprite's right edge
    f32 y;    // chained: offset within the previous sprite's height
    u8 r, g, b;
    s8 id;
    s16 owner_counter;
    s16 squeeze_x;
    f32 shadow_alpha;
    s8 shadow_dx;
    s8 shadow_dy;
    s8 char_spacing;
    s8 line_spacing;
    u32 shadow_colour;
    f32 outline_alpha;
    u32 owner_value;
    u8 glyph_style;
    u8 outline_width; // tenths of a unit
    u16 fit_width;
    sprite_picture* picture;
    sprite_dest_fn dest;
    sprite_main_fn main;
    sprite_draw_fn draw;
    u16 bitmap_id;
    f32 scale_x;
    f32 scale_y;
    f32 depth; // smaller = nearer = drawn later
    // Left to the owner; the pause menu keeps its hold-back depth (f32) in
    // the fourth word.
    union {
        u8 bytes[24];
        s32 words[6];
        f32 floats[6];
    } owner;
    sprite* parent;               // drawn only through its parent's chain
    sprite* child;                // the next sprite of the chain
    s32 left, top, right, bottom; // computed at every draw
    s16 angle;
    f32 alpha;
    u8 add_r, add_g, add_b;
    u32 flags;
    u32 hidden;
    f32 u_left, v_top, u_right, v_bottom;
    // The text of a text sprite, or the owner's label. Written through
    // sprite_set_text, which keeps it terminated inside its 48 bytes.
    char text[SPRITE_TEXT_SIZE];
};

constexpr s32 SPRITE_HOLD_BACK_WORD = 3;

extern sprite sprites[SPRITE_COUNT];
// Bit (id AND 31) of every live sprite, rebuilt at every SPRITE tick.
extern u32 sprite_id_mask;

// A slot of the pool initialised (status 2), or null when all are in use.
sprite* sprite_alloc();
sprite* sprite_alloc_child(sprite* parent);
// A slot after the last live sprite with id, so that its callbacks run after
// that sprite's; a plain allocation when there is none.
sprite* sprite_alloc_after(s8 id);
void sprite_init_slot(sprite* s, s32 slot);
// The lowest live slot with id, or null.
sprite* sprite_find(s8 id);
// Every live sprite with id: its dest callback, then freed.
void sprite_kill(s8 id);
void sprite_kill_all();
// One live sprite: its dest callback, then freed.
void sprite_free(sprite* s);
// 1 while the slot of s is in use.
s32 sprite_live(const sprite* s);

// Copies text into the sprite's text field, cut to 47 characters and always
// terminated; null writes an empty text.
void sprite_set_text(sprite* s, const char* text);
// The same with a printf format.
void sprite_printf(sprite* s, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The sprite passes of the 2-D pass: 0 the sprites with the perspective
// flag, 1 the others.
void sprite_draw_all(s32 pass);
// Draws a live sprite without a parent and its chain, with a fresh text state.
void sprite_draw_tree(sprite* s);
void sprite_draw_one(sprite* s);
void sprite_calc_rect(sprite* s);
void sprite_draw_bitmap(sprite* s);
void sprite_draw_picture(sprite* s);

// The SPRITE event.
void sprite_init();
void sprite_main();
void sprite_dest(s32 reason);
