#include "bitmaps/bitmap_how.h"

#include "bitmaps/bitmap_art.h"
#include "tpl/tpl_writer.h"

namespace {

// A pad seen from above: a grey body, the stick on the left, Start in the
// middle, A and B on the right.
art_canvas controller() {
    art_canvas c(192, 112, 0);
    c.disc(48, 56, 46, 0xff8a8f9a);
    c.disc(144, 56, 46, 0xff8a8f9a);
    c.fill(48, 20, 96, 72, 0xff8a8f9a);
    c.disc(62, 50, 18, 0xff40444c);  // the stick's well
    c.disc(62, 50, 12, 0xffd0d4dc);  // the stick
    c.disc(96, 60, 5, 0xff303030);   // Start
    c.disc(130, 48, 11, 0xff20b060); // A
    c.disc(148, 68, 7, 0xffd03030);  // B
    return c;
}

art_canvas plate() {
    art_canvas c(96, 32, 0);
    c.frame(0, 0, 96, 32, 3, 0xffffc040, 0xe0302010);
    return c;
}

art_canvas dot() {
    art_canvas c(8, 8, 0);
    c.disc(4, 4, 3.5f, 0xffffe040);
    return c;
}

art_canvas leader() {
    art_canvas c(16, 4, 0xffffffff);
    return c;
}

// The frame: a border round an open middle, through which the page shows.
art_canvas frame() {
    art_canvas c(160, 120, 0);
    c.frame(0, 0, 160, 120, 4, 0xffe08020, 0x00000000);
    c.fill(0, 0, 160, 14, 0xff402010); // the title strip
    return c;
}

// The party games' rules block: a white bar that the block's colour tints.
art_canvas block_bar() {
    art_canvas c(64, 48, 0);
    c.frame(0, 0, 64, 48, 2, 0xffffffff, 0xfff0f0f0);
    return c;
}

art_canvas picture_frame() {
    art_canvas c(48, 48, 0);
    c.frame(0, 0, 48, 48, 3, 0xff303030, 0x00000000);
    return c;
}

// A small picture per rules block: a ball on a field in a colour of its own,
// with the block's number on its page set in it (baseball's pages hold five
// blocks each).
art_canvas rule_picture(u32 index, bool tennis) {
    static const u32 grounds[4] = {0xff2f8f3f, 0xff8f5f2f, 0xff2f5f9f, 0xff6f2f8f};
    art_canvas c(40, 40, grounds[index % 4]);
    c.fill(0, 28, 40, 12, tennis ? 0xffe0e0e0 : 0xffc09060);
    c.disc(14.0f + f32(index % 3) * 6.0f, 16.0f, 7.0f, tennis ? 0xffd8f040 : 0xfff8f8f8);
    art_glyph_in_cell(c, ART_SANS_BOLD, 14, 22, 22, 18, 18, u32('1' + (tennis ? index : index % 5)), 0xffffffff);
    return c;
}

// A call-out's label box at half size (the window draws it 2.3 times as
// wide): a dark head for the button's name over a light body for the lines
// under it; box n holds the n-th line count. 76 wide, the box stands evenly
// round its 165-unit lines and the right column ends inside the screen.
art_canvas label_box(u32 lines) {
    const s32 h = 11 + s32(lines) * 9;
    art_canvas c(76, h, 0);
    c.frame(0, 0, 76, h, 1, 0xff203060, 0xf0fff8d0);
    c.fill(1, 1, 74, 10, 0xff203060);
    return c;
}

// The wheel's shift symbols: a letter on a disc each, in the order of their
// entries: hit (every pocket one base), lucky seven, center, homerun, left,
// half out, right.
art_canvas shift_symbol(u32 letter, u32 colour) {
    art_canvas c(24, 24, 0);
    c.disc(12, 12, 11.5f, colour);
    art_glyph_in_cell(c, ART_SANS_BOLD, 16, 0, 0, 24, 24, letter, 0xffffffff);
    return c;
}

} // namespace

std::vector<u8> bitmap_how_tpl(s32) {
    std::vector<tpl_image> images(BITMAP_HOW_ENTRIES, tpl_image{.empty = true});
    images[0] = art_to_tpl(controller());
    images[1] = art_to_tpl(controller());
    images[4] = art_to_tpl(plate());
    images[7] = art_to_tpl(dot());
    images[8] = art_to_tpl(leader());
    images[0x36] = art_to_tpl(frame());
    images[BITMAP_HOW_BLOCK] = art_to_tpl(block_bar());
    images[BITMAP_HOW_PICTURE_FRAME] = art_to_tpl(picture_frame());
    for (u32 i = 0; i < BITMAP_HOW_BASEBALL_RULES; ++i)
        images[BITMAP_HOW_BASEBALL_PICTURES + i] = art_to_tpl(rule_picture(i, false));
    for (u32 i = 0; i < BITMAP_HOW_TENNIS_RULES; ++i)
        images[BITMAP_HOW_TENNIS_PICTURES + i] = art_to_tpl(rule_picture(i, true));
    const u32 box_lines[BITMAP_HOW_LABEL_BOXES] = {1, 2, 4, 6, 17};
    for (u32 i = 0; i < BITMAP_HOW_LABEL_BOXES; ++i)
        images[BITMAP_HOW_LABEL_BOX + i] = art_to_tpl(label_box(box_lines[i]));
    const struct {
        u32 letter, colour;
    } symbols[7] = {{'1', 0xff7e421f}, {'7', 0xffface19}, {'C', 0xff19a871}, {'H', 0xffe2193e},
                    {'L', 0xff962897}, {'O', 0xff303030}, {'R', 0xff3761e2}};
    for (u32 i = 0; i < 7; ++i)
        images[BITMAP_HOW_SHIFT_SYMBOLS + i] =
            art_to_tpl(shift_symbol(symbols[i].letter, symbols[i].colour));
    return tpl_build(images);
}
