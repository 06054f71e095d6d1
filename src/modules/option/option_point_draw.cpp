// The Points screen's picture: the panel with the screen's name, the play
// points held, one row per movie and extra with what it offers (its price,
// Watch, Play, On or Off, or locked), the picked row lit, the note of the
// last choice, the buttons' help, and the buying question over it.
#include "modules/option/option_point.h"

#include "core/os/frame_clock.h"
#include "core/util/game_text.h"
#include "frontend/otakara.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"
#include "sound/sound_tables_music.h"

#include <cstdio>

// Named apart from the replay menu's picture: the module builds as one unit.
namespace option_point_picture {

// Draws the points menu out of option_point, which it reads and leaves unchanged. point_draw lays
// down the panel, the heading, the points held, the list, the note and the help line, then at most
// one box over them, chosen by the step. The list asks option_point_offer_of afresh for each row
// it shows, so a purchase or a switch appears with the next draw. The fixed words come through
// option_point_text_of, which bounds both of its indices.
constexpr s8 POINT_SPRITE_ID = 6;
constexpr u32 PANEL_BITMAP = 94; // group 0: the tall menu panel
constexpr u32 SHADE_BITMAP = 96; // group 0: plain white
constexpr f32 PANEL_W = 560.0f;
constexpr f32 PANEL_H = 420.0f;
constexpr f32 POINT_DEPTH = 0.01f;
// Eight rows 28 apart from 136 put the last one at 136 + 7 * 28 = 332, above the note at 364 and
// the help line at 400. More rows or a wider step must still clear both.
constexpr s32 ROWS_SHOWN = 8;
constexpr f32 ROW_TOP = 136.0f;
constexpr f32 ROW_STEP = 28.0f;
constexpr f32 ROW_LEFT = 84.0f;
constexpr f32 OFFER_RIGHT = 556.0f;
constexpr f32 TUNE_WIDTH = 400.0f; // inside the Sound Test's 440-wide box
// The words stay this far inside the panel's edges, clear of its frame.
constexpr f32 PANEL_MARGIN = 24.0f;

// Rows follow enum option_point_text and columns the language number 0 to 5, so a text added to
// the enum needs its row at the same place here. The strings with %d serve as printf formats for
// one integer: a translation has to keep that single %d.
const char* const texts[OPTION_POINT_TEXT_COUNT][6] = {
    {"Play Points", "Spielpunkte", "Points de jeu", "Puntos de juego", "Punti di gioco",
     game_text<"プレイポイント">},
    {"Points held: %d", "Spielpunkte: %d", "Points : %d", "Puntos: %d", "Punti: %d",
     game_text<"もっている ポイント: %d">},
    {"A Choose   B Back", game_text<"A Wählen   B Zurück">, "A Choisir   B Retour",
     "A Elegir   B Volver", "A Scegli   B Indietro", game_text<"A えらぶ　B もどる">},
    {"Buy for %d points?", "Kaufen: %d Punkte?", "Acheter pour %d points ?",
     game_text<"¿Comprar por %d puntos?">, "Comprare per %d punti?",
     game_text<"%d ポイントで かいますか？">},
    {"Yes", "Ja", "Oui", game_text<"Sí">, game_text<"Sì">, game_text<"はい">},
    {"No", "Nein", "Non", "No", "No", game_text<"いいえ">},
    {"Locked", "Gesperrt", game_text<"Verrouillé">, "Bloqueado", "Bloccato", game_text<"ロック">},
    {"Watch", "Ansehen", "Voir", "Ver", "Guarda", game_text<"みる">},
    {"Not on disc", "Nicht auf der Disc", "Absent du disque", "No en el disco", "Non sul disco",
     game_text<"ディスクにない">},
    {"Play", "Spielen", "Jouer", "Jugar", "Gioca", game_text<"あそぶ">},
    {"On", "An", "Oui", game_text<"Sí">, game_text<"Sì">, game_text<"オン">},
    {"Off", "Aus", "Non", "No", "No", game_text<"オフ">},
    {"Not enough play points", "Zu wenig Spielpunkte", "Pas assez de points",
     "Faltan puntos de juego", "Punti insufficienti", game_text<"ポイントが たりない">},
    {"Bought!", "Gekauft!", game_text<"Acheté !">, game_text<"¡Comprado!">, "Comprato!",
     game_text<"かいました!">},
    {"Left/Right Tune   A Play   B Back", game_text<"Links/Rechts Lied   A Spielen   B Zurück">,
     "Gauche/Droite Air   A Jouer   B Retour", "Izq./Der. Tema   A Tocar   B Volver",
     "Sin./Des. Brano   A Suona   B Indietro", game_text<"ひだり/みぎ きょく　A ならす　B もどる">},
    {"Sound Test", "Soundtest", "Test sonore", "Prueba de sonido", "Test audio",
     game_text<"サウンドテスト">},
    {"Golden Ball", "Goldene Kugel", "Boule en or", "Bola dorada", "Palla d'oro",
     game_text<"ゴールドボール">},
    {"%d pts", "%d P.", "%d pts", "%d ptos", "%d punti", game_text<"%d ポイント">},
};

// Packs to 0xRRGGBB: rgb(255, 192, 0) gives 0xffc000.
u32 rgb(u8 r, u8 g, u8 b) {
    return u32(r) << 16 | u32(g) << 8 | b;
}

// One shade goes to all three colour channels, so a box can be grey, white or black but not
// tinted. Shade 0 on the white bitmap makes the dark boxes behind the question and the sound test.
void put(u32 bitmap, f32 x, f32 y, f32 depth, f32 w, f32 h, u8 shade, f32 alpha, const sprite* s) {
    screen_quad_box(bitmap, x, y, w, h, shade, shade, shade, alpha, depth, s);
}

// Takes the width off the right edge, so offers of different lengths end in one column: a string
// 96 wide against 556 starts at 460. The width has to be measured at the scale the string is then
// drawn with.
void say_right(f32 right, f32 y, u32 colour, const char* str) {
    screen_say(right - text_width_scaled(str), y, colour, str);
}

// What a row offers, in words and colour.
void offer_text(s32 row, s32 lang, char* out, u32 size, u32* colour) {
    const s32 offer = option_point_offer_of(row);
    // Grey Locked is the starting value, so a locked movie and any offer without a case below end
    // up as that. Absent and Off change the word but keep the grey.
    s32 text = OPTION_POINT_TEXT_LOCKED;
    *colour = rgb(128, 128, 128);
    switch (offer) {
    case OPTION_POINT_ON_SALE:
        // The price is the one offer with a number in it, so the translated text is itself the
        // format here and the case returns before the plain copy at the end.
        std::snprintf(out, size, option_point_text_of(OPTION_POINT_TEXT_POINTS, lang),
                      option_point_price(row));
        *colour = rgb(0, 255, 128);
        return;
    case OPTION_POINT_WATCH:
        text = OPTION_POINT_TEXT_WATCH;
        *colour = rgb(255, 255, 255);
        break;
    case OPTION_POINT_ABSENT:
        text = OPTION_POINT_TEXT_ABSENT;
        break;
    case OPTION_POINT_PLAY:
        text = OPTION_POINT_TEXT_PLAY;
        *colour = rgb(255, 255, 255);
        break;
    case OPTION_POINT_ON:
        text = OPTION_POINT_TEXT_ON;
        *colour = rgb(255, 255, 255);
        break;
    case OPTION_POINT_OFF:
        text = OPTION_POINT_TEXT_OFF;
        break;
    default:
        break;
    }
    std::snprintf(out, size, "%s", option_point_text_of(text, lang));
}

void list_draw(const option_point_work& w, s32 lang) {
    // Keeps the cursor on the window's fifth line where the list allows it. With 14 rows, cursor 7
    // gives first 3 and rows 3 to 10; cursor 12 gives 8, cut to 6, so rows 6 to 13 still fill the
    // window; cursor 2 gives -2, raised to 0.
    s32 first = w.cursor - ROWS_SHOWN / 2;
    if (first > OPTION_POINT_ROWS - ROWS_SHOWN) first = OPTION_POINT_ROWS - ROWS_SHOWN;
    // The lower bound is applied last: a list shorter than the window would make the bound above
    // negative, and row 0 must still come first.
    if (first < 0) first = 0;
    for (s32 i = first; i < OPTION_POINT_ROWS && i < first + ROWS_SHOWN; ++i) {
        const f32 y = ROW_TOP + ROW_STEP * f32(i - first);
        const bool current = i == w.cursor;
        screen_say(ROW_LEFT, y, current ? rgb(255, 255, 0) : rgb(128, 128, 0),
                   option_point_row_name(i, lang));
        char offer[64];
        u32 colour = 0;
        offer_text(i, lang, offer, sizeof offer, &colour);
        say_right(OFFER_RIGHT, y, colour, offer);
    }
}

void question_draw(const option_point_work& w, const sprite* s, s32 lang) {
    // A smaller depth lies nearer the viewer. The panel sits at +0.002, this box at -0.001 and its
    // words at -0.002 from the sprite's depth, so the box covers the list and the words stay on
    // top of the box.
    put(SHADE_BITMAP, 320.0f, 240.0f, s->depth - 0.001f, 440.0f, 120.0f, 0, 0.8f, s);
    text_set_depth(s->depth - 0.002f);
    char line[96];
    // The price is looked up from the cursor at each draw, so the cursor has to stay on the row
    // asked about while the question is open.
    std::snprintf(line, sizeof line, option_point_text_of(OPTION_POINT_TEXT_ASK, lang),
                  option_point_price(w.cursor));
    screen_say_centred(212.0f, rgb(255, 255, 255), line);
    // Bit 3 of the counter flips every 8 counts, so the chosen answer swaps between yellow and
    // orange over a cycle of 16. The other answer stays grey.
    const bool blink = (frame_counter & 8) != 0;
    const u32 lit = blink ? rgb(255, 255, 0) : rgb(255, 192, 0);
    screen_say(230.0f, 252.0f, w.answer == 0 ? lit : rgb(128, 128, 128),
               option_point_text_of(OPTION_POINT_TEXT_YES, lang));
    screen_say(370.0f, 252.0f, w.answer == 1 ? lit : rgb(128, 128, 128),
               option_point_text_of(OPTION_POINT_TEXT_NO, lang));
}

void jukebox_draw(const option_point_work& w, const sprite* s, s32 lang) {
    put(SHADE_BITMAP, 320.0f, 240.0f, s->depth - 0.001f, 440.0f, 120.0f, 0, 0.8f, s);
    text_set_depth(s->depth - 0.002f);
    screen_say_centred(204.0f, rgb(255, 255, 255),
                       option_point_text_of(OPTION_POINT_TEXT_SOUND_TEST, lang));
    char line[96];
    // A tune outside the music table shows dashes and its name is not looked up. The ">" appears
    // only while the tune chosen is also the one playing; with playing at -1 no row that passes
    // this test can match.
    if (w.tune >= 0 && w.tune < BGM_ROWS)
        std::snprintf(line, sizeof line, "%s %3d  %s", w.playing == w.tune ? ">" : " ", w.tune,
                      option_tune_name(w.tune, lang));
    else
        std::snprintf(line, sizeof line, "---");
    // A long name is drawn narrower to stay inside the box.
    screen_say_centred_middle(256.0f, rgb(255, 255, 0), line, 1.0f, TUNE_WIDTH);
    // Puts the full scale back after a name that may have been squeezed, so that later text is not
    // drawn narrow.
    text_set_scale(1.0f, 1.0f);
}

void point_draw(sprite* s) {
    const option_point_work& w = option_point;
    const s32 lang = banner_language();
    put(PANEL_BITMAP, 320.0f, 240.0f, s->depth + 0.002f, PANEL_W, PANEL_H, 255, 1.0f, s);

    // The text state is set up from the sprite before the first words; question_draw and
    // jukebox_draw later move only the depth.
    screen_menu_text_begin(s);
    screen_say_centred(50.0f, rgb(255, 255, 255),
                       option_point_text_of(OPTION_POINT_TEXT_TITLE, lang));
    char held[64];
    std::snprintf(held, sizeof held, option_point_text_of(OPTION_POINT_TEXT_HELD, lang),
                  otakara_points());
    screen_say_centred(90.0f, rgb(0, 255, 128), held);
    list_draw(w, lang);

    // Indexed by enum option_point_note, so NOTE_SHORT, which is 1, picks the second entry. The -1
    // only fills the place of NOTE_NONE, which the test below keeps out. A note added to the enum
    // without an entry here would show nothing.
    static constexpr s32 note_texts[] = {-1, OPTION_POINT_TEXT_SHORT, OPTION_POINT_TEXT_LOCKED,
                                         OPTION_POINT_TEXT_ABSENT, OPTION_POINT_TEXT_BOUGHT};
    if (w.note > 0 && w.note < s32(std::size(note_texts)))
        screen_say_centred(364.0f,
                           w.note == OPTION_POINT_NOTE_BOUGHT ? rgb(0, 255, 128) : rgb(255, 96, 64),
                           option_point_text_of(note_texts[w.note], lang));
    // The help changes with the step because the buttons do other things in the sound test. Its
    // room is 560 - 2 * 24 = 512, and the longer translations have to fit in that.
    screen_say_centred_within(400.0f, rgb(255, 255, 255),
                              option_point_text_of(w.step == OPTION_POINT_JUKEBOX
                                                       ? OPTION_POINT_TEXT_JUKEBOX_HELP
                                                       : OPTION_POINT_TEXT_HELP,
                                                   lang),
                              PANEL_W - 2.0f * PANEL_MARGIN);
    // Drawn last, over the finished list. The step holds one value, so the two boxes cannot appear
    // together.
    if (w.step == OPTION_POINT_ASKING) question_draw(w, s, lang);
    if (w.step == OPTION_POINT_JUKEBOX) jukebox_draw(w, s, lang);
}

} // namespace option_point_picture

const char* option_point_text_of(s32 text, s32 language) {
    // Gives a string for any input and never null: an unknown text is empty and an unknown
    // language falls back to column 0, English. The result is a constant, so the caller has
    // nothing to free.
    if (text < 0 || text >= OPTION_POINT_TEXT_COUNT) return "";
    if (language < 0 || language > 5) language = 0;
    return option_point_picture::texts[text][language];
}

const char* option_point_row_name(s32 row, s32 language) {
    if (row >= 0 && row < OTAKARA_MOVIES) return otakara_movie_name(row, language);
    // The extras follow straight after the movies, so taking off the movie count turns a list row
    // into an extra's number: with twelve movies, row 12 is extra 0.
    switch (row - OTAKARA_MOVIES) {
    case OTAKARA_EXTRA_SOUND_TEST:
        return option_point_text_of(OPTION_POINT_TEXT_SOUND_TEST, language);
    case OTAKARA_EXTRA_GOLDEN_BALL:
        return option_point_text_of(OPTION_POINT_TEXT_GOLDEN_BALL, language);
    default:
        return "";
    }
}

// The sprite is registered under a fixed id, and option_point_sprite_kill finds it by that same
// id.
void option_point_sprite_create() {
    screen_menu_sprite(option_point_picture::POINT_SPRITE_ID, option_point_picture::point_draw,
                       FONT_ASC_24x24, option_point_picture::POINT_DEPTH, "points menu");
}

void option_point_sprite_kill() {
    sprite_kill(option_point_picture::POINT_SPRITE_ID);
}
