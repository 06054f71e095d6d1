// The options' panel: a screen's rows handled and drawn the way the replay
// menu draws its list (the tall menu panel, the title above, the picked row
// lit, the buttons' help at the foot).
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "modules/option/option_input.h"
#include "modules/option/option_menu.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

#include <cstdio>

// Runs whichever options screen is open: option_menu holds the pointer to that screen's table, the
// cursor row and a short-lived note, and both the tick and the sprite's draw callback work from
// it. option_screen_open fills this state and creates the sprite; from then on option_screen_tick
// turns pad input into cursor moves, value changes through a row's get and set, or a call of its
// act. Drawing only reads the state. The tick returns true for B alone and leaves the closing to
// its caller.
option_menu_work option_menu;

namespace {

constexpr s8 SCREEN_SPRITE_ID = 6;
constexpr u32 SCREEN_PANEL_BITMAP = 94; // group 0: the tall menu panel
constexpr f32 SCREEN_PANEL_W = 560.0f;
constexpr f32 SCREEN_PANEL_H = 400.0f;
constexpr f32 SCREEN_DEPTH = 0.01f;
constexpr u8 SCREEN_FONT = FONT_ASC_24x24;
constexpr f32 TITLE_Y = 66.0f;
constexpr f32 SCREEN_ROW_TOP = 110.0f;
constexpr f32 SCREEN_ROW_STEP = 30.0f;
constexpr f32 SCREEN_ROW_LEFT = 96.0f;
constexpr f32 VALUE_LEFT = 380.0f;
constexpr f32 HELP_Y = 388.0f;
// The words stay this far inside the panel's edges, clear of its frame.
constexpr f32 PANEL_MARGIN = 24.0f;
// The panel is centred on x = 320, so this is 320 + 280 - 24 = 576.
constexpr f32 INNER_RIGHT = 320.0f + 0.5f * SCREEN_PANEL_W - PANEL_MARGIN;
constexpr f32 INNER_WIDTH = SCREEN_PANEL_W - 2.0f * PANEL_MARGIN;
// 380 - 12 - 96 = 272: a label ends at least 12 short of the value column.
constexpr f32 LABEL_ROOM = VALUE_LEFT - 12.0f - SCREEN_ROW_LEFT;
constexpr s32 NOTE_TICKS = 150;

constexpr u32 WHITE = 0xffffff;
constexpr u32 LIT = 0xffff00;
constexpr u32 DIM = 0x808000;
constexpr u32 NOTE = 0x80ff80;

// A negative first_text prints the bare number. Otherwise the value is an offset from first_text,
// so the texts of a row's values must have consecutive ids in value order.
void value_text(const option_row& r, char* out, u32 size) {
    const s32 v = r.get ? r.get() : 0;
    if (r.first_text < 0)
        std::snprintf(out, size, "%d", v);
    else
        std::snprintf(out, size, "%s", option_text(r.first_text + v));
}

void screen_draw(sprite* s) {
    const option_menu_work& w = option_menu;
    if (!w.screen) return;
    const option_screen& sc = *w.screen;
    screen_quad_box(SCREEN_PANEL_BITMAP, 320.0f, 240.0f, SCREEN_PANEL_W, SCREEN_PANEL_H, 255, 255,
                    255, 1.0f, s->depth + 0.002f, s);
    screen_menu_text_begin(s);
    screen_say_centred_within(TITLE_Y, WHITE, option_text(sc.title), INNER_WIDTH);
    for (s32 i = 0; i < sc.count; ++i) {
        const option_row& r = sc.rows[i];
        const bool current = i == w.row;
        const f32 y = SCREEN_ROW_TOP + SCREEN_ROW_STEP * f32(i);
        // A row without values has no second column, so its label may run on to the panel's inner
        // edge: 576 - 96 = 480 instead of 272.
        const f32 label_room = r.values == 0 ? INNER_RIGHT - SCREEN_ROW_LEFT : LABEL_ROOM;
        screen_say_within(SCREEN_ROW_LEFT, y, current ? LIT : DIM, option_text(r.label),
                          label_room);
        if (r.values == 0) continue;
        char value[64];
        value_text(r, value, sizeof value);
        // The marks add four characters at most, so the 63 that value can hold still fit.
        char shown[80];
        std::snprintf(shown, sizeof shown, current ? "< %s >" : "  %s", value);
        screen_say_within(VALUE_LEFT, y, current ? LIT : WHITE, shown, INNER_RIGHT - VALUE_LEFT);
    }
    const f32 below = SCREEN_ROW_TOP + SCREEN_ROW_STEP * f32(sc.count) + 10.0f;
    if (sc.extra_draw) sc.extra_draw(s, below);
    if (w.note >= 0 && w.note_ticks > 0)
        screen_say_centred_within(HELP_Y - 34.0f, NOTE, option_text(w.note), INNER_WIDTH);
    screen_say_centred_within(HELP_Y, WHITE, option_text(sc.help), INNER_WIDTH);
}

} // namespace

void option_screen_open(const option_screen* screen, s32 row) {
    option_menu.screen = screen;
    // A row outside the table falls back to the first, so the tick and the draw can index rows
    // without a check.
    option_menu.row = row >= 0 && row < screen->count ? row : 0;
    option_menu.note = -1;
    option_menu.note_ticks = 0;
    sprite_kill(SCREEN_SPRITE_ID);
    screen_menu_sprite(SCREEN_SPRITE_ID, screen_draw, SCREEN_FONT, SCREEN_DEPTH, "options");
}

void option_screen_close() {
    sprite_kill(SCREEN_SPRITE_ID);
    // With no screen set, the draw and the tick both return early.
    option_menu.screen = nullptr;
}

void option_screen_note(s32 text) {
    option_menu.note = text;
    option_menu.note_ticks = NOTE_TICKS;
}

bool option_screen_tick() {
    option_menu_work& w = option_menu;
    // Counted before any early return, so a note runs out whatever the player does.
    if (w.note_ticks > 0) --w.note_ticks;
    if (!w.screen) return false;
    if (option_pressed(PAD_BTN_B)) {
        fe_sound_request(OPTION_SOUND_BACK);
        return true;
    }
    const option_screen& sc = *w.screen;
    if (sc.count == 0) return false;
    if (const s32 d = option_moved()) {
        // Adding count keeps a step up from the first row positive: with 8 rows, (0 - 1 + 8) % 8 =
        // 7.
        w.row = (w.row + d + sc.count) % sc.count;
        fe_sound_request(OPTION_SOUND_MOVE);
    }
    const option_row& r = sc.rows[w.row];
    if (r.values == 0) {
        if (option_pressed(PAD_BTN_A | PAD_BTN_START) && r.act) {
            fe_sound_request(OPTION_SOUND_PICK);
            r.act();
        }
        // Nothing may use the screen after act: the options menu's act closes it.
        return false;
    }
    s32 d = option_sideways();
    // A steps forward like a press to the right, and the wrap below lets it reach every value:
    // with 2 values, (1 + 1 + 2) % 2 = 0.
    if (!d && option_pressed(PAD_BTN_A)) d = 1;
    if (d && r.get && r.set) {
        const s32 v = (r.get() + d + r.values) % r.values;
        fe_sound_request(OPTION_SOUND_PICK);
        r.set(v);
    }
    return false;
}
