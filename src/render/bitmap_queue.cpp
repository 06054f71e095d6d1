// The two queues the loadable modules fill: pictures to draw and a byte
// stream of text, both drawn by the 2-D pass in its orthographic projection.
#include "core/math/math_angle.h"
#include "render/bitmap.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/sprite_text.h"

#include <cstring>

// Pictures and text are collected during the frame's work and drawn later, each queue being
// emptied by its own draw call. Picture requests are copied into an array and drawn in the order
// they were added. Text is a byte stream in which control codes with operand bytes are mixed with
// characters; text_buffer_draw walks it once, moving a pen and drawing one textured quad per
// glyph. The pen is not reset between draws, so font and position carry over into the next stream.
bitmap_request bitmap_requests[BITMAP_REQUEST_MAX];
u16 bitmap_request_count;
u8 text_buffer[TEXT_BUFFER_SIZE];
u8* text_buffer_ptr = text_buffer;

namespace {

constexpr u32 VTX_FMT_2D = 7;
constexpr f32 REQUEST_Z = -128.0f;
constexpr f32 TEXT_Z = -1.0f;

// The text buffer's drawing state: font and pen.
struct text_pen {
    s32 font;
    f32 x, y, line_x;
};
text_pen pen;

// The four corners must go round the outline, not row by row; both callers pass top left, top
// right, bottom right, bottom left.
void quad(const f32 x[4], const f32 y[4], f32 z, const f32 u[4], const f32 v[4]) {
    GsPrimBegin(GX_QUADS, VTX_FMT_2D, 4);
    for (int i = 0; i < 4; ++i) {
        prim_position3f(x[i], y[i], z);
        prim_texcoord2f(u[i], v[i]);
    }
    GsPrimEnd();
}

void draw_request(const bitmap_request& r) {
    const u32 id = u16(r.id);
    const tpl_entry* e = bitmap_entry(id);
    if (!e) return;
    const f32 w = e->picture_width * r.scale_x, h = e->picture_height * r.scale_y;
    f32 x = r.x, y = r.y;
    // The alignment counts down the rows first, then across the columns: 5 gives column 1 and row
    // 2, which is centred across and bottom-aligned. A 100 x 40 picture at (320, 400) then starts
    // at (270, 360).
    const u32 column = r.align / 3, row = r.align % 3;
    if (column == 1) x -= w / 2;
    if (column == 2) x -= w;
    if (row == 1) y -= h / 2;
    if (row == 2) y -= h;
    f32 s, c;
    ang_sin_cos(s16(-r.angle), &s, &c);
    auto turned_x = [&](f32 ex, f32 ey) { return ex * c - ey * s; };
    auto turned_y = [&](f32 ex, f32 ey) { return ex * s + ey * c; };
    // The alignment shift is already in x and y, so the picture turns about its own top left
    // corner rather than about the requested point.
    const f32 px[4] = {x, x + turned_x(w, 0), x + turned_x(w, h), x + turned_x(0, h)};
    const f32 py[4] = {y, y + turned_y(w, 0), y + turned_y(w, h), y + turned_y(0, h)};
    const f32 u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    GsTexBind(bitmap_texobj(id));
    // Red goes in the lowest byte here, unlike the colours of the parameter block, which hold blue
    // there.
    GsSetColorReg(0, u32(r.r) | u32(r.g) << 8 | u32(r.b) << 16 | u32(r.a) << 24);
    quad(px, py, REQUEST_Z, u, v);
}

void draw_glyph(const sprite_sheet_font& f, u32 code) {
    const tpl_entry* e = bitmap_entry(f.bitmap_id);
    if (!e || e->picture_width == 0 || e->picture_height == 0) return;
    s32 column, row;
    // With -1 columns the sheet is a single column whose codes run downwards from first_code: if
    // that is 90, code 88 is in row 2. Codes above first_code give a negative row and are dropped
    // below.
    if (f.columns == -1) {
        column = 0;
        row = s32(f.first_code) - s32(code);
    } else {
        // Cells run left to right, then down: with first_code 32 and 16 columns, code 65 is cell
        // 33, at column 1, row 2. The columns test also keeps the division from meeting zero.
        const s32 g = s32(code) - s32(f.first_code);
        if (g < 0 || f.columns <= 0) return;
        column = g % f.columns;
        row = g / f.columns;
    }
    if (row < 0) return;
    // The sheet's texture spans its picture: coordinates are picture
    // texels over the picture's size.
    const f32 pw = e->picture_width, ph = e->picture_height;
    const f32 u0 = f32(column * f.cell_width) / pw, u1 = f32((column + 1) * f.cell_width) / pw;
    const f32 v0 = f32(row * f.cell_height) / ph, v1 = f32((row + 1) * f.cell_height) / ph;
    const f32 x0 = pen.x, x1 = pen.x + f.cell_width;
    const f32 y0 = pen.y, y1 = pen.y + f.cell_height;
    const f32 px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
    const f32 u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
    GsTexBind(bitmap_texobj(f.bitmap_id));
    // Full intensity: the sheet's own colours.
    GsSetColorReg(0, 0x80808080);
    quad(px, py, TEXT_Z, u, v);
}

} // namespace

s32 bitmap_request_add(const bitmap_request* request) {
    // A full queue refuses the request and returns 0, leaving those already queued untouched.
    if (bitmap_request_count >= BITMAP_REQUEST_MAX) return 0;
    bitmap_requests[bitmap_request_count++] = *request;
    return 1;
}

void bitmap_request_draw_all() {
    for (u32 i = 0; i < bitmap_request_count; ++i)
        draw_request(bitmap_requests[i]);
    bitmap_request_count = 0;
}

s32 text_buffer_write(const void* bytes, u32 count) {
    // One byte always stays free for the end code the drawing writes.
    const u32 used = u32(text_buffer_ptr - text_buffer);
    // The first test must come first, as it keeps the subtraction from wrapping below zero. Data
    // that does not fit is refused whole, so a control code is never stored without its operands.
    if (used >= TEXT_BUFFER_SIZE || count > TEXT_BUFFER_SIZE - 1 - used) return 0;
    std::memcpy(text_buffer_ptr, bytes, count);
    text_buffer_ptr += count;
    return 1;
}

s32 text_buffer_puts(const char* text) {
    return text_buffer_write(text, u32(std::strlen(text)));
}

s32 text_buffer_set_pos(u16 x, u16 y) {
    // High byte first, as text_buffer_draw reads it back: x = 320 is stored as 1, 64 and rebuilt
    // as 1 * 256 + 64.
    const u8 b[5] = {TEXTBUF_POS, u8(x >> 8), u8(x), u8(y >> 8), u8(y)};
    return text_buffer_write(b, sizeof b);
}

s32 text_buffer_set_font(u8 font) {
    const u8 b[2] = {TEXTBUF_FONT, font};
    return text_buffer_write(b, sizeof b);
}

void text_buffer_select_font(s32 font) {
    // This acts on the pen at once, not in stream order, so it also affects text already waiting
    // in the buffer, up to the first TEXTBUF_FONT code.
    pen.font = font;
}

void text_buffer_draw() {
    // The end code goes at the write pointer, which never passes the last
    // byte of the buffer.
    if (text_buffer_ptr < text_buffer || text_buffer_ptr >= text_buffer + TEXT_BUFFER_SIZE)
        text_buffer_ptr = text_buffer + TEXT_BUFFER_SIZE - 1;
    *text_buffer_ptr = TEXTBUF_END;
    const u8* p = text_buffer;
    const u8* const end = text_buffer + TEXT_BUFFER_SIZE;
    sprite_sheet_font f{};
    bool have_font = sprite_sheet_font_of(pen.font, &f) != 0;
    // Bytes a control code needs after it; a code cut off by the end of
    // the buffer ends the stream.
    auto take = [&](u32 n) { return end - p >= ptrdiff_t(n); };
    while (p < end) {
        const u8 c = *p++;
        if (c == TEXTBUF_END) break;
        switch (c) {
        case TEXTBUF_FONT:
            if (!take(1)) goto done;
            pen.font = *p++;
            have_font = sprite_sheet_font_of(pen.font, &f) != 0;
            continue;
        case TEXTBUF_COLOUR:
        case TEXTBUF_SCALE:
            // The operand has no effect on the drawing but must be stepped over, or it would be
            // read as a character or another code.
            if (!take(1)) goto done;
            ++p;
            continue;
        case TEXTBUF_POS:
            if (!take(4)) goto done;
            pen.x = pen.line_x = f32(u32(p[0]) << 8 | p[1]);
            pen.y = f32(u32(p[2]) << 8 | p[3]);
            p += 4;
            continue;
        case 0:
            continue;
        default:
            break;
        }
        // Without a font there is no cell size, so characters, spaces and line breaks are dropped
        // and the pen stays put. Control codes above still work, so a later font code can resume
        // the text.
        if (!have_font) continue;
        const f32 cw = f.cell_width, ch = f.cell_height;
        switch (c) {
        case '\t': {
            const s32 tab = 8 * f.cell_width;
            // Adding a full stop before masking always moves on: with 16-unit cells the stop is
            // 128, so a pen at 130 goes to 256, and one already at 128 also goes to 256.
            if (tab > 0) pen.x = f32((s32(pen.x) + tab) & ~(tab - 1));
            break;
        }
        case '\n':
            pen.x = pen.line_x;
            pen.y += ch;
            break;
        case '\r':
            pen.x = pen.line_x;
            break;
        case ' ':
            pen.x += cw;
            break;
        default:
            // The pen advances even when draw_glyph finds nothing to draw, so a character outside
            // the sheet leaves a blank cell.
            draw_glyph(f, c);
            pen.x += cw;
            break;
        }
    }
done:
    // Normal ends and cut-off codes both arrive here, so the stream is discarded after one drawing
    // either way.
    text_buffer_ptr = text_buffer;
}
