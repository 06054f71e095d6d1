// Everything the memory-card jobs show: the darkened backdrop, the generic
// screen of a title and a body message, the YES/NO question screens, and the
// notice a caller leaves after its job. Each text sits in the message window,
// stretched to the text's width and lines.
#include "save/memcard_screen.h"

#include "core/mode/mode.h"
#include "core/os/language.h"
#include "render/bitmap.h"
#include "render/gs_indicator.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "save/mc_messages.h"
#include "save/memcard.h"
#include "stage/course.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Draws one memory-card screen per call of memcard_draw: the backdrop first, then the question
// matching the job's phase and step, else the title's save question, else a generic title and
// body. Message templates get their placeholders filled in local buffers, and each finished text
// goes through memcard_text_put, which wraps and measures it, then draws the window and the string
// over it. Position, anchor and colour are global text state, so text_setup must come before the
// first text and text_reset after the last. Job state is only read here, apart from a negative
// free_kb being raised to 0.
u8 memcard_backdrop;

namespace {

// The three colours carry a top byte of 0xFF that each use masks off, so text_set_color gets 24
// bits.
constexpr u32 TEXT_COLOUR = 0xFFEF9A00;
constexpr u32 CHOSEN_COLOUR = 0xFFFFFF00;
constexpr u32 OTHER_COLOUR = 0xFFAFAF00;
constexpr u32 BACKDROP_BITMAP = 0x60;
constexpr u32 TEXT_FLAG_ICONS = 0x10000000;
constexpr u32 TEXT_FLAG_LATIN = 0x80000000;
constexpr s32 TEXT_LIMIT = 512;

enum : u16 {
    MSG_SLOT = 32,
    MSG_YES = 34,
    MSG_NO = 35,
    MSG_HELP = 121,
    MSG_TITLE_SAVE = 88,
};

// Bits of question_screen::placeholders. prepare fills only the keys whose bits are set, so a key
// in a message without its bit would be drawn as written.
enum : u8 {
    P_SLOT = 0x01,
    P_FILE = 0x02,
    P_FILE_ALL = 0x04,
    P_SIZES = 0x08, // SYSSIZE, REPMAXSIZE, REPMINSIZE
    P_UDATA = 0x10,
};

struct question_screen {
    u8 phase;
    u8 step;
    u16 message;
    u8 placeholders;
    s16 question_y, yes_y, no_y, help_y;
};

// question_of takes the first row whose phase and step both match, so a pair listed twice would
// leave the later row unreachable.
constexpr question_screen questions[] = {
    {MEMCARD_LOAD, 1, 124, P_SLOT | P_FILE, 170, 290, 290, 382},
    {MEMCARD_SAVE, 4, 82, P_SLOT, 198, 298, 298, 400},
    {MEMCARD_LOAD, 2, 82, P_SLOT, 198, 298, 298, 400},
    {MEMCARD_DELETE, 2, 82, P_SLOT, 198, 298, 298, 400},
    {MEMCARD_LOAD, 36, 127, P_SLOT | P_FILE, 192, 290, 290, 382},
    {MEMCARD_LOAD, 41, 100, P_SLOT | P_FILE | P_SIZES | P_UDATA, 132, 290, 290, 382},
    {MEMCARD_SAVE, 3, 88, P_SLOT | P_FILE, 192, 280, 282, 382},
    {MEMCARD_SAVE, 5, 98, P_SLOT | P_FILE, 192, 290, 290, 382},
    {MEMCARD_SAVE, 6, 129, P_SLOT | P_FILE, 192, 290, 290, 382},
    {MEMCARD_SAVE, 2, 87, P_SLOT | P_FILE | P_FILE_ALL, 180, 290, 290, 382},
    {MEMCARD_SAVE, 13, 92, P_SLOT | P_SIZES | P_FILE, 142, 296, 296, 382},
    {MEMCARD_SAVE, 15, 90, P_FILE, 186, 298, 298, 400},
};
// Kept out of the table because it belongs to no job step: memcard_draw passes it to question
// directly, and its phase and step are not looked up.
constexpr question_screen title_question = {0, 0, MSG_TITLE_SAVE, P_FILE, 144, 234, 234, 334};

s32 language() {
    return ::language_index >= 0 && ::language_index < MC_LANGUAGE_COUNT ? ::language_index : 0;
}

// The first (or every) occurrence of key replaced by value, in place; a text
// that would outgrow the buffer is cut at a character, never written past.
void replace(char* text, u32 size, const char* key, const char* value, bool all = false) {
    // key must not be empty: strstr would match at once, and with all set and an empty value the
    // search would never advance.
    const u32 key_len = u32(std::strlen(key)), value_len = u32(std::strlen(value));
    char* from = text;
    while (char* at = std::strstr(from, key)) {
        const u32 head = u32(at - text);
        const u32 tail = u32(std::strlen(at + key_len));
        // The result is built in a second buffer, since value and key differ in length and the
        // tail would otherwise be overwritten while still needed.
        char out[TEXT_LIMIT];
        u32 n = 0;
        const auto copy = [&](const char* src, u32 len) {
            const u32 room = sizeof out - 1 - n;
            const u32 take = len < room ? len : room;
            std::memcpy(out + n, src, take);
            n += take;
        };
        copy(text, head);
        copy(value, value_len);
        // The search resumes behind the inserted value, so a value that contains the key is not
        // expanded again. With "FILE FILE" and the value "A", the first pass gives "A FILE" and
        // the next starts at offset 1.
        const u32 after = n;
        copy(at + key_len, tail);
        out[n] = 0;
        memcard_text_cut(out, size);
        std::memcpy(text, out, std::strlen(out) + 1);
        if (!all || after >= std::strlen(text)) return;
        from = text + after;
    }
}

void number(char* text, u32 size, const char* key, s32 value) {
    // Room for the longest s32, "-2147483648": 11 characters and the terminator.
    char v[16];
    std::snprintf(v, sizeof v, "%d", value);
    replace(text, size, key, v);
}

// The text of a message with the placeholders a screen replaces.
void prepare(char* out, u32 size, u16 id, u8 which, u16 file_id) {
    const s32 l = language();
    std::snprintf(out, size, "%s", mc_message(id, l));
    memcard_text_cut(out, size);
    // Without a file message the key FILE is replaced by nothing, so the bare word does not show
    // on the screen.
    const char* file = file_id == MC_MSG_NONE ? "" : mc_message(file_id, l);
    if (which & P_SLOT) replace(out, size, "SLOT", mc_message(MSG_SLOT, l));
    // Either bit turns the replacement on; P_FILE_ALL also extends it from the first occurrence to
    // every one.
    if (which & (P_FILE | P_FILE_ALL)) replace(out, size, "FILE", file, (which & P_FILE_ALL) != 0);
    if (which & P_SIZES) {
        number(out, size, "SYSSIZE", 87);
        number(out, size, "REPMAXSIZE", 190);
        number(out, size, "REPMINSIZE", 62);
    }
    if (which & P_UDATA) number(out, size, "UDATASIZE", 85);
}

void text_setup(f32 depth) {
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_spacing(4);
    text_set_color(TEXT_COLOUR & 0xFFFFFF);
    text_set_depth(depth);
    text_shadow_on();
    u32 flags = TEXT_FLAG_ICONS;
    if (language() != MC_LANGUAGE_JAPANESE) flags |= TEXT_FLAG_LATIN;
    text_set_flags(flags);
}

void backdrop() {
    const mc_state& s = mc_card_state;
    // The counter moves one step per call, so the backdrop takes eight calls to fade in or out,
    // and it goes on fading out after the job and the notice are gone.
    const bool shown = s.phase != MC_PHASE_IDLE || mc_notice_slot.title != MC_MSG_NONE;
    if (shown && memcard_backdrop < 8)
        ++memcard_backdrop;
    else if (!shown && memcard_backdrop > 0)
        --memcard_backdrop;
    if (memcard_backdrop == 0) return;
    sprite_quad q{};
    q.bitmap_id = BACKDROP_BITMAP;
    q.x = 320.0f;
    q.y = 240.0f;
    q.depth = 1.0f;
    q.scale_x = 80.0f;
    q.scale_y = 60.0f;
    q.u_right = q.v_bottom = 1.0f;
    // The alpha grows linearly with the counter up to 0.8: at 4 of 8 it is 0.4.
    q.alpha = 0.8f * f32(memcard_backdrop) / 8.0f;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_CENTRE;
    q.colour = u32(sprite_alpha_byte(q.alpha)) << 24;
    sprite_put_quad(&q);
}

const question_screen* question_of(const mc_state& s) {
    // memcard_draw uses s.job unchecked once a row is returned, so a state without a job must give
    // null here.
    if (!s.job || s.phase > MEMCARD_DELETE) return nullptr;
    for (const question_screen& q : questions)
        if (q.phase == s.phase && q.step == s.step) return &q;
    return nullptr;
}

void choice(u16 id, u8 anchor, f32 x, f32 y, bool chosen, u32 level) {
    text_set_spacing(anchor);
    text_set_color((chosen ? CHOSEN_COLOUR : OTHER_COLOUR) & 0xFFFFFF);
    // The blink level is repeated in all three colour bytes, 0x80 becoming 0x808080, which
    // brightens the chosen word evenly; the other word gets nothing added.
    text_set_add_color(chosen ? (level << 16 | level << 8 | level) : 0);
    text_set_pos(x, y);
    memcard_printf("%s", mc_message(id, language()));
}

void question(const question_screen& q, u8 cursor, bool latched, u16 file_id, u16 message) {
    sprite_wide_begin(320);
    text_setup(0.001f);
    char t[TEXT_LIMIT];
    prepare(t, sizeof t, message, q.placeholders, file_id);
    text_set_pos(320.0f, q.question_y);
    memcard_text_put(t);
    // Both words get the same level, but only the one under the cursor uses it. Cursor 0 is YES,
    // any other value NO.
    const u32 level = memcard_blink_level(mc_frame, latched);
    text_outline_on();
    // YES ends at x 288 (anchor 7) and NO starts at 352 (anchor 1), which leaves a gap of 64
    // centred on 320 whatever the words' lengths.
    choice(MSG_YES, 7, 288.0f, q.yes_y, cursor == 0, level);
    choice(MSG_NO, 1, 352.0f, q.no_y, cursor != 0, level);
    // choice left its own colour, added colour and anchor in the text state; they are put back so
    // that the help line looks like the question above.
    text_set_color(TEXT_COLOUR & 0xFFFFFF);
    text_set_add_color(0);
    text_set_spacing(4);
    text_shadow_on();
    text_set_pos(320.0f, q.help_y);
    memcard_text_put(mc_message(MSG_HELP, language()));
    text_reset();
    sprite_wide_end();
}

void generic(const mc_state& s) {
    if (s.phase == MEMCARD_REPLAY_LIST && s.step == 8 && (s.ui_flags & MC_UI_YES))
        GsDrawAccessIcon(577, 388);
    u16 title = mc_notice_slot.title, body = mc_notice_slot.body,
        file = mc_notice_slot.file_name;
    // A running job with a title of its own takes precedence over the notice, and all three
    // message ids are replaced together so the two never mix.
    if (s.job && s.title_msg != MC_MSG_NONE) {
        title = s.title_msg;
        body = s.body_msg;
        file = s.job->row ? s.job->row->name_message : MC_MSG_NONE;
    }
    if (title == MC_MSG_NONE) return;
    text_setup(1.0e-7f);
    const s32 l = language();
    s32 free_kb = 0;
    if (s.job) {
        if (s.job->free_kb < 0) s.job->free_kb = 0;
        free_kb = s.job->free_kb;
    }
    char t[TEXT_LIMIT];
    memcard_title_text(t, sizeof t, title, file, free_kb);
    text_set_pos(320.0f, 160.0f);
    memcard_text_put(t);
    if (body != MC_MSG_NONE) {
        text_set_pos(320.0f, 400.0f);
        memcard_text_put(mc_message(body, l));
    }
    text_reset();
}

} // namespace

void memcard_text_cut(char* text, u32 size) {
    if (size == 0) return;
    // strnlen stops at size, so a buffer without a terminator can be passed in.
    u32 n = u32(strnlen(text, size));
    if (n < size) return;
    n = size - 1;
    // Back off to the start of a character: a two-byte code leads with a
    // byte of 0x81 to 0x84 (none of the Latin letters the texts use).
    u32 start = 0;
    // The scan runs from the front, because a byte seen from the end could be either half of a
    // two-byte code. With size 5 and "abc" followed by 0x82 0x4F, n is 4, the code at 3 would end
    // at 5, and the text is cut to "abc".
    while (start < n) {
        const u8 c = u8(text[start]);
        const u32 len = (c >= 0x81 && c <= 0x84) ? 2 : 1;
        if (start + len > n) break;
        start += len;
    }
    text[start] = 0;
}

u32 memcard_blink_level(u32 tick, bool latched) {
    const u32 period = latched ? 6 : 60;
    const f32 t = f32(tick % period);
    // A triangle wave: v runs from -1 to 1 over the period and its absolute value is the
    // brightness. Unlatched, tick 0 gives 255, tick 15 gives 127 and tick 30 gives 0; latched, the
    // same swing takes 6 ticks.
    f32 v = 2.0f * t / f32(period) - 1.0f;
    if (v < 0) v = -v;
    if (v > 1) v = 1;
    return u32(255.0f * v);
}

const char* memcard_level_text(u32 word) {
    const char* name = mc_level_name(word, language());
    return name ? name : "";
}

void memcard_title_text(char* t, u32 size, u16 title, u16 file, s32 free_kb) {
    if (size == 0) return;
    const s32 l = language();
    // Unlike prepare, this tries every placeholder, since generic titles have no table row to say
    // which ones they use.
    std::snprintf(t, size, "%s", mc_message(title, l));
    memcard_text_cut(t, size);
    replace(t, size, "FILE", file == MC_MSG_NONE ? "" : mc_message(file, l));
    replace(t, size, "SLOT", mc_message(MSG_SLOT, l));
    number(t, size, "REQUIRED", mc_required_kb);
    number(t, size, "FREE", free_kb < 0 ? 0 : free_kb);
    number(t, size, "SYSSIZE", 87);
    number(t, size, "REPMAXSIZE", 190);
    number(t, size, "REPMINSIZE", 62);
    number(t, size, "UDATASIZE", 85);
    replace(t, size, "ULEVEL", memcard_level_text(ultimate_record.state));
}

void memcard_text_wrap(char* t, f32 limit) {
    char part[TEXT_LIMIT];
    // The width of the text from line up to end, drawn as the window draws it.
    auto width = [&part](const char* line, const char* end) {
        const size_t n = std::min(size_t(end - line), sizeof part - 1);
        std::memcpy(part, line, n);
        part[n] = 0;
        return text_width_scaled(part);
    };
    char* line = t;
    while (*line) {
        char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        char* cut = nullptr;
        if (width(line, end) > limit) {
            // The last space whose line before it fits; two-byte codes are
            // stepped over whole (a space is never their second byte).
            for (char* p = line; p < end;) {
                // Later spaces overwrite cut while the line still fits, so the last one wins. A
                // space at the very start is passed over, as breaking there would leave an empty
                // line.
                if (*p == ' ' && p > line && width(line, p) <= limit) cut = p;
                const u8 c = u8(*p);
                p += (c >= 0x81 && c <= 0x84 && p + 1 < end) ? 2 : 1;
            }
        }
        if (!cut) {
            line = *end ? end + 1 : end;
            continue;
        }
        *cut = '\n';
        // The rest of the broken line runs on into the next, unless that
        // one starts an item of its own (a button mark) or none follows.
        const auto button = [](const char* c) { return u8(c[0]) == 0x83 && u8(c[1]) >= 0x9F && u8(c[1]) <= 0xB8; };
        // With room only for "aaa", the text "aaa bbb\nccc" becomes "aaa\nbbb ccc": the old line
        // break turns into a space, or is removed when a space already stands before it. The text
        // therefore never grows and can be edited in place.
        if (*end == '\n' && end[1] && !button(end + 1)) {
            if (end[-1] == ' ')
                std::memmove(end, end + 1, std::strlen(end + 1) + 1);
            else
                *end = ' ';
        }
        // The remainder, with whatever was joined to it, is measured again and may be broken
        // further.
        line = cut + 1;
    }
}

void memcard_text_put(const char* text_in) {
    // A line wider than the safe area is broken at a space: the window,
    // sized from its lines, then stays on the screen in every language.
    char t[TEXT_LIMIT];
    // Wrapping writes into the text, so it works on a copy and the caller's string stays as it
    // was.
    std::snprintf(t, sizeof t, "%s", text_in);
    memcard_text_wrap(t, MEMCARD_TEXT_WIDTH_LIMIT);
    const f32 x = text.x, y = text.y;
    const u8 anchor = text.align;
    const f32 w = text_width_scaled(t);
    const s32 n = text_line_count(t);
    // The window needs its centre, while x is an edge for anchors 1 and 7. For a width of 100 at x
    // 288 with anchor 7 the centre is 238.
    const f32 centre = anchor == 1 ? x + w / 2 : anchor == 7 ? x - w / 2 : x;
    bitmap_param_reset();
    bitmap_set_offset(centre, y);
    // The text's size plus 32 units of border, relative to the bitmap's 416 by 176: a text 384
    // wide with 6 lines gives a scale of exactly 1 both ways.
    bitmap_set_scale((32.0f + w) / 416.0f, (32.0f + 24.0f * f32(n)) / 176.0f);
    bitmap_draw(MEMCARD_WINDOW_BITMAP);
    text_set_pos(x, y);
    text_draw_string(t);
}

void memcard_printf(const char* format, ...) {
    char buffer[TEXT_LIMIT];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    memcard_text_cut(buffer, sizeof buffer);
    memcard_text_put(buffer);
}

void memcard_draw() {
    const mc_state& s = mc_card_state;
    backdrop();
    if (const question_screen* q = question_of(s)) {
        // The ultimate save has its own wording of this load question, at the same place and with
        // the same placeholders.
        const u16 message = (q->message == 124 && s.job->kind == MC_KIND_ULTIMATE) ? 123 : q->message;
        question(*q, s.job->cursor, (s.ui_flags & MC_UI_LATCHED) != 0,
                 s.job->row ? s.job->row->name_message : MC_MSG_NONE, message);
        return;
    }
    // The title's question has no job behind it, so the cursor and the latched state come from
    // mode instead. A job showing a title of its own goes to the generic screen.
    if (mc_notice_slot.title == MSG_TITLE_SAVE && !(s.job && s.title_msg != MC_MSG_NONE)) {
        question(title_question, u8(mode.cursor != 0), (mode.flag & M_MODE_READY) != 0,
                 mc_notice_slot.file_name, MSG_TITLE_SAVE);
        return;
    }
    generic(s);
}
