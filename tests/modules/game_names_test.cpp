// What a player reads, in the six languages: every text table of the menus,
// the news, the headings, the card and the boards holds only what the fonts
// draw (no UTF-8 left unconverted), and each run, movie and race course is
// called by one name, the game's own, on every screen that names it.
#include "bitmaps/bitmap_rnk.h"
#include "core/os/language.h"
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "frontend/ranking_board_paint.h"
#include "frontend/ranking_party_board.h"
#include "modules/maingame/maingame.h"
#include "modules/maingame/maingame_story_select.h"
#include "modules/option/option_menu.h"
#include "modules/option/option_point.h"
#include "modules/option/option_replay.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "modules/sel_stg/sel_stg.h"
#include "render/msgwin.h"
#include "save/mc_files.h"
#include "save/mc_messages.h"
#include "screens/replay_banner.h"
#include "screens/stage_title.h"
#include "sound/sound_tables_music.h"
#include "support/text_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using test_support::text_font_fault;

std::string caps(const char* s) {
    char out[256];
    game_name_caps(s, out, sizeof out);
    return out;
}

bool holds(const std::string& text, const char* name) {
    return caps(text.c_str()).find(caps(name)) != std::string::npos;
}

TEST(GameTextCheck, NamesUtf8LeftUnconvertedAndWhatNoFontDraws) {
    struct row {
        const char* text;
        bool whole;
    } rows[] = {
        {"B Zur\xC3\xBC"
         "ck",
         false},
        {"Grand \xC3\xA9"
         "cran",
         false},
        {"Panor\xC3\xA1mica", false},
        {"Nulla \xC3\xA8 cambiato", false},
        {"\xE3\x83\x86\xE3\x81\xA4", false}, // kana in UTF-8
        {"\x88\x9F", false},                 // a kanji's code: no font holds it
        {"a\x01", false},
        {game_text<"B Zurück">, true},
        {game_text<"Grand écran">, true},
        {game_text<"Nulla è cambiato">, true},
        {game_text<"¿Comprar por %d puntos?">, true},
        {game_text<"てつじん　レベル１">, true},
        {"Line one\nline two", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(text_font_fault(r.text).empty(), r.whole) << r.text;
}

// Names raised to capitals for headings, and without marks for the fonts
// that have none; two-byte codes pass whole (their second byte may look
// like a small letter).
TEST(GameTextCheck, NamesInCapitals) {
    struct row {
        const char* text;
        const char* caps;
        const char* plain;
    } rows[] = {
        {game_text<"Débutant">, game_text<"DÉBUTANT">, "DEBUTANT"},
        {game_text<"Maître Extra">, game_text<"MAÎTRE EXTRA">, "MAITRE EXTRA"},
        {game_text<"Tempo-Wüste">, game_text<"TEMPO-WÜSTE">, "TEMPO-WUESTE"},
        {game_text<"U-Boot-Straße">, game_text<"U-BOOT-STRAßE">, "U-BOOT-STRASSE"},
        {game_text<"Città nel cielo">, game_text<"CITTÀ NEL CIELO">, "CITTA NEL CIELO"},
        {game_text<"Túnel de tubos">, game_text<"TÚNEL DE TUBOS">, "TUNEL DE TUBOS"},
        {game_text<"テスト">, game_text<"テスト">, nullptr},
    };
    for (const row& r : rows) {
        char out[64];
        game_name_caps(r.text, out, sizeof out);
        EXPECT_STREQ(out, r.caps);
        if (!r.plain) continue;
        game_name_plain_caps(r.text, out, sizeof out);
        EXPECT_STREQ(out, r.plain);
    }
    char cut[6];
    game_name_caps(game_text<"Anfänger">, cut, sizeof cut);
    EXPECT_STREQ(cut, game_text<"ANFÄN">);
}

// Every table reached through its accessor, every row in every language.
TEST(GameTextCheck, EveryTextTableHoldsOnlyWhatTheFontsDraw) {
    struct table {
        const char* name;
        s32 count;
        const char* (*text)(s32, s32);
    } tables[] = {
        {"options", OPT_TEXT_COUNT, option_text_in},
        {"points", OPTION_POINT_TEXT_COUNT, option_point_text_of},
        {"points rows", OPTION_POINT_ROWS, option_point_row_name},
        {"replays", OPTION_TEXT_COUNT, option_replay_text_of},
        {"selection", SEL_TEXT_COUNT, sel_ngc_text_of},
        {"stage select", SEL_STG_TEXT_COUNT, sel_stg_text_of},
        {"story select", STORY_SELECT_TEXT_COUNT, story_select_text_of},
        {"runs", COURSE_RUNS, course_run_name},
        {"run names", GAME_RUNS, game_run_name},
        {"movies", GAME_MOVIES, game_movie_name},
        {"race courses", GAME_RACE_COURSES, game_race_course_name},
        {"party boards", RANKING_CATEGORIES, ranking_party_title},
        {"challenge boards", 5, ranking_challenge_title},
        {"card kinds", MC_KIND_COUNT, memcard_kind_name},
        {"tunes", BGM_ROWS, option_tune_name},
        {"floor titles", 6, [](s32 id, s32 l) { return stage_title_formats[l][id]; }},
    };
    for (const table& t : tables)
        for (s32 language = 0; language < 6; ++language)
            for (s32 id = 0; id < t.count; ++id)
                EXPECT_EQ(text_font_fault(t.text(id, language)), "")
                    << t.name << " " << id << " language " << language;
}

std::string news_of(u32 news, s32 language) {
    msgwin_reset();
    language_index = language;
    otakara_news = news;
    otakara_msg_lines();
    std::string all;
    for (const msgwin_line& l : msgwin_lines[1])
        if (l.state) all += std::string(l.text) + "|";
    msgwin_reset();
    language_index = 0;
    return all;
}

// Every item of news, in every language, drawn whole.
TEST(GameTextCheck, TheNewsHoldsOnlyWhatTheFontsDraw) {
    for (s32 l = 0; l < 6; ++l)
        for (u32 news : {u32(OTAKARA_NEWS_APES), u32(OTAKARA_NEWS_MOVIE_0) << 11,
                         u32(OTAKARA_NEWS_STAFF_ROLL_1), u32(OTAKARA_NEWS_STAFF_ROLL_2),
                         u32(OTAKARA_NEWS_ULTIMATE)}) {
            const std::string lines = news_of(news, l);
            EXPECT_FALSE(lines.empty()) << news;
            EXPECT_EQ(text_font_fault(lines.c_str()), "") << news << " language " << l;
        }
}

// Each screen that names a run names it as the table does: the menus, the
// course-cleared heading, the news that opens the Ultimate course, the card's
// words and messages, the boards, the floor titles and the replays' label.
TEST(GameNames, EveryScreenNamesARunAsTheTableDoes) {
    for (s32 l = 0; l < 6; ++l) {
        SCOPED_TRACE("language " + std::to_string(l));
        const char* ultimate = game_run_name(GAME_RUN_ULTIMATE, l);
        const char* master = game_run_name(GAME_RUN_MASTER, l);
        for (s32 r = 0; r < COURSE_RUNS; ++r)
            EXPECT_EQ(course_run_name(r, l), caps(game_run_name(r, l))) << r;
        // The course-cleared heading is the menu's run name
        // (CourseRuns.TheClearedScreenNamesTheRunAndCountsItsFloors).

        const std::string news = news_of(OTAKARA_NEWS_ULTIMATE, l);
        for (s32 r : {GAME_RUN_BEGINNER, GAME_RUN_ADVANCED, GAME_RUN_EXPERT, GAME_RUN_ULTIMATE})
            EXPECT_TRUE(holds(news, game_run_name(r, l))) << news << " " << r;

        EXPECT_STREQ(memcard_kind_name(MC_KIND_ULTIMATE, l), ultimate);
        EXPECT_STREQ(mc_message(MC_MSG_ULTIMATE_NAME, l), ultimate);
        // "Ultimate Data exists ...", "progress in the Ultimate level".
        for (s32 message : {100, 123, 125, 126})
            EXPECT_TRUE(holds(mc_message(message, l), ultimate)) << message;
        EXPECT_STREQ(mc_level_name(32, l), master);
        EXPECT_STREQ(mc_level_name(1, l), game_run_name(GAME_RUN_BEGINNER_EXTRA, l));

        const s32 board_runs[5] = {GAME_RUN_BEGINNER, GAME_RUN_ADVANCED, GAME_RUN_EXPERT,
                                   GAME_RUN_MASTER, GAME_RUN_ULTIMATE};
        for (s32 b = 0; b < 5; ++b) {
            EXPECT_TRUE(holds(ranking_challenge_title(b, l), game_run_name(board_runs[b], l)))
                << ranking_challenge_title(b, l);
            // The board's name on the disc's labels sheet, which the
            // courses' boards show on their band.
            EXPECT_EQ(bitmap_rnk_board_label(b, l), caps(game_run_name(board_runs[b], l)));
        }

        // The floor titles: "MASTER %d", "MASTER EX%d", "ULTIMATE %d".
        for (s32 format : {2, 3})
            EXPECT_EQ(std::string(stage_title_formats[l][format]).rfind(caps(master), 0), 0u)
                << stage_title_formats[l][format];
        EXPECT_EQ(std::string(stage_title_formats[l][4]).rfind(caps(ultimate), 0), 0u);

        replay_banner_record banner{};
        banner.head.flags = 64; // a master floor
        banner.head.floor = 3;
        replay_banner_label(&banner, l);
        EXPECT_TRUE(holds(banner.label, master)) << banner.label;
        banner.head.flags = 0;
        banner.head.course = 1;
        replay_banner_label(&banner, l);
        EXPECT_TRUE(holds(banner.label, game_run_name(GAME_RUN_ADVANCED, l))) << banner.label;
    }
}

// The movies in the shop's list and in the news that gives them, and the
// race courses on their boards, by the table's names: each its own, and in
// each language its own words.
TEST(GameNames, MoviesAndRaceCoursesAreNamedByTheTable) {
    for (s32 l = 0; l < 6; ++l) {
        SCOPED_TRACE("language " + std::to_string(l));
        std::set<std::string> movies, courses, runs;
        for (s32 m = 0; m < GAME_MOVIES; ++m) {
            EXPECT_STREQ(option_point_row_name(m, l), game_movie_name(m, l));
            EXPECT_TRUE(movies.insert(game_movie_name(m, l)).second) << m;
        }
        otakara->movies_owned = 0;
        otakara_give_movie(4);
        EXPECT_TRUE(holds(news_of(otakara_news, l), game_movie_name(4, l)));
        for (s32 c = 0; c < GAME_RACE_COURSES; ++c) {
            const char* name = game_race_course_name(c, l);
            for (s32 category : {c, c + 12})
                EXPECT_TRUE(holds(ranking_party_title(category, l), name))
                    << ranking_party_title(category, l);
            EXPECT_TRUE(courses.insert(name).second) << name;
            if (l > 0) {
                EXPECT_STRNE(name, game_race_course_name(c, 0)) << "left in English";
            }
        }
        for (s32 r = 0; r < GAME_RUNS; ++r)
            EXPECT_TRUE(runs.insert(game_run_name(r, l)).second) << r;
    }
}

// The Sound Test names each tune by what it belongs to, in the player's
// language: every tune its own name, none its file's.
TEST(GameNames, EveryTuneHasANameOfItsOwnInEachLanguage) {
    for (s32 l = 0; l < 6; ++l) {
        std::set<std::string> seen;
        for (s32 row = 0; row < BGM_ROWS; ++row) {
            const std::string name = option_tune_name(row, l);
            EXPECT_FALSE(name.empty()) << row << " language " << l;
            EXPECT_TRUE(seen.insert(name).second) << row << " language " << l << " " << name;
            EXPECT_NE(name, bgm_table[row].file) << row;
            EXPECT_NE(name, bgm_table[row].label) << row;
        }
    }
    // A story song carries its movie's name, a course's tune its run's.
    for (s32 l = 0; l < 6; ++l) {
        EXPECT_TRUE(holds(option_tune_name(105, l), game_movie_name(2, l))) << l; // S2_SNG1
        EXPECT_TRUE(holds(option_tune_name(73, l), game_run_name(GAME_RUN_EXPERT, l))) << l;
    }
}

} // namespace
