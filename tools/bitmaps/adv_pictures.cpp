/*
 * Draws eight small pictures in code and packs them into one TPL. The drawing helpers paint on an
 * art_canvas back to front, so an outline or shadow has to go down before what covers it.
 * adv_group_tpl then converts the finished canvases and stores them at the index that the ADV_PIC
 * enum gives them. The logo and the two titles are drawn at half size and pass through doubled,
 * which changes the size they are shown at and leaves their texels alone.
 */
#include "bitmaps/adv_pictures.h"

#include "bitmaps/bitmap_art.h"

#include <cmath>
#include <string>

namespace {

constexpr u32 WHITE = 0xffffffff;
constexpr u32 INK = 0xff202838;
constexpr u32 SKY_TOP = 0xff3a7bd5;
constexpr u32 SKY_BOTTOM = 0xff9fd8ff;
constexpr u32 BANANA = 0xffffd23c;

void centred_text(art_canvas& c, art_face face, u32 height, s32 baseline, const std::string& text,
                  u32 argb, s32 shadow = 0) {
    // Measured with the same face and height as the drawing below, so the text's whole advance is
    // centred on the canvas.
    const s32 w = art_text_width(face, height, text);
    const s32 x = (s32(c.width) - w) / 2;
    if (shadow) art_text(c, face, height, x + shadow, baseline + shadow, text, 0xa0000000);
    art_text(c, face, height, x, baseline, text, argb);
}

// A ball with a highlight: the game's emblem.
void ball(art_canvas& c, f32 cx, f32 cy, f32 r) {
    // The dark disc is two texels wider than the ball and goes first, so it remains visible as an
    // outline.
    c.disc(cx, cy, r + 2, INK);
    c.disc(cx, cy, r, 0xc060c0ff);
    c.disc(cx, cy + r * 0.25f, r * 0.45f, 0xffb06a2a);
    c.disc(cx - r * 0.35f, cy - r * 0.4f, r * 0.25f, 0xd0ffffff);
}

art_canvas logo_plus() {
    art_canvas c(256, 64);
    c.gradient(0, 0, 256, 64, 0xfff05a28, 0xffb02810);
    c.frame(0, 0, 256, 64, 3, WHITE, 0);
    // The frame clears its inside to 0, which wipes the first gradient there, so the gradient is
    // laid again within the three-texel border.
    c.gradient(3, 3, 250, 58, 0xfff05a28, 0xffb02810);
    ball(c, 34, 32, 18);
    art_text(c, ART_SANS_BOLD, 24, 60, 41, "KOVIR WORKS", WHITE);
    return c;
}

// Drawn at half size: the texture stays small and the picture is shown at
// twice its texels.
art_canvas logo() {
    art_canvas c(192, 96);
    c.gradient(0, 0, 192, 96, 0xff1e3c78, 0xff0a1430);
    c.frame(0, 0, 192, 96, 2, BANANA, 0);
    c.gradient(2, 2, 188, 92, 0xff1e3c78, 0xff0a1430);
    for (s32 i = 0; i < 5; ++i)
        c.disc(36.0f + 30.0f * f32(i), 32.0f, 8.0f,
               0xff000000u | u32(0x40 + 0x30 * i) << 16 | 0x9000u | u32(0xf0 - 0x20 * i));
    centred_text(c, ART_SANS_BOLD, 18, 65, "KOVIR", WHITE, 1);
    centred_text(c, ART_SANS, 10, 82, "a game made by its players", 0xffd0d8f0);
    return c;
}

art_canvas stick() {
    art_canvas c(96, 96);
    c.disc(48, 48, 44, INK);
    c.disc(48, 48, 40, 0xff5a6070);
    c.disc(48, 48, 22, INK);
    c.disc(48, 48, 20, 0xffc8ccd8);
    c.disc(44, 44, 8, 0xffffffff);
    // Arrows to the four sides.
    for (s32 k = 0; k < 8; ++k) {
        const s32 half = 7 - k;
        c.fill(48 - half, 6 + k, 2 * half + 1, 1, BANANA);
        c.fill(48 - half, 89 - k, 2 * half + 1, 1, BANANA);
        c.fill(6 + k, 48 - half, 1, 2 * half + 1, BANANA);
        c.fill(89 - k, 48 - half, 1, 2 * half + 1, BANANA);
    }
    return c;
}

// The title: the name on a sky plate with rolling balls; wide draws it
// narrower so that it looks the same once the screen is stretched.
// At half size, like the logo.
art_canvas title(u32 width) {
    art_canvas c(width, 128);
    // Squeezes the layout across: at width 192 it is 0.75, and the ball centres move from 35, 128
    // and 221 to 26.25, 96 and 165.75.
    const f32 sx = f32(width) / 256.0f;
    c.gradient(0, 20, s32(width), 88, SKY_TOP, SKY_BOTTOM);
    c.frame(0, 20, s32(width), 88, 2, WHITE, 0);
    c.gradient(2, 22, s32(width) - 4, 84, SKY_TOP, SKY_BOTTOM);
    for (s32 i = 0; i < 3; ++i)
        ball(c, sx * (35.0f + 93.0f * f32(i)), 20.0f, 14.0f * std::sqrt(sx));
    // 36 is 48 times 0.75, the same squeeze as the 192-texel title.
    const u32 h = width >= 256 ? 48 : 36;
    centred_text(c, ART_SANS_BOLD, h, 84, "KOVIR", BANANA, 2);
    centred_text(c, ART_SANS_BOLD, 11, 102, "ROLL THE WORLD", WHITE, 1);
    return c;
}

tpl_image doubled(const art_canvas& c) {
    tpl_image image = art_to_tpl(c);
    image.picture_width = u16(c.width * 2);
    image.picture_height = u16(c.height * 2);
    return image;
}

art_canvas plate() {
    art_canvas c(256, 64);
    c.gradient(0, 0, 256, 64, 0xffe08040, 0xff804020);
    centred_text(c, ART_SANS_BOLD, 28, 42, "ATTRACT", WHITE, 2);
    return c;
}

art_canvas icon() {
    art_canvas c(64, 64);
    ball(c, 32, 32, 28);
    return c;
}

art_canvas arrow() {
    art_canvas c(32, 32);
    for (s32 y = 0; y < 32; ++y) {
        // Grows from 1 at rows 0 and 31 to 16 at rows 15 and 16, which makes a triangle pointing
        // right from a straight left edge at x = 4.
        const s32 reach = 16 - (y < 16 ? 15 - y : y - 16);
        for (s32 x = 4; x < 4 + 2 * reach; ++x)
            c.put(x, y, 0xfff0d030);
    }
    return c;
}

} // namespace

std::vector<u8> adv_group_tpl() {
    // Sized by the count and filled by index, so a new ADV_PIC entry also needs its own assignment
    // here or its slot keeps a default image.
    std::vector<tpl_image> images(ADV_PIC_COUNT);
    images[ADV_PIC_PLATE] = art_to_tpl(plate());
    images[ADV_PIC_LOGO_PLUS] = art_to_tpl(logo_plus());
    images[ADV_PIC_ICON] = art_to_tpl(icon());
    images[ADV_PIC_STICK] = art_to_tpl(stick());
    images[ADV_PIC_ARROW] = art_to_tpl(arrow());
    images[ADV_PIC_LOGO] = doubled(logo());
    images[ADV_PIC_TITLE] = doubled(title(256));
    images[ADV_PIC_TITLE_WIDE] = doubled(title(192));
    return tpl_build(images);
}
