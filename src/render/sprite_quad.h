// One textured 2-D quad: everything the 2-D layer shows ends as one of these,
// built by each drawer (or the shared bitmap parameter block) and drawn now or
// held in the sprite request buffer until its moment of the frame.
#pragma once
#include "platform/types.h"

struct sprite_quad {
    u32 bitmap_id; // group << 8 | index; a glyph quad carries the glyph key
    f32 x;         // 640 x 480 screen units
    f32 y;
    f32 depth;   // drawn at z = -depth: smaller is nearer
    f32 scale_x; // drawn width = picture width x scale x
    f32 scale_y;
    f32 u_left;
    f32 v_top;
    f32 u_right;
    f32 v_bottom;
    s32 angle; // low 16 bits: signed, 65536 to a turn
    f32 alpha;
    s32 minus_one; // every builder sets -1
    u32 flags;
    u32 colour;     // red 16-23, green 8-15, blue 0-7
    u32 add_colour; // same layout; bits 24-31 add to the alpha
    s16 squeeze_x;  // squeeze centre with SPRQ_SQUEEZE
    u8 glyph[14];   // glyph quads of ARAM fonts only
};
static_assert(sizeof(sprite_quad) == 80, "the request buffer copies 80 bytes per quad");

// The low four bits anchor (x, y): horizontal in bits 0-1, vertical in 2-3.
constexpr u32 SPRQ_ANCHOR_MASK = 0xF;
constexpr u32 SPRQ_ANCHOR_LEFT_TOP = 5;
constexpr u32 SPRQ_ANCHOR_CENTRE = 10;
constexpr u32 SPRQ_ANCHOR_LEFT_MIDDLE = 9;
constexpr u32 SPRQ_FROM_SPRITE = 0x20000;
constexpr u32 SPRQ_PERSPECTIVE = 0x40000;
constexpr u32 SPRQ_MIRROR_X = 0x80000;
constexpr u32 SPRQ_MIRROR_Y = 0x100000;
constexpr u32 SPRQ_DEPTH_ALWAYS = 0x200000;
constexpr u32 SPRQ_ARAM_GLYPH = 0x400000;
constexpr u32 SPRQ_SQUEEZE = 0x1000000;
constexpr u32 SPRQ_TEXT_FIT = 0x2000000;

// The sprite request buffer: quads held back until their moment of the
// frame, in the order they came.
constexpr s32 SPRITE_BUFFER_SIZE = 640;
enum : s32 {
    SPRQ_PHASE_QUEUE = 0, // before the 2-D pass: every quad waits
    SPRQ_PHASE_HOLD = 1,  // the sprite passes: only quads that must show above the fade wait
    SPRQ_PHASE_DRAIN = 2, // the buffer is being drawn: quads draw at once
    SPRQ_PHASE_FADE = 3,  // the fade is being drawn: quads draw at once
};
extern sprite_quad sprite_buffer[SPRITE_BUFFER_SIZE];
extern s32 sprite_buffer_count;
extern s32 sprite_buffer_phase;

// The widescreen squeeze: while active, 2-D drawing is narrowed by 0.75
// about the centre (only when the mode's widescreen flag is set).
extern u8 sprite_squeeze_active;
extern s16 sprite_squeeze_centre;
void sprite_wide_begin(s32 centre_x);
void sprite_wide_end();

// The size of the picture a group-27 quad draws, set by its maker together
// with the texture it binds.
extern s32 sprite_picture_width;
extern s32 sprite_picture_height;

// Empties the request buffer and starts a frame in phase 0.
void nlSprReset();
// Draws the queued quads in order (the count stays).
void sprite_buffer_drain();

// alpha x 255 as a byte, alpha taken as 0 below 0 and 1 above 1.
u8 sprite_alpha_byte(f32 alpha);

// Draws q now or hands it to the sprite request buffer.
void sprite_put_quad(const sprite_quad* q);
// 1 when the request buffer took q (the caller must not draw it), 0 when the
// caller draws it now.
s32 nlSprPut(const sprite_quad* q);
// A run of quads sharing one picture and one set of flags (text glyphs).
void sprite_batch_begin(const sprite_quad* q);
void sprite_batch_put(const sprite_quad* q);
void sprite_batch_end(const sprite_quad* q);
