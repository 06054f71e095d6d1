// The how-to-play screen: a few pages per game kind explaining its controls
// and rules, one full-screen sprite (id 10) whose draw paints the current
// page. The pause menu opens it in play and steps it while the game stands;
// the selection menu of a party game creates it with its own step.
#pragma once
#include "platform/types.h"

struct sprite;

struct howto_record {
    s8 page;
    s8 page_count;
    s8 picture_kind; // 0 controller, 1 rules, 2-3 items, 4 second controller, 5 first-type items
    s8 title_row;
    s8 shown_page;
    s8 hold;
    s8 turn_lock;
    f32 cover;                 // 1 covered .. 0 shown
    f32 panel_width;           // 0 .. 100
    f32 panel_height;          // 1 .. 80
    f32 fade[8];               // controller, labels 1, labels 2, rules, items 1, items 2, controller 2, first items
    s8 input_counter;          // 0 .. 30
    f32 stick_x, stick_y;      // -30 .. 30
    s32 ball_offset;           // baseball and tennis: game kind - 15
    s8 controller_picture;     // 0 or 4: the controller page last shown, whose
                               // picture and labels stay while they fade out
};
extern howto_record howto;

enum : s32 {
    HOWTO_FADE_CONTROLLER = 0,
    HOWTO_FADE_LABELS_1 = 1,
    HOWTO_FADE_LABELS_2 = 2,
    HOWTO_FADE_RULES = 3,
    HOWTO_FADE_ITEMS_1 = 4,
    HOWTO_FADE_ITEMS_2 = 5,
    HOWTO_FADE_CONTROLLER_2 = 6,
    HOWTO_FADE_FIRST_ITEMS = 7,
};

constexpr s32 HOWTO_TURN_LOCK = 15;
// A fade below this level counts as gone: the next page's pictures fade in.
constexpr f32 HOWTO_FADE_GONE = 0.01f;
constexpr s32 HOWTO_GAME_KINDS = 17;

// Pages of a game kind, in play or in the selection menu, before the
// settings' changes; 0 for a kind without pages or outside the tables.
s32 howto_base_pages(s32 game_kind, bool selection);
// The page count with the party games' settings applied (in play).
s32 howto_page_count(s32 game_kind, bool selection);
// One page turn (-1 back, +1 forward) from page, with the kind's skips.
s32 howto_turn(s32 game_kind, bool selection, s32 page, s32 count, s32 dir);
// Whether golf's titles come from the mini-golf table: when mini golf is
// played, and on pages 0 and 1 of the selection menu.
bool howto_minigolf_titles(s32 game_kind, bool selection, s32 page);
// What the counter shows: the page's number and the number of pages the
// player can reach.
void howto_counter(s32 game_kind, bool selection, s32 page, s32 count, s32* shown, s32* of);

// A label id as a game kind uses it (mini-golf pages have their own labels).
u8 howto_label_id(s32 game_kind, u8 id, bool minigolf_page);
// Rules paragraphs a title row of a game kind shows.
s32 howto_rules_count(s32 game_kind, s32 title_row);

// Every text of the how-to pages in one language (0 English .. 5 Japanese),
// each handed to fn with the name of its table and its row there: titles,
// control names, label texts, rules lines and the plate words.
using howto_text_fn = void (*)(const char* table, s32 row, const char* text, void* context);
void howto_texts_each(s32 language, howto_text_fn fn, void* context);

void howto_create();
void howto_main(u8* status, sprite* s);
void howto_page_draw(sprite* s);
void howto_label_draw(sprite* s, s32 column);
void howto_body_draw(sprite* s);
void howto_dest(sprite* s);
