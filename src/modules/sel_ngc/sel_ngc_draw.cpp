// The menu's picture: one sprite whose draw shows the current screen on the
// question panel, the texts in the run's language, the cursor row lit with
// a ">" before it, and the buttons' help at the panel's foot.
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/course_runs.h"
#include "frontend/ranking_pages.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr s8 MENU_SPRITE_ID = 6;
constexpr u32 PANEL_BITMAP = 92; // group 0: the question panel
constexpr u32 PLAIN_BITMAP = 96; // group 0: plain white
constexpr f32 MENU_DEPTH = 0.02f;
constexpr u8 MENU_FONT = FONT_ASC_24x24;

struct rgb {
    u8 r, g, b;
    u32 word() const { return u32(r) << 16 | u32(g) << 8 | b; }
};
constexpr rgb WHITE{255, 255, 255};
constexpr rgb UNLIT{150, 150, 150};
constexpr rgb LIT{255, 255, 0};
constexpr rgb GREYED{90, 90, 90};
constexpr rgb NOTE{255, 96, 64};
// The players' colours, as their labels show them in play.
rgb player_colour(s32 p) {
    const u8* c = screen_player_colours[p & 3];
    return {c[0], c[1], c[2]};
}

void put(u32 bitmap, f32 x, f32 y, f32 w, f32 h, rgb c, f32 alpha, f32 depth, const sprite* s) {
    screen_quad_box(bitmap, x, y, w, h, c.r, c.g, c.b, alpha, depth, s);
}

// Text with its middle at height y.
void say(f32 x, f32 y, rgb c, const char* str, f32 scale = 1.0f) {
    text_set_scale(scale, scale);
    screen_say(x, y - 12.0f * scale, c.word(), str);
}

void say_centred(f32 y, rgb c, const char* str, f32 scale = 1.0f) {
    text_set_scale(scale, scale);
    screen_say_centred(y - 12.0f * scale, c.word(), str);
}

// A help line at the panel's foot, made smaller when a language's words
// would run past the panel's edges.
constexpr f32 HELP_WIDTH_MAX = 440.0f;
void say_fitted(f32 y, rgb c, const char* str, f32 scale) {
    text_set_scale(scale, scale);
    const f32 width = text_width_scaled(str);
    if (width > HELP_WIDTH_MAX) scale *= HELP_WIDTH_MAX / width;
    say_centred(y, c, str, scale);
}

// A row of a list: lit with the cursor before it when current.
void list_row(f32 y, bool current, bool offered, const char* str, f32 scale = 1.0f) {
    text_set_scale(scale, scale);
    const f32 left = 320.0f - text_width_scaled(str) * 0.5f;
    say(left, y, current ? LIT : offered ? UNLIT : GREYED, str, scale);
    if (current) say(left - 32.0f * scale, y, LIT, ">", scale);
}

const char* text(s32 t) {
    return sel_ngc_text_of(t, banner_language());
}

// Where the rows of the lists sit.
constexpr f32 TITLE_Y = 100.0f;
constexpr f32 SUBTITLE_Y = 134.0f;
constexpr f32 ROWS_Y = 178.0f;
constexpr f32 ROW_STEP = 32.0f;
constexpr f32 HELP_Y = 394.0f;
constexpr f32 COURSE_Y = 364.0f;

// On a row whose game has how-to pages, the button that opens them, below
// the panel's bottom edge (y 430): inside it the border would strike it.
// Out there the stage behind the menu shows, so the line has a dark band
// of its own under it.
constexpr f32 HOWTO_HELP_Y = 446.0f;
constexpr f32 HOWTO_BAND_H = 22.0f;
constexpr f32 HOWTO_BAND_MARGIN = 12.0f;
constexpr f32 HOWTO_BAND_ALPHA = 0.75f;
void howto_help_draw(const sprite* s) {
    if (sel_ngc_howto_kind() < 0) return;
    const char* line = text(SEL_TEXT_HOWTO_HELP);
    text_set_scale(0.75f, 0.75f);
    const f32 width = std::min(text_width_scaled(line), HELP_WIDTH_MAX);
    put(PLAIN_BITMAP, 320.0f, HOWTO_HELP_Y, width + 2.0f * HOWTO_BAND_MARGIN, HOWTO_BAND_H,
        rgb{0, 0, 0}, HOWTO_BAND_ALPHA, s->depth + 0.005f, s);
    say_fitted(HOWTO_HELP_Y, WHITE, line, 0.75f);
}

void players_draw() {
    say_centred(TITLE_Y, WHITE, text(SEL_TEXT_PLAYERS_TITLE));
    for (s32 i = 0; i < SEL_NGC_PLAYERS_MAX; ++i) {
        const f32 y = 176.0f + 48.0f * f32(i);
        char label[16];
        std::snprintf(label, sizeof label, banner_player_label_text[banner_language()], i + 1);
        const bool joined = i < sel_ngc.players;
        say(150.0f, y, joined ? player_colour(i) : UNLIT, label);
        // The next player to join is asked to press Start while a pad that
        // has not joined is still in.
        s32 free_pads = 0;
        for (s32 p = 0; p < PAD_COUNT; ++p)
            if (sel_ngc_pad_plugged(p)) ++free_pads;
        free_pads -= sel_ngc.players;
        const bool can_join = !joined && i - sel_ngc.players < free_pads;
        if (joined)
            say(240.0f, y, LIT, text(SEL_TEXT_JOINED));
        else if (can_join)
            say(240.0f, y, (frame_counter & 16) ? WHITE : UNLIT, text(SEL_TEXT_PRESS_START));
        else
            say(240.0f, y, GREYED, text(SEL_TEXT_NO_PAD));
    }
    say_fitted(HELP_Y, WHITE, text(SEL_TEXT_PLAYERS_HELP), 0.75f);
}

void games_draw(const sprite* s) {
    say_centred(TITLE_Y, WHITE, text(SEL_TEXT_GAMES_TITLE));
    char count[32];
    if (sel_ngc.players <= 1)
        std::snprintf(count, sizeof count, "%s", text(SEL_TEXT_ONE_PLAYER));
    else
        std::snprintf(count, sizeof count, text(SEL_TEXT_PLAYERS), sel_ngc.players);
    say_centred(SUBTITLE_Y, UNLIT, count, 0.75f);
    s32 rows[SEL_GAME_KINDS];
    const s32 n = sel_ngc_game_rows(sel_ngc.players, rows);
    for (s32 i = 0; i < n; ++i)
        list_row(ROWS_Y + ROW_STEP * f32(i), i == sel_ngc.row, true,
                 text(sel_ngc_game_text(rows[i])));
    // On a game that plays a course the course, between arrows while
    // another is offered.
    const bool on_course = sel_ngc.row < n && sel_ngc_game_plays_course(rows[sel_ngc.row]);
    if (on_course) {
        const s32 course = sel_ngc_course_chosen();
        s32 offered = 0;
        for (s32 c = 0; c < COURSE_RUNS; ++c)
            if (sel_ngc_course_offered(c)) ++offered;
        char line[64];
        const char* name = course_run_name(course, banner_language());
        if (offered > 1)
            std::snprintf(line, sizeof line, "<  %s  >", name);
        else
            std::snprintf(line, sizeof line, "%s", name);
        say_centred(COURSE_Y, LIT, line, 0.75f);
    }
    say_fitted(HELP_Y, WHITE, text(on_course ? SEL_TEXT_COURSE_HELP : SEL_TEXT_GAMES_HELP), 0.75f);
    howto_help_draw(s);
}

// The players' views of one three-player layout, as fractions of the screen.
struct view_box {
    f32 x, y, w, h;
};
constexpr view_box THREE_PLAYER_VIEWS[4][3] = {
    {{0, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 1, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}},
};
constexpr f32 LAYOUT_W = 96.0f;
constexpr f32 LAYOUT_H = 72.0f;
constexpr f32 LAYOUT_Y = 240.0f;

f32 layout_x(s32 i) {
    return 320.0f + (f32(i) - 1.5f) * 120.0f;
}

void layout_draw(const sprite* s) {
    say_centred(TITLE_Y, WHITE, text(SEL_TEXT_LAYOUT_TITLE));
    for (s32 i = 0; i < 4; ++i) {
        const f32 cx = layout_x(i), left = cx - LAYOUT_W * 0.5f, top = LAYOUT_Y - LAYOUT_H * 0.5f;
        const bool current = i == sel_ngc.row;
        // A frame round the screen, lit round the chosen layout.
        put(PLAIN_BITMAP, cx, LAYOUT_Y, LAYOUT_W + 8.0f, LAYOUT_H + 8.0f, current ? LIT : GREYED,
            1.0f, s->depth + 0.004f, s);
        put(PLAIN_BITMAP, cx, LAYOUT_Y, LAYOUT_W, LAYOUT_H, rgb{0, 0, 0}, 1.0f, s->depth + 0.003f,
            s);
        for (s32 p = 0; p < 3; ++p) {
            const view_box& v = THREE_PLAYER_VIEWS[i][p];
            const f32 w = v.w * LAYOUT_W - 4.0f, h = v.h * LAYOUT_H - 4.0f;
            const f32 x = left + (v.x + v.w * 0.5f) * LAYOUT_W,
                      y = top + (v.y + v.h * 0.5f) * LAYOUT_H;
            put(PLAIN_BITMAP, x, y, w, h, player_colour(p), current ? 1.0f : 0.5f,
                s->depth + 0.002f, s);
        }
    }
    say_fitted(HELP_Y, WHITE, text(SEL_TEXT_LAYOUT_HELP), 0.75f);
}

void party_draw(const sprite* s) {
    say_centred(TITLE_Y, WHITE, text(SEL_TEXT_PARTY_TITLE));
    for (s32 i = 0; i < SEL_NGC_PARTY_ROWS; ++i) {
        const sel_ngc_party_row& row = sel_ngc_party_rows[i];
        list_row(136.0f + 19.0f * f32(i), i == sel_ngc.row, row.sub_mode != 0, text(row.text),
                 0.75f);
    }
    if (sel_ngc.refused > 0)
        say_fitted(HELP_Y, NOTE, text(SEL_TEXT_NOT_BUILT), 0.75f);
    else
        say_fitted(HELP_Y, WHITE, text(SEL_TEXT_GAMES_HELP), 0.75f);
    howto_help_draw(s);
}

void menu_draw(sprite* s) {
    screen_menu_text_begin(s);
    if (sel_ngc.screen == SEL_SCREEN_RECORDS) {
        // The board shows the page over its game's picture; only the help
        // is the menu's.
        ranking_pages_background_draw();
        say_centred(470.0f, WHITE, text(SEL_TEXT_RECORDS_HELP), 0.6f);
        return;
    }
    // The how-to pages stand alone: their own panel lets what lies behind
    // show through, and the menu's words and border would read under them.
    if (sel_ngc_howto_open()) return;
    put(PANEL_BITMAP, 320.0f, 250.0f, 480.0f, 360.0f, rgb{128, 128, 128}, 1.0f, s->depth + 0.005f,
        s);
    switch (sel_ngc.screen) {
    case SEL_SCREEN_PLAYERS:
        players_draw();
        break;
    case SEL_SCREEN_LAYOUT:
        layout_draw(s);
        break;
    case SEL_SCREEN_PARTY:
        party_draw(s);
        break;
    default:
        games_draw(s);
        break;
    }
}

} // namespace

void sel_ngc_sprite_create() {
    screen_menu_sprite(MENU_SPRITE_ID, menu_draw, MENU_FONT, MENU_DEPTH, "selection menu");
}

void sel_ngc_sprite_kill() {
    sprite_kill(MENU_SPRITE_ID);
}
