// The replay menu's picture: a panel with the menu's name, one row a replay
// (its number and the day and time it was saved, or that it is damaged),
// the picked row lit, the buttons' help, and the delete question over it.
#include "modules/option/option_replay.h"

#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

#include <cstdio>

namespace {

// Draws the replay menu out of option_replay without changing it. menu_draw puts up the panel and
// the title in every step, adds the rows and the help only in the steps where the records are
// settled, and lays the delete question over them while it is asked. row_text turns one record
// into a line, and the fixed words come through option_replay_text_of.
constexpr s8 MENU_SPRITE_ID = 5;
constexpr u32 PANEL_BITMAP = 94; // group 0: the tall menu panel
constexpr u32 SHADE_BITMAP = 96; // group 0: plain white
constexpr f32 PANEL_W = 560.0f;
constexpr f32 PANEL_H = 400.0f;
constexpr f32 MENU_DEPTH = 0.01f;
constexpr u8 MENU_FONT = FONT_ASC_24x24;
constexpr s32 ROWS_SHOWN = 8;
constexpr f32 ROW_TOP = 120.0f;
constexpr f32 ROW_STEP = 32.0f;
constexpr f32 ROW_LEFT = 100.0f;

// Rows follow enum option_replay_text and columns the language number 0 to 5. A text added to the
// enum needs its row at the same place, or the texts after it shift.
const char* const texts[OPTION_TEXT_COUNT][6] = {
    {"Replays", "Wiederholungen", "Replays", "Repeticiones", "Replay", game_text<"リプレイ">},
    {"No replays on the memory card", "Keine Wiederholungen gespeichert",
     game_text<"Aucun replay sauvegardé">, "No hay repeticiones", "Nessun replay salvato",
     game_text<"リプレイがありません">},
    {"Damaged data", game_text<"Beschädigte Daten">, game_text<"Données endommagées">,
     game_text<"Datos dañados">, "Dati danneggiati", game_text<"こわれたデータ">},
    {"A View   X Delete   B Back", game_text<"A Ansehen   X Löschen   B Zurück">,
     "A Voir   X Supprimer   B Retour", "A Ver   X Borrar   B Volver",
     "A Guarda   X Cancella   B Indietro", game_text<"A みる　X けす　B もどる">},
    {"Delete this replay?", game_text<"Diese Wiederholung löschen?">, "Supprimer ce replay ?",
     game_text<"¿Borrar esta repetición?">, "Cancellare questo replay?",
     game_text<"このリプレイをけしますか？">},
    {"Yes", "Ja", "Oui", game_text<"Sí">, game_text<"Sì">, game_text<"はい">},
    {"No", "Nein", "Non", "No", "No", game_text<"いいえ">},
    {"This replay cannot be shown", "Nicht abspielbar", "Replay illisible",
     game_text<"No se puede ver">, "Replay non visibile", game_text<"このリプレイはみられません">},
};

u32 rgb(u8 r, u8 g, u8 b) {
    return u32(r) << 16 | u32(g) << 8 | b;
}

void put(u32 bitmap, f32 x, f32 y, f32 depth, f32 w, f32 h, u8 shade, f32 alpha, const sprite* s) {
    screen_quad_box(bitmap, x, y, w, h, shade, shade, shade, alpha, depth, s);
}

// "12  2001/01/01 00:00" from the data file's creation time as the card
// gives it (reserved, second, minute, hour, day, month, year).
void row_text(const mc_replay_list_record& rec, s32 n, s32 lang, char* out, u32 size) {
    // A damaged record shows its number and the word for damage; its creation time is not read at
    // all.
    if (rec.damaged) {
        std::snprintf(out, size, "%3d  %s", n, option_replay_text_of(OPTION_TEXT_DAMAGED, lang));
        return;
    }
    const u8* t = rec.created;
    // The year is two bytes, the low one first: 0xD1 and 0x07 join to 0x07D1, which is 2001. The
    // seconds in t[1] are left out of the line.
    const unsigned year = unsigned(t[6] | t[7] << 8);
    std::snprintf(out, size, "%3d  %04u/%02u/%02u  %02u:%02u", n, year, unsigned(t[5]),
                  unsigned(t[4]), unsigned(t[3]), unsigned(t[2]));
}

void menu_draw(sprite* s) {
    const option_replay_work& w = option_replay;
    const s32 lang = banner_language();
    put(PANEL_BITMAP, 320.0f, 240.0f, s->depth + 0.002f, PANEL_W, PANEL_H, 255, 1.0f, s);

    screen_menu_text_begin(s);
    screen_say_centred(66.0f, rgb(255, 255, 255), option_replay_text_of(OPTION_TEXT_TITLE, lang));

    // No rows while a card job runs: start_listing clears the records but count keeps the old
    // list's number until listing_done, so drawing them then would show blank or half-filled rows.
    if (w.step == OPTION_REPLAY_PICKING || w.step == OPTION_REPLAY_ASKING ||
        w.step == OPTION_REPLAY_LEAVING) {
        if (w.count == 0)
            screen_say_centred(220.0f, rgb(192, 192, 192),
                               option_replay_text_of(OPTION_TEXT_EMPTY, lang));
        // The window follows the cursor and stops at both ends. With 10 records and cursor 9,
        // first is 5, cut to 2, which shows records 2 to 9. With 3 records the cut gives -5,
        // raised to 0, and the loop ends at count.
        s32 first = w.cursor - ROWS_SHOWN / 2;
        if (first > w.count - ROWS_SHOWN) first = w.count - ROWS_SHOWN;
        if (first < 0) first = 0;
        for (s32 i = first; i < w.count && i < first + ROWS_SHOWN; ++i) {
            char line[80];
            // The screen numbers the replays from 1, while the cursor and the trace lines count
            // from 0.
            row_text(w.records[i], i + 1, lang, line, sizeof line);
            const bool current = i == w.cursor;
            screen_say(ROW_LEFT, ROW_TOP + ROW_STEP * f32(i - first),
                       current ? rgb(255, 255, 0) : rgb(128, 128, 0), line);
        }
        // The time left is counted down by the menu's picking step, not here, so drawing more or
        // less often does not change how long the note stays.
        if (w.refused > 0)
            screen_say_centred(352.0f, rgb(255, 96, 64),
                               option_replay_text_of(OPTION_TEXT_REFUSED, lang));
        screen_say_centred(388.0f, rgb(255, 255, 255),
                           option_replay_text_of(OPTION_TEXT_HELP, lang));
    }

    if (w.step == OPTION_REPLAY_ASKING) {
        // The box is nearer than the list by 0.001 and its words by another 0.001; without the
        // second step the words would share the list's depth and lie behind the box.
        put(SHADE_BITMAP, 320.0f, 240.0f, s->depth - 0.001f, 400.0f, 120.0f, 0, 0.8f, s);
        text_set_depth(s->depth - 0.002f);
        screen_say_centred(212.0f, rgb(255, 255, 255),
                           option_replay_text_of(OPTION_TEXT_ASK_DELETE, lang));
        // The chosen answer changes colour every 8 counts of the frame counter, which tells it
        // from the grey one beside it.
        const bool blink = (frame_counter & 8) != 0;
        const u32 lit = blink ? rgb(255, 255, 0) : rgb(255, 192, 0);
        screen_say(230.0f, 252.0f, w.answer == 0 ? lit : rgb(128, 128, 128),
                   option_replay_text_of(OPTION_TEXT_YES, lang));
        screen_say(370.0f, 252.0f, w.answer == 1 ? lit : rgb(128, 128, 128),
                   option_replay_text_of(OPTION_TEXT_NO, lang));
    }
}

} // namespace

const char* option_replay_text_of(s32 text, s32 language) {
    // Both indices are checked before the table is read: an unknown text gives an empty string, an
    // unknown language gives English.
    if (text < 0 || text >= OPTION_TEXT_COUNT) return "";
    if (language < 0 || language > 5) language = 0;
    return texts[text][language];
}

// Creating and killing go by the same fixed id, so the menu must kill its sprite when it leaves
// for good.
void option_replay_sprite_create() {
    screen_menu_sprite(MENU_SPRITE_ID, menu_draw, MENU_FONT, MENU_DEPTH, "replay menu");
}

void option_replay_sprite_kill() {
    sprite_kill(MENU_SPRITE_ID);
}
