// The ARAM-font drawer: glyph quads of the cache's slots, with shadow,
// outline, glyph styles, marks over letters, alignment and the extent
// rectangle.
#include "core/debug/debug_mode.h"
#include "core/os/os.h"
#include "render/font_sys.h"
#include "render/sprite_quad.h"
#include "render/text.h"

#include <cstdio>
#include <cstring>

namespace {

// The missing-glyph report is given for the first string that had one.
bool missing_reported;

// Codes are kept in the order met, repeats included, and those after the 64th are dropped.
struct missing_log {
    s32 count = 0;
    bool any_listed = false;
    u16 codes[64];
};

// The report is marked as given only when it is really printed, so strings drawn with the debug
// switch off do not use it up. The heading depends on the first missing code: listed in the font
// but without a slot, or not listed at all.
void report_missing(const missing_log& log, s32 font, bool listed_first) {
    if (missing_reported || log.count == 0 || !(dip_switch & DIP_DEBUG)) return;
    missing_reported = true;
    OSReport("\n> %s\n", font_names[font]);
    OSReport(listed_first ? "  is no load ...\n" : "  is no data ...\n");
    // Four codes go on a line, so ten codes print as 4, 4 and 2.
    for (s32 i = 0; i < log.count; i += 4) {
        char line[64] = "  ";
        for (s32 j = i; j < i + 4 && j < log.count; ++j) {
            char one[12];
            std::snprintf(one, sizeof one, "%X ", log.codes[j]);
            std::strncat(line, one, sizeof line - std::strlen(line) - 1);
        }
        OSReport("%s\n", line);
    }
}

// Shift-JIS puts the Greek capitals from 0x839F on; here these codes are drawn as pictures.
bool is_picture(u16 code) {
    return code >= 0x839F && code <= 0x83B8;
}

bool shrinks_under_mark(u16 code) {
    return (code >= 0x814C && code <= 0x814F) || (code >= 0x81AD && code <= 0x81B0) ||
           (code >= 0x81C0 && code <= 0x81C5) || (code >= 0x81CF && code <= 0x81D5) ||
           (code >= 0x8260 && code <= 0x829A);
}

// The index of a mark by a plain walk of the code list.
s32 mark_index(const font_desc& fd, u16 code) {
    // The list ends with a 0 code and need not be sorted for this walk.
    for (s32 i = 0; fd.codes[i]; ++i)
        if (fd.codes[i] == code) return i;
    return -1;
}

// The rectangle is kept as left, right, top, bottom and only grows, so its starting values must be
// set before extent_on is.
void extent_add(f32 x, f32 y, f32 w, f32 h) {
    if (!text.extent_on) return;
    if (x < text.extent[0]) text.extent[0] = x;
    if (x + w > text.extent[1]) text.extent[1] = x + w;
    if (y < text.extent[2]) text.extent[2] = y;
    if (y + h > text.extent[3]) text.extent[3] = y + h;
}

// Shadow or outline copies, then the glyph itself.
void put_with_effects(sprite_quad* q) {
    // Just the copies are put here. The quad is restored at the end and the caller puts the glyph
    // itself, which lets it change the colour in between. With both flags set the shadow wins over
    // the outline.
    const sprite_quad keep = *q;
    if (text.flags & TEXT_SHADOW) {
        q->x = keep.x + f32(text.shadow_dx) * text.scale_x;
        q->y = keep.y + f32(text.shadow_dy) * text.scale_y;
        q->colour = text.shadow_colour;
        q->alpha = keep.alpha * text.shadow_alpha;
        q->depth = keep.depth + 0.001f;
        sprite_batch_put(q);
    } else if (text.flags & TEXT_OUTLINE) {
        // A width of 5 gives a distance of 1.5 before scaling. The two dark copies lie on opposite
        // corners, down-right and up-left, each at its own depth.
        const f32 d = 1.0f + 0.1f * f32(text.outline_width);
        q->colour = 0;
        q->alpha = keep.alpha * text.outline_alpha;
        q->x = keep.x + d * text.scale_x;
        q->y = keep.y + d * text.scale_y;
        q->depth = keep.depth + 0.0075f;
        sprite_batch_put(q);
        q->x = keep.x - d * text.scale_x;
        q->y = keep.y - d * text.scale_y;
        q->depth = keep.depth + 0.006f;
        sprite_batch_put(q);
    }
    *q = keep;
}

} // namespace

// Walks the string once, measuring each line as it starts and moving the shared pen text.x past
// each character. Glyphs, missing glyphs and spaces count towards char_limit; colour escapes,
// newlines and other codes below 0x100 do not. One quad serves the whole string, so a colour set
// by an escape lasts over the following lines.
void aram_text_draw(const char* s) {
    const s32 font = text.font;
    const font_desc& fd = font_descs[font];
    const f32 cell_w = f32(fd.cell_width);
    const f32 cell_h = f32(fd.cell_height);
    sprite_quad q{};
    q.bitmap_id = u32(s32(fd.texture));
    q.depth = text.depth;
    q.angle = text.angle;
    q.alpha = text.alpha;
    q.minus_one = -1;
    q.colour = text.colour;
    q.add_colour = text.add_colour;
    // Quads are placed by their left top corner, so the caller's anchor bits are taken out.
    q.flags = (text.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP | SPRQ_ARAM_GLYPH;
    q.u_left = 0;
    q.v_top = 0;
    q.u_right = 1;
    q.v_bottom = 1;
    q.scale_x = text.scale_x;
    q.scale_y = text.scale_y;
    const s16 lines = static_cast<s16>(font_line_count(s));
    // Justifying a line sets the shared spacing to 0, so the caller's value is kept for the end.
    const f32 entry_spacing = text.char_spacing;
    const bool proportional = (text.flags & TEXT_PROPORTIONAL) != 0;
    sprite_batch_begin(&q);

    missing_log missing;
    bool first_missing_listed = false;
    bool line_start = true;
    bool last_newline = false;
    f32 w = 0;
    s32 n = 0;
    f32 extra = 0;
    s32 count = 0;
    f32 width = cell_w; // the width computed last
    const char* p = s;
    while (*p && count < text.char_limit) {
        if (line_start) {
            text_measure_out m;
            text_engine(&m, p, 1, TEXT_ENGINE_WIDTH | TEXT_ENGINE_MAX_CHARS, 0);
            // The font's own scale is divided out of the measured width before the text scale is
            // applied.
            w = m.width / fd.scale * text.scale_x;
            n = m.max_chars;
            extra = 0;
            if ((text.align & TEXT_ALIGN_JUSTIFY) && f32(text.justify_width) > w) {
                // The room left over is shared among the gaps: a line of 6 characters, 150 wide
                // and justified to 200, gets 50 / 5 = 10 for each. A single character has no gap,
                // and the test also avoids a division by zero.
                if (n > 1) extra = (f32(text.justify_width) - w) / f32(n - 1);
                text.char_spacing = 0;
            }
            line_start = false;
            if (text_line_hook) {
                // The hook is told the full width with its gaps: in the example above, 150 + 10 *
                // 5 = 200.
                const f32 gaps = f32(n > 1 ? n - 1 : 0);
                text_line_hook(
                    (text.flags & TEXT_PLACED) ? text.x : text_line_x(&text, s16(n), w, extra),
                    (text.flags & TEXT_PLACED) ? text.y : text_block_y(&text, &fd, lines, false),
                    w + (text.char_spacing + extra) * gaps, p);
            }
        }
        text_char ch;
        p += text_next_char(p, 0x87, &ch);
        if (ch.colour_escape) {
            if (ch.add)
                q.add_colour = ch.colour;
            else
                q.colour = ch.colour;
            continue;
        }
        u16 code = ch.code;
        u16 mark = ch.mark;
        // Code 0x8200 carries a mark with no letter under it, so the mark is drawn as the glyph
        // itself.
        if (code == 0x8200) {
            code = mark;
            mark = 0;
        }
        last_newline = code == '\n';
        if (code == '\n') {
            // The pen goes back to the line's start and down one line; setting line_start makes
            // the next pass measure again.
            text.x = text.line_start_x;
            text.y += text_line_height(s) * text.scale_y + text.line_spacing;
            line_start = true;
            continue;
        }
        const f32 line_x =
            (text.flags & TEXT_PLACED) ? text.x : text_line_x(&text, static_cast<s16>(n), w, extra);
        const f32 line_y =
            (text.flags & TEXT_PLACED) ? text.y : text_block_y(&text, &fd, lines, false);
        // Codes below 0x100 are not looked up as glyphs. They still move the pen by their metrics,
        // and those other than a space are told as missing.
        if (code == ' ' || code == 0x8140 || code < 0x100) {
            const f32 advance = f32(font_glyph_metrics(font, code) & 0xFF) * text.scale_x;
            extent_add(line_x, line_y, advance, cell_h * text.scale_y);
            if (code != ' ' && code != 0x8140)
                text_glyph_tell(font, code, line_x, line_y, advance, cell_h * text.scale_y, q,
                                TEXT_GLYPH_MISSING);
            text.x += advance + text.char_spacing;
            if (code == ' ' || code == 0x8140) ++count;
            continue;
        }
        // Marks over a capital sit higher; the cedilla hangs below every
        // letter, a capital's too, rather than being raised into it.
        f32 mark_offset = mark == 0x81B0 ? 2.0f : code >= 0x8260 && code <= 0x8279 ? -5.0f : 0.0f;
        // The lookup has two steps, code to list index and index to cache slot. A negative slot
        // covers both an unlisted code and a glyph that is not loaded.
        const s32 index = glyph_find(font, code, fd.codes);
        const s16 slot = font_slot_of(font, index);
        if (slot < 0) {
            // The engine measured it at its metrics: the pen moves the same.
            width = f32(font_glyph_metrics(font, code) & 0xFF);
            if (missing.count == 0) first_missing_listed = index >= 0;
            if (missing.count < 64) missing.codes[missing.count++] = code;
            text_glyph_tell(font, code, line_x, line_y, width * text.scale_x, cell_h * text.scale_y,
                            q, TEXT_GLYPH_MISSING);
            text.x += width * text.scale_x + text.char_spacing + extra;
            ++count;
            continue;
        }
        // The low byte is the width and the high byte the empty columns at the left: 0x030E is 14
        // wide and is shifted left by 3, so the ink starts at the pen.
        const u16 metrics = proportional ? font_slot_metrics[slot] : u16(fd.cell_width);
        width = f32(metrics & 0xFF);
        const f32 left = proportional ? f32(metrics >> 8) : 0.0f;
        f32 x = line_x - left * text.scale_x;
        f32 y = line_y;
        q.scale_x = text.scale_x;
        q.scale_y = text.scale_y;
        if (is_picture(code)) {
            // Pictures get one scale for both axes. Scales of 0.5 and 1.0 give 1.25 * 0.75 =
            // 0.9375, within the two; scales of 0.8 and 1.2 give 1.25, held to 1.2. The shifts
            // below centre the result in the cell the text scale would have filled.
            f32 f = 1.25f * (text.scale_x + text.scale_y) / 2;
            if (f < text.scale_x)
                f = text.scale_x;
            else if (f > text.scale_y)
                f = text.scale_y;
            q.scale_x = q.scale_y = f;
            x += width * (text.scale_x - f) / 2;
            y += cell_h * (text.scale_y - f) / 2;
        } else if (code == 0x818B || code == 0x818C) {
            // These two are the degree and prime signs of Shift-JIS, drawn smaller and raised.
            q.scale_x *= 0.7f;
            q.scale_y *= 0.7f;
            y -= 4 * text.scale_y;
        } else if ((text.flags & TEXT_MARK_SMALL) && mark && shrinks_under_mark(code)) {
            // The letter is squashed to make room for its mark. In a cell 24 high the lost 15
            // percent is 3.6, so moving down by that keeps the bottom edge in place. The mark's
            // offset shrinks too and is cut towards zero: -5 becomes -4.
            q.scale_y *= 0.85f;
            y += 3.6f * text.scale_y;
            mark_offset = f32(s32(mark_offset * 0.85f));
        }
        if (code == 0x8287 || code == 0x93) y += 0.1f * cell_h * text.scale_y;
        extent_add(x, y, width * text.scale_x, cell_h * text.scale_y);
        q.x = x;
        q.y = y;
        q.bitmap_id = font_glyph_key(u32(slot), u32(font), text.glyph_style);
        put_with_effects(&q);
        text_glyph_tell(font, code, line_x, line_y, width * text.scale_x, cell_h * text.scale_y, q,
                        TEXT_GLYPH_DRAWN);
        // The white applies to the picture's own quad only; its shadow or outline is already put,
        // and the text colour returns for the mark and the next character.
        const u32 body = q.colour;
        if (is_picture(code) && (text.flags & TEXT_PICTURE_WHITE)) q.colour = 0xFFFFFF;
        sprite_batch_put(&q);
        q.colour = body;
        if (mark) {
            // The mark keeps the letter's x and scale and does not move the pen.
            const s32 mi = mark_index(fd, mark);
            const s16 mslot = font_slot_of(font, mi);
            if (mslot < 0) {
                if (missing.count == 0) first_missing_listed = mi >= 0;
                if (missing.count < 64) missing.codes[missing.count++] = mark;
                text_glyph_tell(font, mark, line_x, line_y, width * text.scale_x,
                                cell_h * text.scale_y, q, TEXT_GLYPH_MISSING);
            } else {
                const f32 depth = q.depth;
                if (!(text.flags & TEXT_MARK_SAME_DEPTH)) q.depth -= 0.0005f;
                q.y = y + mark_offset * text.scale_y;
                q.bitmap_id = font_glyph_key(u32(mslot), u32(font), text.glyph_style);
                put_with_effects(&q);
                sprite_batch_put(&q);
                // Put back so that the small depth steps do not add up from one marked letter to
                // the next.
                q.depth = depth;
            }
        }
        text.x += width * text.scale_x + text.char_spacing + extra;
        ++count;
    }
    sprite_batch_end(&q);
    report_missing(missing, font, first_missing_listed);
    // After a closing newline the pen is already on the next line, and placed text keeps its own
    // y, so neither is moved here.
    if (!last_newline && !(text.flags & TEXT_PLACED))
        text.y = text_block_y(&text, &fd, lines, true);
    text.char_spacing = entry_spacing;
}
