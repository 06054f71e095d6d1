#include "bitmaps/bitmap_bt.h"

#include "bitmaps/bitmap_art.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr u32 BT_WHITE = 0xffffffff;
constexpr u32 BT_INK = 0xff101018;

enum bt_plate_style : u8 {
    CALL,     // a call-out: large yellow letters with a dark edge, no box
    LOW_CALL, // a baseball call-out in the bottom middle: narrow enough to
              // stay clear of the status board's tags on its right
    TITLE,    // white letters on a blue box
    PLATE,    // small white letters on a box of the entry's colour
    TAG,      // a plate narrow enough to stand beside a column of score digits
    LABEL,    // a team's plate of the line score: narrow enough to keep clear of
              // the count board's letters, which stand left of it
    NAME,     // white letters with a dark edge
    SIDE,     // a side call-out's word: a name set to land on the call-out's box
    VERDICT   // large white letters on a red box
};

struct bt_plate_text {
    u32 index;
    bt_plate_style style;
    u32 colour; // the box of PLATE
    // UTF-8: English, German, French, Spanish, Italian, Japanese; null: English.
    const char* words[6];
};

u32 bt_text_size(bt_plate_style style) {
    switch (style) {
    case CALL:
    case LOW_CALL:
        return 40;
    case TITLE:
        return 30;
    case PLATE:
        return 18;
    case LABEL:
        return 14;
    case TAG:
        return 13;
    case NAME:
    case SIDE:
        return 24;
    default:
        return 36;
    }
}

// Letters with a dark edge two texels wide.
void bt_edged_text(art_canvas& c, u32 size, s32 x, s32 baseline, const std::u32string& text,
                   u32 argb) {
    for (s32 dy = -2; dy <= 2; dy += 2)
        for (s32 dx = -2; dx <= 2; dx += 2)
            if (dx || dy) art_text(c, ART_SANS_BOLD, size, x + dx, baseline + dy, text, BT_INK);
    art_text(c, ART_SANS_BOLD, size, x, baseline, text, argb);
}

// The side call-out's box (picture 59) is 200 wide and stands at y 410; its
// word is drawn centred on a height of each language's own (394 in English,
// German and Japanese, 410 in French, 428 in Spanish and Italian). The word's
// picture sets the letters that much lower or higher than its middle, so
// that in every language they land on the box, and keeps them within it.
constexpr s32 BT_SIDE_BOX_Y = 410, BT_SIDE_WORD_ROOM = 176;
constexpr s32 bt_side_word_y[6] = {394, 394, 410, 428, 428, 394};
// The baseball call-outs stand in the middle at x 320 while the status
// board's tags stand from x 455: their letters keep within 216 (the picture
// within 240, to x 440).
constexpr s32 BT_LOW_CALL_ROOM = 216;
// The set results' doubles tags stand in pairs, the right pair from x 468
// leftward toward the right column's units digit, which ends at x 426: a tag's
// letters keep within 30 (the tag within 38), so that "COM" stays 6 clear.
constexpr s32 BT_TAG_ROOM = 30;

art_canvas bt_text_plate(const bt_plate_text& p, s32 column) {
    const char* word = p.words[column] ? p.words[column] : p.words[0];
    const std::u32string text = art_utf8(word);
    // Long words get smaller letters: a plate stays within a 512-texel texture.
    const s32 room = p.style == SIDE       ? BT_SIDE_WORD_ROOM
                     : p.style == LOW_CALL ? BT_LOW_CALL_ROOM
                     : p.style == TAG      ? BT_TAG_ROOM
                                           : 480;
    u32 size = bt_text_size(p.style);
    s32 w = art_text_width(ART_SANS_BOLD, size, text);
    while (w > room && size > 12) {
        size -= 2;
        w = art_text_width(ART_SANS_BOLD, size, text);
    }
    const s32 shift = p.style == SIDE ? BT_SIDE_BOX_Y - bt_side_word_y[column] : 0;
    const s32 pad = p.style == LABEL ? 3 : p.style == TAG ? 4 : p.style == PLATE ? 8 : 12;
    const s32 width = w + 2 * pad, height = s32(size) * 3 / 2 + 4 + 2 * std::abs(shift);
    art_canvas c(u32(width), u32(height), 0);
    const s32 baseline = height / 2 + s32(size) * 2 / 5 + shift;
    switch (p.style) {
    case TITLE:
        c.frame(0, 0, width, height, 3, 0xfff0f0ff, 0);
        c.gradient(3, 3, width - 6, height - 6, 0xff3050c0, 0xff182868);
        art_text(c, ART_SANS_BOLD, size, pad, baseline, text, BT_WHITE);
        break;
    case VERDICT:
        c.frame(0, 0, width, height, 3, 0xfffff0c0, 0);
        c.gradient(3, 3, width - 6, height - 6, 0xffd03828, 0xff701810);
        art_text(c, ART_SANS_BOLD, size, pad, baseline, text, BT_WHITE);
        break;
    case PLATE:
    case TAG:
    case LABEL:
        c.frame(0, 0, width, height, 2, 0xfff8f8f8, p.colour);
        art_text(c, ART_SANS_BOLD, size, pad, baseline, text, BT_WHITE);
        break;
    case CALL:
    case LOW_CALL:
        bt_edged_text(c, size, pad, baseline, text, 0xffffe040);
        break;
    default:
        bt_edged_text(c, size, pad, baseline, text, BT_WHITE);
        break;
    }
    return c;
}

// A digit (or a short mark) in a box of its own size.
art_canvas bt_digit(const std::string& digits, u32 size, u32 argb, s32 width = 0) {
    const std::u32string text = art_utf8(digits);
    const s32 w = width ? width : s32(size) * 3 / 4;
    const s32 h = s32(size) * 5 / 4;
    art_canvas c(u32(w), u32(h), 0);
    const s32 tw = art_text_width(ART_SANS_BOLD, size, text);
    bt_edged_text(c, size, (w - tw) / 2, h * 4 / 5, text, argb);
    return c;
}

art_canvas bt_box(u32 w, u32 h, u32 edge, u32 top, u32 bottom) {
    art_canvas c(w, h, 0);
    c.frame(0, 0, s32(w), s32(h), 3, edge, 0);
    c.gradient(3, 3, s32(w) - 6, s32(h) - 6, top, bottom);
    return c;
}

art_canvas bt_lamp(u32 colour) {
    art_canvas c(24, 24, 0);
    c.disc(12, 12, 11.5f, BT_INK);
    c.disc(12, 12, 9.5f, colour);
    c.disc(9, 9, 3.5f, 0x80ffffff);
    return c;
}

// A face: a coloured disc with the character's initial.
art_canvas bt_face(u32 colour, u32 letter) {
    art_canvas c(48, 48, 0);
    c.disc(24, 24, 23.5f, BT_INK);
    c.disc(24, 24, 21.5f, colour);
    art_glyph_in_cell(c, ART_SANS_BOLD, 26, 0, 2, 48, 48, letter, BT_WHITE);
    return c;
}

// The bases seen from above; bit n of the runners fills base n + 1.
art_canvas bt_bases(u32 runners) {
    art_canvas c(48, 40, 0);
    const f32 at[3][2] = {{38, 22}, {24, 10}, {10, 22}};
    for (u32 b = 0; b < 3; ++b) {
        const bool on = (runners >> b & 1) != 0;
        for (s32 dy = -7; dy <= 7; ++dy)
            for (s32 dx = -7; dx <= 7; ++dx) {
                const s32 d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
                if (d <= 7)
                    c.put(s32(at[b][0]) + dx, s32(at[b][1]) + dy,
                          d >= 6 ? BT_INK
                          : on   ? 0xffffd030
                                 : 0xff505868);
            }
    }
    // Home plate.
    c.fill(21, 31, 7, 7, BT_WHITE);
    return c;
}

// The field map: a fan of grass with the diamond at its point, the point
// 108 units below the centre at scale 1 (the map is 240 units square).
art_canvas bt_field() {
    art_canvas c(240, 240, 0);
    const f32 hx = 120, hy = 120 + 108;
    for (s32 y = 0; y < 240; ++y)
        for (s32 x = 0; x < 240; ++x) {
            const f32 dx = f32(x) - hx, dy = hy - f32(y);
            if (dy < 0 || dx > dy || -dx > dy) continue;
            const f32 r2 = dx * dx + dy * dy;
            if (r2 > 215.0f * 215.0f) continue;
            const bool infield = dx * dx + (dy - 40) * (dy - 40) < 42.0f * 42.0f;
            c.put(x, y, infield ? 0xffb08050 : ((x / 12 + y / 12) % 2 ? 0xff2f8f3f : 0xff3a9a48));
        }
    return c;
}

art_canvas bt_marker(u32 colour, bool bar) {
    art_canvas c(bar ? 20 : 14, bar ? 8 : 14, 0);
    if (bar) {
        c.frame(0, 0, 20, 8, 1, BT_INK, colour);
    } else {
        c.disc(7, 7, 6.5f, BT_INK);
        c.disc(7, 7, 5.0f, colour);
    }
    return c;
}

art_canvas bt_arrow(bool up) {
    art_canvas c(20, 16, 0);
    for (s32 y = 0; y < 16; ++y) {
        const s32 row = up ? y : 15 - y;
        const s32 half = row * 10 / 16;
        for (s32 x = 10 - half; x <= 9 + half; ++x)
            c.put(x, y, 0xffffe040);
    }
    return c;
}

art_canvas bt_icon(u32 letter, u32 colour) {
    art_canvas c(40, 40, 0);
    c.disc(20, 20, 19.5f, BT_INK);
    c.disc(20, 20, 17.5f, colour);
    art_glyph_in_cell(c, ART_SANS_BOLD, 22, 0, 2, 40, 40, letter, BT_WHITE);
    return c;
}

// The band that step 27 stretches across the screen.
art_canvas bt_band() {
    art_canvas c(8, 32, 0);
    c.gradient(0, 0, 8, 32, 0xe0ffffff, 0xe0a0c0ff);
    return c;
}

// The picture as an 8-bit paletted texture: the 256 most used colours
// (grouped by their top four bits a channel) and every texel at its nearest.
// A group of a hundred plates then loads in about a megabyte.
tpl_image bt_paletted(const art_canvas& c) {
    tpl_image img = art_to_tpl(c);
    std::vector<u32>& texels = img.levels[0];
    auto key_of = [](u32 t) {
        return (t >> 4 & 0xf) << 12 | (t >> 12 & 0xf) << 8 | (t >> 20 & 0xf) << 4 | (t >> 28 & 0xf);
    };
    struct bucket {
        u64 r = 0, g = 0, b = 0, a = 0, n = 0;
    };
    // The tables span every key but a plate touches a few hundred: they are
    // kept between plates and only the touched entries are put back, rather
    // than clearing megabytes for each of hundreds of small plates.
    thread_local std::vector<bucket> buckets(1 << 16);
    thread_local std::vector<s16> nearest(1 << 16, -1);
    std::vector<u32> touched;
    for (u32 t : texels) {
        const u32 key = key_of(t);
        bucket& k = buckets[key];
        if (k.n == 0) touched.push_back(key);
        k.r += t & 0xff;
        k.g += t >> 8 & 0xff;
        k.b += t >> 16 & 0xff;
        k.a += t >> 24 & 0xff;
        ++k.n;
    }
    std::sort(touched.begin(), touched.end());
    std::vector<u32> used = touched;
    std::stable_sort(used.begin(), used.end(),
                     [&](u32 x, u32 y) { return buckets[x].n > buckets[y].n; });
    if (used.size() > 256) used.resize(256);
    img.palette.clear();
    for (u32 k : used) {
        const bucket& b = buckets[k];
        img.palette.push_back(u32(b.r / b.n) | u32(b.g / b.n) << 8 | u32(b.b / b.n) << 16 |
                              u32(b.a / b.n) << 24);
    }
    for (u32& t : texels) {
        const u32 k = key_of(t);
        if (nearest[k] < 0) {
            s64 best = -1;
            for (size_t i = 0; i < img.palette.size(); ++i) {
                const u32 p = img.palette[i];
                s64 d = 0;
                for (u32 shift = 0; shift < 32; shift += 8) {
                    const s64 e = s64(t >> shift & 0xff) - s64(p >> shift & 0xff);
                    d += e * e;
                }
                if (best < 0 || d < best) {
                    best = d;
                    nearest[k] = s16(i);
                }
            }
        }
        t = u32(nearest[k]);
    }
    for (u32 k : touched) {
        buckets[k] = bucket{};
        nearest[k] = -1;
    }
    img.format = 31;
    return img;
}

// The pictures of a group by index; a 0 x 0 canvas is no picture.
typedef std::vector<art_canvas> bt_pictures;

void bt_put(bt_pictures& pictures, u32 index, const art_canvas& c) {
    pictures[index] = c;
}

void bt_put_texts(bt_pictures& pictures, const bt_plate_text* texts, size_t count, s32 column) {
    for (size_t i = 0; i < count; ++i)
        bt_put(pictures, texts[i].index, bt_text_plate(texts[i], column));
}

std::vector<u8> bt_tpl(const bt_pictures& pictures) {
    std::vector<tpl_image> images;
    for (const art_canvas& c : pictures)
        images.push_back(c.width ? bt_paletted(c) : tpl_image{.empty = true});
    return tpl_build(images);
}

constexpr u32 BT_BLUE = 0xff2850b0, BT_RED = 0xffb03028, BT_GREEN = 0xff28905a,
              BT_GREY = 0xff505866, BT_GOLD = 0xffa07818;
const u32 bt_pad_colours[4] = {BT_RED, BT_BLUE, BT_GREEN, BT_GOLD};

// Our characters' names, the same in every language.
const char* const bt_character_names[6] = {"RIKO", "TAMBA", "PIPO", "GURU", "NELL", "OSKA"};

const bt_plate_text bt_tennis_texts[] = {
    {0, NAME, 0, {"1P"}},
    {1, NAME, 0, {"2P"}},
    {2, NAME, 0, {"3P"}},
    {3, NAME, 0, {"4P"}},
    {4,
     TITLE,
     0,
     {"FIRST MATCH", "ERSTES SPIEL", "PREMIER MATCH", "PRIMER PARTIDO", "PRIMA PARTITA",
      "第1試合"}},
    {6,
     TITLE,
     0,
     {"CHAMPIONSHIP", "MEISTERSCHAFT", "CHAMPIONNAT", "CAMPEONATO", "CAMPIONATO", "選手権"}},
    {7, NAME, 0, {"&"}},
    {9, NAME, 0, {"COM"}},
    {10, NAME, 0, {"COM 2"}},
    {11, NAME, 0, {"COM 1"}},
    {12, TITLE, 0, {"FINAL MATCH", "FINALE", "FINALE", "FINAL", "FINALE", "決勝戦"}},
    {27, NAME, 0, {"WINS!", "GEWINNT!", "GAGNE !", "¡GANA!", "VINCE!", "の勝ち！"}},
    {29, TITLE, 0, {"GAME", "SPIEL", "JEU", "JUEGO", "GIOCO", "ゲーム"}},
    {30, CALL, 0, {"NET!", "NETZ!", "FILET !", "¡RED!", "RETE!", "ネット！"}},
    {31,
     CALL,
     0,
     {"DOUBLE FAULT!", "DOPPELFEHLER!", "DOUBLE FAUTE !", "¡DOBLE FALTA!", "DOPPIO FALLO!",
      "ダブルフォルト！"}},
    {42, NAME, 0, {"-"}},
    {43, TAG, BT_RED, {"1P"}},
    {44, TAG, BT_BLUE, {"2P"}},
    {45, TAG, BT_GREEN, {"3P"}},
    {46, TAG, BT_GOLD, {"4P"}},
    {47, TAG, BT_GREY, {"COM"}},
    {48, CALL, 0, {"ACE!", "ASS!", "AS !", "¡ACE!", "ACE!", "エース！"}},
    {49, CALL, 0, {"OUT!", "AUS!", "DEHORS !", "¡FUERA!", "FUORI!", "アウト！"}},
    {50, CALL, 0, {"FAULT!", "FEHLER!", "FAUTE !", "¡FALTA!", "FALLO!", "フォルト！"}},
    {51,
     CALL,
     0,
     {"NICE SHOT!", "SCHÖNER SCHLAG!", "BEAU COUP !", "¡BUEN GOLPE!", "BEL COLPO!",
      "ナイスショット！"}},
    {52, PLATE, BT_RED, {"1P"}},
    {53, PLATE, BT_BLUE, {"2P"}},
    {54, PLATE, BT_GREEN, {"3P"}},
    {55, PLATE, BT_GOLD, {"4P"}},
    {56, PLATE, BT_GREY, {"COM"}},
    {57, PLATE, BT_GREY, {"COM 1"}},
    {58, PLATE, BT_GREY, {"COM 2"}},
    {60,
     CALL,
     0,
     {"GAME AND SET!", "SPIEL UND SATZ!", "JEU ET SET !", "¡JUEGO Y SET!", "GIOCO E SET!",
      "ゲームアンドセット！"}},
    {71, NAME, 0, {"AD", "V", "AV", "V", "V"}},
    {73, CALL, 0, {"SET!", "SATZ!", "SET !", "¡SET!", "SET!", "セット！"}},
    {74, CALL, 0, {"PLAY!", "LOS!", "JOUEZ !", "¡A JUGAR!", "GIOCA!", "プレイ！"}},
    {88, TITLE, 0, {"CHAMPION", "MEISTER", "CHAMPION", "CAMPEÓN", "CAMPIONE", "優勝"}},
    {89, TITLE, 0, {"ROUND 1", "RUNDE 1", "TOUR 1", "RONDA 1", "TURNO 1", "1回戦"}},
    {90, TITLE, 0, {"GO!", "LOS!", "PARTEZ !", "¡YA!", "VIA!", "スタート！"}},
    {91, TITLE, 0, {"SEMIFINAL", "HALBFINALE", "DEMI-FINALE", "SEMIFINAL", "SEMIFINALE", "準決勝"}},
    {92, TITLE, 0, {"FINAL", "FINALE", "FINALE", "FINAL", "FINALE", "決勝"}},
    {93, CALL, 0, {"TOURNAMENT", "TURNIER", "TOURNOI", "TORNEO", "TORNEO", "トーナメント"}},
    {95,
     SIDE,
     0,
     {"TIME OUT", "AUSZEIT", "TEMPS MORT", "TIEMPO MUERTO", "TIME OUT", "タイムアウト"}},
    {96, SIDE, 0, {"SERVICE", "AUFSCHLAG", "SERVICE", "SAQUE", "SERVIZIO", "サービス"}},
    {97, SIDE, 0, {"ADVANTAGE", "VORTEIL", "AVANTAGE", "VENTAJA", "VANTAGGIO", "アドバンテージ"}},
    {98,
     SIDE,
     0,
     {"CHANGE ENDS", "SEITENWECHSEL", "CHANGEMENT", "CAMBIO", "CAMBIO CAMPO", "チェンジコート"}},
    {100, TITLE, 0, {"DEUCE", "EINSTAND", "ÉGALITÉ", "IGUALES", "PARITÀ", "デュース"}},
    {101,
     PLATE,
     BT_RED,
     {"TIE BREAK", "TIEBREAK", "JEU DÉCISIF", "MUERTE SÚBITA", "TIE BREAK", "タイブレーク"}},
};

const bt_plate_text bt_bbl_texts[] = {
    {0,
     NAME,
     0,
     {"GOOD GAME!", "GUTES SPIEL!", "BEAU MATCH !", "¡BUEN PARTIDO!", "BELLA PARTITA!",
      "ナイスゲーム！"}},
    {1, LOW_CALL, 0, {"SINGLE!", "EINFACH!", "SIMPLE !", "¡SENCILLO!", "SINGOLO!", "ヒット！"}},
    {2, LOW_CALL, 0, {"DOUBLE!", "ZWEIFACH!", "DOUBLE !", "¡DOBLE!", "DOPPIO!", "ツーベース！"}},
    {3, LOW_CALL, 0, {"TRIPLE!", "DREIFACH!", "TRIPLE !", "¡TRIPLE!", "TRIPLO!", "スリーベース！"}},
    {4,
     LOW_CALL,
     0,
     {"WALK!", "FREILAUF!", "BUT SUR BALLES !", "¡BASE POR BOLAS!", "BASE SU BALLE!",
      "フォアボール！"}},
    // Japanese turns the game-set call-out into this word.
    {6, CALL, 0, {"THE END", nullptr, nullptr, nullptr, nullptr, "試合終了"}},
    {7, VERDICT, 0, {"COM"}},
    {8, VERDICT, 0, {"DRAW", "UNENTSCHIEDEN", "MATCH NUL", "EMPATE", "PAREGGIO", "引き分け"}},
    {9,
     CALL,
     0,
     {"GAME SET!", "SPIELENDE!", "FIN DU MATCH !", "¡FIN DEL PARTIDO!", "FINE PARTITA!",
      "ゲームセット！"}},
    {12, TAG, BT_RED, {"1P"}},
    {13, TAG, BT_BLUE, {"2P"}},
    {28, TAG, BT_GREY, {"COM"}},
    {68, NAME, 0, {"-"}},
    {69, LABEL, BT_RED, {"1P"}},
    {70, LABEL, BT_BLUE, {"2P"}},
    {73, LABEL, BT_GREY, {"COM"}},
    {79,
     CALL,
     0,
     {"PLAY BALL!", "SPIEL LOS!", "AU JEU !", "¡A JUGAR!", "SI GIOCA!", "プレイボール！"}},
    {80, CALL, 0, {"VS"}},
    {91, NAME, 0, {"X"}},
    {104, NAME, 0, {"-"}},
    {106, TITLE, 0, {"ROUND 1", "RUNDE 1", "TOUR 1", "RONDA 1", "TURNO 1", "1回戦"}},
    {107, TITLE, 0, {"ROUND 2", "RUNDE 2", "TOUR 2", "RONDA 2", "TURNO 2", "2回戦"}},
    {108,
     TITLE,
     0,
     {"SEMIFINAL", "HALBFINALE", "DEMI-FINALE", "SEMIFINAL", "SEMIFINALE", "準決勝"}},
    {109, TITLE, 0, {"FINAL", "FINALE", "FINALE", "FINAL", "FINALE", "決勝"}},
    {110,
     TITLE,
     0,
     {"EXHIBITION", "FREUNDSCHAFT", "EXHIBITION", "EXHIBICIÓN", "ESIBIZIONE", "エキシビション"}},
    {111, TITLE, 0, {"TOURNAMENT", "TURNIER", "TOURNOI", "TORNEO", "TORNEO", "トーナメント"}},
    {112, TITLE, 0, {"RESULT", "ERGEBNIS", "RÉSULTAT", "RESULTADO", "RISULTATO", "結果"}},
    {113, VERDICT, 0, {"1P"}},
    {114, VERDICT, 0, {"2P"}},
    {116, VERDICT, 0, {"WINS!", "GEWINNT!", "GAGNE !", "¡GANA!", "VINCE!", "の勝ち！"}},
    {118, CALL, 0, {"BALL", "BALL", "BALLE", "BOLA", "BALL", "ボール"}},
    {119, VERDICT, 0, {"DEFEAT", "NIEDERLAGE", "DÉFAITE", "DERROTA", "SCONFITTA", "負け"}},
    {121, CALL, 0, {"CHANGE!", "WECHSEL!", "CHANGEMENT !", "¡CAMBIO!", "CAMBIO!", "チェンジ！"}},
    {122,
     LOW_CALL,
     0,
     {"HOME RUN!", "HOMERUN!", "CIRCUIT !", "¡JONRÓN!", "FUORICAMPO!", "ホームラン！"}},
    // Japanese's picture of four balls.
    {123, LOW_CALL, 0, {"WALK!", nullptr, nullptr, nullptr, nullptr, "フォアボール！"}},
    {124,
     LOW_CALL,
     0,
     {"WHEEL CHANCE!", "GLÜCKSRAD!", "LA ROUE !", "¡RULETA!", "LA RUOTA!", "ルーレットチャンス！"}},
    {125, VERDICT, 0, {"VICTORY", "SIEG", "VICTOIRE", "VICTORIA", "VITTORIA", "勝利"}},
    {126, CALL, 0, {"OUT!", "AUS!", "RETRAIT !", "¡OUT!", "ELIMINATO!", "アウト！"}},
    {136, CALL, 0, {"STRIKE!", "STRIKE!", "PRISE !", "¡STRIKE!", "STRIKE!", "ストライク！"}},
};

// The inning's word on the status board, one for each language column.
const char* const bt_inning_words[6] = {"INNING", "INNING", "MANCHE", "ENTRADA", "INNING", "回"};

// The status board's inning, as the board places it: the tag's centre at
// y 340 and x 560 beside one digit or 552 beside two, the units digit (24
// high, 18 x 30) centred at (518, 324), the half's arrow (20 x 16) at
// (582, 350). The tag's box stands right of the digits and above the arrow,
// the same on the screen for either centre, so neither covers a letter.
constexpr s32 BT_INNING_ONE_DIGIT_X = 560, BT_INNING_TWO_DIGITS_X = 552, BT_INNING_Y = 340;
constexpr s32 BT_INNING_BOX_LEFT = 530, BT_INNING_BOX_RIGHT = 614, BT_INNING_BOX_TOP = 315,
              BT_INNING_BOX_BOTTOM = 340;

art_canvas bt_inning_tag(s32 column, s32 centre_x) {
    const s32 w = 2 * (BT_INNING_BOX_RIGHT - centre_x);
    const s32 h = 2 * (BT_INNING_Y - BT_INNING_BOX_TOP);
    art_canvas c(u32(w), u32(h), 0);
    const s32 left = BT_INNING_BOX_LEFT - (centre_x - w / 2);
    const s32 box_w = BT_INNING_BOX_RIGHT - BT_INNING_BOX_LEFT,
              box_h = BT_INNING_BOX_BOTTOM - BT_INNING_BOX_TOP;
    c.frame(left, 0, box_w, box_h, 2, 0xfff8f8f8, BT_GREY);
    const std::u32string word = art_utf8(bt_inning_words[column]);
    u32 size = 16;
    while (size > 9 && art_text_width(ART_SANS_BOLD, size, word) > box_w - 8)
        --size;
    const s32 tw = art_text_width(ART_SANS_BOLD, size, word);
    art_text(c, ART_SANS_BOLD, size, left + (box_w - tw) / 2, box_h / 2 + s32(size) * 2 / 5, word,
             BT_WHITE);
    return c;
}

// Japanese's inning word, as its board places it: the picture's centre at
// (552, 352), the units digit centred at (534, 316) and the arrow at (592,
// 340); the word stands right of the digit, before the arrow.
art_canvas bt_inning_kanji() {
    art_canvas c(48, 104, 0);
    bt_edged_text(c, 22, 20, 26, art_utf8(bt_inning_words[5]), BT_WHITE);
    return c;
}

} // namespace

std::vector<art_canvas> bitmap_tennis_pictures(s32 column) {
    bt_pictures images(BITMAP_TENNIS_ENTRIES, art_canvas(0, 0));
    bt_put_texts(images, bt_tennis_texts, std::size(bt_tennis_texts), column);
    static const u32 match_names[5] = {5, 26, 8, 13, 24};
    static const u32 intro_names[5] = {75, 83, 76, 77, 82};
    for (u32 c = 0; c < 5; ++c) {
        const bt_plate_text name{0, NAME, 0, {bt_character_names[c]}};
        bt_put(images, match_names[c], bt_text_plate(name, 0));
        bt_put(images, intro_names[c], bt_text_plate(name, 0));
    }
    for (u32 d = 0; d < 10; ++d) {
        const std::string n(1, char('0' + d));
        bt_put(images, 14 + d, bt_digit(n, 22, BT_WHITE));
        bt_put(images, 32 + d, bt_digit(n, 28, BT_WHITE));
        // The points' "1" is narrow.
        bt_put(images, 61 + d, bt_digit(n, 44, BT_WHITE, d == 1 ? 20 : 0));
    }
    for (u32 n = 0; n < 4; ++n) {
        art_canvas c(36, 36, 0);
        c.disc(18, 18, 17.5f, BT_INK);
        c.disc(18, 18, 15.5f, 0xff2850b0);
        art_glyph_in_cell(c, ART_SANS_BOLD, 22, 0, 2, 36, 36, '0' + n, BT_WHITE);
        bt_put(images, 84 + n, c);
    }
    bt_put(images, 59, bt_box(200, 36, 0xffe0e0e0, 0xd0202840, 0xd0101420));
    bt_put(images, 72, bt_box(96, 64, 0xfff0f0f0, 0xe0203060, 0xe0101830));
    for (u32 i = 0; i < 4; ++i)
        bt_put(images, 78 + i,
               bt_box(200, 48, 0xfff0f0f0, bt_pad_colours[i] | 0xff000000, 0xe0101010));
    bt_put(images, 94, bt_box(400, 128, 0xfff0f0f0, 0xd0203060, 0xd0101830));
    bt_put(images, 99, bt_box(360, 72, 0xfff0f0f0, 0xd0203060, 0xd0101830));
    bt_put(images, 102, bt_band());
    return images;
}

std::vector<u8> bitmap_tennis_tpl(s32 column) {
    return bt_tpl(bitmap_tennis_pictures(column));
}

std::vector<art_canvas> bitmap_bbl_pictures(s32 column) {
    bt_pictures images(BITMAP_BBL_ENTRIES, art_canvas(0, 0));
    bt_put_texts(images, bt_bbl_texts, std::size(bt_bbl_texts), column);
    static const u32 batter_names[6] = {14, 45, 15, 30, 29, 44};
    static const u32 faces[6] = {71, 77, 72, 74, 75, 76};
    static const u32 face_colours[6] = {0xffd06030, 0xff3060d0, 0xff30a050,
                                        0xffa040b0, 0xffc0a020, 0xff208090};
    for (u32 c = 0; c < 6; ++c) {
        const bt_plate_text name{0, NAME, 0, {bt_character_names[c]}};
        bt_put(images, batter_names[c], bt_text_plate(name, 0));
        bt_put(images, faces[c], bt_face(face_colours[c], u32(bt_character_names[c][0])));
    }
    for (u32 d = 0; d < 10; ++d) {
        const std::string n(1, char('0' + d));
        bt_put(images, 32 + d, bt_digit(n, 24, BT_WHITE));
        bt_put(images, 58 + d, bt_digit(n, 40, BT_WHITE));
        bt_put(images, 81 + d, bt_digit(n, 20, BT_WHITE));
    }
    for (u32 i = 1; i <= 12; ++i)
        bt_put(images, 91 + i, bt_digit(std::to_string(i), 16, 0xffffe080, i >= 10 ? 24 : 0));
    bt_put(images, 5, bt_arrow(false));
    bt_put(images, 105, bt_arrow(true));
    bt_put(images, 42, bt_arrow(true));
    bt_put(images, 43, bt_arrow(false));
    bt_put(images, 16, bt_box(150, 80, 0xfff0f0f0, 0xd0203060, 0xd0101830));
    for (u32 r = 0; r <= 8; ++r)
        bt_put(images, 18 + r, bt_bases(r));
    // The count board's labels: a column of three letters (balls on top
    // in English, strikes on top in the other order).
    for (u32 i : {27u, 54u}) {
        art_canvas c(24, 96, 0);
        const char* rows = i == 27 ? "BSO" : "SBO";
        for (u32 r = 0; r < 3; ++r)
            art_glyph_in_cell(c, ART_SANS_BOLD, 20, 0, s32(r) * 32, 24, 32, u32(rows[r]), BT_WHITE);
        bt_put(images, i, c);
    }
    bt_put(images, 47, bt_field());
    bt_put(images, 49, bt_marker(BT_WHITE, false));
    bt_put(images, 53, bt_marker(0xffffd030, false));
    bt_put(images, 51, bt_marker(0xffff8020, true));
    bt_put(images, 55, bt_lamp(0xff40d060));
    bt_put(images, 56, bt_lamp(0xffffd030));
    bt_put(images, 57, bt_lamp(0xffe03030));
    bt_put(images, 78, bt_box(120, 48, 0xfff0f0f0, 0xd0203060, 0xd0101830));
    // Wide enough for the text lines fitted to 432 from x 144 (to x 576).
    bt_put(images, 127, bt_box(528, 96, 0xfff0f0f0, 0xe0203060, 0xe0101830));
    static const struct {
        u32 index, letter, colour;
    } icons[7] = {{128, '1', 0xff7e421f}, {129, '7', 0xffc0a010}, {130, 'C', 0xff19a871},
                  {131, 'H', 0xffe2193e}, {132, 'L', 0xff962897}, {133, 'O', 0xff303030},
                  {134, 'R', 0xff3761e2}};
    for (const auto& i : icons)
        bt_put(images, i.index, bt_icon(i.letter, i.colour));
    bt_put(images, 135, bt_box(512, 120, 0xfff0f0f0, 0xd0183020, 0xd0081810));
    // The inning's word: beside one or two digits, and Japanese's.
    bt_put(images, 11, bt_inning_tag(column, BT_INNING_ONE_DIGIT_X));
    bt_put(images, 10, bt_inning_tag(column, BT_INNING_TWO_DIGITS_X));
    bt_put(images, 31, bt_inning_kanji());
    return images;
}

std::vector<u8> bitmap_bbl_tpl(s32 column) {
    return bt_tpl(bitmap_bbl_pictures(column));
}
