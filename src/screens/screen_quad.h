// Small helpers the screen sprites share: a bitmap quad made ready to draw,
// and the records of other subsystems the screens read until their owners
// publish them.
#pragma once
#include "platform/types.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "world/course_record.h"

// A quad of the whole picture id at (x, y), centred, white, opaque, with the
// sprite's depth, flags and squeeze centre when s is given.
sprite_quad screen_quad(u32 bitmap_id, f32 x, f32 y, const sprite* s = nullptr);
// Colour and alpha of a quad from RGB bytes and an alpha 0..1.
void screen_quad_colour(sprite_quad* q, u8 r, u8 g, u8 b, f32 alpha);
void screen_quad_add(sprite_quad* q, u8 r, u8 g, u8 b);
// The whole picture stretched to w x h units and centred on (x, y), in a
// colour and alpha, at a depth, put in the sprite buffer at once; nothing
// for a picture the loaded groups lack.
void screen_quad_box(u32 bitmap_id, f32 x, f32 y, f32 w, f32 h, u8 r, u8 g, u8 b, f32 alpha,
                     f32 depth, const sprite* s);
// A menu's one sprite at the screen's middle, whose draw shows the whole
// menu; nothing when a sprite with the id lives already or the pool is full.
void screen_menu_sprite(s8 id, sprite_draw_fn draw, u8 font, f32 depth, const char* label);
// A text sprite centred on (x, y) in a font and colour, transparent until
// its screen fades it in; null when the sprite pool is full.
sprite* screen_text_sprite(f32 x, f32 y, u8 font, u8 r, u8 g, u8 b);

// The play statistics the screens show: the Ultimate course's floor offset
// and level word.
struct screen_play_stats_record {
    s32 ultimate_floor_offset;
    s32 ultimate_level;
};
extern screen_play_stats_record screen_play_stats;

// Bits of the mode record's flag word the floor screens read.
enum : u32 {
    SCREEN_MODE_DECIDED = 0x4,
    SCREEN_MODE_EXTRA = 0x8,
    SCREEN_MODE_MASTER = 0x10,
    SCREEN_MODE_MASTER_EXTRA = 0x800000,
    SCREEN_MODE_ULTIMATE = 0x20000000,
};

// Bits of the game information's flag word the floor screens read.
enum : u32 {
    SCREEN_INFO_REPLAY_CLOCK = 0x10,
    SCREEN_INFO_SPECIAL = 0x40,
    SCREEN_INFO_FINAL_FLOOR = 0x1000,
};
