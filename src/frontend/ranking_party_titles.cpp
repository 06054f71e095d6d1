// The party boards' titles: one table per family, six languages by the
// category's place in its family, and the scale each title is drawn at.
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "frontend/ranking_party_board.h"

#include <algorithm>
#include <cstdio>

namespace {

// These values index the first dimension of every title table, whose rows run English, German,
// French, Spanish, Italian, Japanese. English is 0 and has no constant, because the scale rules
// below have no case for it.
constexpr s32 LANGUAGE_GERMAN = 1;
constexpr s32 LANGUAGE_FRENCH = 2;
constexpr s32 LANGUAGE_SPANISH = 3;
constexpr s32 LANGUAGE_ITALIAN = 4;
constexpr s32 LANGUAGE_JAPANESE = 5;

// A race board is titled with its course's name.
const char* const race_words[6] = {"Race",    "Rennen", "Course",
                                   "Carrera", "Corsa",  game_text<"レース">};
// Categories 24-30 in order: places 0-2 are Target 1, places 3-6 are Target 2. The Italian scale
// rule tests for place 3 or more, so moving a title across that split means changing the rule too.
const char* const target_titles[6][7] = {
    {game_text<"Target 1 - 5 Rounds-">,
     game_text<"Target 1 -10 Rounds-">,
     game_text<"Target 1 -15 Rounds-">,
     game_text<"Target 2 -3 Rounds / 1 Ball-">,
     game_text<"Target 2 -6 Rounds / 1 Ball-">,
     game_text<"Target 2 -3 Rounds / 5 Balls-">,
     game_text<"Target 2 -6 Rounds / 5 Balls-">},
    {game_text<"ZIEL 1 -5 Runden-">,
     game_text<"ZIEL 1 -10 Runden-">,
     game_text<"ZIEL 1 -15 Runden-">,
     game_text<"ZIEL 2 -3 Runden- / 1 Ball-">,
     game_text<"ZIEL 2 -6 Runden- / 1 Ball-">,
     game_text<"ZIEL 2 -3 Runden- / 5 Bälle-">,
     game_text<"ZIEL 2 -6 Runden- / 5 Bälle-">},
    {game_text<"Cible 1 -5 Tours-">,
     game_text<"Cible 1 -10 Tours-">,
     game_text<"Cible 1 -15 Tours-">,
     game_text<"Cible 2 -3 Tours / 1 Balle-">,
     game_text<"Cible 2 -6 Tours / 1 Balle-">,
     game_text<"Cible 2 -3 Tours / 5 Balles-">,
     game_text<"Cible 2 -6 Tours / 5 Balles-">},
    {game_text<"Objetivo 1 -5 rondas-">,
     game_text<"Objetivo 1 -10 rondas-">,
     game_text<"Objetivo 1 -15 rondas-">,
     game_text<"Objetivo 2 -3 rondas/1 bola-">,
     game_text<"Objetivo 2 -6 rondas/1 bola-">,
     game_text<"Objetivo 2 -3 rondas/5 bolas-">,
     game_text<"Objetivo 2 -6 rondas/5 bolas-">},
    {game_text<"BERSAGLIO 1 -5 Round-">,
     game_text<"BERSAGLIO 1 -10 Round-">,
     game_text<"BERSAGLIO 1 -15 Round-">,
     game_text<"BERSAGLIO 2 -3 Round / 1 palla-">,
     game_text<"BERSAGLIO 2 -6 Round / 1 palla-">,
     game_text<"BERSAGLIO 2 -3 Round / 5 palle-">,
     game_text<"BERSAGLIO 2 -6 Round / 5 palle-">},
    {game_text<"ターゲット1 - 5ラウンド-">,
     game_text<"ターゲット1 -10ラウンド-">,
     game_text<"ターゲット1 -15ラウンド-">,
     game_text<"ターゲット2 -3ラウンド 1ボール-">,
     game_text<"ターゲット2 -6ラウンド 1ボール-">,
     game_text<"ターゲット2 -3ラウンド 5ボール-">,
     game_text<"ターゲット2 -6ラウンド 5ボール-">},
};
// Categories 31-38 in order. The lookup walks this table as one flat run of pointers, so each
// language needs all eight titles: a short row would compile, fill up with null pointers and hand
// one of them to the caller.
const char* const bowling_titles[6][8] = {
    {game_text<"Bowling -Normal Rules-">,
     game_text<"Bowling -9 Pins Rules-">,
     game_text<"Bowling -Strike Rules-">,
     game_text<"Bowling -Challenge Mode 1-">,
     game_text<"Bowling -Challenge Mode 2-">,
     game_text<"Bowling -Special Mode lv. 1-">,
     game_text<"Bowling -Special Mode lv. 2-">,
     game_text<"Bowling -Special Mode lv. 3-">},
    {game_text<"Bowling -Normale Regeln-">,
     game_text<"Bowling -9-Pin-Regeln-">,
     game_text<"Bowling -Strike-Regeln-">,
     game_text<"Bowling -Herausforderung 1-">,
     game_text<"Bowling -Herausforderung 2-">,
     game_text<"Bowling -Spezial Stufe 1-">,
     game_text<"Bowling -Spezial Stufe 2-">,
     game_text<"Bowling -Spezial Stufe 3-">},
    {game_text<"Bowling -Règles normales-">,
     game_text<"Bowling -Règles 9 quilles-">,
     game_text<"Bowling -Règles strike-">,
     game_text<"Bowling -Défi 1-">,
     game_text<"Bowling -Défi 2-">,
     game_text<"Bowling -Spécial niv. 1-">,
     game_text<"Bowling -Spécial niv. 2-">,
     game_text<"Bowling -Spécial niv. 3-">},
    {game_text<"Bolos -Reglas normales-">,
     game_text<"Bolos -Reglas de 9 bolos-">,
     game_text<"Bolos -Reglas de pleno-">,
     game_text<"Bolos -Desafío 1-">,
     game_text<"Bolos -Desafío 2-">,
     game_text<"Bolos -Especial niv. 1-">,
     game_text<"Bolos -Especial niv. 2-">,
     game_text<"Bolos -Especial niv. 3-">},
    {game_text<"Bowling -Regole normali-">,
     game_text<"Bowling -Regole 9 birilli-">,
     game_text<"Bowling -Regole strike-">,
     game_text<"Bowling -Sfida 1-">,
     game_text<"Bowling -Sfida 2-">,
     game_text<"Bowling -Speciale liv. 1-">,
     game_text<"Bowling -Speciale liv. 2-">,
     game_text<"Bowling -Speciale liv. 3-">},
    {game_text<"ボウリング ノーマルルール">,
     game_text<"ボウリング 9ピンルール">,
     game_text<"ボウリング ストライク ルール">,
     game_text<"ボウリング チャレンジ1">,
     game_text<"ボウリング チャレンジ2">,
     game_text<"ボウリング スペシャル レベル1">,
     game_text<"ボウリング スペシャル レベル2">,
     game_text<"ボウリング スペシャル レベル3">},
};
// Categories 39 and 40. Only the second Italian title is narrowed by the scale rule, so that rule
// has to follow if the two change places.
const char* const golf_titles[6][2] = {
    {game_text<"Mini Golf -Full Round-">,
     game_text<"Normal Golf -Full Round-">},
    {game_text<"Minigolf -Ganze Runde-">,
     game_text<"Normales Golf -Ganze Runde-">},
    {game_text<"Mini-golf -Tour complet-">,
     game_text<"Golf Normal -Tour complet-">},
    {game_text<"Minigolf -Ronda completa-">,
     game_text<"Golf normal - Ronda completa-">},
    {game_text<"Mini golf - Round completo -">,
     game_text<"Golf normale - Round completo -">},
    {game_text<"パターゴルフ-フルラウンド-">,
     game_text<"ノーマルゴルフ-フルラウンド-">},
};
// Categories 41-43. The scale rules pick out single titles here by language and place, such as
// German place 2, so a reworded or reordered title needs its scale looked at again.
const char* const boat_titles[6][3] = {
    {game_text<"Boat -Flower Garden Side-">,
     game_text<"Boat -Woody Arch River-">,
     game_text<"Boat -Water Dragon Route-">},
    {game_text<"BOOT -BLUMEN-UFER-">,
     game_text<"BOOT -HOLZBOGENFLUSS-">,
     game_text<"BOOT -WASSERDRACHENSTRECKE-">},
    {game_text<"BATEAU -JARDIN DE FLEURS-">,
     game_text<"BATEAU -RIVIÈRE DE L'ARCHE-">,
     game_text<"BATEAU -RAPIDE DU DRAGON-">},
    {game_text<"BARCO -JARDÍN DE FLORES-">,
     game_text<"BARCO -RÍO ARCO DE MADERA-">,
     game_text<"BARCO -RUTA DRAGÓN ACUÁTICO-">},
    {game_text<"BARCA -GIARDINO FIORITO-">,
     game_text<"BARCA -ARCO DI LEGNO-">,
     game_text<"BARCA -ROTTA DEL DRAGO-">},
    {game_text<"ボート -フラワーガーデン サイド-">,
     game_text<"ボート -ウッディーアーチ リバー-">,
     game_text<"ボート -ウォータードラゴン ルート-">},
};
// Categories 44-46, from the easiest stage to the hardest. Their scale depends on the language
// alone, not on the place.
const char* const shot_titles[6][3] = {
    {game_text<"Shot -Beginner Stage-">,
     game_text<"Shot -Advanced Stage-">,
     game_text<"Shot -Expert Stage-">},
    {game_text<"SCHUSS -Anfängerlevel-">,
     game_text<"SCHUSS -Fortg. Level-">,
     game_text<"SCHUSS -Expertenlevel-">},
    {game_text<"TIR -Niveau Débutant-">,
     game_text<"TIR -Niveau Confirmé-">,
     game_text<"TIR -Niveau Expert-">},
    {game_text<"TIRO -Fase Principiante-">,
     game_text<"TIRO -Fase Avanzada-">,
     game_text<"TIRO -Fase Experto-">},
    {game_text<"ATTAC. -Livello Principiante-">,
     game_text<"ATTAC. -Livello Avanzato-">,
     game_text<"ATTAC. -Livello Esperto-">},
    {game_text<"ショット -やさしいステージ-">,
     game_text<"ショット -ふつうのステージ-">,
     game_text<"ショット -むずかしいステージ-">},
};
// Categories 47-49, by length of the game. All of them share one scale, whatever the language.
const char* const dogfight_titles[6][3] = {
    {game_text<"Dogfight -3 minutes-">,
     game_text<"Dogfight -5 minutes-">,
     game_text<"Dogfight -10 minutes-">},
    {game_text<"LUFTK.  -3 Minuten-">,
     game_text<"LUFTK.  -5 Minuten-">,
     game_text<"LUFTK.  -10 Minuten-">},
    {game_text<"CHASSE -3 minutes-">,
     game_text<"CHASSE -5 minutes-">,
     game_text<"CHASSE -10 minutes-">},
    {game_text<"PELEA -3 minutos-">,
     game_text<"PELEA -5 minutos-">,
     game_text<"PELEA -10 minutos-">},
    {game_text<"DUELLO -3 minuti-">,
     game_text<"DUELLO -5 minuti-">,
     game_text<"DUELLO -10 minuti-">},
    {game_text<"ドッグファイト -3ぷん-">,
     game_text<"ドッグファイト -5ふん-">,
     game_text<"ドッグファイト -10ぷん-">},
};

// The first category and the number of titles of each family.
struct title_table {
    // Subtracted from a folded category to give its place, so category 33 in the family that
    // starts at 31 has place 2.
    s32 first;
    // Both the limit for a place and the distance from one language's row to the next, so it must
    // equal the second dimension of the table behind rows.
    s32 count;
    const char* const* rows; // six rows of `count`; none: the race courses' names
};
// Indexed by the value ranking_family_of returns, so the order of the rows must follow the family
// constants. From 24 on the ranges join without a gap: 24 + 7 = 31, 31 + 8 = 39, 39 + 2 = 41, and
// so on up to 47 + 3 = 50. Categories 12-23 have no row because they fold onto the race courses.
const title_table title_tables[RANKING_FAMILIES] = {
    {0, GAME_RACE_COURSES, nullptr},     {24, 7, target_titles[0]}, {31, 8, bowling_titles[0]},
    {39, 2, golf_titles[0]},     {41, 3, boat_titles[0]},   {44, 3, shot_titles[0]},
    {47, 3, dogfight_titles[0]},
};

} // namespace

s32 ranking_party_place(s32 category) {
    // The clamp comes before the fold, so a category outside the valid range takes the place of
    // the nearest valid one instead of indexing the family table with a stray value.
    category = ranking_category_fold(std::clamp(category, 0, RANKING_CATEGORIES - 1));
    return category - title_tables[ranking_family_of(category)].first;
}

const char* ranking_party_title(s32 category, s32 language) {
    // The category is not folded here, so this relies on ranking_family_of putting 12-23 in the
    // race family, the one their folded place belongs to.
    const title_table& t = title_tables[ranking_family_of(std::clamp(category, 0, 49))];
    // Keeps the place inside one row; a larger one would run on into the next language's titles.
    const s32 place = std::clamp(ranking_party_place(category), 0, t.count - 1);
    // A language below 0 reads as English and one above 5 as Japanese.
    language = std::clamp(language, 0, 5);
    if (!t.rows) {
        // Static, because the caller gets a pointer into it. Each language and course has a buffer
        // of its own, so a title fetched earlier stays valid when another one is built.
        static char race[6][GAME_RACE_COURSES][64];
        char* title = race[language][place];
        // Static storage starts zeroed, so an empty first character means this title has not been
        // built yet. Later calls return the stored text without formatting it again. A title
        // longer than 63 characters is cut.
        if (!*title)
            std::snprintf(title, sizeof race[0][0], "%s -%s-", race_words[language],
                          game_race_course_name(place, language));
        return title;
    }
    // The flat index of a title: French (2) and place 3 in the target table give 2 * 7 + 3 = 17,
    // which is "Cible 2 -3 Tours / 1 Balle-".
    return t.rows[language * t.count + place];
}

// Picks the scale by family first, then by language and, for some long titles, by place. Within a
// family the special cases return early and the last line serves the remaining languages.
ranking_title_scale ranking_party_title_scale(s32 category, s32 language) {
    const s32 place = ranking_party_place(category);
    // Squeezes the width more than the height, so a long title fits while its letters stay nearly
    // as tall as the others.
    constexpr ranking_title_scale narrow = {0.75f, 0.85f};
    switch (ranking_family_of(std::clamp(category, 0, 49))) {
    case RANKING_FAMILY_RACE:
        return {0.85f, 0.85f};
    case RANKING_FAMILY_TARGET:
        if (language == LANGUAGE_SPANISH) return {0.85f, 0.85f};
        // Italian Target 2 titles only: category 27 has place 27 - 24 = 3 and is narrowed, while
        // category 26 has place 2 and gets 0.9.
        if (language == LANGUAGE_ITALIAN && place >= 3) return narrow;
        return {0.9f, 0.9f};
    case RANKING_FAMILY_BOWLING:
        if (language == LANGUAGE_JAPANESE) return {0.9f, 0.9f};
        if (language == LANGUAGE_ITALIAN) return {0.75f, 0.75f};
        return {0.8f, 0.8f};
    case RANKING_FAMILY_GOLF:
        if (language == LANGUAGE_SPANISH) return {0.85f, 0.85f};
        // Category 40, the longer of the two Italian titles; category 39 falls through to 0.9.
        if (language == LANGUAGE_ITALIAN && place == 1) return narrow;
        return {0.9f, 0.9f};
    case RANKING_FAMILY_BOAT:
        // French narrows all three boat titles, Spanish the last two and German only the last, so
        // category 42 (place 1) is narrow in Spanish but drawn at 0.9 in German.
        if (language == LANGUAGE_FRENCH) return narrow;
        if (language == LANGUAGE_SPANISH && place >= 1) return narrow;
        if (language == LANGUAGE_GERMAN && place == 2) return narrow;
        return {0.9f, 0.9f};
    case RANKING_FAMILY_SHOT:
        if (language == LANGUAGE_ITALIAN) return {0.87f, 0.87f};
        if (language == LANGUAGE_JAPANESE) return {0.89f, 0.89f};
        return {1.0f, 1.0f};
    // The dogfight boards, the one family of the table without a case of its own.
    default:
        return {0.9f, 0.9f};
    }
}
