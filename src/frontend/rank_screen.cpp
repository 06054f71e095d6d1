#include "frontend/rank_screen.h"

#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "frontend/fe_sound.h"
#include "frontend/name_entry_work.h"
#include "frontend/preview.h"
#include "frontend/rank_record.h"
#include "render/bitmap.h"
#include "render/gs_tex_cache.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/text_markup.h"
#include "screens/screen_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char rank_alphabet[RANK_ALPHABET_SIZE + 1] =
    "\\]ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?&-@0123456789[";
const char* const rank_forbidden_names[RANK_FORBIDDEN_NAMES] = {"SEX", "XXX", "XX ",
                                                                "XX",  " XX", "X X"};

namespace {

constexpr s8 RANK_SPRITE_ID = 101;
constexpr s32 RANKING_MUSIC_ROW = 48;
constexpr s32 SLIDE_STEPS = 8;
constexpr s32 INPUT_DELAY = 8;
constexpr s32 CURSOR_START = 2; // 'A'
constexpr s32 CLOSING_POS = 3;
constexpr s32 CURSOR_BACK = 0;
constexpr s32 CURSOR_END = 1;
constexpr s32 SOUND_LETTER = 101;
constexpr s32 SOUND_BACK = 102;
constexpr s32 SOUND_END = 106;
constexpr s32 SOUND_CURSOR = 108;
constexpr u8 FONT_TITLE = 144;
constexpr u8 FONT_HELP = 143;
constexpr u8 FONT_KANA = 3;
constexpr s32 FONT_NAME = 32;
constexpr s32 FONT_TIME = 33;
constexpr s32 FONT_PLACE = 34;
constexpr s32 FONT_SCORE = 35;
constexpr u32 COLOUR_TITLE = 0xffff00;
constexpr u32 COLOUR_SUBTITLE = 0xef9a00;

// Pictures of bitmap group 4 the pages draw.
constexpr u8 PIC_ROW_BAND = 9;
constexpr u8 PIC_PANEL = 15;
constexpr u8 PIC_CURSOR = 23;
constexpr u8 PIC_SINGLE_BAND = 24;
constexpr u8 PIC_CLOSING_SIGNS = 28;
constexpr u8 PIC_EXTRA_LABEL = 35;
constexpr u8 PIC_PLAYER_BANDS = 40; // 40-43 the players' bands
constexpr u8 PIC_FACES = 44;        // 44-47 the characters' faces
constexpr u8 PIC_FACE_FRAMES = 48;  // 48-59 frames 1-3 of character c at 48 + 3c
constexpr u8 PIC_LANES = 60;        // the bowling challenge's unit
constexpr u8 PIC_BADGE = 32;
constexpr u8 PIC_PAGE_FRAME = 34;
constexpr u16 PIC_BACKGROUND = 0x421;
constexpr u16 PIC_ARROW = 0x407;
constexpr u16 PIC_MARKER_TIME = 1038;
constexpr u16 PIC_MARKER_A = 1040;
constexpr u16 PIC_MARKER_B = 1041;

// The one background picture of the pages, read into the shared picture
// work area.
preview_pic background_picture;

u32 rnk(u8 index) {
    return u32(BMP_RNK) << 8 | index;
}

f32 approach(f32 v, f32 target) {
    return v + (target - v) * 0.2f;
}

void grey_update() {
    rank_screen_state_record& st = rank_screen_state;
    const u32 c = u32(255 - (127 * st.slide_step) / SLIDE_STEPS);
    st.grey = c << 16 | c << 8 | c;
}

bool is_timed(s32 kind) {
    const rank_record_family f = rank_record_family_of(kind);
    return f == RANK_FAMILY_RACE || f == RANK_FAMILY_BOAT;
}

// The name being typed: the extra row when only it was beaten by the
// current record, else the record's table row.
u8* target_name() {
    rank_screen_state_record& st = rank_screen_state;
    if ((st.flags & RANK_SCREEN_EXTRA_ONLY) && st.current == st.extra_index)
        return rank_record_extra_row(st.kind);
    const s8 row = st.marks[st.current];
    if (row < 0 || row >= RANK_RECORD_ROWS) return nullptr;
    return rank_record_table(st.kind) + row * rank_record_size(st.kind);
}

// The pad of the record's player: the one the players' screen gave him, else
// the pad of his own number when it is plugged in (as the boards' entry
// reads it); a player without a pad (the test screen makes batches for
// nobody) reads the first pad.
s32 current_pad() {
    const s32 current = rank_screen_state.current;
    const bool known = current >= 0 && current < PAD_COUNT;
    const s32 pad = known ? player_pad_map[current] : -1;
    if (pad >= 0 && pad < PAD_COUNT) return pad;
    if (known && pad_records[current].current.err == PAD_ERR_NONE) return current;
    return 0;
}

bool forbidden(const char* name3) {
    char name[4] = {name3[0], name3[1], name3[2], 0};
    for (const char* f : rank_forbidden_names)
        if (std::strncmp(name, f, 3) == 0) return true;
    return false;
}

void name_finished(u8* name) {
    rank_screen_state_record& st = rank_screen_state;
    if (forbidden(reinterpret_cast<const char*>(name))) std::memcpy(name, "---", 3);
    if (ranking_trace_hook) {
        char text[4] = {char(name[0]), char(name[1]), char(name[2]), 0};
        const bool extra = name == rank_record_extra_row(st.kind);
        ranking_trace_hook("best", st.kind, extra ? RANK_RECORD_EXTRA : st.marks[st.current], text,
                           rank_record_key(st.kind, name));
    }
}

void entry_input() {
    rank_screen_state_record& st = rank_screen_state;
    u8* name = target_name();
    if (!name) {
        ranking_next_new_record();
        return;
    }
    const s32 pad = current_pad();
    const pad_record& rec = pad_records[pad];
    const u16 steps = rec.repeat.button | pad_dirs[pad].repeat;
    s32 delta = 0;
    if (steps & PAD_BTN_LEFT) --delta;
    if (steps & PAD_BTN_RIGHT) ++delta;
    if (delta != 0) {
        if (st.letter_pos < CLOSING_POS) {
            st.cursor = s8((st.cursor + delta + RANK_ALPHABET_SIZE) % RANK_ALPHABET_SIZE);
            name[st.letter_pos] = u8(rank_alphabet[st.cursor]);
        } else {
            st.cursor = st.cursor == CURSOR_BACK ? CURSOR_END : CURSOR_BACK;
        }
        fe_sound_request(SOUND_CURSOR);
    }
    if ((rec.pressed.button & PAD_BTN_A) && st.input_delay >= INPUT_DELAY) {
        const char c = rank_alphabet[st.cursor];
        if (c == ']') {
            if (st.letter_pos < CLOSING_POS) name[st.letter_pos] = 0;
            name_finished(name);
            ranking_next_new_record();
            fe_sound_request(SOUND_END);
        } else if (c == '\\') {
            if (st.letter_pos >= 1) {
                if (st.letter_pos < CLOSING_POS) name[st.letter_pos] = 0;
                --st.letter_pos;
                fe_sound_request(SOUND_BACK);
            }
        } else {
            // The letter under the cursor is the one confirmed, also when
            // the cursor has not moved since the previous letter.
            name[st.letter_pos] = u8(c == '[' ? ' ' : c);
            st.saved_cursors[st.letter_pos] = st.cursor;
            ++st.letter_pos;
            if (st.letter_pos == CLOSING_POS) st.cursor = CURSOR_END;
            fe_sound_request(SOUND_LETTER);
        }
    } else if ((rec.pressed.button & PAD_BTN_B) && st.slide_step == SLIDE_STEPS &&
               st.letter_pos >= 1) {
        if (st.letter_pos < CLOSING_POS) name[st.letter_pos] = 0;
        --st.letter_pos;
        st.cursor = st.saved_cursors[st.letter_pos];
        fe_sound_request(SOUND_BACK);
    }
}

void label_sprite(f32 x, f32 y, u8 font, u32 colour, f32 scale_x, f32 scale_y, const char* text) {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = RANK_SPRITE_ID;
    s->kind = SPRITE_KIND_TEXT;
    s->x = x;
    s->y = y;
    s->font = font;
    s->align = 0;
    s->r = u8(colour >> 16);
    s->g = u8(colour >> 8);
    s->b = u8(colour);
    s->scale_x = scale_x;
    s->scale_y = scale_y;
    s->draw = ranking_label_draw;
    sprite_set_text(s, text);
}

void rank_sprite(rank_table_draw_fn draw) {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = RANK_SPRITE_ID;
    s->kind = SPRITE_KIND_PICTURE;
    s->depth = 1.0f;
    s->main = ranking_name_entry;
    s->draw = draw;
    sprite_set_text(s, "RANK");
}

void quad(u32 id, f32 x, f32 y, f32 depth, u32 colour = 0xffffff, u32 add = 0, f32 sx = 1.0f,
          f32 sy = 1.0f) {
    bitmap_param_reset();
    bitmap_set_blend(SPRQ_ANCHOR_LEFT_TOP); // rows and panels stand from their left top
    bitmap_set_offset(x, y);
    bitmap_set_depth(depth);
    bitmap_set_scale(sx, sy);
    bitmap_set_color(colour);
    bitmap_set_add_color(add);
    bitmap_draw(id);
}

void text_at(s32 font, f32 x, f32 y, u32 colour, u32 add, const char* s, f32 sx = 1.0f,
             f32 sy = 1.0f) {
    text_reset();
    text_set_markup_font(font);
    text_set_pos(x, y);
    text_set_depth(0.5f);
    text_set_scale(sx, sy);
    text_set_color(colour);
    text_set_add_color(add);
    text_draw_string(s);
}

// Digits 17 apart, without leading zeros.
void number_at(s32 font, f32 x, f32 y, s32 value, u32 colour, u32 add, f32 sx = 1.0f,
               f32 sy = 1.0f) {
    char digits[12];
    const s32 n = std::snprintf(digits, sizeof digits, "%d", value);
    for (s32 i = 0; i < n; ++i) {
        const char one[2] = {digits[i], 0};
        text_at(font, x + 17.0f * f32(i), y, colour, add, one, sx, sy);
    }
}

void rank_screen_time_draw(f32 x, f32 y, const u8* rec, u32 colour, u32 add) {
    const s32 parts[3] = {rec[4] > 99 ? 99 : rec[4], rec[5] > 59 ? 59 : rec[5],
                          rec[6] > 99 ? 99 : rec[6]};
    const f32 offsets[3] = {0, 40, 84};
    for (s32 i = 0; i < 3; ++i) {
        char d[2] = {char('0' + parts[i] / 10), 0};
        text_at(FONT_TIME, x + offsets[i], y, colour, add, d);
        d[0] = char('0' + parts[i] % 10);
        text_at(FONT_TIME, x + offsets[i] + 17, y, colour, add, d);
    }
    text_at(FONT_TIME, x + 34, y, colour, add, ":");
    text_at(FONT_TIME, x + 74, y, colour, add, ";");
}

u32 flash_add() {
    s32 k = s32(frame_counter % 60);
    if (k > 30) k = 60 - k;
    const u32 v = u32(8 * k > 255 ? 255 : 8 * k);
    return v << 16 | v << 8 | v;
}

// The batch record holding a row, -1 none.
s32 batch_of_row(s32 row) {
    const rank_screen_state_record& st = rank_screen_state;
    for (s32 i = 0; i < st.count && i < RANK_RECORD_BATCH_MAX; ++i)
        if (st.marks[i] == row) return i;
    return -1;
}

// The face list of a character: its still face, then three more frames.
u8 face_picture(s32 character, s32 frame) {
    character &= 3;
    return frame <= 0 ? u8(PIC_FACES + character)
                      : u8(PIC_FACE_FRAMES + 3 * character + (frame - 1) % 3);
}

// The face steps over its list and back, a frame every 8 ticks; the frame
// it left fades out over the new one.
void rank_screen_face_draw(f32 x, f32 y, s32 character, u32 colour) {
    const s16 angle = s16(4096.0f * std::sin(f32(frame_counter * 400 + 16384) * 6.2831853f / 65536.0f));
    s32 now, previous;
    rank_screen_face_frames(frame_counter, &now, &previous);
    const f32 fade = 1.0f - f32(frame_counter % RANK_FACE_STEP) / f32(RANK_FACE_STEP);
    const struct {
        s32 frame;
        f32 depth, alpha;
    } layers[2] = {{now, 0.6f, 1.0f}, {previous, 0.55f, fade}};
    for (const auto& l : layers) {
        bitmap_param_reset();
        bitmap_set_offset(x + 32, y + 21);
        bitmap_set_depth(l.depth);
        bitmap_set_angle(angle);
        bitmap_set_color(colour);
        bitmap_set_alpha(l.alpha);
        bitmap_draw(rnk(face_picture(character, l.frame)));
    }
}

// The players' colours, for the badge beside a batch record's place.
constexpr u32 player_colours[RANK_RECORD_BATCH_MAX] = {0xff0000, 0x2c65ff, 0xfbff2c, 0x2cff57};

s32 alphabet_language();

// The help line under the name entry in the runs of the alphabet languages:
// the stick and its words, the name word picked out as the kana line picks
// it out, then the A button and its word. The help font's letters are a
// whole cell wide, so the line is narrowed to stay on the screen.
constexpr u32 HELP_BUTTON = 0xffffff, HELP_WORDS = 0xffff00, HELP_NAME = 0xffa200;
constexpr f32 HELP_X = 122.0f, HELP_RIGHT = 600.0f;
struct help_run {
    const char* text;
    u32 colour;
};
constexpr s32 HELP_RUNS = 6;
const help_run help_alphabet[5][HELP_RUNS] = {
    {{"p/LEVER/", HELP_BUTTON}, {" CHOOSE YOUR ", HELP_WORDS}, {"NAME", HELP_NAME},
     {"  p/BUTTON_A/", HELP_BUTTON}, {" ENTER", HELP_WORDS}, {"", 0}},
    {{"p/LEVER/", HELP_BUTTON}, {" DEINEN ", HELP_WORDS}, {"NAMEN", HELP_NAME},
     {game_text<" WÄHLEN">, HELP_WORDS}, {"  p/BUTTON_A/", HELP_BUTTON}, {" EINGEBEN", HELP_WORDS}},
    {{"p/LEVER/", HELP_BUTTON}, {" CHOISIS TON ", HELP_WORDS}, {"NOM", HELP_NAME},
     {"  p/BUTTON_A/", HELP_BUTTON}, {" VALIDER", HELP_WORDS}, {"", 0}},
    {{"p/LEVER/", HELP_BUTTON}, {" ELIGE TU ", HELP_WORDS}, {"NOMBRE", HELP_NAME},
     {"  p/BUTTON_A/", HELP_BUTTON}, {" CONFIRMAR", HELP_WORDS}, {"", 0}},
    {{"p/LEVER/", HELP_BUTTON}, {" SCEGLI IL TUO ", HELP_WORDS}, {"NOME", HELP_NAME},
     {"  p/BUTTON_A/", HELP_BUTTON}, {" CONFERMA", HELP_WORDS}, {"", 0}},
};

void help_line_alphabet(s32 lang, f32 y) {
    const help_run* runs = help_alphabet[lang];
    f32 width = 0;
    for (s32 i = 0; i < HELP_RUNS; ++i)
        width += text_width_marked(FONT_HELP, runs[i].text, 1);
    const f32 sx = width > HELP_RIGHT - HELP_X ? (HELP_RIGHT - HELP_X) / width : 1.0f;
    f32 x = HELP_X;
    for (s32 i = 0; i < HELP_RUNS && *runs[i].text; ++i) {
        text_at(FONT_HELP, x + 2, y + 2, 0, 0, runs[i].text, sx);
        text_at(FONT_HELP, x, y, runs[i].colour, 0, runs[i].text, sx);
        x += text_width_marked(FONT_HELP, runs[i].text, 1) * sx;
    }
}

void ranking_name_entry_draw() {
    const rank_screen_state_record& st = rank_screen_state;
    if (preview_pic* bg = st.background; bg && bg->state == PREVIEW_READY)
        preview_draw(bg, 0xffffff, 0xffffff, 0, 0, 10.0f, 640, 480);
    quad(rnk(PIC_PANEL), st.panel_x, st.first_row_y - 20, 2.0f);
    quad(rnk(PIC_PANEL), st.panel_x, st.first_row_y + 200, 2.0f);
    const f32 y = 423 + st.panel_x - 412;
    if (const s32 lang = alphabet_language(); lang >= 0) {
        help_line_alphabet(lang, y);
        return;
    }
    text_at(FONT_HELP, 124, y + 2, 0, 0, "p/LEVER/         p/BUTTON_A/");
    text_at(FONT_HELP, 122, y, 0xffffff, 0, "p/LEVER/         p/BUTTON_A/");
    text_at(FONT_HELP, 122, y, 0xffff00, 0, " h/DE   WOERANDE DEKIMETENE");
    text_at(FONT_HELP, 122, y, 0xffa200, 0, "  h/NAMAE");
}

// The closing choice after the three letters: the back sign (left half of
// its sheet) or the end sign (right half), whichever the cursor is on.
void closing_sign_draw(f32 x, f32 y) {
    sprite_quad q = screen_quad(rnk(PIC_CLOSING_SIGNS), x, y);
    q.flags = (q.flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_LEFT_TOP;
    q.depth = 0.4f;
    const f32 left = rank_screen_state.cursor == CURSOR_END ? 0.5f : 0.0f;
    q.u_left = left;
    q.u_right = left + 0.5f;
    q.scale_x = 0.5f;
    q.add_colour = flash_add() & 0x7f7f7f;
    sprite_put_quad(&q);
}

// The row's band: the plain band, or the band of the batch record holding
// the row (the single-player band when the batch has one record).
void rank_screen_row_band(s32 batch, f32 y, u32 colour, u32 add) {
    const u8 band = batch < 0 ? PIC_ROW_BAND
                    : rank_screen_state.count == 1 ? PIC_SINGLE_BAND
                                                   : u8(PIC_PLAYER_BANDS + batch);
    quad(rnk(band), 0, y, 0.8f, colour, add, 1.25f, 1.5f); // 512 x 32 to the screen's width
}

// The place number, with the player's badge when a batch record holds the row.
void rank_screen_place_draw(s32 row, s32 batch, f32 y, u32 colour, u32 add) {
    char place[12];
    std::snprintf(place, sizeof place, "%d", row + 1);
    text_at(FONT_PLACE, 50, y, colour, add, place);
    if (batch >= 0) quad(rnk(PIC_BADGE), 50 - 26, y - 10, 0.45f, player_colours[batch & 3]);
}

// Up to three letters 36 apart; the letter at pulse_letter (-1 none) pulses.
void rank_screen_name_draw(const u8* name, f32 y, u32 colour, u32 add, s32 pulse_letter,
                           f32 scale = 1.0f) {
    for (s32 i = 0; i < 3 && name[i]; ++i) {
        const char one[2] = {char(name[i]), 0};
        const u32 pulse = i == pulse_letter ? (flash_add() & 0x7f7f7f) : add;
        text_at(FONT_NAME, 172 + 36.0f * f32(i), y, colour, pulse, one, scale, scale);
    }
}

void rows_draw(s32 kind, f32 first_y, f32 spacing, void (*value)(const u8*, f32, u32, u32)) {
    const rank_screen_state_record& st = rank_screen_state;
    const u32 size = rank_record_size(kind);
    const u8* table = rank_record_table(kind);
    const bool entry_on = st.flags & RANK_SCREEN_ENTRY_ON;
    for (s32 r = 0; r < RANK_RECORD_ROWS; ++r) {
        const u8* rec = table + r * size;
        const f32 y = first_y + spacing * f32(r);
        const s32 batch = batch_of_row(r);
        const bool current = entry_on && batch == st.current;
        const u32 colour = current ? 0xffffff : st.grey;
        const u32 add = (!entry_on && (st.rank_bits >> r & 1)) ? flash_add() : 0;
        rank_screen_row_band(batch, y, colour, add);
        rank_screen_place_draw(r, batch, y, colour, add);
        rank_screen_name_draw(rec, y, colour, add, current ? st.letter_pos : -1);
        if (current && st.letter_pos < CLOSING_POS)
            quad(rnk(PIC_CURSOR), 172 + 36.0f * f32(st.letter_pos), y, 0.4f);
        if (current && st.letter_pos == CLOSING_POS) closing_sign_draw(172 + 36.0f * 3, y);
        value(rec, y, colour, add);
        rank_screen_face_draw(520, y, rec[3], colour);
    }
}

void time_value(const u8* rec, f32 y, u32 colour, u32 add) {
    rank_screen_time_draw(346, y, rec, colour, add);
    if (rec[7] & 1) quad(PIC_MARKER_TIME, 568, y, 0.6f, colour, add);
}

void target_value(const u8* rec, f32 y, u32 colour, u32 add) {
    number_at(FONT_SCORE, 357, y, rec[4] | rec[5] << 8, colour, add);
    if ((rec[6] & 3) == 3) {
        quad(PIC_MARKER_A, 568, y, 0.6f, colour, add);
        quad(PIC_MARKER_B, 584, y, 0.6f, colour, add);
    } else if (rec[6] & 1) {
        quad(PIC_MARKER_A, 568, y, 0.6f, colour, add);
    } else if (rec[6] & 2) {
        quad(PIC_MARKER_B, 568, y, 0.6f, colour, add);
    }
}

void bowling_value(const u8* rec, f32 y, u32 colour, u32 add) {
    const s32 score = rec[4] | rec[5] << 8;
    if (rank_screen_state.kind == RANK_KIND_BOWLING)
        number_at(FONT_SCORE, 357, y, score > 300 ? 300 : score, colour, add);
    else {
        number_at(FONT_SCORE, 367, y, score > 99 ? 99 : score, colour, add);
        quad(rnk(PIC_LANES), RANK_BOWLING_UNIT_X, y + 4, 0.6f, colour, add);
    }
}

void golf_value(const u8* rec, f32 y, u32 colour, u32 add) {
    const s32 a = rec[4] | rec[5] << 8, b = rec[6] | rec[7] << 8;
    const s32 values[3] = {a, b, a + b};
    for (s32 i = 0; i < 3; ++i)
        number_at(FONT_SCORE, 311 + 70.0f * f32(i), y, values[i] > 999 ? 999 : values[i], colour,
                  add, 0.8f, 0.8f * 0.7857f);
}

void extra_row_draw(s32 kind) {
    const rank_screen_state_record& st = rank_screen_state;
    const u8* rec = rank_record_extra_row(kind);
    if (!rec) return;
    const f32 y = 424 - 4 * (60 - st.spacing6);
    const bool beaten = st.flags & (RANK_SCREEN_EXTRA_WITH_ROW | RANK_SCREEN_EXTRA_ONLY);
    const f32 scale = beaten ? 1.0f : 1.0f - f32(st.slide_step) / SLIDE_STEPS;
    if (scale <= 0) return;
    const bool current = (st.flags & RANK_SCREEN_ENTRY_ON) && (st.flags & RANK_SCREEN_EXTRA_ONLY) &&
                         st.current == st.extra_index;
    const u32 colour = current ? 0xffffff : st.grey;
    const u32 add = (!(st.flags & RANK_SCREEN_ENTRY_ON) && (st.rank_bits >> 5 & 1)) ? flash_add() : 0;
    quad(rnk(PIC_EXTRA_LABEL), 0, y, 0.8f, colour, add, scale, scale);
    rank_screen_name_draw(rec, y, colour, add, -1, scale);
    rank_screen_time_draw(346, y, rec, colour, add);
}

// The page's frame: a corner bracket at each corner of the table, turned to
// open towards it, and on the golf page twice more between its second and
// third rows.
void frame_draw(s32 kind) {
    f32 corners[RANK_FRAME_QUADS_MAX][2];
    const s32 n = rank_screen_frame_quads(kind, corners);
    for (s32 i = 0; i < n; ++i) {
        bitmap_param_reset();
        bitmap_set_blend(SPRQ_ANCHOR_LEFT_TOP);
        bitmap_set_offset(corners[i][0], corners[i][1]);
        bitmap_set_depth(0.7f);
        bitmap_set_color(rank_screen_state.grey);
        bitmap_set_flags((corners[i][0] > 320 ? SPRQ_MIRROR_X : 0u) |
                         (corners[i][1] > 400 ? SPRQ_MIRROR_Y : 0u));
        bitmap_draw(rnk(PIC_PAGE_FRAME));
    }
}

void page_draw(s32 kind, void (*value)(const u8*, f32, u32, u32)) {
    const rank_screen_state_record& st = rank_screen_state;
    ranking_name_entry_draw();
    frame_draw(kind);
    const bool timed = is_timed(kind);
    const f32 first_y = timed ? 118.0f : st.first_row_y;
    const bool six = timed;
    rows_draw(kind, first_y, six ? st.spacing6 : st.spacing5, value);
    if (timed) extra_row_draw(kind);
}

void ranking_arrow_main(u8*, sprite* s) {
    const f32 b = 30.0f * std::sin(f32(u16(frame_counter * 1024 + 16384)) * 6.2831853f / 65536.0f);
    s->owner_counter = s16(b);
    s->x = s->owner.words[0] > 0 ? 544 + b : 46 - b;
}

void arrow(f32 x, s32 direction) {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = RANK_SPRITE_ID;
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = PIC_ARROW;
    // The picture points right; the left arrow is its mirror image, so each
    // arrow points the way its page turns.
    if (direction < 0) s->flags |= SPRQ_MIRROR_X;
    s->font = 143;
    s->depth = 0.05f;
    s->x = x;
    s->y = 24;
    s->owner.words[0] = direction;
    s->main = ranking_arrow_main;
    sprite_set_text(s, "work");
}

// A page's title and the subtitle naming its course or mode. The subtitle
// stands at its own x, or a gap after the title when the title reaches past
// it; when it would run into the right arrow's swing the pair moves left (no
// further than the left arrow's) and what still overflows is narrowed, so
// no page's words touch each other or the arrows. Widths are in units at
// scale 1.
constexpr f32 TITLE_Y = 34.0f;
constexpr f32 SUBTITLE_Y = 37.0f;
constexpr f32 SUBTITLE_SCALE = 0.8f;
constexpr f32 SUBTITLE_GAP = 16.0f;
constexpr f32 LABELS_LEFT = 100.0f;
constexpr f32 LABELS_RIGHT = 490.0f;
// A cell of the kana fonts at scale 1; the title font's letters are about
// 18 units apart.
constexpr f32 KANA_CELL = 24.0f;
constexpr f32 ALPHABET_ADVANCE = 18.0f;

struct page_label {
    const char* text;
    f32 x;
    f32 width;
    u8 font;
};

void page_labels(s32 kind, s32 entry_on, page_label title, page_label subtitle,
                 rank_table_draw_fn draw) {
    ranking_screen_state_init(kind, entry_on);
    f32 title_x = title.x;
    if (subtitle.text) {
        f32 x = std::max(subtitle.x, title.x + title.width + SUBTITLE_GAP);
        const f32 w = subtitle.width * SUBTITLE_SCALE;
        const f32 shift =
            std::clamp(x + w - LABELS_RIGHT, 0.0f, std::max(title.x - LABELS_LEFT, 0.0f));
        title_x -= shift;
        x -= shift;
        const f32 sx =
            x + w > LABELS_RIGHT ? SUBTITLE_SCALE * (LABELS_RIGHT - x) / w : SUBTITLE_SCALE;
        label_sprite(x, SUBTITLE_Y, subtitle.font, COLOUR_SUBTITLE, sx, SUBTITLE_SCALE,
                     subtitle.text);
    }
    label_sprite(title_x, TITLE_Y, title.font, COLOUR_TITLE, 1.0f, 1.0f, title.text);
    rank_sprite(draw);
}

// The pages' titles and subtitles in the runs of the alphabet languages,
// written in the title font's alphabet; the Japanese run keeps the kana.
enum page_family : s32 {
    PAGE_RACE,
    PAGE_TARGET,
    PAGE_BOWLING,
    PAGE_GOLF,
    PAGE_BOAT,
    PAGE_FAMILIES
};
constexpr s32 ALPHABET_LANGUAGES = 5;
const char* const page_titles_alphabet[PAGE_FAMILIES][ALPHABET_LANGUAGES] = {
    {"a/RACE", "a/RENNEN", "a/COURSE", "a/CARRERA", "a/CORSA"},
    {"a/TARGET", "a/ZIELFLUG", "a/CIBLE", "a/DIANA", "a/BERSAGLIO"},
    {"a/BOWLING", "a/BOWLING", "a/BOWLING", "a/BOLOS", "a/BOWLING"},
    {"a/GOLF", "a/GOLF", "a/GOLF", "a/GOLF", "a/GOLF"},
    {"a/BOAT", "a/BOOT", "a/BATEAU", "a/BARCO", "a/BARCA"},
};
// The race's twelve tables are its twelve courses: kinds 0-5 the six the
// pages have always named, kinds 6-11 the six others, each in course order.
constexpr s32 RACE_PAGES = 12;
constexpr s32 race_page_courses[RACE_PAGES] = {0, 1, 4, 5, 8, 9, 2, 3, 6, 7, 10, 11};
// A race page's course named as everywhere else, in the title font's
// letters (capitals, no marks). The alphabet subtitles stand between dashes,
// as the boards' titles write them: the title font's wave dash is too thin
// to carry the subtitle's colour.
const char* race_course_alphabet(s32 kind, s32 lang) {
    static char names[RACE_PAGES][ALPHABET_LANGUAGES][48];
    char* name = names[kind][lang];
    if (!*name) {
        char plain[40];
        game_name_plain_caps(game_race_course_name(race_page_courses[kind], lang), plain,
                             sizeof plain);
        std::snprintf(name, sizeof names[0][0], "a/-%s-", plain);
    }
    return name;
}
// The target's tables: kinds 15-17 the first version's 5, 10 and 15 rounds,
// kinds 12-14 the second version's games of 3 rounds with 1 ball, 6 rounds
// with 1 ball and 3 rounds with 5 balls.
const char* const target_rounds_alphabet[ALPHABET_LANGUAGES] = {"ROUNDS", "RUNDEN", "TOURS",
                                                                "RONDAS", "ROUND"};
const char* const target_balls_alphabet[2][ALPHABET_LANGUAGES] = {
    {"BALL", "BALL", "BALLE", "BOLA", "PALLA"},
    {"BALLS", "BAELLE", "BALLES", "BOLAS", "PALLE"},
};
constexpr s32 TARGET_SECOND_ROUNDS[3] = {3, 6, 3};
constexpr s32 TARGET_SECOND_BALLS[3] = {1, 1, 5};
const char* target_alphabet(s32 kind, s32 lang) {
    static char names[RANK_KIND_TARGET_LAST - RANK_KIND_TARGET_FIRST + 1][ALPHABET_LANGUAGES][48];
    char* name = names[kind - RANK_KIND_TARGET_FIRST][lang];
    if (!*name) {
        if (kind >= 15) {
            std::snprintf(name, sizeof names[0][0], "a/-%d %s-", 5 * (kind - 14),
                          target_rounds_alphabet[lang]);
        } else {
            const s32 i = kind - RANK_KIND_TARGET_FIRST;
            const s32 balls = TARGET_SECOND_BALLS[i];
            std::snprintf(name, sizeof names[0][0], "a/-%d %s / %d %s-", TARGET_SECOND_ROUNDS[i],
                          target_rounds_alphabet[lang], balls,
                          target_balls_alphabet[balls > 1][lang]);
        }
    }
    return name;
}
// Bowling: kind 18 the normal mode, kinds 19 and 20 the two challenge modes.
const char* const bowling_modes_alphabet[3][ALPHABET_LANGUAGES] = {
    {"a/-NORMAL MODE-", "a/-NORMALER MODUS-", "a/-MODE NORMAL-", "a/-MODO NORMAL-",
     "a/-MODO NORMALE-"},
    {"a/-CHALLENGE MODE 1-", "a/-HERAUSFORDERUNG 1-", "a/-MODE DEFI 1-", "a/-MODO DESAFIO 1-",
     "a/-MODO SFIDA 1-"},
    {"a/-CHALLENGE MODE 2-", "a/-HERAUSFORDERUNG 2-", "a/-MODE DEFI 2-", "a/-MODO DESAFIO 2-",
     "a/-MODO SFIDA 2-"},
};
// Golf: kind 21 a full round of mini golf, kind 22 of normal golf.
const char* const golf_rounds_alphabet[2][ALPHABET_LANGUAGES] = {
    {"a/-MINI GOLF 18 HOLES-", "a/-MINIGOLF 18 LOECHER-", "a/-MINI-GOLF 18 TROUS-",
     "a/-MINIGOLF 18 HOYOS-", "a/-MINI GOLF 18 BUCHE-"},
    {"a/-NORMAL GOLF 18 HOLES-", "a/-NORMALES GOLF 18 LOECHER-", "a/-GOLF NORMAL 18 TROUS-",
     "a/-GOLF NORMAL 18 HOYOS-", "a/-GOLF NORMALE 18 BUCHE-"},
};
const char* const boat_levels_alphabet[3][ALPHABET_LANGUAGES] = {
    {"a/-BEGINNER-", "a/-ANFAENGER-", "a/-DEBUTANT-", "a/-PRINCIPIANTE-", "a/-PRINCIPIANTE-"},
    {"a/-INTERMEDIATE-", "a/-FORTGESCHRITTEN-", "a/-INTERMEDIAIRE-", "a/-INTERMEDIO-",
     "a/-INTERMEDIO-"},
    {"a/-ADVANCED-", "a/-PROFI-", "a/-EXPERT-", "a/-AVANZADO-", "a/-AVANZATO-"},
};
// The alphabet title stands from x 100, its subtitle 28 units after it.
constexpr f32 TITLE_ALPHABET_X = 100.0f;
constexpr f32 SUBTITLE_ALPHABET_GAP = 28.0f;

// The run's language when it writes in the alphabet, else -1.
s32 alphabet_language() {
    return language_index >= 0 && language_index < ALPHABET_LANGUAGES ? language_index : -1;
}

// The letters of an alphabet label, after the mark-up's "a/".
f32 alphabet_width(const char* label) {
    return f32(std::strlen(label) - 2) * ALPHABET_ADVANCE;
}

void page_alphabet(s32 kind, s32 entry_on, s32 family, const char* subtitle,
                   rank_table_draw_fn draw) {
    const char* title = page_titles_alphabet[family][alphabet_language()];
    const f32 title_width = alphabet_width(title);
    page_labels(kind, entry_on, {title, TITLE_ALPHABET_X, title_width, FONT_TITLE},
                {subtitle, TITLE_ALPHABET_X + title_width + SUBTITLE_ALPHABET_GAP,
                 subtitle ? alphabet_width(subtitle) : 0.0f, FONT_TITLE},
                draw);
}

void open_page(s32 kind, s32 entry_on) {
    if (kind < 0 || kind >= RANK_RECORD_KINDS) kind = 0;
    rank_screen_pages[kind].opener(kind, entry_on);
}

} // namespace

ranking_page_row rank_screen_pages[26];

namespace {
struct pages_init {
    pages_init() {
        for (s32 k = 0; k < RANK_RECORD_KINDS; ++k) {
            rank_page_fn opener;
            const char* file;
            switch (rank_record_family_of(k)) {
            case RANK_FAMILY_RACE: opener = ranking_page_race; file = "spr_bg/bg_rac.gct"; break;
            case RANK_FAMILY_TARGET: opener = ranking_page_target; file = "spr_bg/bg_tgt.gct"; break;
            case RANK_FAMILY_BOWLING: opener = ranking_page_bowling; file = "spr_bg/bg_bwl.gct"; break;
            case RANK_FAMILY_GOLF: opener = ranking_page_golf; file = "spr_bg/bg_glf.gct"; break;
            default: opener = ranking_page_boat; file = "spr_bg/bg_glf.gct"; break;
            }
            rank_screen_pages[k] = {opener, rank_record_table(k), rank_record_size(k), file};
        }
    }
} pages_ready;
} // namespace

void ranking_screen_init(s32 kind, s32 entry_on) {
    bitmap_group_request(BMP_RNK);
    if (main_mode != MD_OPTION) fe_music(RANKING_MUSIC_ROW, FE_MUSIC_PLAY);
    sprite_kill(RANK_SPRITE_ID);
    open_page(kind, entry_on);
}

void ranking_screen_open(s32 kind, s32 entry_on) {
    if (kind < 0 || kind >= RANK_RECORD_KINDS) kind = 0;
    const s32 old_kind = rank_screen_state.background_kind;
    sprite_kill(RANK_SPRITE_ID);
    open_page(kind, entry_on);
    const char* file = rank_screen_pages[kind].picture_file;
    if (old_kind < 0 || std::strcmp(rank_screen_pages[old_kind].picture_file, file) != 0) {
        ranking_background_close();
        ranking_background_open(file);
        rank_screen_state.background_kind = kind;
    }
}

void ranking_screen_close() {
    sprite_kill(RANK_SPRITE_ID);
    bitmap_group_release(BMP_RNK);
    ranking_background_close();
}

// Picture 0 of the file, read at once: the page shows it from its first frame.
void ranking_background_open(const char* file) {
    preview_pic* pic = &background_picture;
    // Closed before (or never opened): it holds no texture.
    pic->texture.cache_id = TEX_CACHE_NONE;
    pic->flags = PREVIEW_SHARED;
    preview_open(pic, file, 0, 640, 480, TEX_FORMAT_C4);
    for (s32 i = 0; i < 4 && pic->state != PREVIEW_READY && pic->state != PREVIEW_IDLE; ++i)
        preview_wait(pic);
    rank_screen_state.background = pic;
}

void ranking_background_close() {
    if (rank_screen_state.background) preview_close(rank_screen_state.background);
    rank_screen_state.background = nullptr;
    rank_screen_state.background_kind = -1;
}

void ranking_marks_clear() {
    rank_screen_state_record& st = rank_screen_state;
    st.flags = 0;
    for (s8& m : st.marks)
        m = -1;
    st.rank_bits = 0;
    st.extra_index = -1;
}

void ranking_bg_create() {
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = RANK_SPRITE_ID;
    s->kind = SPRITE_KIND_BITMAP;
    s->bitmap_id = PIC_BACKGROUND;
    s->x = 320;
    s->y = 240;
    s->align = 4;
    s->depth = 10.0f;
    sprite_set_text(s, "BG");
}

void ranking_arrow_create() {
    arrow(544, 1);
}

void ranking_arrow_create_left() {
    arrow(46, -1);
}

void ranking_screen_state_init(s32 kind, s32 entry_on) {
    rank_screen_state_record& st = rank_screen_state;
    st.kind = s8(kind);
    st.flags |= entry_on ? u32(RANK_SCREEN_ENTRY_ON) : 0u;
    st.letter_pos = 0;
    st.cursor = CURSOR_START;
    st.input_delay = 0;
    std::memset(st.saved_cursors, 0, sizeof st.saved_cursors);
    st.current = 0;
    for (s32 i = 0; i < RANK_RECORD_BATCH_MAX; ++i)
        if (st.marks[i] >= 0) {
            st.current = s8(i);
            break;
        }
    const bool on = st.flags & RANK_SCREEN_ENTRY_ON;
    st.slide_step = on ? SLIDE_STEPS : 0;
    st.panel_x = on ? 412.0f : 500.0f;
    st.first_row_y = on ? 118.0f : 122.0f;
    st.spacing5 = on ? 60.0f : 68.0f;
    st.spacing6 = on && (st.flags & (RANK_SCREEN_EXTRA_WITH_ROW | RANK_SCREEN_EXTRA_ONLY)) ? 43.5f : 60.0f;
    grey_update();
}

void ranking_next_new_record() {
    rank_screen_state_record& st = rank_screen_state;
    for (s32 i = st.current + 1; i < RANK_RECORD_BATCH_MAX; ++i)
        if (st.marks[i] >= 0) {
            st.current = s8(i);
            st.letter_pos = 0;
            st.cursor = CURSOR_START;
            st.input_delay = 0;
            std::memset(st.saved_cursors, 0, sizeof st.saved_cursors);
            return;
        }
    st.flags &= ~RANK_SCREEN_ENTRY_ON;
}

void ranking_name_entry(u8*, sprite*) {
    rank_screen_state_record& st = rank_screen_state;
    const bool on = st.flags & RANK_SCREEN_ENTRY_ON;
    if (on) {
        if (st.slide_step < SLIDE_STEPS) ++st.slide_step;
        st.panel_x = approach(st.panel_x, 412);
        st.first_row_y = approach(st.first_row_y, 118);
        st.spacing5 = approach(st.spacing5, 60);
    } else {
        if (st.slide_step > 0) --st.slide_step;
        st.panel_x = approach(st.panel_x, 500);
        st.first_row_y = approach(st.first_row_y, 122);
        st.spacing5 = approach(st.spacing5, 68);
    }
    st.spacing6 = approach(
        st.spacing6,
        on && (st.flags & (RANK_SCREEN_EXTRA_WITH_ROW | RANK_SCREEN_EXTRA_ONLY)) ? 43.5f : 60.0f);
    if (st.input_delay < INPUT_DELAY) ++st.input_delay;
    grey_update();
    if (!on) return;
    entry_input();
    if ((st.flags & RANK_SCREEN_EXTRA_WITH_ROW) && st.extra_index >= 0 &&
        st.extra_index < RANK_RECORD_BATCH_MAX) {
        const s8 row = st.marks[st.extra_index];
        u8* extra = rank_record_extra_row(st.kind);
        if (extra && row >= 0 && row < RANK_RECORD_ROWS)
            std::memcpy(extra, rank_record_table(st.kind) + row * rank_record_size(st.kind), 3);
    }
}

void ranking_table_draw(sprite*) {
    page_draw(rank_screen_state.kind, time_value);
}

void ranking_table_draw_boat(sprite*) {
    page_draw(rank_screen_state.kind, time_value);
}

void ranking_table_draw_golf(sprite*) {
    page_draw(rank_screen_state.kind, golf_value);
}

void ranking_table_draw_bowling(sprite*) {
    page_draw(rank_screen_state.kind, bowling_value);
}

void ranking_table_draw_target(sprite*) {
    page_draw(rank_screen_state.kind, target_value);
}

void ranking_label_draw(sprite* s) {
    const u32 colour = u32(s->r) << 16 | u32(s->g) << 8 | s->b;
    for (s32 pass = 0; pass < 2; ++pass) {
        text_reset();
        text_set_markup_font(s->font);
        text_set_align(s->align);
        text_set_scale(s->scale_x, s->scale_y);
        text_set_depth(pass == 0 ? s->depth + 0.1f : s->depth);
        text_set_pos(s->x + (pass == 0 ? 2.0f : 0.0f), s->y + (pass == 0 ? 2.0f : 0.0f));
        text_set_color(pass == 0 ? 0 : colour);
        text_set_add_color(pass == 0 ? 0 : u32(s->add_r) << 16 | u32(s->add_g) << 8 | s->add_b);
        text_draw_string(s->text);
    }
}

void ranking_page_race(s32 kind, s32 entry_on) {
    if (kind < 0 || kind >= RACE_PAGES) kind = 0;
    if (const s32 lang = alphabet_language(); lang >= 0) {
        page_alphabet(kind, entry_on, PAGE_RACE, race_course_alphabet(kind, lang),
                      ranking_table_draw);
        return;
    }
    const page_label title{"k/RE-SU", 160, 3 * KANA_CELL, FONT_TITLE};
    static const char* const courses[6] = {
        "k/~JYANNGURUSA-KITTO~", "k/~AKUAOHURO-DO~",      "k/~HURO-ZUNNHAIUXEI~",
        "k/~SUKAIDAUNNTAUNN~",   "k/~PAIPUWA-PUTONNNERU~", "k/~SUPI-DODEZA-TO~",
    };
    static const s32 widths[6] = {10, 8, 10, 9, 10, 8};
    if (kind < 6) {
        page_labels(kind, entry_on, title,
                    {courses[kind], 358.0f - 19.2f * f32(widths[kind]) / 2,
                     f32(widths[kind] + 2) * KANA_CELL, FONT_TITLE},
                    ranking_table_draw);
        return;
    }
    // The other six courses in the kana font, by the names every screen
    // gives them, between the same wave dashes.
    static char names[RACE_PAGES][64];
    char* name = names[kind];
    if (!*name)
        std::snprintf(name, sizeof names[0], "\x81\x60%s\x81\x60",
                      game_race_course_name(race_page_courses[kind], 5));
    const s32 cells = s32(std::strlen(name) / 2);
    page_labels(kind, entry_on, title,
                {name, 358.0f - 19.2f * f32(cells - 2) / 2, f32(cells) * KANA_CELL, FONT_KANA},
                ranking_table_draw);
}

void ranking_page_target(s32 kind, s32 entry_on) {
    if (kind < RANK_KIND_TARGET_FIRST || kind > RANK_KIND_TARGET_LAST)
        kind = RANK_KIND_TARGET_FIRST;
    if (const s32 lang = alphabet_language(); lang >= 0) {
        page_alphabet(kind, entry_on, PAGE_TARGET, target_alphabet(kind, lang),
                      ranking_table_draw_target);
        return;
    }
    static const char* const rounds[6] = {"a/~3k/RAUNNDO a/1k/BO-RU~", "a/~6k/RAUNNDO a/1k/BO-RU~",
                                          "a/~3k/RAUNNDO a/5k/BO-RU~", "a/~5k/RAUNNDO~",
                                          "a/~10k/RAUNNDO~",           "a/~15k/RAUNNDO~"};
    static const s32 cells[6] = {12, 12, 12, 7, 8, 8};
    const s32 i = kind - RANK_KIND_TARGET_FIRST;
    page_labels(kind, entry_on, {"k/TA-GETTO", 188, 5 * KANA_CELL, FONT_TITLE},
                {rounds[i], 328, f32(cells[i]) * KANA_CELL, FONT_TITLE}, ranking_table_draw_target);
}

void ranking_page_bowling(s32 kind, s32 entry_on) {
    const s32 mode = std::clamp(kind - RANK_KIND_BOWLING, 0, 2);
    if (const s32 lang = alphabet_language(); lang >= 0) {
        page_alphabet(kind, entry_on, PAGE_BOWLING, bowling_modes_alphabet[mode][lang],
                      ranking_table_draw_bowling);
        return;
    }
    static const char* const modes[3] = {"k/~NO-MARU MO-DO~", "k/~CHARENJI MO-DO a/1k/~",
                                         "k/~CHARENJI MO-DO a/2k/~"};
    static const s32 cells[3] = {10, 12, 12};
    // The title's trailing blank is a cell of its own.
    page_labels(kind, entry_on, {"k/BOURINGU ", 152, 6 * KANA_CELL, FONT_TITLE},
                {modes[mode], 294, f32(cells[mode]) * KANA_CELL, FONT_TITLE},
                ranking_table_draw_bowling);
}

void ranking_page_golf(s32 kind, s32 entry_on) {
    const s32 round = kind == RANK_KIND_GOLF_LAST ? 1 : 0;
    if (const s32 lang = alphabet_language(); lang >= 0) {
        page_alphabet(kind, entry_on, PAGE_GOLF, golf_rounds_alphabet[round][lang],
                      ranking_table_draw_golf);
        return;
    }
    // Mini golf is putter golf in the Japanese run; the title names the game.
    static const char* const titles[2] = {"k/PATA-GORUHU", "k/NO-MARUGORUHU"};
    static const s32 cells[2] = {6, 7};
    page_labels(kind, entry_on, {titles[round], 222, f32(cells[round]) * KANA_CELL, FONT_TITLE},
                {"a/~18k/HO-RU~", 316, 7 * KANA_CELL, FONT_TITLE}, ranking_table_draw_golf);
}

void ranking_page_boat(s32 kind, s32 entry_on) {
    // Course labels in kana, as the kana font draws them.
    static const char* const courses[3] = {
        "\x81\x60\x82\xb5\x82\xe5\x82\xab\x82\xe3\x82\xa4\x81\x60",
        "\x81\x60\x82\xbf\x82\xe3\x82\xa4\x82\xab\x82\xe3\x82\xa4\x81\x60",
        "\x81\x60\x82\xb6\x82\xe5\x82\xa4\x82\xab\x82\xe3\x82\xa4\x81\x60",
    };
    const s32 level = (kind - RANK_KIND_BOAT_FIRST + 3) % 3;
    if (const s32 lang = alphabet_language(); lang >= 0) {
        page_alphabet(kind, entry_on, PAGE_BOAT, boat_levels_alphabet[level][lang],
                      ranking_table_draw_boat);
        return;
    }
    const char* course = courses[level];
    const s32 cells = s32(std::strlen(course) / 2);
    page_labels(kind, entry_on, {"\x83\x7b\x81\x5b\x83\x67", 160, 3 * KANA_CELL, FONT_KANA},
                {course, 358.0f - 24.0f * f32(cells) / 2, f32(cells) * KANA_CELL, FONT_KANA},
                ranking_table_draw_boat);
}

void ranking_screen_dest(const char*, s32 new_sub_mode) {
    if (sub_mode == SMD_MINI_RANKING_INIT || sub_mode == SMD_MINI_RANKING_MAIN ||
        new_sub_mode == SMD_MINI_RANKING_INIT || new_sub_mode == SMD_MINI_RANKING_MAIN) {
        set_sub_mode_dest(ranking_screen_dest);
        return;
    }
    sprite_kill(RANK_SPRITE_ID);
    bitmap_group_release(BMP_RNK);
    ranking_background_close();
}

void rank_screen_face_frames(u32 tick, s32* now, s32* previous) {
    constexpr u32 period = 2 * (RANK_FACE_FRAMES - 1);
    auto at = [](u32 step) {
        const u32 p = step % period;
        return s32(p < RANK_FACE_FRAMES ? p : period - p);
    };
    const u32 step = tick / RANK_FACE_STEP;
    *now = at(step);
    *previous = at(step + period - 1);
}

s32 rank_screen_frame_quads(s32 kind, f32 out[RANK_FRAME_QUADS_MAX][2]) {
    // The brackets keep to the page's margins: above the first row band
    // (from y 118), below the last (the best lap's ends at 472), and on golf
    // in the gap between its second and third bands (238 to 258), so none
    // stands over a place, a name, a face or a label.
    const s32 n = rank_record_family_of(kind) == RANK_FAMILY_GOLF ? 6 : 4;
    const f32 left = 4, right = 640 - 4 - RANK_FRAME_WIDTH, top = 70,
              bottom = 480 - 2 - RANK_FRAME_HEIGHT, middle = 248 - RANK_FRAME_HEIGHT / 2;
    const f32 at[6][2] = {{left, top},     {right, top},   {left, bottom},
                          {right, bottom}, {left, middle}, {right, middle}};
    for (s32 i = 0; i < n; ++i) {
        out[i][0] = at[i][0];
        out[i][1] = at[i][1];
    }
    return n;
}
