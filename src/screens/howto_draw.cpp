// The how-to screen's draw: the backing panel and frame, the title, the page
// counter, the turn plates, the controller with its labels and the rules
// paragraphs.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/howto.h"
#include "screens/screen_quad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

#include "screens/data/howto_labels.inc"
#include "screens/data/howto_rules.inc"
#include "screens/data/howto_party_rules.inc"
#include "screens/data/howto_wheel.inc"
#include "screens/data/howto_party_items.inc"
#include "screens/data/howto_titles.inc"

constexpr u32 PANEL_BITMAP = 0x60;
constexpr u32 HOW_FRAME = BMP_HOW << 8 | 0x36;
constexpr u32 HOW_CONTROLLER = BMP_HOW << 8 | 0;
constexpr u32 HOW_CONTROLLER_2 = BMP_HOW << 8 | 1;
constexpr u32 HOW_TURN_PLATE = BMP_HOW << 8 | 4;
constexpr u32 HOW_DOT = BMP_HOW << 8 | 7;
constexpr u32 HOW_LEADER = BMP_HOW << 8 | 8;
constexpr u32 HOW_PICTURE_FRAME = BMP_HOW << 8 | 6;
// The baseball's wheel pages show the pictures of its own window's wheel
// blocks (part 1 from 0x15, part 2 from 0x1a) and, on a shift, its symbol.
constexpr u32 HOW_WHEEL_PICTURES = BMP_HOW << 8 | 0x15;
constexpr u32 HOW_WHEEL_PICTURES_PER_PART = 5;
const u8 wheel_symbols[2][5] = {{0, 0, 0x56, 0x59, 0x57}, {0, 0x53, 0x55, 0x58, 0x54}};
constexpr u32 ORANGE = 0xFF8000;
constexpr u32 BLACK = 0x000000;
constexpr u32 PALE_YELLOW = 0xFFFFC0;
constexpr u32 ITEM_NAME = 0xFFC040;
// The page-turn plates' border and the gap kept inside it, in units.
constexpr f32 PLATE_MARGIN = 10.0f;
// A rules paragraph's plate spans this many of the panel picture's widths,
// centred on the screen; its lines start 70 units right of the entry and
// keep this gap from the plate's right edge.
constexpr f32 RULES_PLATE_SCALE = 68.0f;
constexpr f32 RULES_LINE_INSET = 70.0f;
constexpr f32 RULES_LINE_WIDTH = 482.0f;
constexpr f32 RULES_MARGIN = 10.0f;
// The entries stand between the frame's title strip (to y 56) and the
// page-turn plates (from y 434), a margin kept from each: up to four 80
// high and 88 apart from y 68, more share the room evenly, 4 apart.
constexpr f32 ENTRY_TOP = 64.0f, ENTRY_BOTTOM = 426.0f, ENTRY_GAP = 4.0f;
constexpr f32 ENTRY_HEIGHT = 80.0f, ENTRY_FIRST = 68.0f, ENTRY_PITCH = 88.0f;
// An entry's picture in its frame (48 square) stands between its number and
// its lines.
constexpr f32 ENTRY_PICTURE_X = 100.0f, ENTRY_PICTURE_SIZE = 48.0f;
// The page counter stands on a light plate in the title band: its black
// letters read there where the band's dark brown would swallow them. At
// half size the 24-unit font loses rows of its strokes ("pages" read
// "payes"); at 0.6 each letter keeps them.
constexpr f32 COUNTER_X = 550.0f;
constexpr f32 COUNTER_Y = 15.0f;
constexpr f32 COUNTER_SCALE = 0.6f;
constexpr f32 COUNTER_PLATE_MARGIN = 5.0f;
constexpr u32 COUNTER_PLATE = 0xF0E0B0;

const char* const page_words[6] = {"pages", " ", " ", " ", " ", game_text<"ページ">};
const char* const back_words[6] = {
    "Back", "Zur.", "Retour", game_text<"Atrás">, "Indietro", game_text<"まえ">};
const char* const next_words[6] = {"Next", "Weiter", "Suiv.", "Sig.", "Succ.", game_text<"つぎ">};

struct title_table {
    const char* const (*rows)[6];
    s32 count;
};
#define TABLE(t) {t, s32(std::size(t))}
const title_table title_tables[HOWTO_GAME_KINDS] = {
    TABLE(howto_titles_challenge), TABLE(howto_titles_competition), TABLE(howto_titles_practice),
    TABLE(howto_titles_race),      TABLE(howto_titles_fight),       TABLE(howto_titles_target),
    TABLE(howto_titles_billiards), TABLE(howto_titles_bowling),     TABLE(howto_titles_golf),
    TABLE(howto_titles_shot),      TABLE(howto_titles_boat),        {nullptr, 0},
    TABLE(howto_titles_soccer),    TABLE(howto_titles_dogfight),    TABLE(howto_titles_story),
    TABLE(howto_titles_baseball),  TABLE(howto_titles_tennis),
};
#undef TABLE

bool group_loaded(s32 group) {
    return group >= 0 && group < BITMAP_GROUP_COUNT && bitmap_groups[group].loaded;
}

s32 lang() {
    return language_index >= 0 && language_index < 6 ? language_index : 0;
}

struct rules_table {
    const howto_paragraph* paragraphs;
    s32 count;
};
#define RULES(t) {t, s32(std::size(t))}
const rules_table rules_tables[HOWTO_GAME_KINDS] = {
    RULES(howto_rules_main),      RULES(howto_rules_main),     RULES(howto_rules_practice),
    RULES(howto_rules_race),      RULES(howto_rules_fight),    RULES(howto_rules_target),
    RULES(howto_rules_billiards), RULES(howto_rules_bowling),  RULES(howto_rules_golf),
    RULES(howto_rules_shot),      RULES(howto_rules_boat),     {nullptr, 0},
    RULES(howto_rules_soccer),    RULES(howto_rules_dogfight), RULES(howto_rules_story),
    RULES(howto_rules_baseball),  RULES(howto_rules_tennis),
};
// The target's second version has a table of its own.
const rules_table target_v1_rules = RULES(howto_rules_target_v1);
// The item pages' entries: a name and what the item does, by title row.
const rules_table item_tables[HOWTO_GAME_KINDS] = {
    {nullptr, 0},               {nullptr, 0},                {nullptr, 0},
    RULES(howto_items_race),    RULES(howto_items_fight),    RULES(howto_items_target),
    {nullptr, 0},               {nullptr, 0},                {nullptr, 0},
    RULES(howto_items_shot),    RULES(howto_items_boat),     {nullptr, 0},
    {nullptr, 0},               RULES(howto_items_dogfight), {nullptr, 0},
    RULES(howto_items_baseball), {nullptr, 0},
};
#undef RULES

const rules_table* items_table(s32 kind) {
    if (kind < 0 || kind >= HOWTO_GAME_KINDS || !item_tables[kind].paragraphs) return nullptr;
    return &item_tables[kind];
}

// An entry's picture (0: none): on the baseball's wheel pages, its wheel
// blocks as its own window shows them; rules entries have none.
u32 entry_picture(s32 kind, bool items, s32 row, s32 index, u32* symbol) {
    *symbol = 0;
    if (!items || kind != GAME_KIND_BASEBALL || (row != 3 && row != 4) || index < 0 || index >= 5)
        return 0;
    const s32 part = row - 3;
    if (wheel_symbols[part][index]) *symbol = BMP_HOW << 8 | wheel_symbols[part][index];
    return HOW_WHEEL_PICTURES + u32(part) * HOW_WHEEL_PICTURES_PER_PART + u32(index);
}

// Where entry i of n stands: its plate's top and height.
struct entry_place {
    f32 top, height;
};
entry_place entry_place_of(s32 i, s32 n) {
    if (n <= 4) return {ENTRY_FIRST + ENTRY_PITCH * f32(i), ENTRY_HEIGHT};
    const f32 h =
        std::min(ENTRY_HEIGHT, (ENTRY_BOTTOM - ENTRY_TOP - ENTRY_GAP * f32(n - 1)) / f32(n));
    return {ENTRY_TOP + (h + ENTRY_GAP) * f32(i), h};
}

bool item_page(s32 picture_kind) {
    return picture_kind == 2 || picture_kind == 3 || picture_kind == 5;
}

void quad(u32 bitmap, f32 x, f32 y, f32 depth, f32 sx, f32 sy, u32 rgb, f32 alpha) {
    if (!group_loaded(s32(bitmap >> 8))) return;
    sprite_quad q = screen_quad(bitmap, x, y);
    q.depth = depth;
    q.scale_x = sx;
    q.scale_y = sy;
    screen_quad_colour(&q, u8(rgb >> 16), u8(rgb >> 8), u8(rgb), alpha);
    sprite_put_quad(&q);
}

void text_at(f32 x, f32 y, f32 depth, u32 colour, f32 alpha, f32 sx, f32 sy) {
    text_reset();
    text_set_font(FONT_ASC_24x24);
    // A mark in front of its letter would hide the top of the next one.
    text_set_flags(TEXT_PROPORTIONAL | TEXT_MARK_SAME_DEPTH);
    text_set_depth(depth);
    text_set_color(colour);
    text_set_alpha(alpha);
    text_set_scale(sx, sy);
    text_set_pos(x, y);
}

const howto_label* label_by_id(u8 id) {
    for (const howto_label& l : howto_labels)
        if (l.id == id) return &l;
    return nullptr;
}

// The paragraphs of one title row, in table order.
template <class F>
void for_rules_row(s32 kind, s32 row, F f) {
    if (kind < 0 || kind >= HOWTO_GAME_KINDS) return;
    for (const rules_table* t : {&rules_tables[kind], kind == GAME_KIND_TARGET ? &target_v1_rules
                                                                               : nullptr}) {
        if (!t || !t->paragraphs) continue;
        for (s32 i = 0; i < t->count; ++i)
            if (t->paragraphs[i].row == row) f(t->paragraphs[i]);
    }
}

} // namespace

u8 howto_label_id(s32 kind, u8 id, bool minigolf_page) {
    const bool keeps_zero = kind == GAME_KIND_CHALLENGE || kind == GAME_KIND_COMPETITION ||
                            kind == GAME_KIND_PRACTICE || kind == GAME_KIND_RACE ||
                            kind == GAME_KIND_TARGET || kind == GAME_KIND_STORY ||
                            kind == GAME_KIND_TENNIS;
    if (id == 0 && !keeps_zero)
        id = 145;
    else if (kind == GAME_KIND_BASEBALL || kind == GAME_KIND_TENNIS)
        id = u8(id + 17);
    if (kind == GAME_KIND_GOLF && minigolf_page) id = u8(id + 73);
    if (kind == GAME_KIND_TENNIS && id == 72) id = 146;
    if (kind == GAME_KIND_RACE && id == 0) id = 147;
    return id;
}

void howto_texts_each(s32 language, howto_text_fn fn, void* context) {
    if (language < 0 || language >= 6) return;
    s32 row = 0;
    for (const title_table& t : title_tables)
        for (s32 i = 0; i < t.count; ++i)
            fn("title", row++, t.rows[i][language], context);
    for (const auto& title : howto_titles_minigolf)
        fn("title", row++, title[language], context);
    row = 0;
    for (const howto_control& c : howto_controls)
        fn("control name", row++, c.name[language], context);
    row = 0;
    for (const howto_label& l : howto_labels)
        fn("label", row++, l.does[language], context);
    row = 0;
    // The main game's table serves two kinds; each table is walked once.
    const rules_table* walked[HOWTO_GAME_KINDS + 1] = {};
    s32 walked_count = 0;
    auto walk = [&](const rules_table& r) {
        for (s32 w = 0; w < walked_count; ++w)
            if (walked[w]->paragraphs == r.paragraphs) return;
        walked[walked_count++] = &r;
        for (s32 i = 0; i < r.count; ++i)
            for (const char* line : r.paragraphs[i].lines[language])
                fn("rules line", row++, line, context);
    };
    for (const rules_table& r : rules_tables)
        walk(r);
    walk(target_v1_rules);
    row = 0;
    for (const rules_table& t : item_tables)
        for (s32 i = 0; i < t.count; ++i)
            for (const char* line : t.paragraphs[i].lines[language])
                fn("item line", row++, line, context);
    row = 0;
    for (const char* word : {page_words[language], back_words[language], next_words[language]})
        fn("plate word", row++, word, context);
}

s32 howto_rules_count(s32 kind, s32 title_row) {
    s32 n = 0;
    for_rules_row(kind, title_row, [&n](const howto_paragraph&) { ++n; });
    return n;
}

void howto_page_draw(sprite* s) {
    const s32 kind = mode.game_kind;
    const f32 depth = s->depth;
    const f32 slide = -60.0f * howto.cover;
    const f32 open = 1.0f - howto.cover;

    // The panel opens sideways, then in height; the frame grows with the
    // stick demonstration.
    quad(PANEL_BITMAP, 320.0f, 240.0f, depth + 0.0009f, 0.7f * howto.panel_width,
         0.6f * howto.panel_height, 0xC0C030, open * 2.0f / 3.0f);
    const f32 lit = f32(howto.input_counter) / 30.0f;
    // The frame picture may be smaller than the screen: it is drawn to fill it.
    const f32 fw = bitmap_width(HOW_FRAME), fh = bitmap_height(HOW_FRAME);
    if (fw > 0 && fh > 0)
        quad(HOW_FRAME, 320.0f, 240.0f, depth + 0.0008f, (640.0f / fw) * (1.0f + 0.02f * lit),
             (480.0f / fh) * (1.0f + 0.02f * lit), 0xFFFFFF, open);

    // The title and the page counter.
    static const title_table minigolf = {howto_titles_minigolf,
                                         s32(std::size(howto_titles_minigolf))};
    const title_table& t =
        howto_minigolf_titles(kind, main_mode == MD_SEL, howto.shown_page) ? minigolf
        : kind >= 0 && kind < HOWTO_GAME_KINDS                             ? title_tables[kind]
                                                                           : title_tables[11];
    if (t.rows && howto.title_row >= 0 && howto.title_row < t.count) {
        text_at(320.0f, 15.0f + slide, depth - 0.0005f, ORANGE, open, 1.0f, 1.0f);
        text_set_align(3);
        text_set_shadow(2, 2, open);
        text_set_char_spacing(3.0f);
        text_draw_fit_spaced(t.rows[howto.title_row][lang()], 384.0f);
    }
    if (howto.page_count > 0) {
        s32 shown, of;
        howto_counter(kind, main_mode == MD_SEL, howto.page, howto.page_count, &shown, &of);
        char counter[32];
        std::snprintf(counter, sizeof counter, "%d/%d\n%s", shown, of, page_words[lang()]);
        text_at(COUNTER_X, COUNTER_Y + slide, depth - 0.0005f, BLACK, open, COUNTER_SCALE,
                COUNTER_SCALE);
        // The plate holds the counter's block with a margin all round.
        const f32 w = text_width_scaled(counter) + 2 * COUNTER_PLATE_MARGIN;
        const f32 h = text_block_height(counter) * COUNTER_SCALE + 2 * COUNTER_PLATE_MARGIN;
        quad(PANEL_BITMAP, COUNTER_X - COUNTER_PLATE_MARGIN + w / 2,
             COUNTER_Y + slide - COUNTER_PLATE_MARGIN + h / 2, depth - 0.0004f,
             w / std::max(f32(bitmap_width(PANEL_BITMAP)), 1.0f),
             h / std::max(f32(bitmap_height(PANEL_BITMAP)), 1.0f), COUNTER_PLATE, open * 0.9f);
        text_draw_string(counter);

        // Each word stands in the middle of its plate, light on the plate's
        // dark fill, narrowed to stay clear of the border when it is long.
        const f32 plate_x[2] = {90.0f, 550.0f};
        const char* const plate_word[2] = {back_words[lang()], next_words[lang()]};
        const f32 room = bitmap_width(HOW_TURN_PLATE) - 2.0f * PLATE_MARGIN;
        for (s32 i = 0; i < 2; ++i) {
            quad(HOW_TURN_PLATE, plate_x[i], 450.0f - slide, depth - 0.0003f, 1.0f, 1.0f, 0xFFFFFF,
                 open);
            text_at(plate_x[i], 440.0f - slide, depth - 0.0006f, PALE_YELLOW, open, 0.7f, 0.7f);
            text_set_align(3);
            text_draw_fit(plate_word[i], room);
        }
    }

    // The controller, moved and lit by the stick demonstration.
    const f32 c = howto.fade[HOWTO_FADE_CONTROLLER] * open;
    if (c > 0.0f) {
        const u32 picture = howto.controller_picture == 4 ? HOW_CONTROLLER_2 : HOW_CONTROLLER;
        quad(picture, 320.0f + 0.1f * howto.stick_x, 250.0f + 0.1f * howto.stick_y,
             depth - 0.0002f, 1.0f, 1.0f, 0xFFFFFF, c);
        howto_label_draw(s, 0);
        howto_label_draw(s, 1);
    }
    howto_body_draw(s);
}

void howto_label_draw(sprite* s, s32 column) {
    const s32 kind = mode.game_kind;
    if (kind < 0 || kind >= HOWTO_GAME_KINDS || column < 0 || column > 1) return;
    const f32 fade = howto.fade[HOWTO_FADE_LABELS_1 + column] * (1.0f - howto.cover);
    // A column faded below the pages' "gone" level has slid out past the
    // screen's edge: it is no longer laid out at all.
    if (fade < HOWTO_FADE_GONE) return;
    const bool minigolf =
        howto_minigolf_titles(kind, main_mode == MD_SEL, howto.shown_page);
    const f32 slide_x = (column == 0 ? -1.0f : 1.0f) * 200.0f * (1.0f - fade);
    // Golf's second controller page is the mini golf's camera mode, with
    // labels of its own (their ids as they are drawn).
    const bool camera = kind == GAME_KIND_GOLF && howto.controller_picture == 4;
    const u8(&ids)[4] = camera ? howto_golf_camera_columns[column] : howto_columns[kind][column];
    for (u8 id : ids) {
        if (id == END) break;
        const howto_label* l = label_by_id(camera ? id : howto_label_id(kind, id, minigolf));
        if (!l || l->control >= std::size(howto_controls)) continue;
        const howto_control& c = howto_controls[l->control];
        const f32 x = c.x + slide_x, y = c.y;
        // The leader line from the plate to the control, ending in a dot.
        const f32 dx = c.point_x - x, dy = c.point_y - y;
        const f32 len = std::sqrt(dx * dx + dy * dy);
        if (group_loaded(BMP_HOW)) {
            sprite_quad q = screen_quad(HOW_LEADER, (x + c.point_x) / 2, (y + c.point_y) / 2);
            q.depth = s->depth - 0.0001f;
            q.scale_x = len / 16.0f;
            q.scale_y = 0.25f;
            q.angle = -s32(std::atan2(dy, dx) * (32768.0f / 3.14159265f));
            screen_quad_colour(&q, 255, 255, 255, fade);
            sprite_put_quad(&q);
        }
        quad(HOW_DOT, c.point_x, c.point_y, s->depth - 0.0003f, 1.0f, 1.0f, 0xFFFFFF, fade);
        quad(PANEL_BITMAP, x, y, s->depth - 0.0002f, 22.0f, 6.0f, 0x203060, fade * 0.8f);
        text_at(x, y - 12.0f, s->depth - 0.0004f, 0xFFFF80, fade, 0.6f, 0.6f);
        text_set_align(3);
        text_draw_fit(c.name[lang()], 165.0f);
        text_at(x, y + 8.0f, s->depth - 0.0004f, 0xFFFFFF, fade, 0.6f, 0.6f);
        text_set_align(3);
        text_draw_fit(l->does[lang()], 165.0f);
    }
}

void howto_body_draw(sprite* s) {
    const f32 open = 1.0f - howto.cover;
    const s32 kind = mode.game_kind;
    // Golf's mini-golf titles sit one row below the rules rows they show.
    const s32 row = howto.title_row -
                    (howto_minigolf_titles(kind, main_mode == MD_SEL, howto.shown_page) ? 1 : 0);
    // A rules page shows the rules paragraphs of its title row; an item
    // page the items of its row, each named with what it does.
    const bool items = item_page(howto.picture_kind);
    const f32 fade = open * (items ? std::max({howto.fade[HOWTO_FADE_ITEMS_1],
                                               howto.fade[HOWTO_FADE_ITEMS_2],
                                               howto.fade[HOWTO_FADE_FIRST_ITEMS]})
                                   : howto.fade[HOWTO_FADE_RULES]);
    if (fade <= 0.0f) return;
    const rules_table* item_rows = items_table(kind);
    if (items && !item_rows) return;
    auto each = [&](auto f) {
        if (!items) {
            for_rules_row(kind, row, f);
            return;
        }
        for (s32 i = 0; i < item_rows->count; ++i)
            if (item_rows->paragraphs[i].row == row) f(item_rows->paragraphs[i]);
    };
    s32 n = 0;
    if (items)
        each([&n](const howto_paragraph&) { ++n; });
    else
        n = howto_rules_count(kind, row);
    const f32 plate_right = 320.0f + RULES_PLATE_SCALE * f32(bitmap_width(PANEL_BITMAP)) / 2;
    const f32 panel_h = std::max(f32(bitmap_height(PANEL_BITMAP)), 1.0f);
    s32 i = 0;
    each([&](const howto_paragraph& p) {
        const entry_place at = entry_place_of(i, n);
        const f32 x = 50.0f, mid = at.top + at.height / 2;
        ++i;
        if (x < -550.0f || x > 600.0f || at.top > 480.0f) return;
        quad(PANEL_BITMAP, 320.0f, mid, s->depth - 0.0002f, RULES_PLATE_SCALE, at.height / panel_h,
             0x302010, fade * 0.7f);
        // The number stands 24 above the middle on a full plate; a lower
        // plate takes it smaller, as high as it is over the middle.
        const f32 number_scale = at.height >= ENTRY_HEIGHT ? 1.3f : 1.0f;
        text_at(x + 25.0f, mid - 24.0f * number_scale / 1.3f, s->depth - 0.0004f, BLACK, fade,
                number_scale, number_scale);
        text_set_char_spacing(3.0f);
        text_printf("%d", i);
        f32 line_x = x + RULES_LINE_INSET;
        u32 symbol = 0;
        if (const u32 picture = entry_picture(kind, items, row, i - 1, &symbol)) {
            const f32 px = ENTRY_PICTURE_X + ENTRY_PICTURE_SIZE / 2;
            quad(HOW_PICTURE_FRAME, px, mid, s->depth - 0.0003f, 1.0f, 1.0f, 0xFFFFFF, fade);
            quad(picture, px, mid, s->depth - 0.00025f, 1.0f, 1.0f, 0xFFFFFF, fade);
            if (symbol) quad(symbol, px, mid, s->depth - 0.00035f, 1.0f, 1.0f, 0xFFFFFF, fade);
            line_x = ENTRY_PICTURE_X + ENTRY_PICTURE_SIZE + PLATE_MARGIN;
        }
        // A line too long for the plate is narrowed to end inside it. The
        // two lines stand 26 apart on a full plate, closer on a low one,
        // their pair a little below the middle as the letters' ink is.
        const f32 room = std::min(RULES_LINE_WIDTH, plate_right - RULES_MARGIN - line_x);
        const f32 gap = std::clamp(at.height - 29.0f, 20.0f, 26.0f);
        for (s32 line = 0; line < 2; ++line) {
            // An item's name stands out from what it does.
            const u32 colour = items && line == 0 ? ITEM_NAME : PALE_YELLOW;
            text_at(line_x, mid - gap / 2 - 5.0f + gap * f32(line), s->depth - 0.0004f, colour,
                    fade, 0.68f, 0.7f);
            text_draw_fit(p.lines[lang()][line], room);
        }
    });
}
