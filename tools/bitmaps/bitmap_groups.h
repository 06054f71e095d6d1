// The demo disc's bitmap groups: the pack "bmp" with all 26 group files and
// their language variants, drawn by our own code. Group 0 holds the sprite
// font sheets (text set in a free font at disc-build time), the button
// pictures, a frame, the overlay picture of a covered screen and the white
// of the fade; every other group a title plate naming it, a frame, an icon
// and a pointer.
#pragma once
#include "mkdisc/mkdisc.h"
#include "tpl/tpl_writer.h"

#include <vector>

// Pictures of group 0.
enum : u32 {
    BMP_COM_BUTTONS = 0,       // 24 x 24 button pictures, 5 x 2
    BMP_COM_FONT_8x8 = 1,      // codes 0-127, 16 x 8 cells
    BMP_COM_FRAME = 2,         // 32 x 32 with a 6-unit border
    BMP_COM_FONT_12x12 = 3,    // the debug font: codes 0-127, 16 x 8 cells, box pieces 0x16-0x1B
    BMP_COM_FONT_16x16 = 4,    // codes 32-103, 12 x 6 cells, accent pieces in row 5
    BMP_COM_FONT_JAPANESE = 5, // 24 x 24 cells, 20 x 20: the mark-up sheet
    BMP_COM_FONT_72x64 = 6,    // codes 48-102, 7 x 8 cells, accent pieces from row 6
    BMP_COM_FONT_8x16 = 10,    // codes 32-122, 16 x 6 cells, accent pieces below
    BMP_COM_FRAME_FONT = 7,    // message-window frame pieces, codes 1-25, 5 x 5 cells
    BMP_COM_FRAME_FONT2 = 12,  // the same for the tiled frame
    BMP_COM_DEMO_BANANA = 97,  // 64 x 64: the banana that closes the attract demo
    BMP_COM_DEMO_WINDOW = 98,  // 64 x 64: white everywhere but that banana
    BMP_COM_ENTRIES = 99,
};

// Pictures of every other group.
enum : u32 {
    BMP_GROUP_TITLE = 0, // 256 x 64 plate naming the group
    BMP_GROUP_FRAME = 1, // 32 x 32 with a 6-unit border
    BMP_GROUP_ICON = 2,  // 64 x 64
    BMP_GROUP_ARROW = 3, // 32 x 32 pointer to the right
};

// The TPL file of a group in a language column (0 English .. 4 Italian).
std::vector<u8> bitmap_group_tpl(s32 group, s32 column);
// Puts the demo's closing banana and the sheet with its window into group 0.
void bitmap_com_add_demo_mask(std::vector<tpl_image>& images);
// Every group file of every language column, named as the pack holds them.
std::vector<mkdisc_file> bitmap_group_pack_files();
void mkdisc_add_bitmap_content(mkdisc_desc* desc);
