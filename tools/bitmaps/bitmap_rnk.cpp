#include "bitmaps/bitmap_rnk.h"

#include "bitmaps/bitmap_art.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"

#include <cmath>
#include <string>

namespace {

constexpr u32 WHITE = 0xffffffff;
// The player colours of the screens.
const u32 player_colours[4] = {0xffff0000, 0xff2c65ff, 0xfffbff2c, 0xff2cff57};
// The characters' own colours for their faces.
const u32 face_colours[4] = {0xffd08040, 0xffe0a0c0, 0xff80c060, 0xff9070d0};
// The boards' names, the challenge boards' runs as the names table calls
// them: the three courses, the master run and the Ultimate course.
constexpr s32 board_runs[5] = {GAME_RUN_BEGINNER, GAME_RUN_ADVANCED, GAME_RUN_EXPERT,
                               GAME_RUN_MASTER, GAME_RUN_ULTIMATE};

// The column headings of the boards and the name entry, in the language
// files' order (as the game's text engine writes them): the left column's
// six cells and the right column's four. The player cell is narrow: Italian
// shortens its word there as its score sheets do. Golf's IN and OUT (the back and
// front nine) are the game's own words in the European languages.
const char* const heading_words[BMP_RNK_COLUMNS][6] = {
    {"RANK", "NAME", "TOTAL", "SCORE", "FLOOR", "PLAYER"},
    {"RANG", "NAME", "GESAMT", "PUNKTE", "ETAGE", "SPIELER"},
    {"RANG", "NOM", "TOTAL", "SCORE", game_text<"ÉTAGE">, "JOUEUR"},
    {"PUESTO", "NOMBRE", "TOTAL", "PUNTOS", "PISO", "JUGADOR"},
    {"POSTO", "NOME", "TOTALE", "PUNTI", "PIANO", "GIOC."},
    {game_text<"じゅんい">, game_text<"なまえ">, game_text<"ごうけい">, game_text<"スコア">,
     game_text<"フロア">, game_text<"プレイヤー">},
};
const char* const heading_words_right[BMP_RNK_COLUMNS][4] = {
    {"TIME", "IN", "OUT", "STAGES"},
    {"ZEIT", "IN", "OUT", "LEVEL"},
    {"TEMPS", "IN", "OUT", "NIVEAUX"},
    {"TIEMPO", "IN", "OUT", "NIVELES"},
    {"TEMPO", "IN", "OUT", "LIVELLI"},
    {game_text<"タイム">, game_text<"イン">, game_text<"アウト">, game_text<"ステージ">},
};
// The extra row's label of the race boards, in two lines.
const char* const best_lap_words[BMP_RNK_COLUMNS][2] = {
    {"BEST", "LAP"},      {"BESTE", "RUNDE"},  {"MEILLEUR", "TOUR"},
    {"MEJOR", "VUELTA"}, {"MIGLIOR", "GIRO"}, {game_text<"ベスト">, game_text<"ラップ">},
};

// The attract board's header before the course's name.
const char* const course_words[BMP_RNK_COLUMNS] = {"COURSE", "STUFE", "NIVEAU",
                                                   "NIVEL",  "LIVELLO", game_text<"コース">};

// The largest pixel height up to px at which a word is at most max_w wide.
u32 fitted_px(art_face face, u32 px, s32 max_w, const std::u32string& text) {
    while (px > 8 && art_text_width(face, px, text) > max_w)
        --px;
    return px;
}

art_canvas band(u32 top, u32 bottom, u32 w = 512, u32 h = 32) {
    art_canvas c(w, h);
    c.gradient(0, 0, s32(w), s32(h), top, bottom);
    c.fill(0, 0, s32(w), 2, 0xfff0f0f0);
    c.fill(0, s32(h) - 2, s32(w), 2, 0xff303030);
    return c;
}

// A character's face; frames 1-3 of its list blink, smile and call out, so
// that the rank screens' ping-pong over the list shows the face moving.
art_canvas face(s32 character, s32 frame = 0) {
    art_canvas c(48, 48);
    c.disc(24, 24, 22, 0xff202020);
    c.disc(24, 24, 20, face_colours[character]);
    if (frame == 1) {
        c.fill(13, 20, 8, 2, 0xff000000);
        c.fill(27, 20, 8, 2, 0xff000000);
    } else {
        c.disc(17, 20, 4, WHITE);
        c.disc(31, 20, 4, WHITE);
        c.disc(17, 21, 2, 0xff000000);
        c.disc(31, 21, 2, 0xff000000);
    }
    if (frame == 2) {
        c.fill(14, 30, 20, 3, 0xff401010);
        c.fill(18, 33, 12, 3, 0xff401010);
    } else if (frame == 3) {
        c.disc(24, 34, 6, 0xff401010);
    } else {
        c.fill(16, 32, 16, 3, 0xff401010);
    }
    return c;
}

art_canvas marker(u32 colour) {
    art_canvas c(16, 16);
    c.disc(8, 8, 7, 0xff000000);
    c.disc(8, 8, 6, colour);
    return c;
}

art_canvas arrow() {
    art_canvas c(32, 32);
    for (s32 y = 0; y < 32; ++y) {
        const s32 reach = 16 - (y < 16 ? 15 - y : y - 16);
        for (s32 x = 4; x < 4 + 2 * reach; ++x)
            c.put(x, y, 0xfff0d030);
    }
    return c;
}

// The extra row's label in two lines, narrow enough to stand in the rank
// column of a board row (the name begins 83 units right of it).
art_canvas best_lap_label(s32 column) {
    art_canvas c(80, 40);
    c.frame(0, 0, 80, 40, 2, 0xfff0f0f0, 0xc0603010);
    const s32 baselines[2] = {18, 35};
    for (s32 line = 0; line < 2; ++line) {
        const std::u32string text = art_game_text(best_lap_words[column][line]);
        const u32 px = fitted_px(ART_SANS_BOLD, 15, 72, text);
        const s32 tw = art_text_width(ART_SANS_BOLD, px, text);
        art_text(c, ART_SANS_BOLD, px, (80 - tw) / 2, baselines[line], text, WHITE);
    }
    return c;
}

// The boards' names, one a fifth of the sheet. The board draws the sheet
// centred 70 units right of the title strip's left end (80 in German), so
// its left edge stands 58 units left of the strip (48 in German): each name
// starts where the strip's rounded end has given way to its gold, and a
// long one is narrowed to end inside the sheet, short of the strip's end.
art_canvas board_labels_sheet(s32 column) {
    constexpr s32 width = 256, right_margin = 4;
    const s32 left = column == 1 ? 70 : 80;
    art_canvas c(width, 160);
    for (s32 b = 0; b < 5; ++b) {
        const std::u32string text = art_game_text(bitmap_rnk_board_label(b, column));
        const u32 px = fitted_px(ART_SANS_BOLD, 20, width - right_margin - left, text);
        art_text(c, ART_SANS_BOLD, px, left, 32 * b + 24, text, WHITE);
    }
    return c;
}

void centred(art_canvas& c, u32 px, s32 cx, s32 baseline, const std::u32string& text, u32 colour) {
    art_text(c, ART_SANS_BOLD, px, cx - art_text_width(ART_SANS_BOLD, px, text) / 2, baseline, text,
             colour);
}

// A strip with rounded ends: the boards' title strip, and the bar the score
// ranking draws in three pieces (its left, middle and right all look alike).
art_canvas title_strip() {
    art_canvas c(256, 24);
    c.disc(12, 12, 11.5f, 0xff703000);
    c.disc(243, 12, 11.5f, 0xff703000);
    c.gradient(12, 0, 232, 24, 0xffffe070, 0xffb06010);
    c.fill(12, 2, 232, 2, 0xfffff8c0);
    return c;
}

// Digits 0-9 in a grid of six columns and two rows.
art_canvas digit_pictures() {
    art_canvas c(6 * 24, 2 * 32);
    for (u32 d = 0; d < 10; ++d) {
        art_glyph_in_cell(c, ART_SANS_BOLD, 28, s32(d % 6 * 24), s32(d / 6 * 32), 24, 32, '0' + d,
                          WHITE);
    }
    return c;
}

// The players' marks in the cells the boards take them from: mark 0 (a
// computer player) at column 0 row 0; players 1-4 at (0, 2), (1, 1), (2, 3), (3, 0).
art_canvas marker_sheet() {
    art_canvas c(128, 128);
    struct cell {
        s32 column, row;
        u32 colour;
        const char* text;
    };
    const cell cells[5] = {{0, 0, 0xff808890, "C"},
                           {0, 2, player_colours[0], "1P"},
                           {1, 1, player_colours[1], "2P"},
                           {2, 3, player_colours[2], "3P"},
                           {3, 0, player_colours[3], "4P"}};
    // The entry row draws a cell 32 units wide from 21 units left of its
    // rank number: each mark keeps to the cell's left 20 texels, so that the
    // digit beside it stays whole.
    for (const cell& m : cells) {
        const f32 cx = f32(m.column * 32 + 10), cy = f32(m.row * 32 + 16);
        c.disc(cx, cy, 10, 0xff101010);
        c.disc(cx, cy, 8.5f, m.colour);
        const std::u32string text = art_game_text(m.text);
        centred(c, fitted_px(ART_SANS_BOLD, 11, 15, text), s32(cx), s32(cy) + 4, text,
                m.colour == player_colours[2] ? 0xff202020 : WHITE);
    }
    return c;
}

// The units written beside a party board's scores, in the language files'
// order: the bowling score's pins and lanes, the other games' points.
enum unit_word { UNIT_PINS, UNIT_POINTS, UNIT_LANES };
const char* const unit_words[BMP_RNK_COLUMNS][3] = {
    {"PINS", "PTS", "LANES"},
    {"PINS", "PKT", "BAHNEN"},
    {"QUILLES", "PTS", "PISTES"},
    {"BOLOS", "PTS", "PISTAS"},
    {"BIRILLI", "PTI", "PISTE"},
    {game_text<"ピン">, game_text<"てん">, game_text<"レーン">},
};

art_canvas unit(unit_word word, s32 column) {
    art_canvas c(64, 24);
    const std::u32string text = art_game_text(unit_words[column][word]);
    centred(c, fitted_px(ART_SANS_BOLD, 18, 62, text), 32, 19, text, WHITE);
    return c;
}

// Thirds of one sheet: the back sign, a dash (an empty floor), the end sign.
art_canvas cursor_sheet() {
    art_canvas c(96, 32);
    for (s32 y = 8; y < 24; ++y) {
        const s32 reach = 8 - (y < 16 ? 15 - y : y - 16);
        c.fill(6 + 8 - reach, y, reach + 14, 1, WHITE);
    }
    c.fill(36, 13, 24, 6, WHITE);
    centred(c, 16, 80, 22, art_game_text("END"), WHITE);
    return c;
}

// The course kinds of a board's floor column: 1 advanced, 2 expert, 3 master.
art_canvas course_icon(u32 colour, const char* letter) {
    art_canvas c(32, 32);
    c.disc(16, 16, 15, 0xff101010);
    c.disc(16, 16, 13, colour);
    centred(c, 18, 16, 23, art_game_text(letter), WHITE);
    return c;
}

// The closing choice of the rank screens' entry: back (left half), end (right half).
art_canvas closing_signs() {
    art_canvas c(128, 32);
    c.frame(0, 0, 64, 32, 2, WHITE, 0xc0303060);
    c.frame(64, 0, 64, 32, 2, WHITE, 0xc0603030);
    centred(c, 16, 32, 22, art_game_text("BACK"), WHITE);
    centred(c, 16, 96, 22, art_game_text("END"), WHITE);
    return c;
}

art_canvas course_header(s32 column) {
    art_canvas c(128, 32);
    c.gradient(0, 0, 128, 32, 0xff304878, 0xff101830);
    c.frame(0, 0, 128, 2, 0, WHITE, WHITE);
    const std::u32string word = art_game_text(course_words[column]);
    centred(c, fitted_px(ART_SANS_BOLD, 20, 116, word), 64, 24, word, WHITE);
    return c;
}

// A round badge with a star; the master badge shines through the add colour.
art_canvas badge(u32 rim, u32 body) {
    art_canvas c(32, 32);
    c.disc(16, 16, 15, rim);
    c.disc(16, 16, 12, body);
    for (s32 i = 0; i < 5; ++i) {
        const f32 a = 6.2831853f * f32(i) / 5 - 1.5707963f;
        c.disc(16 + 6 * std::cos(a), 16 + 6 * std::sin(a), 2.5f, WHITE);
    }
    c.disc(16, 16, 3.5f, WHITE);
    return c;
}

// The page frame's corner bracket (24 x 8, opening down and right; the
// pages turn it for the other corners): a light edge with a dark rim.
art_canvas page_frame() {
    art_canvas c(24, 8);
    c.fill(0, 0, 24, 3, 0xff404060);
    c.fill(0, 0, 3, 8, 0xff404060);
    c.fill(0, 0, 23, 2, 0xfff0f0f0);
    c.fill(0, 0, 2, 7, 0xfff0f0f0);
    return c;
}

// White letters inside a dark edge two pixels wide: a heading stands over
// whatever the scene behind shows, the name entry's white sky included.
void edged(art_canvas& c, u32 px, s32 x, s32 baseline, const std::u32string& text) {
    for (s32 dy = -2; dy <= 2; ++dy)
        for (s32 dx = -2; dx <= 2; ++dx)
            if ((dx || dy) && dx * dx + dy * dy <= 5)
                art_text(c, ART_SANS_BOLD, px, x + dx, baseline + dy, text, 0xff101830);
    art_text(c, ART_SANS_BOLD, px, x, baseline, text, WHITE);
}

// The column headings: the left column's cells 0-5 and the right's 0-3,
// 21 of the sheet's 128 rows each. A word starts at its cell's left, where
// the boards put their columns, and is made smaller until it fits: the
// player column's cell stands 100 units from the screen's right edge, so
// its word keeps within 66.
art_canvas headings_sheet(s32 column) {
    constexpr s32 INSET = 3, ROOM = 120, PLAYER_ROOM = 66;
    art_canvas c(256, 128);
    for (s32 i = 0; i < 6; ++i) {
        const std::u32string word = art_game_text(heading_words[column][i]);
        const u32 px = fitted_px(ART_SANS_BOLD, 16, i == 5 ? PLAYER_ROOM : ROOM, word);
        edged(c, px, INSET, 1 + 21 * i + 16, word);
    }
    for (s32 i = 0; i < 4; ++i) {
        const std::u32string word = art_game_text(heading_words_right[column][i]);
        edged(c, fitted_px(ART_SANS_BOLD, 16, ROOM, word), 128 + INSET, 21 * i + 16, word);
    }
    return c;
}

// The letters of the names: codes 32-95 in 16 x 4 cells of 32 x 32.
tpl_image font_32_sheet() {
    return art_to_tpl_coverage(art_code_sheet(32, 32, 16, 4, 32, ART_SANS_BOLD, 28));
}

// Digit sheets, codes 32-63 in 16 x 2 cells. In the times' sheet the
// separators stand at the left of their cells (a time puts them 17 after a
// digit and 6 before the next), and ';' (before the hundredths) is drawn as
// a low dot.
tpl_image digit_font_sheet(u32 cw, u32 ch, u32 px, bool time_separators) {
    art_canvas c = art_code_sheet(cw, ch, 16, 2, 32, ART_SANS_BOLD, px);
    if (time_separators) {
        const u32 codes[2][2] = {{':', ':'}, {';', '.'}};
        for (const auto& [code, shown] : codes) {
            const u32 g = code - 32;
            const s32 x = s32(g % 16 * cw), y = s32(g / 16 * ch);
            c.fill(x, y, s32(cw), s32(ch), 0);
            art_glyph_in_cell(c, ART_SANS_BOLD, px, x, y, 8, s32(ch), shown, WHITE);
        }
    }
    return art_to_tpl_coverage(c);
}

art_canvas picture(u32 i, s32 column) {
    if (i >= BMP_RNK_BAND_FIRST && i < BMP_RNK_BAND_FIRST + 5) {
        static const u32 hues[5] = {0xff3070d0, 0xff30a050, 0xffd07020, 0xffa030b0, 0xffc03030};
        return band(hues[i - BMP_RNK_BAND_FIRST], 0xff101010);
    }
    if (i >= BMP_RNK_PLAYER_BANDS && i < BMP_RNK_PLAYER_BANDS + 4)
        return band(player_colours[i - BMP_RNK_PLAYER_BANDS], 0xff101010, 512, 32);
    if (i >= BMP_RNK_FACES && i < BMP_RNK_FACES + 4) return face(s32(i - BMP_RNK_FACES));
    if (i >= BMP_RNK_FACE_FRAMES && i < BMP_RNK_FACE_FRAMES + 12)
        return face(s32(i - BMP_RNK_FACE_FRAMES) / 3, s32(i - BMP_RNK_FACE_FRAMES) % 3 + 1);
    if (i >= BMP_RNK_COURSE_ICONS && i < BMP_RNK_COURSE_ICONS + 3) {
        static const u32 colours[3] = {0xff2c65ff, 0xffd07020, 0xffc03030};
        static const char* const letters[3] = {"A", "E", "M"};
        return course_icon(colours[i - BMP_RNK_COURSE_ICONS], letters[i - BMP_RNK_COURSE_ICONS]);
    }
    switch (i) {
    case BMP_RNK_TITLE_STRIP:
        return title_strip();
    case BMP_RNK_ARROW:
        return arrow();
    case BMP_RNK_ROW_BAND:
        return band(0xff404858, 0xff181c24, 512, 32);
    case BMP_RNK_HEADER_BAND:
        return band(0xff2060a0, 0xff0c1830, 512, 40);
    case BMP_RNK_MARKER_TIME:
        return marker(0xffffd000);
    case BMP_RNK_PANEL: {
        art_canvas c(256, 64);
        c.frame(0, 0, 256, 64, 3, 0xfff0f0f0, 0xc0102040);
        return c;
    }
    case BMP_RNK_MARKER_A:
        return marker(0xff40e040);
    case BMP_RNK_MARKER_B:
        return marker(0xffe04040);
    case BMP_RNK_DIGITS:
        return digit_pictures();
    case BMP_RNK_MARKER_SHEET:
        return marker_sheet();
    case BMP_RNK_UNIT_PINS:
        return unit(UNIT_PINS, column);
    case BMP_RNK_UNIT_POINTS:
        return unit(UNIT_POINTS, column);
    case BMP_RNK_CURSOR_SHEET:
        return cursor_sheet();
    case BMP_RNK_CURSOR:
        return art_canvas(32, 8, 0xfff0f0f0);
    case BMP_RNK_SINGLE_BAND:
        return band(0xffe0c040, 0xff604010, 512, 32);
    case BMP_RNK_CLOSING_SIGNS:
        return closing_signs();
    case BMP_RNK_COURSE_HEADER:
        return course_header(column);
    case BMP_RNK_BOARD_LABELS:
        return board_labels_sheet(column);
    case BMP_RNK_BADGE_HIGH:
        return badge(0xff806000, 0xffffc020);
    case BMP_RNK_BADGE:
        return badge(0xff505860, 0xffb0b8c8);
    case BMP_RNK_BACKGROUND: {
        art_canvas c(64, 48);
        c.gradient(0, 0, 64, 48, 0xff203050, 0xff080810);
        return c;
    }
    case BMP_RNK_PAGE_FRAME:
        return page_frame();
    case BMP_RNK_EXTRA_LABEL:
        return best_lap_label(column);
    case BMP_RNK_HEADINGS:
        return headings_sheet(column);
    case BMP_RNK_LANES:
        return unit(UNIT_LANES, column);
    default: // picture 0: not drawn by anything
        return art_canvas(8, 8);
    }
}

} // namespace

const char* bitmap_rnk_board_label(s32 board, s32 column) {
    static char labels[5][BMP_RNK_COLUMNS][48];
    if (board < 0 || board >= 5 || column < 0 || column >= BMP_RNK_COLUMNS) return "";
    char* label = labels[board][column];
    if (!*label) game_name_caps(game_run_name(board_runs[board], column), label, sizeof labels[0][0]);
    return label;
}

art_canvas bitmap_rnk_picture(u32 index, s32 column) {
    return picture(index, column);
}

std::vector<u8> bitmap_rnk_group(s32 column) {
    std::vector<tpl_image> images;
    for (u32 i = 0; i < BMP_RNK_PICTURES; ++i) {
        switch (i) {
        case BMP_RNK_FONT_32:
            images.push_back(font_32_sheet());
            break;
        case BMP_RNK_FONT_33:
            images.push_back(digit_font_sheet(20, 28, 24, true));
            break;
        case BMP_RNK_FONT_34:
            images.push_back(digit_font_sheet(28, 32, 30, false));
            break;
        case BMP_RNK_FONT_35:
            images.push_back(digit_font_sheet(22, 30, 26, false));
            break;
        case BMP_RNK_BACKGROUND: {
            // The rank screens' backdrop covers the whole screen: a small
            // gradient stretched over 640 x 480.
            tpl_image backdrop = art_to_tpl(picture(i, column));
            backdrop.picture_width = 640;
            backdrop.picture_height = 480;
            images.push_back(backdrop);
            break;
        }
        default:
            images.push_back(art_to_tpl(picture(i, column)));
        }
    }
    return tpl_build(images);
}
