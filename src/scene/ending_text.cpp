/*
 * Turns the ending's talk into message window pages. A template is picked by language, character
 * and slot, its countdown page is kept or dropped, its % codes are filled from the facts, and the
 * finished lines go into the work area's text buffer, with pointers to them in the text list.
 * ending_text_open does all this once and shows the first page; ending_text_pages is then called
 * every tick and moves on when A is pressed, until it returns true. Both share mode.timer2 as the
 * wait before a press counts, and next_line and lines_left as the place in the talk.
 */
#include "scene/ending_text.h"

#include "core/mode/mode.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "core/pad/pad.h"
#include "frontend/otakara.h"
#include "render/msgwin.h"
#include "scene/ending_actor.h"
#include "scene/ending_state.h"

#include <cstdio>
#include <cstring>

s32 ending_text_course_words[3];
// While this is null the facts keep p 0, t 0 and n 2500. A hook may overwrite the three, and a
// negative n makes ending_text_build drop the page that names it.
void (*ending_text_points_hook)(s32* p, s32* t, s32* n) = nullptr;

namespace {

constexpr s32 TEXT_WINDOW = 0;
// Templates are cut into pages by this count, so a template's line pairs decide what appears
// together.
constexpr s32 PAGE_LINES = 2;
constexpr s32 PAGE_TICKS = 30;
constexpr s32 TEMPLATE_SLOTS = 5;
// Must stay the index of the Japanese row in ending_text_templates, because the mark-up around
// numbers is chosen by it.
constexpr s32 JAPANESE = 5;

using tmpl = const char* const[];
tmpl empty = {nullptr};

// Japanese, in the sheet's romanised mark-up; "a/" spells the game's name in
// Latin letters (after "h/", which marks the line as mark-up).
tmpl ja_00 = {"h/KONNDOHA SARANI", "h/UENOk/REBERUh/DE ASONNDENE", nullptr};
tmpl ja_01 = {"h/KOREDE k/KIMIh/MO", "h/ICHININNMAENO Ok/SARUh/SANNDAYO", nullptr};
tmpl ja_02 = {"k/KIMIh/TTEk/SUGOIh/NE! KOREKARAMO", "h/a/kovirh/WO YOROSIKU!", nullptr};
// Four lines make two pages. Both lines of the countdown stand in the second pair, since
// ending_text_build drops whole pages: a %n in the first pair would take the points line away with
// it when n is negative.
tmpl ja_04 = {"h/%pk/POINNTOh/WOk/GETTOh/SHITAYO!", "h/ZENBUDE%tk/POINNTOh/DANE!",
            "h/ATO%nk/POINNTOh/DE", "k/MINIGE-MUh/WOk/GETTOh/DEKIRUYO!", nullptr};
tmpl ja_10 = {"h/KONNDOHA MOTTO", "h/UENOk/REBERUh/WO MEZASHITENE", nullptr};
tmpl ja_11 = {"h/ANATAMO KOREDE", "h/ICHININNMAENO Ok/SARUh/SANNNE", nullptr};
tmpl ja_12 = {"h/ANATATTEk/SUGOIh/WA! KOREKARAMO", "k/PUREI h/SHIMAKUTTENE", nullptr};
tmpl ja_14 = {"k/%pk/POINNTOh/WOk/GETTOh/SHITAWA!", "h/ZE~NBUDE%tk/POINNTOh/YO.",
            "h/ATO%nk/POINNTOh/DE", "k/MINIGE-MUh/GAk/GETTOh/DEKITYATTARISHITE.", nullptr};
tmpl ja_20 = {"h/MOTTO UENOk/REBERUh/DE", "h/ASOBITAIDEk/CHU", nullptr};
tmpl ja_21 = {"h/KOREDE RIPPANA Ok/SARUh/SANNNO", "h/NAKAMAIRIDEk/CHU", nullptr};
tmpl ja_22 = {"k/SUGOIh/DEk/CHU! h/KOREKARAMO", "h/ZUTTO ASONNDEHOSIIDEk/CHU", nullptr};
tmpl ja_24 = {"h/%pk/POINNTO, GETTOh/DEk/TYU!", "h/ZENBUDE%tk/POINNTOh/DEk/TYU!",
            "h/ATO%nk/POINNTOh/DE", "k/MINIGE-MUGETTOh/DEk/TYU! BABU~!", nullptr};
tmpl ja_30 = {"k/SAIKYO~NOSARU MEZASHITE MOTTO", "k/UENO REBERUDE ASONDEKURE~!", nullptr};
tmpl ja_31 = {"k/SUGOIJYANE~KA! ODOROKIDAZE!", "k/DAXA~KEDO UEHA MADA ARUZE!", nullptr};
tmpl ja_32 = {"k/UHOUHO UHOHO~I! YATTA~!", "k/KOREDE SAIKYO~NOSARU DAZE~!", nullptr};
tmpl ja_34 = {"k/%pk/POINNTO GETTOXO~XTU!", "k/ZENBUDE %tk/POINNTOXO~XTU!", "k/ATO %nk/POINNTO DE",
            "k/MINIGEXE~MU GETTOXO~XTU! UHOHO!", nullptr};

// The other five languages: our own lines, in the font's Latin-1 letters.
// English.
tmpl en_00 = {"Next time, let's play", "on a higher level!", nullptr};
tmpl en_01 = {"Now you're a grown-up", "ape too!", nullptr};
tmpl en_02 = {"You're amazing! From now on,", "keep playing kovir!", nullptr};
// The %n line has to match a plural in singular_lines to the byte, or a count of one stays in the
// plural. The same holds for the _14, _24 and _34 templates and for the German, French, Spanish
// and Italian ones below.
tmpl en_04 = {"You got %p points!", "That makes %t points in all!", "With %n more points",
            "you can get a party game!", nullptr};
tmpl en_10 = {"Next time, aim for", "an even higher level!", nullptr};
tmpl en_11 = {"Now you're a real", "grown-up ape too!", nullptr};
tmpl en_12 = {"You're amazing! From now on,", "play all you like!", nullptr};
tmpl en_14 = {"You got %p points!", "%t points in all.", "With %n more points",
            "a party game might be yours.", nullptr};
tmpl en_20 = {"I want to play", "on a higher level!", nullptr};
tmpl en_21 = {"Now you're one of", "the grown-up apes!", nullptr};
tmpl en_22 = {"Amazing! Please keep", "playing with me forever!", nullptr};
tmpl en_24 = {"%p points, got them!", "%t points in all!", "With %n more points",
            "a party game! Goo goo!", nullptr};
tmpl en_30 = {"Aim for the strongest ape", "and play on a higher level!", nullptr};
tmpl en_31 = {"Wow, you surprised me!", "But there's more up there!", nullptr};
tmpl en_32 = {"Ooh ooh ooh! We did it!", "Now I'm the strongest ape!", nullptr};
tmpl en_34 = {"%p points! Yeah!", "%t points in all! Yeah!", "With %n more points",
            "a party game! Ooh ooh!", nullptr};
// German.
tmpl de_00 = {game_text<"Nächstes Mal spielen wir">, game_text<"auf einer höheren Stufe!">, nullptr};
tmpl de_01 = {"Jetzt bist du auch", game_text<"ein großer Affe!">, nullptr};
tmpl de_02 = {"Du bist toll! Spiel weiter", "mit kovir!", nullptr};
tmpl de_04 = {"Du hast %p Punkte!", "Das sind %t Punkte in allem!", "Mit %n Punkten mehr",
            "gibt es ein Partyspiel!", nullptr};
tmpl de_10 = {game_text<"Nächstes Mal versuch">, game_text<"eine höhere Stufe!">, nullptr};
tmpl de_11 = {"Jetzt bist du auch", game_text<"ein richtiger großer Affe!">, nullptr};
tmpl de_12 = {"Du bist toll! Spiel ab jetzt,", "so viel du magst!", nullptr};
tmpl de_14 = {"Du hast %p Punkte!", "Zusammen %t Punkte.", "Mit %n Punkten mehr",
            "wartet vielleicht ein Partyspiel.", nullptr};
tmpl de_20 = {"Ich will auf einer", game_text<"höheren Stufe spielen!">, nullptr};
tmpl de_21 = {game_text<"Jetzt gehörst du zu">, game_text<"den großen Affen!">, nullptr};
tmpl de_22 = {"Toll! Spiel bitte", game_text<"für immer mit mir!">, nullptr};
tmpl de_24 = {"%p Punkte, geschafft!", "%t Punkte in allem!", "Mit %n Punkten mehr",
            "ein Partyspiel! Gaga!", nullptr};
tmpl de_30 = {game_text<"Werde der stärkste Affe">, game_text<"auf einer höheren Stufe!">, nullptr};
tmpl de_31 = {game_text<"Wow, du überraschst mich!">, "Aber oben geht es weiter!", nullptr};
tmpl de_32 = {"Uh uh uh! Geschafft!", game_text<"Jetzt bin ich der Stärkste!">, nullptr};
tmpl de_34 = {"%p Punkte! Jawohl!", "%t Punkte in allem! Jawohl!", "Mit %n Punkten mehr",
            "ein Partyspiel! Uh uh!", nullptr};
// French.
tmpl fr_00 = {"La prochaine fois, jouons", game_text<"à un niveau plus élevé !">, nullptr};
tmpl fr_01 = {game_text<"Te voilà toi aussi">, "un grand singe !", nullptr};
tmpl fr_02 = {game_text<"Tu es génial ! Continue">, game_text<"à jouer à kovir !">, nullptr};
tmpl fr_04 = {game_text<"Tu as gagné %p points !">, game_text<"Ça fait %t points en tout !">, "Avec %n points de plus,",
            "tu auras un jeu de groupe !", nullptr};
tmpl fr_10 = {"La prochaine fois, vise", "un niveau encore plus haut !", nullptr};
tmpl fr_11 = {game_text<"Te voilà toi aussi">, "un vrai grand singe !", nullptr};
tmpl fr_12 = {game_text<"Tu es génial ! Désormais,">, "joue autant que tu veux !", nullptr};
tmpl fr_14 = {game_text<"Tu as gagné %p points !">, "%t points en tout.", "Avec %n points de plus,",
            game_text<"un jeu de groupe t'attend peut-être.">, nullptr};
tmpl fr_20 = {game_text<"Je veux jouer à">, game_text<"un niveau plus élevé !">, nullptr};
tmpl fr_21 = {game_text<"Te voilà parmi">, "les grands singes !", nullptr};
tmpl fr_22 = {game_text<"Génial ! Joue avec moi">, "pour toujours !", nullptr};
tmpl fr_24 = {game_text<"%p points, gagnés !">, "%t points en tout !", "Avec %n points de plus,",
            "un jeu de groupe ! Areuh !", nullptr};
tmpl fr_30 = {"Deviens le singe le plus fort", game_text<"à un niveau plus élevé !">, nullptr};
tmpl fr_31 = {game_text<"Ouah, tu m'étonnes !">, game_text<"Mais ça continue là-haut !">, nullptr};
tmpl fr_32 = {game_text<"Ouh ouh ouh ! On a réussi !">, "Je suis le plus fort !", nullptr};
tmpl fr_34 = {"%p points ! Ouais !", "%t points en tout ! Ouais !", "Avec %n points de plus,",
            "un jeu de groupe ! Ouh ouh !", nullptr};
// Spanish.
tmpl es_00 = {game_text<"¡La próxima vez jugamos">, game_text<"en un nivel más alto!">, nullptr};
tmpl es_01 = {game_text<"¡Ahora tú también eres">, "un mono mayor!", nullptr};
tmpl es_02 = {game_text<"¡Eres increíble! ¡Sigue">, "jugando a kovir!", nullptr};
tmpl es_04 = {game_text<"¡Has ganado %p puntos!">, game_text<"¡Son %t puntos en total!">, game_text<"Con %n puntos más">,
            game_text<"¡tendrás un juego de grupo!">, nullptr};
tmpl es_10 = {game_text<"La próxima vez, ¡apunta">, game_text<"a un nivel aún más alto!">, nullptr};
tmpl es_11 = {game_text<"¡Ahora tú también eres">, "un mono mayor de verdad!", nullptr};
tmpl es_12 = {game_text<"¡Eres increíble! Desde ahora,">, game_text<"¡juega todo lo que quieras!">, nullptr};
tmpl es_14 = {game_text<"¡Has ganado %p puntos!">, "%t puntos en total.", game_text<"Con %n puntos más">,
            game_text<"quizá tengas un juego de grupo.">, nullptr};
tmpl es_20 = {game_text<"¡Quiero jugar en">, game_text<"un nivel más alto!">, nullptr};
tmpl es_21 = {game_text<"¡Ahora eres uno de">, "los monos mayores!", nullptr};
tmpl es_22 = {game_text<"¡Increíble! ¡Juega">, "conmigo para siempre!", nullptr};
tmpl es_24 = {game_text<"¡%p puntos, conseguidos!">, game_text<"¡%t puntos en total!">, game_text<"Con %n puntos más">,
            game_text<"¡un juego de grupo! ¡Agú!">, nullptr};
tmpl es_30 = {game_text<"¡Sé el mono más fuerte">, game_text<"en un nivel más alto!">, nullptr};
tmpl es_31 = {game_text<"¡Vaya, me has sorprendido!">, game_text<"¡Pero arriba hay más!">, nullptr};
tmpl es_32 = {game_text<"¡Uh uh uh! ¡Lo logramos!">, game_text<"¡Ahora soy el más fuerte!">, nullptr};
tmpl es_34 = {game_text<"¡%p puntos! ¡Sí!">, game_text<"¡%t puntos en total! ¡Sí!">, game_text<"Con %n puntos más">,
            game_text<"¡un juego de grupo! ¡Uh uh!">, nullptr};
// Italian.
tmpl it_00 = {"La prossima volta giochiamo", game_text<"a un livello più alto!">, nullptr};
tmpl it_01 = {"Ora anche tu sei", "una scimmia grande!", nullptr};
tmpl it_02 = {"Sei fantastico! Continua", "a giocare a kovir!", nullptr};
tmpl it_04 = {"Hai ottenuto %p punti!", "Sono %t punti in tutto!", "Con altri %n punti",
            "avrai un gioco di gruppo!", nullptr};
tmpl it_10 = {"La prossima volta punta", game_text<"a un livello ancora più alto!">, nullptr};
tmpl it_11 = {"Ora anche tu sei", "una vera scimmia grande!", nullptr};
tmpl it_12 = {"Sei fantastica! Da ora in poi", "gioca quanto vuoi!", nullptr};
tmpl it_14 = {"Hai ottenuto %p punti!", "%t punti in tutto.", "Con altri %n punti",
            "forse avrai un gioco di gruppo.", nullptr};
tmpl it_20 = {"Voglio giocare a", game_text<"un livello più alto!">, nullptr};
tmpl it_21 = {"Ora sei una delle", "scimmie grandi!", nullptr};
tmpl it_22 = {"Fantastico! Gioca con me", "per sempre!", nullptr};
tmpl it_24 = {"%p punti, presi!", "%t punti in tutto!", "Con altri %n punti",
            "un gioco di gruppo! Gu gu!", nullptr};
tmpl it_30 = {game_text<"Diventa la scimmia più forte">, game_text<"a un livello più alto!">, nullptr};
tmpl it_31 = {"Wow, mi hai sorpreso!", game_text<"Ma lassù c'è ancora di più!">, nullptr};
tmpl it_32 = {"Uh uh uh! Ce l'abbiamo fatta!", game_text<"Ora sono il più forte!">, nullptr};
tmpl it_34 = {game_text<"%p punti! Sì!">, game_text<"%t punti in tutto! Sì!">, "Con altri %n punti",
            "un gioco di gruppo! Uh uh!", nullptr};

// By language, character and slot (slot 3 is never picked).
const char* const* const ending_text_templates[LANGUAGE_COUNT][4][TEMPLATE_SLOTS] = {
    {{en_00, en_01, en_02, empty, en_04}, {en_10, en_11, en_12, empty, en_14},
     {en_20, en_21, en_22, empty, en_24}, {en_30, en_31, en_32, empty, en_34}},
    {{de_00, de_01, de_02, empty, de_04}, {de_10, de_11, de_12, empty, de_14},
     {de_20, de_21, de_22, empty, de_24}, {de_30, de_31, de_32, empty, de_34}},
    {{fr_00, fr_01, fr_02, empty, fr_04}, {fr_10, fr_11, fr_12, empty, fr_14},
     {fr_20, fr_21, fr_22, empty, fr_24}, {fr_30, fr_31, fr_32, empty, fr_34}},
    {{es_00, es_01, es_02, empty, es_04}, {es_10, es_11, es_12, empty, es_14},
     {es_20, es_21, es_22, empty, es_24}, {es_30, es_31, es_32, empty, es_34}},
    {{it_00, it_01, it_02, empty, it_04}, {it_10, it_11, it_12, empty, it_14},
     {it_20, it_21, it_22, empty, it_24}, {it_30, it_31, it_32, empty, it_34}},
    {{ja_00, ja_01, ja_02, empty, ja_04}, {ja_10, ja_11, ja_12, empty, ja_14},
     {ja_20, ja_21, ja_22, empty, ja_24}, {ja_30, ja_31, ja_32, empty, ja_34}},
};

// The line that counts the points still needed, in each language's
// singular for a count of one (Japanese counts alike).
struct singular_line {
    const char* plural;
    // Replaces the whole line, so the wording may differ in more than the noun, as in the Italian
    // pair. It keeps its %n, which ending_text_color fills in afterwards.
    const char* singular;
};
const singular_line singular_lines[] = {
    {"With %n more points", "With %n more point"},
    {"Mit %n Punkten mehr", "Mit %n Punkt mehr"},
    {"Avec %n points de plus,", "Avec %n point de plus,"},
    {game_text<"Con %n puntos más">, game_text<"Con %n punto más">},
    {"Con altri %n punti", game_text<"Con %n punto in più">},
};

// With n = 1, "With %n more points" becomes "With %n more point"; with any other count, or a line
// not in the list, the same pointer comes back. No text is copied.
const char* counted_line(const char* line, s32 n) {
    if (n != 1) return line;
    for (const singular_line& l : singular_lines)
        if (std::strcmp(line, l.plural) == 0) return l.singular;
    return line;
}

// An index outside the table falls back to 0, the English row. The template choice and the mark-up
// around numbers both come through here, so they agree on the language.
s32 text_language() {
    return language_index >= 0 && language_index < LANGUAGE_COUNT ? language_index : 0;
}

void open_page(s32 style, s32 y) {
    ending_work_area& w = *ending_state.work;
    ending_text_list& l = w.text;
    const s32 lines = l.lines_left < PAGE_LINES ? l.lines_left : PAGE_LINES;
    msgwin desc{};
    desc.x = 320;
    desc.y = s16(y);
    desc.lines = u8(lines);
    desc.style[0] = u8(style);
    msgwin_set_state(TEXT_WINDOW, MSGWIN_OPENING, &desc);
    for (s32 i = 0; i < lines && w.next_line < ENDING_TEXT_LINES; ++i) {
        msgwin_add_text(TEXT_WINDOW, l.line[w.next_line]);
        ++w.next_line;
        --l.lines_left;
    }
}

bool any_pad_pressed_a() {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & PAD_BTN_A) return true;
    return false;
}

} // namespace

void ending_text_facts_get(ending_text_facts* out) {
    const s32 course = mode.course >= 0 && mode.course < 3 ? mode.course : 0;
    // The count "%c" prints is the treasure table's, so the two never disagree.
    *out = {0, 0, 2500, otakara_five(), 0, ending_text_course_words[course]};
    if (ending_text_points_hook) ending_text_points_hook(&out->p, &out->t, &out->n);
}

// With fewer than two players the slot is 4, the talk about points. Otherwise it follows the
// course: 0 gives slot 0, 1 gives slot 1, anything else slot 2. The character indexes the table
// unchecked, so it has to be 0 to 3. The result points into constant data, and out, when given,
// receives the same pointer.
const char* const* ending_text_pick(const ending_text_facts*, const char* const** out) {
    const s32 c = ending_character(mode.current_player);
    const s32 slot = mode.player_count >= 2 ? (mode.course == 0 || mode.course == 1 ? mode.course : 2) : 4;
    const char* const* t = ending_text_templates[text_language()][c][slot];
    if (out) *out = t;
    return t;
}

// Writes the lines one after another into buffer, each with its own terminator, and points
// list->line[n] at the start of each, so the buffer must outlive the list. With t = 120, the
// English "%t points in all." becomes "c/0xff0000/120c/0x000000/ points in all." A null template
// leaves an empty list.
void ending_text_color(const ending_text_facts* f, ending_text_list* list, char* buffer, u32 size,
                       const char* const* tmpl) {
    list->lines_left = 0;
    for (ptr32<char>& l : list->line) l = nullptr;
    u32 at = 0;
    for (s32 n = 0; tmpl && tmpl[n]; ++n) {
        if (n >= ENDING_TEXT_LINES || at + 1 >= size) {
            std::fprintf(stderr, "ending: a talk longer than %d lines or its buffer is cut\n",
                         ENDING_TEXT_LINES);
            break;
        }
        list->line[n] = buffer + at;
        for (const char* s = tmpl[n]; *s && at + 1 < size; ++s) {
            // A % at the very end of a line has no code after it and is copied as it stands.
            if (s[0] != '%' || !s[1]) {
                buffer[at++] = *s;
                continue;
            }
            // Steps onto the code letter; the loop's own ++s then moves past it.
            const char code = *++s;
            s32 value = 0;
            switch (code) {
            case 'm': value = f->m; break;
            case 'b': value = f->b; break;
            case 'c': value = f->c; break;
            case 'n': value = f->n; break;
            case 't': value = f->t; break;
            case 'p': value = f->p; break;
            default: continue; // an unknown code is dropped with its "%"
            }
            // Japanese lines go back to hiragana after the number; the Latin
            // lines of the other languages have no kana mode to return to.
            const char* form = text_language() == JAPANESE ? "c/0xff0000/h/%dc/0x000000/h/"
                                                                     : "c/0xff0000/%dc/0x000000/";
            const s32 w = std::snprintf(buffer + at, size - at, form, value);
            // snprintf returns the length the text wanted, not what fitted. If that passes the
            // end, at stops at size - 1, where the loop ends and the terminator goes: with size
            // 100 and at 90, a result of 27 gives 99, not 117. A negative result adds nothing.
            at = w < 0 ? at : at + u32(w) < size ? at + u32(w) : size - 1;
        }
        buffer[at++] = '\0';
        ++list->lines_left;
    }
}

// The facts come first, since n decides both which pages stay and whether the singular is used.
// The chosen lines are gathered as pointers in kept, and only ending_text_color copies them, with
// the numbers filled in.
void ending_text_build(ending_text_list* list, char* buffer, u32 size) {
    ending_text_facts f;
    ending_text_facts_get(&f);
    const char* const* tmpl = ending_text_pick(&f, nullptr);
    if (!tmpl) {
        ending_text_color(&f, list, buffer, size, tmpl);
        return;
    }
    // Nothing is left to unlock (or it could never be earned): the page
    // that counts down to it goes. A count of one is told in the singular.
    const char* kept[ENDING_TEXT_LINES + 1] = {};
    s32 n = 0;
    // Each pass reads the first line of a pair. With four lines, page 2 reads tmpl[4], the
    // terminator, and the loop ends.
    for (s32 page = 0; tmpl[page * PAGE_LINES]; ++page) {
        const char* const* lines = tmpl + page * PAGE_LINES;
        const s32 count = lines[1] ? PAGE_LINES : 1;
        bool names_n = false;
        for (s32 i = 0; i < count; ++i)
            names_n = names_n || std::strstr(lines[i], "%n");
        for (s32 i = 0; i < count && !(names_n && f.n < 0) && n < ENDING_TEXT_LINES; ++i)
            kept[n++] = counted_line(lines[i], f.n);
        // A single line means lines[1] was the terminator, and the next pass would read beyond it.
        // With three lines, page 1 stops here instead of reading tmpl[4].
        if (count < PAGE_LINES) break;
    }
    // kept has one entry more than the most lines and starts all null, so it ends in the null that
    // ending_text_color looks for.
    ending_text_color(&f, list, buffer, size, kept);
}

// Starts the talk from its first line. The texts are built here once, so later changes to the
// points or the language do not reach the pages still to come. Without a work area it does
// nothing, and mode.timer2 is left alone.
void ending_text_open(s32 style, s32, s32 y) {
    if (!ending_state.work) return;
    ending_work_area& w = *ending_state.work;
    mode.timer2 = PAGE_TICKS;
    w.next_line = 0;
    ending_text_build(&w.text, w.text_buffer, ENDING_TEXT_BYTES);
    if (w.text.lines_left > 0) open_page(style, y);
}

// Returns false while the talk goes on and true once its last page has been closed. The 30 ticks
// are counted by the calls: the 30th brings the timer to 0 and a press in that same tick counts,
// while earlier ones are ignored. Without a work area it answers true at once, so a caller does
// not wait for a talk that cannot come.
bool ending_text_pages(s32 style, s32 y) {
    if (!ending_state.work) return true;
    if (mode.timer2 > 0) --mode.timer2;
    if (mode.timer2 != 0 || !any_pad_pressed_a()) return false;
    mode.timer2 = PAGE_TICKS;
    msgwin_set_state(TEXT_WINDOW, MSGWIN_CLOSING, nullptr);
    if (ending_state.work->text.lines_left > 0) {
        open_page(style, y);
        return false;
    }
    return true;
}
