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
    c.disc(62, 50, 18, 0xff40444c); // the stick's well
    c.disc(62, 50, 12, 0xffd0d4dc); // the stick
    c.disc(96, 60, 5, 0xff303030);  // Start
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

} // namespace

std::vector<u8> bitmap_how_tpl(s32) {
    std::vector<tpl_image> images(BITMAP_HOW_ENTRIES, tpl_image{.empty = true});
    images[0] = art_to_tpl(controller());
    images[1] = art_to_tpl(controller());
    images[4] = art_to_tpl(plate());
    images[7] = art_to_tpl(dot());
    images[8] = art_to_tpl(leader());
    images[0x36] = art_to_tpl(frame());
    return tpl_build(images);
}
