/*
 * Draws text and simple shapes into 32-bit ARGB canvases and turns those into TPL images. Text is
 * first decoded to code points (Latin-1, UTF-8 or the game's two-byte codes), then FreeType
 * renders the glyphs one by one, and blend lays their coverage over the canvas. The FreeType
 * library and faces are opened at first use and kept in function statics, so callers share a
 * face's pixel size and its one glyph slot: a glyph has to be used before the next one is loaded.
 * The shape and glyph routines write through put and blend, which drop texels outside the canvas.
 */
#include "bitmaps/bitmap_art.h"

#include "core/util/game_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Indexed directly by art_face, so the order here must follow that enum.
const char* const face_files[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};

FT_Library library() {
    // If the start throws, the static stays uninitialised and the next call tries again.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType does not start");
        return l;
    }();
    return lib;
}

// Kana and kanji, for the letters the Latin faces lack; the first file found.
const char* const japanese_files[] = {
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};

FT_Face japanese_face(u32 pixel_height) {
    static FT_Face face = [] {
        FT_Face f = nullptr;
        for (const char* file : japanese_files)
            if (FT_New_Face(library(), file, 0, &f) == 0) return f;
        throw std::runtime_error(std::string("cannot read the font ") + japanese_files[0] +
                                 " (Debian package fonts-vlgothic)");
    }();
    // The one face serves all heights, so the size is set again on each call.
    FT_Set_Pixel_Sizes(face, 0, pixel_height);
    return face;
}

FT_Face face_of(art_face face, u32 pixel_height) {
    // Keyed by face and not by height: asking for the same face at another height resizes the one
    // handed out earlier.
    static std::map<art_face, FT_Face> faces;
    auto it = faces.find(face);
    if (it == faces.end()) {
        FT_Face f = nullptr;
        if (FT_New_Face(library(), face_files[face], 0, &f) != 0) {
            throw std::runtime_error(std::string("cannot read the font ") + face_files[face] +
                                     " (Debian package fonts-dejavu-core)");
        }
        it = faces.emplace(face, f).first;
    }
    FT_Set_Pixel_Sizes(it->second, 0, pixel_height);
    return it->second;
}

// The code points of a Latin-1 string.
std::u32string codes_of(const std::string& text) {
    std::u32string out;
    // The unsigned type keeps bytes from 0x80 up positive, so 0xE9 becomes U+00E9 and not a huge
    // value.
    for (unsigned char ch : text)
        out.push_back(ch);
    return out;
}

// Loads the glyph of a code into its face's slot, rendered when asked: from
// the face asked for, else from the Japanese face (made bold to stand beside
// the bold faces' letters). A code that no face holds stops the disc build
// rather than drawing a box or nothing in its place.
FT_GlyphSlot load_glyph(art_face face, u32 pixel_height, u32 code, bool render) {
    FT_Face f = face_of(face, pixel_height);
    FT_UInt index = FT_Get_Char_Index(f, code);
    // FreeType returns index 0 for a character that the face lacks.
    const bool borrowed = index == 0;
    if (borrowed) {
        f = japanese_face(pixel_height);
        index = FT_Get_Char_Index(f, code);
    }
    if (index == 0 || FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) != 0) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", code);
        throw std::runtime_error(std::string("no font draws the character ") + name +
                                 " of a picture's text");
    }
    // Done before rendering so that the bitmap shows it, and also when merely measuring, because
    // emboldening widens the advance; skipping it there would make widths disagree with the drawn
    // text.
    if (borrowed && face != ART_SANS) FT_GlyphSlot_Embolden(f->glyph);
    if (render) FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL);
    return f->glyph;
}

u32 channel(u32 argb, u32 shift) {
    return argb >> shift & 0xff;
}

// Mixes the four channels separately, alpha included, from a at t = 0 to b at t = range. The range
// must not be 0 and t must not exceed it, since the unsigned subtraction would wrap. From 0 to
// 255, t = 1 of 3 gives 85.
u32 lerp_colour(u32 a, u32 b, u32 t, u32 range) {
    u32 out = 0;
    for (u32 shift : {0u, 8u, 16u, 24u}) {
        const u32 ca = channel(a, shift), cb = channel(b, shift);
        out |= ((ca * (range - t) + cb * t) / range) << shift;
    }
    return out;
}

// Rounds up to a power of two, with 8 as the least: 5 gives 8, 96 gives 128 and 192 gives 256.
u32 texture_side(u32 n) {
    return std::max<u32>(8, std::bit_ceil(n));
}

} // namespace

art_canvas::art_canvas(u32 w, u32 h, u32 fill_colour)
    : width(w), height(h), pixels(size_t{w} * h, fill_colour) {}

// Replaces the texel outright, alpha included, so a transparent colour erases what was there;
// blend is the one that mixes.
void art_canvas::put(s32 x, s32 y, u32 argb) {
    if (x < 0 || y < 0 || u32(x) >= width || u32(y) >= height) return;
    pixels[size_t(y) * width + u32(x)] = argb;
}

void art_canvas::blend(s32 x, s32 y, u32 argb, u32 coverage) {
    if (x < 0 || y < 0 || u32(x) >= width || u32(y) >= height || coverage == 0) return;
    u32& p = pixels[size_t(y) * width + u32(x)];
    // The colour's alpha scaled by the coverage: alpha 128 at coverage 128 gives 64.
    const u32 a = channel(argb, 24) * coverage / 255;
    u32 out = 0;
    for (u32 shift : {0u, 8u, 16u}) {
        const u32 c = (channel(argb, shift) * a + channel(p, shift) * (255 - a)) / 255;
        out |= c << shift;
    }
    // An opaque texel stays opaque whatever is laid over it: with a = 64 this is 64 + 191 = 255.
    const u32 alpha = a + channel(p, 24) * (255 - a) / 255;
    p = out | alpha << 24;
}

void art_canvas::fill(s32 x, s32 y, s32 w, s32 h, u32 argb) {
    for (s32 j = y; j < y + h; ++j)
        for (s32 i = x; i < x + w; ++i)
            put(i, j, argb);
}

void art_canvas::gradient(s32 x, s32 y, s32 w, s32 h, u32 top, u32 bottom) {
    for (s32 j = 0; j < h; ++j) {
        // Dividing by h - 1 lets the last row reach the bottom colour exactly; the floor of 1
        // avoids a division by zero for a single row.
        const u32 c = lerp_colour(top, bottom, u32(j), u32(std::max(h - 1, 1)));
        for (s32 i = x; i < x + w; ++i)
            put(i, y + j, c);
    }
}

void art_canvas::disc(f32 cx, f32 cy, f32 radius, u32 argb) {
    for (s32 y = s32(cy - radius - 1); y <= s32(cy + radius + 1); ++y) {
        for (s32 x = s32(cx - radius - 1); x <= s32(cx + radius + 1); ++x) {
            // Measured from the texel's middle, hence the half added to both coordinates.
            const f32 d = std::hypot(f32(x) + 0.5f - cx, f32(y) + 0.5f - cy);
            // The rim fades over one texel: with radius 8, a distance of 7.5 or less is full, 8 is
            // half and 8.5 or more is nothing.
            const f32 cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            blend(x, y, argb, u32(cover * 255.0f));
        }
    }
}

// Fills the whole rectangle and then overwrites its inside, so earlier drawing there is lost even
// when the inside colour is transparent.
void art_canvas::frame(s32 x, s32 y, s32 w, s32 h, s32 border, u32 edge, u32 inside) {
    fill(x, y, w, h, edge);
    fill(x + border, y + border, w - 2 * border, h - 2 * border, inside);
}

// Moves a pen along the baseline and returns where it ends, so a caller can continue the line from
// there.
s32 art_text(art_canvas& c, art_face face, u32 pixel_height, s32 x, s32 baseline,
             const std::u32string& text, u32 argb) {
    for (char32_t code : text) {
        const FT_GlyphSlot g = load_glyph(face, pixel_height, u32(code), true);
        const FT_Bitmap& b = g->bitmap;
        for (u32 row = 0; row < b.rows; ++row) {
            for (u32 col = 0; col < b.width; ++col) {
                // Rows are pitch bytes apart, which can be more than the bitmap's width.
                const u32 cover = b.buffer[row * u32(b.pitch) + col];
                // bitmap_top counts upwards from the baseline while canvas rows count downwards,
                // hence the subtraction.
                c.blend(x + g->bitmap_left + s32(col), baseline - g->bitmap_top + s32(row), argb,
                        cover);
            }
        }
        // The advance is in 1/64 pixels, and the shift drops the fraction.
        x += s32(g->advance.x >> 6);
    }
    return x;
}

s32 art_text(art_canvas& c, art_face face, u32 pixel_height, s32 x, s32 baseline,
             const std::string& text, u32 argb) {
    return art_text(c, face, pixel_height, x, baseline, codes_of(text), argb);
}

// Sums the advances with the same per-glyph truncation as art_text, so the result equals the
// distance its pen travels.
s32 art_text_width(art_face face, u32 pixel_height, const std::u32string& text) {
    s32 w = 0;
    for (char32_t code : text)
        w += s32(load_glyph(face, pixel_height, u32(code), false)->advance.x >> 6);
    return w;
}

s32 art_text_width(art_face face, u32 pixel_height, const std::string& text) {
    return art_text_width(face, pixel_height, codes_of(text));
}

std::u32string art_game_text(const char* text) {
    // The code point of each two-byte code, found once from the conversion.
    static const std::map<u32, char32_t> points = [] {
        std::map<u32, char32_t> m;
        // Inverts game_text_code by trying the code points from 0x80 to 0xffff; codes that fit one
        // byte are left out. Where two points share a code, emplace keeps the lower one.
        for (u32 cp = 0x80; cp < 0x10000; ++cp)
            if (const u32 code = game_text_code(cp); code > 0xff) m.emplace(code, char32_t(cp));
        return m;
    }();
    std::u32string out;
    for (const char* p = text; *p; ++p) {
        const u8 c = u8(*p);
        // Testing the second byte stops a lead byte at the very end from pulling in the
        // terminator; such a byte is passed on as a single character.
        if (c >= 0x81 && c <= 0x84 && p[1]) {
            const auto it = points.find(u32(c) << 8 | u8(p[1]));
            if (it == points.end())
                throw std::runtime_error(std::string("a picture's text has a code no font draws: ") +
                                         text);
            out.push_back(it->second);
            ++p;
            continue;
        }
        out.push_back(char32_t(c));
    }
    return out;
}

std::u32string art_utf8(const std::string& text) {
    const auto refuse = [&] {
        throw std::runtime_error("a picture's text is not UTF-8: \"" + text + "\"");
    };
    // The lowest character of each length: a longer form is not UTF-8.
    static const u32 least[5] = {0, 0, 0x80, 0x800, 0x10000};
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const u8 lead = u8(text[i]);
        u32 length = 0;
        if (lead < 0x80) length = 1;
        else if ((lead & 0xe0) == 0xc0) length = 2;
        else if ((lead & 0xf0) == 0xe0) length = 3;
        else if ((lead & 0xf8) == 0xf0) length = 4;
        // A continuation byte or an invalid lead leaves the length at 0. The size test comes
        // before the loop below, which reads length - 1 further bytes.
        if (length == 0 || i + length > text.size()) refuse();
        // The mask keeps the lead's payload: 0x1f for two bytes, 0x0f for three, 0x07 for four. E3
        // 81 82 starts as 3, then becomes 0xC1 and finally 0x3042.
        u32 code = length == 1 ? lead : lead & (0x7fu >> length);
        for (u32 k = 1; k < length; ++k) {
            const u8 next = u8(text[i + k]);
            if ((next & 0xc0) != 0x80) refuse();
            code = code << 6 | (next & 0x3f);
        }
        // Also refuses overlong forms such as C0 80, surrogate halves and values past the end of
        // Unicode.
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) refuse();
        out.push_back(char32_t(code));
        i += length;
    }
    return out;
}

// Works on the asked face alone, without load_glyph's Japanese fallback, and leaves the cell
// untouched if the glyph fails to load.
void art_glyph_in_cell(art_canvas& c, art_face face, u32 pixel_height, s32 cell_x, s32 cell_y,
                       s32 cell_w, s32 cell_h, u32 code, u32 argb) {
    FT_Face f = face_of(face, pixel_height);
    if (FT_Load_Char(f, code, FT_LOAD_RENDER) != 0) return;
    const FT_GlyphSlot g = f->glyph;
    const FT_Bitmap& b = g->bitmap;
    // Centred across by its advance, on a baseline at four fifths of the cell.
    const s32 advance = s32(g->advance.x >> 6);
    const s32 x0 = cell_x + (cell_w - advance) / 2 + g->bitmap_left;
    const s32 baseline = cell_y + (cell_h * 4) / 5;
    for (u32 row = 0; row < b.rows; ++row) {
        for (u32 col = 0; col < b.width; ++col) {
            const s32 x = x0 + s32(col), y = baseline - g->bitmap_top + s32(row);
            // Ink that overhangs the cell is cut, so it cannot spill into a neighbouring cell of a
            // sheet.
            if (x < cell_x || y < cell_y || x >= cell_x + cell_w || y >= cell_y + cell_h) continue;
            c.blend(x, y, argb, b.buffer[row * u32(b.pitch) + col]);
        }
    }
}

void art_mark_in_box(art_canvas& c, art_face face, u32 pixel_height, u32 code, s32 left, s32 top,
                     s32 w, s32 h, u32 argb) {
    FT_Face f = face_of(face, pixel_height);
    if (FT_Load_Char(f, code, FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& b = f->glyph->bitmap;
    // The rendered bitmap is the mark's ink: centred across, one texel above
    // the box's bottom edge.
    const s32 x0 = left + (w - s32(b.width)) / 2, y0 = top + h - 1 - s32(b.rows);
    for (u32 row = 0; row < b.rows; ++row) {
        for (u32 col = 0; col < b.width; ++col) {
            const s32 x = x0 + s32(col), y = y0 + s32(row);
            if (x < left || y < top || x >= left + w || y >= top + h) continue;
            c.blend(x, y, argb, b.buffer[row * u32(b.pitch) + col]);
        }
    }
}

art_canvas art_code_sheet(u32 cell_w, u32 cell_h, u32 columns, u32 rows, u32 first, art_face face,
                          u32 pixel_height) {
    art_canvas c(cell_w * columns, cell_h * rows);
    for (u32 g = 0; g < columns * rows; ++g) {
        const u32 code = first + g;
        // Skipped codes still take up their cell, so a cell's place follows from its code: with 16
        // columns and first = 32, code 65 is in column 1 of row 2.
        if (code <= 32 || code == 127) continue;
        art_glyph_in_cell(c, face, pixel_height, s32(g % columns * cell_w),
                          s32(g / columns * cell_h), s32(cell_w), s32(cell_h), code, 0xffffffff);
    }
    return c;
}

// Stretches the canvas over the whole power-of-two texture by nearest sampling and records the
// canvas size as the picture size.
tpl_image art_to_tpl(const art_canvas& c) {
    tpl_image img;
    img.format = 6;
    img.width = u16(texture_side(c.width));
    img.height = u16(texture_side(c.height));
    img.picture_width = u16(c.width);
    img.picture_height = u16(c.height);
    std::vector<u32> texels(size_t{img.width} * img.height);
    for (u32 y = 0; y < img.height; ++y) {
        const u32 sy = y * c.height / img.height;
        for (u32 x = 0; x < img.width; ++x) {
            // With a 192-wide canvas on a 256-wide texture, texel 4 reads column 3.
            const u32 argb = c.pixels[size_t(sy) * c.width + x * c.width / img.width];
            // Scales alpha from 0..255 to 0..128 with rounding, so 255 gives 128 and 128 gives 64.
            // The texel is then packed with red in the lowest byte, unlike the canvas.
            const u32 a = (channel(argb, 24) * 128 + 127) / 255;
            texels[size_t(y) * img.width + x] =
                channel(argb, 16) | channel(argb, 8) << 8 | channel(argb, 0) << 16 | a << 24;
        }
    }
    img.levels = {std::move(texels)};
    return img;
}

// Keeps the alpha alone: colours are dropped in favour of a palette of 16 whites with rising
// alpha.
tpl_image art_to_tpl_coverage(const art_canvas& c) {
    tpl_image img = art_to_tpl(c);
    img.format = 30;
    for (u32 i = 0; i < 16; ++i)
        img.palette.push_back(0x00ffffffu | ((i * 128 + 7) / 15) << 24);
    // Turns a texel into its palette index, 0 to 15. Alpha 128 gives 15 and alpha 64 gives 8,
    // whose palette entry holds 68.
    for (u32& t : img.levels[0])
        t = ((t >> 24) * 15 + 64) / 128;
    return img;
}

// Renders the glyph large, finds the box round its ink and scales that box into the target,
// keeping its proportions and centring it.
void art_glyph_fit(art_canvas& c, art_face face, u32 code, s32 left, s32 top, s32 w, s32 h,
                   u32 argb) {
    constexpr u32 SIZE = 96;
    art_canvas big(SIZE * 2, SIZE * 2);
    art_glyph_in_cell(big, face, SIZE, 0, 0, s32(SIZE * 2), s32(SIZE * 2), code, 0xffffffff);
    // The box starts inside out, so the first inked texel sets all four sides, and x1 remains -1
    // if there is no ink.
    s32 x0 = s32(big.width), y0 = s32(big.height), x1 = -1, y1 = -1;
    for (u32 y = 0; y < big.height; ++y) {
        for (u32 x = 0; x < big.width; ++x) {
            if (channel(big.pixels[y * big.width + x], 24) < 32) continue;
            x0 = std::min(x0, s32(x));
            x1 = std::max(x1, s32(x));
            y0 = std::min(y0, s32(y));
            y1 = std::max(y1, s32(y));
        }
    }
    if (x1 < 0) return;
    const f32 iw = f32(x1 - x0 + 1), ih = f32(y1 - y0 + 1);
    // The tighter side decides: ink of 60 x 80 in a 30 x 20 box gives 0.25, so it is drawn 15 x
    // 20.
    const f32 k = std::min(f32(w) / iw, f32(h) / ih);
    // At least one texel each way, so that a very thin mark does not vanish.
    const s32 ow = std::max(1, s32(iw * k)), oh = std::max(1, s32(ih * k));
    const s32 ox = left + (w - ow) / 2, oy = top + (h - oh) / 2;
    for (s32 y = 0; y < oh; ++y) {
        for (s32 x = 0; x < ow; ++x) {
            const s32 sx = x0 + s32(f32(x) / k), sy = y0 + s32(f32(y) / k);
            const u32 cover = channel(big.pixels[size_t(sy) * big.width + u32(sx)], 24);
            c.blend(ox + x, oy + y, argb, cover);
        }
    }
}
