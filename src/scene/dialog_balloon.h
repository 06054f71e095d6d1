// Speech balloons of the cut scenes: one dialog record shown in a
// translucent frame whose tail points at the speaking character, its text
// revealed at the pace the text sets ("\t" times), scrolling up as the lines
// fill, swinging when the speaker moves. The balloon draws itself through a
// sprite of its own: the sprite's per-tick callback animates the scroll and
// the glyphs, its draw callback draws frame, tail and text.
//
// Text escapes: "\l" new page, "\t<seconds>" the time by which the
// characters before it are shown, "\p<n>" the size new characters pop in at
// (0 normal, 1 a quarter, 2 double), "\c<n>" the colour, "\s<n>" skipped;
// a newline moves to the next line; bytes from 0x80 start two-byte
// characters.
#pragma once
#include "platform/types.h"
#include "scene/dialog_tbl.h"

struct camera;
struct ape;
struct sprite;

struct dialog_glyph {
    const char* character;
    u16 x; // pixels from the balloon's left edge
    u8 line;
    u8 colour;
    f32 scale;
};

struct dialog_rgba {
    u8 r, g, b, a;
};
constexpr u32 DIALOG_COLOURS = 9;
extern const dialog_rgba dialog_colour_table[DIALOG_COLOURS];

// {screen width, screen height, virtual width, virtual height, left, top,
// right, bottom, centre x, centre y}.
struct dialog_window_layout {
    f32 screen_w, screen_h, virtual_w, virtual_h;
    f32 left, top, right, bottom;
    f32 centre_x, centre_y;
};
extern const dialog_window_layout dialog_layout_plain;
extern const dialog_window_layout dialog_layout_wide[4];
// The layout of the widescreen flag and the screen mode in force.
const dialog_window_layout& dialog_layout();

// The point above a character's head joint the tail aims at, by kind.
extern const f32 dialog_head_offsets[17][3];
// Added (x 0.1) to every head point; nothing in the game sets it.
extern f32 dialog_head_global_offset[3];

constexpr f32 DIALOG_LINE_HEIGHT = 28.0f;

struct dialog_text_state {
    u32 frame;
    u32 lines;
    sprite* spr;
    s32 heap;
    f32 centre_x, centre_y, depth;
    f32 width, height;
    f32 scale_x, scale_y;
    u32 tail;
    f32 anchor_x, anchor_y, anchor_depth;
    f32 tail_x, tail_y, tail_depth;
    f32 outer_x, outer_y;
    s16 rotation;
    s16 anchor_rotation;
    const dialog_rgba* colours;
    u32 colour_count;
    f32 threshold;   // seconds
    f32 section_end; // seconds
    u32 left;        // characters left in the section
    u32 x_cursor;
    f32 scroll; // lines
    u16 scroll_target;
    u16 line;
    u16 colour;
    u16 size_mode;
    u16 ring_size;
    u16 ring_read;
    u16 ring_write;
    dialog_glyph* ring;
};

enum : u32 {
    DIALOG_HOLD = 1,
    DIALOG_OPEN = 2,
};

struct dialog_balloon {
    u32 clock;
    u32 whole_clock; // the clock when the text's last character was shown (0: not yet)
    s16 swing_velocity;
    u32 flags;
    ape* speaker;
    dialog_text_state text;
    const dialog_record* record;
    const char* cursor;
};

// A byte that starts a two-byte character (kana, symbols and the first
// kanji row, 0x80-0x88, as the text engine measures them); above 0x88 a byte
// is one character, a Latin letter with its accent or an inverted sign.
inline bool dialog_lead_byte(char c) {
    return u8(c) >= 0x80 && u8(c) <= 0x88;
}

void dialog_balloon_create(dialog_balloon* b, u32 ring_size);
void dialog_balloon_init(dialog_text_state* t, u32 ring_size);
void dialog_balloon_set(dialog_balloon* b, const dialog_record* record);
void dialog_balloon_set_speaker(dialog_balloon* b, ape* speaker);
void dialog_balloon_hold(dialog_balloon* b);
void dialog_balloon_resume(dialog_balloon* b);
void dialog_balloon_open(dialog_balloon* b);
void dialog_balloon_close(dialog_balloon* b, s32 at_once);
// Once per displayed frame.
void dialog_balloon_update(dialog_balloon* b);
// Kills the balloon's sprite and gives back its glyph ring.
void dialog_balloon_free(dialog_balloon* b);
bool dialog_balloon_visible(const dialog_text_state* t);
// How long a whole text stays up before its scene may end: time to read
// its last words.
constexpr f32 DIALOG_READ_SECONDS = 0.5f;
// True when the balloon asks nothing more of its scene: closed (or never
// given a text), or its text shown whole for DIALOG_READ_SECONDS.
bool dialog_balloon_read(const dialog_balloon* b);

// Reveals the character at the cursor.
void dialog_glyph_emit(dialog_balloon* b);
// Characters up to the next "\t" or the end; *section_end gets that "\t"'s
// time when there is one.
u32 dialog_text_prescan(const char* s, f32* section_end);
// Pixels of the text's widest line in font 3.
f32 dialog_text_width(const char* s);
// The advance of the character at s in font 3 and the bytes it takes.
u32 dialog_char_advance(const char* s, u32* bytes);
// The speaker's head point on screen (layout units) and its view depth;
// false without a speaker.
bool dialog_speaker_screen_pos(const ape* a, f32* x, f32* y, f32* z);
// The same through the camera given (the speaker's through camera 0).
bool dialog_head_screen_pos(const camera& cam, const ape* a, f32* x, f32* y, f32* z);
// p pulled into [l, r] x [t, b] along the line from the layout centre.
void dialog_pull_into(f32* x, f32* y, f32 l, f32 t, f32 r, f32 b, const dialog_window_layout& L);

// The sprite callbacks; both do nothing while dialog_suppress is set.
void dialog_glyphs_animate(dialog_text_state* t);
void dialog_balloon_draw(dialog_text_state* t);
