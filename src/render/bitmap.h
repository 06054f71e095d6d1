// Bitmaps: every picture of the 2-D layer is one entry of a TPL file loaded
// as a bitmap group, named by one integer, group << 8 | index. This layer
// owns the 26 groups, the shared parameter block through which callers draw
// a picture, framed boxes, the two queues loadable modules fill, and the
// per-frame 2-D pass.
#pragma once
#include "platform/types.h"
#include "render/qeload_format.h"
#include "render/sprite_quad.h"

struct texture_object;

constexpr s32 BITMAP_GROUP_COUNT = 26;
// To bitmap_release_group: every group but group 0.
constexpr s32 BITMAP_ALL_GROUPS = 26;
// A picture whose size and texture the picture sprite gives (no TPL entry).
constexpr s32 BITMAP_PICTURE_GROUP = 27;
constexpr s32 BITMAP_LANGUAGE_COLUMNS = 5;
// The column after the five: Japanese, for the few groups whose pictures
// carry words (null in the others, which Japanese reads in English).
constexpr s32 BITMAP_JAPANESE_COLUMN = 5;

enum : s32 {
    BMP_COM,
    BMP_TVSET,
    BMP_ADV,
    BMP_END,
    BMP_RNK,
    BMP_SEL,
    BMP_NML,
    BMP_BWL,
    BMP_RAC,
    BMP_BIL,
    BMP_FGT,
    BMP_GLF,
    BMP_TGT,
    BMP_HOW,
    BMP_CMD,
    BMP_BOA,
    BMP_STM2,
    BMP_GLF2,
    BMP_FUT2,
    BMP_DOG2,
    BMP_FGT2,
    BMP_GUN2,
    BMP_TENNIS,
    BMP_BBL,
    BMP_SEL2,
    BMP_SAVE,
};

// Pictures of group 0 the 2-D layer itself draws.
constexpr u32 BITMAP_COM_WHITE = 96;   // 8 x 8 white: the fade quad
constexpr u32 BITMAP_COM_OVERLAY = 95; // the picture over a covered screen

struct bitmap_group {
    u8 loaded;
    const char* file;
    const char* label;
    tpl_set* set; // its `last` word holds the texture-object array
    s32 heap;     // the OS heap current at loading; the frees go there
};
extern bitmap_group bitmap_groups[BITMAP_GROUP_COUNT];

// Per group: the file of each language column (0 English .. 4 Italian) and
// of Japanese; a null column reads the English file.
extern const char* const bitmap_group_files[BITMAP_GROUP_COUNT][BITMAP_LANGUAGE_COLUMNS + 1];
// Names of the pictures of a group by index, for the request buffer's
// overflow message; null past the names known.
const char* bitmap_picture_name(u32 id);

// --- Groups -------------------------------------------------------------------

// Main-loop set-up: the language's files, group 0, empty queues and request
// buffer.
void bitmap_init();
// Points each group at its file for the current language (English from
// index 5 on).
void bitmap_groups_select_language();
void bitmap_request_group(s32 group);
// BITMAP_ALL_GROUPS releases groups 1 to 25, any other value only that group.
void bitmap_release_group(s32 group);
// Lets go of a group whose heap is being given up whole: its textures leave
// the cache, its memory is left to the heap.
void bitmap_forget_group(s32 group);
// Releases groups 1 to 25; group 0 stays.
void bitmap_free_all_groups();
// Queues a read-ahead of a group's file when it is not loaded.
void bitmap_preload_group(s32 group);
// The names the sprite library calls these by.
inline void bitmap_group_request(s32 group) {
    bitmap_request_group(group);
}
inline void bitmap_group_release(s32 group) {
    bitmap_release_group(group);
}
inline void bitmap_group_preload(s32 group) {
    bitmap_preload_group(group);
}

// Reads a TPL file (packed when its name ends in ".lz") into one block of
// the current OS heap with a texture object per entry; null when the file
// does not open or cannot be read. A file whose contents are damaged stops
// the program naming it.
tpl_set* bitmap_load_group(const char* path);
// Frees a set from bitmap_load_group to the current OS heap.
void bitmap_free_group(tpl_set* set);

// The entry and texture object of a picture; null when its group is not
// loaded or the set has no such entry. A loaded file without the entry
// (its count damaged) is warned of once, naming it: the screen is drawn
// without the picture.
const tpl_entry* bitmap_entry(u32 id);
texture_object* bitmap_texobj(u32 id);
// The picture's size (not the texture's); 0 when the group is not loaded.
u16 bitmap_width(u32 id);
u16 bitmap_height(u32 id);

// --- The parameter block ------------------------------------------------------

extern sprite_quad bitmap_param;

void bitmap_param_reset();
void bitmap_set_offset(f32 x, f32 y);
void bitmap_set_depth(f32 depth);
void bitmap_set_scale(f32 x, f32 y);
void bitmap_set_angle(s32 angle);
void bitmap_set_alpha(f32 alpha);
// Replaces the anchor (the low four bits of the flags).
void bitmap_set_blend(u32 anchor);
// ORs the flags above the anchor bits.
void bitmap_set_flags(u32 flags);
void bitmap_set_color(u32 colour);
void bitmap_set_color4(u32 a, u32 r, u32 g, u32 b);
void bitmap_set_add_color(u32 colour);
void bitmap_set_add_color4(u32 a, u32 r, u32 g, u32 b);
void bitmap_set_wrap(u32 id, u32 wrap_s, u32 wrap_t);

// Draws the picture with the block (through the quad drawer).
void bitmap_draw(u32 id);
// A box of the block's size framed by the picture's 6-texel border; leaves
// the block's position at the box centre and its anchor centred.
void bitmap_draw_frame(u32 id);
// The same box without its middle; the block is left as it was.
void bitmap_draw_frame_border(u32 id);

// --- The queues of the loadable modules -----------------------------------------

struct bitmap_request {
    f32 x;
    f32 y;
    f32 scale_x;
    f32 scale_y;
    s16 id;
    s16 angle;
    u8 align; // 3 x column + row
    u8 r, g, b, a;
};

constexpr s32 BITMAP_REQUEST_MAX = 64;
extern bitmap_request bitmap_requests[BITMAP_REQUEST_MAX];
extern u16 bitmap_request_count;
// Appends a request; 0 when the queue is full.
s32 bitmap_request_add(const bitmap_request* request);

// The text buffer's control codes.
enum : u8 {
    TEXTBUF_FONT = 128,   // + font
    TEXTBUF_COLOUR = 129, // + colour byte (kept, not drawn)
    TEXTBUF_POS = 130,    // + x high, x low, y high, y low
    TEXTBUF_SCALE = 131,  // + sixteenths (kept, not drawn)
    TEXTBUF_END = 132,
};
constexpr u32 TEXT_BUFFER_SIZE = 2048;
extern u8 text_buffer[TEXT_BUFFER_SIZE];
extern u8* text_buffer_ptr;
// Appends bytes to the text buffer, always leaving room for the end code;
// 0 (and nothing appended) when they do not fit.
s32 text_buffer_write(const void* bytes, u32 count);
s32 text_buffer_puts(const char* text);
s32 text_buffer_set_pos(u16 x, u16 y);
s32 text_buffer_set_font(u8 font);

// --- The 2-D pass -------------------------------------------------------------------

// Once per displayed frame after the world draw.
void bitmap_draw_all();
// The 2-D render state of the pass, for screens drawing 2-D outside it.
void bitmap_set_2d_state();
// Set when the debug text screen may be drawn (initially 1).
extern u8 debug_screen_enable;

// What the pass draws of the layers above rendering; the game's top fills
// these in, and an empty one is skipped.
struct bitmap_pass_client {
    void (*party_draw_2d)(); // the party game's 2-D hook, ending each sprite pass
    void (*mouse_draw)();    // the debug cursor
    void (*memcard_draw)();  // the memory-card screen
    void (*debug_screen_draw)(const tpl_set* font_group); // the debug text screen
};
extern bitmap_pass_client bitmap_pass_clients;

// Draws and empties the bitmap request queue.
void bitmap_request_draw_all();
// The font the text buffer starts from.
void text_buffer_select_font(s32 font);
// Draws the text buffer from its start and empties it.
void text_buffer_draw();
