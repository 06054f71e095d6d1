// The normal game's runs and practice's floors: which runs the menu offers
// (the three courses always, an extra or the master run once reached, the
// Ultimate course once open and for one player), what a choice writes where
// the game reads it, the stage select's list (a floor never reached refused),
// the runs a cleared course opens, and the Ultimate run's record on the card.
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/pad/pad.h"
#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/sel_mode.h"
#include "modules/maingame/maingame.h"
#include "render/msgwin.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "modules/sel_stg/sel_stg.h"
#include "sound/sound_request.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/play_stats.h"
#include "world/course_record.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr u32 RUN_SOUND_CHOOSE = 110, RUN_SOUND_CANCEL = 112;

class CourseRuns : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        main_mode = MD_SEL;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
        pool_init_all();
        modules_register_all();
        dip_switch = 0;
        course_played_clear();
        otakara_init();
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p] = {};
            pad_records[p].current.err = p == 0 ? PAD_ERR_NONE : PAD_ERR_NO_PAD;
            player_pad_map[p] = p == 0 ? 0 : -1;
        }
        sel_words_reset();
        sound_req_log_clear();
    }
    void TearDown() override {
        if (linked) linked->epilog();
        linked = nullptr;
        course_played_clear();
        otakara_init();
        pool_init_all();
        for (pad_record& r : pad_records)
            r = {};
    }

    // A selection module freshly linked at its init sub-mode, past the ticks
    // in which it takes no press.
    void enter(const char* name, s32 init, s32 main) {
        if (linked) linked->epilog();
        sub_mode = init;
        const module_desc* m = module_find(name);
        ASSERT_NE(m, nullptr);
        if (m->data_size) std::memset(m->data, 0, m->data_size);
        m->entry.prolog();
        linked = &m->entry;
        sub_mode = main;
        sub_mode_request = SMD_REQUEST_NONE;
        for (int i = 0; i < 12; ++i)
            sel_main_hook();
    }
    void press(u16 buttons) {
        pad_merged.pressed = pad_merged.repeat = buttons;
        pad_records[0].pressed.button = pad_records[0].repeat.button = buttons;
        sel_main_hook();
        pad_merged = {};
        pad_records[0].pressed.button = pad_records[0].repeat.button = 0;
        sel_main_hook();
    }
    static s32 sounds(u32 label) { return sound_req_log_count(SOUND_REQ_ID_DIRECT, label); }

    const rel_module* linked = nullptr;
};

// Each case: what a player has reached, the presses on NORMAL GAME, and the
// run the game starts.
TEST_F(CourseRuns, LeftAndRightOnTheNormalGameChooseAmongTheRunsReached) {
    enum reach { NOTHING, BEGINNER_EXTRA, MASTER, ULTIMATE_OPEN, ALL_SWITCHES };
    struct run_case {
        const char* name;
        reach reached;
        std::vector<u16> moves;
        s32 difficulty;
        u32 flags;
        s32 sub;
    };
    const u16 R = PAD_BTN_RIGHT, L = PAD_BTN_LEFT;
    const run_case cases[] = {
        {"the Beginner course first", NOTHING, {}, 0, 0, SMD_GAME_READY_INIT},
        {"right: Advanced", NOTHING, {R}, 1, 0, SMD_GAME_READY_INIT},
        {"left wraps past the runs not reached", NOTHING, {L}, 2, 0, SMD_GAME_READY_INIT},
        {"three rights: Beginner again", NOTHING, {R, R, R}, 0, 0, SMD_GAME_READY_INIT},
        {"an extra run once reached",
         BEGINNER_EXTRA,
         {R, R, R},
         0,
         COURSE_FLAG_EXTRA,
         SMD_GAME_READY_INIT},
        {"the master run once reached", MASTER, {L}, 2, COURSE_FLAG_MASTER, SMD_GAME_READY_INIT},
        {"the Ultimate course once open: its record is asked for first",
         ULTIMATE_OPEN,
         {L},
         0,
         COURSE_FLAG_ULTIMATE,
         SMD_GAME_LOAD_UNTIMATE_INIT},
        {"every run with the debug switches: Expert extra",
         ALL_SWITCHES,
         {R, R, R, R, R},
         2,
         COURSE_FLAG_EXTRA,
         SMD_GAME_READY_INIT},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.reached == BEGINNER_EXTRA) course_mark_floor_played(0, 1, COURSE_FLAG_EXTRA);
        if (c.reached == MASTER) course_mark_floor_played(2, 1, COURSE_FLAG_MASTER);
        if (c.reached == ULTIMATE_OPEN)
            for (s32 course : {0, 1, 2})
                OtakaraGetIronCourse(course);
        if (c.reached == ALL_SWITCHES) dip_switch = DIP_DEBUG | DIP_PLAY_STG_ALL;
        enter("sel_ngc", SMD_SEL_NGC_INIT, SMD_SEL_NGC_MAIN);
        for (u16 m : c.moves)
            press(m);
        press(PAD_BTN_A);
        EXPECT_EQ(main_mode_request, MD_GAME);
        EXPECT_EQ(sub_mode_request, c.sub);
        EXPECT_EQ(mode.game_kind, GAME_KIND_CHALLENGE);
        EXPECT_EQ(mode.course, c.difficulty);
        EXPECT_EQ(mode.flag, u32(M_MODE_START_GAME) | c.flags);
        dip_switch = 0;
    }
}

// The run chosen stays chosen back from the game; from the title the menu
// starts on the Beginner course again. Left and right move nothing on the
// other rows, and the Ultimate course is one player's.
TEST_F(CourseRuns, TheRunChosenIsKeptAfterTheGameAndTheUltimateCourseIsOnePlayers) {
    enter("sel_ngc", SMD_SEL_NGC_INIT, SMD_SEL_NGC_MAIN);
    press(PAD_BTN_RIGHT);
    press(PAD_BTN_RIGHT);
    press(PAD_BTN_A);
    ASSERT_EQ(mode.course, 2);
    enter("sel_ngc", SMD_SEL_NGC_REINIT, SMD_SEL_NGC_MAIN);
    EXPECT_EQ(sel_ngc_course_chosen(), COURSE_RUN_EXPERT);
    press(PAD_BTN_DOWN);
    press(PAD_BTN_RIGHT);
    EXPECT_EQ(sel_ngc_course_chosen(), COURSE_RUN_EXPERT);
    enter("sel_ngc", SMD_SEL_NGC_INIT, SMD_SEL_NGC_MAIN);
    EXPECT_EQ(sel_ngc_course_chosen(), COURSE_RUN_BEGINNER);

    for (s32 course : {0, 1, 2})
        OtakaraGetIronCourse(course);
    EXPECT_TRUE(sel_ngc_course_offered(COURSE_RUN_ULTIMATE));
    sel_ngc.players = 2;
    EXPECT_FALSE(sel_ngc_course_offered(COURSE_RUN_ULTIMATE));
}

// PRACTICE hands over to the stage select with the player set up.
TEST_F(CourseRuns, PracticeOpensTheStageSelect) {
    // A floor practised before: from the menu the list opens on the first.
    screen_course.floor = 12;
    enter("sel_ngc", SMD_SEL_NGC_INIT, SMD_SEL_NGC_MAIN);
    press(PAD_BTN_DOWN);
    press(PAD_BTN_DOWN);
    press(PAD_BTN_A);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_SEL_STAGE_INIT);
    EXPECT_EQ(mode.game_kind, GAME_KIND_PRACTICE);
    EXPECT_EQ(screen_course.floor, 1);
    EXPECT_EQ(player_pad_map[0], 0);
    // Practice left by its pause menu's Stage select comes back to it.
    mode.flag |= M_MODE_STAGE_SELECT;
    linked->epilog();
    linked = nullptr;
    sub_mode = SMD_SEL_NGC_REINIT;
    sub_mode_request = SMD_REQUEST_NONE;
    const module_desc* m = module_find("sel_ngc");
    std::memset(m->data, 0, m->data_size);
    m->entry.prolog();
    linked = &m->entry;
    EXPECT_EQ(sub_mode_request, SMD_SEL_STAGE_INIT);
    EXPECT_EQ(mode.flag & M_MODE_STAGE_SELECT, 0u);
}

// The stage select on an empty slot: the courses' first floors open, every
// other floor locked and refused; a floor played (the played-floor bitmap)
// is played at once in practice with its course's rules.
TEST_F(CourseRuns, TheStageSelectPlaysFloorsReachedAndRefusesTheOthers) {
    course_mark_floor_played(0, 5, 0);
    course_mark_floor_played(1, 3, COURSE_FLAG_EXTRA);
    struct floor_case {
        const char* name;
        std::vector<u16> moves;
        bool played;
        s32 difficulty, floor;
        u32 flags, screen_flags;
    };
    const u16 R = PAD_BTN_RIGHT, L = PAD_BTN_LEFT, D = PAD_BTN_DOWN, U = PAD_BTN_UP;
    const floor_case cases[] = {
        {"Beginner 1", {}, true, 0, 1, 0, 0},
        {"Beginner 2, never reached", {D}, false, 0, 0, 0, 0},
        {"Beginner 5, played", {D, D, D, D}, true, 0, 5, 0, 0},
        {"up from the first floor: the last, locked", {U}, false, 0, 0, 0, 0},
        {"Advanced 1", {R}, true, 1, 1, 0, 0},
        {"Expert 1", {R, R}, true, 2, 1, 0, 0},
        {"Advanced extra 1, never reached", {L}, false, 0, 0, 0, 0},
        {"Advanced extra 3, played", {L, D, D}, true, 1, 3, COURSE_FLAG_EXTRA, SCREEN_COURSE_EXTRA},
        {"right past Expert: the Advanced extra run",
         {R, R, R, D, D},
         true,
         1,
         3,
         COURSE_FLAG_EXTRA,
         SCREEN_COURSE_EXTRA},
    };
    for (const floor_case& c : cases) {
        SCOPED_TRACE(c.name);
        sound_req_log_clear();
        main_mode_request = MD_REQUEST_NONE;
        // Not back from practice: the list opens on the Beginner course.
        mode.game_kind = GAME_KIND_CHALLENGE;
        enter("sel_stg", SMD_SEL_STAGE_INIT, SMD_SEL_STAGE_MAIN);
        EXPECT_EQ(sel_stg.run, COURSE_RUN_BEGINNER);
        for (u16 m : c.moves)
            press(m);
        mode.game_kind = -1;
        press(PAD_BTN_A);
        if (!c.played) {
            EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
            EXPECT_EQ(sounds(RUN_SOUND_CANCEL), 1);
            EXPECT_GT(sel_stg.refused, 0);
            continue;
        }
        EXPECT_EQ(sounds(RUN_SOUND_CHOOSE), 1);
        EXPECT_EQ(main_mode_request, MD_GAME);
        EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
        EXPECT_EQ(mode.game_kind, GAME_KIND_PRACTICE);
        EXPECT_EQ(mode.course, c.difficulty);
        EXPECT_EQ(mode.flag, u32(M_MODE_START_GAME) | c.flags);
        EXPECT_EQ(screen_course.floor, c.floor);
        EXPECT_EQ(screen_course.flags, c.screen_flags);
        EXPECT_EQ(mode.player_count, 1);
    }
}

// Back from practice the list stands on the run and floor practised; B
// goes back to the selection menu.
TEST_F(CourseRuns, TheStageSelectOpensOnTheFloorPractisedAndBGoesBack) {
    course_mark_floor_played(2, 12, 0);
    mode.game_kind = GAME_KIND_PRACTICE;
    mode.course = 2;
    mode.flag = M_MODE_START_GAME;
    screen_course.floor = 12;
    enter("sel_stg", SMD_SEL_STAGE_INIT, SMD_SEL_STAGE_MAIN);
    EXPECT_EQ(sel_stg.run, COURSE_RUN_EXPERT);
    EXPECT_EQ(sel_stg.floor, 12);
    EXPECT_LE(sel_stg.top, 12);
    EXPECT_GT(sel_stg.top + SEL_STG_ROWS_SHOWN, 12);
    // The rows shown are the script's floors.
    EXPECT_EQ(sel_stg.stages[12 - sel_stg.top], course_script_floor_id(2, 12, 0));
    press(PAD_BTN_B);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_REINIT);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sounds(RUN_SOUND_CANCEL), 1);
}

// A course cleared without a continue opens its extra run; the Expert
// extra run cleared so opens the master run; a continue, practice or the
// master run open nothing.
TEST_F(CourseRuns, ACourseClearedWithoutAContinueOpensTheNextRun) {
    struct clear_case {
        const char* name;
        s32 kind, course;
        u32 flags;
        s16 continues;
        s32 opened; // a course_run, or -1
    };
    const clear_case cases[] = {
        {"Beginner", GAME_KIND_CHALLENGE, 0, 0, 0, COURSE_RUN_BEGINNER_EXTRA},
        {"Expert", GAME_KIND_CHALLENGE, 2, 0, 0, COURSE_RUN_EXPERT_EXTRA},
        {"Advanced after a continue", GAME_KIND_CHALLENGE, 1, 0, 1, -1},
        {"Expert extra", GAME_KIND_CHALLENGE, 2, COURSE_FLAG_EXTRA, 0, COURSE_RUN_MASTER},
        {"Beginner extra", GAME_KIND_CHALLENGE, 0, COURSE_FLAG_EXTRA, 0, -1},
        {"the master run", GAME_KIND_CHALLENGE, 2, COURSE_FLAG_MASTER, 0, -1},
        {"practice", GAME_KIND_PRACTICE, 0, 0, 0, -1},
    };
    for (const clear_case& c : cases) {
        SCOPED_TRACE(c.name);
        course_played_clear();
        record_flags = 0;
        otakara_news = 0;
        mode.game_kind = c.kind;
        mode.course = c.course;
        mode.flag = M_MODE_START_GAME | c.flags;
        info.continues = c.continues;
        maingame_course_cleared();
        for (s32 r = COURSE_RUN_BEGINNER_EXTRA; r <= COURSE_RUN_MASTER; ++r)
            EXPECT_EQ(course_run_reached(r), r == c.opened) << r;
        // The master run cleared wins the second staff-roll game, with news.
        const bool master = c.kind == GAME_KIND_CHALLENGE && (c.flags & COURSE_FLAG_MASTER);
        EXPECT_EQ((record_flags & RECORD_FLAG_ALL_CLEAR) != 0, master);
        EXPECT_EQ((otakara_news & OTAKARA_NEWS_STAFF_ROLL_2) != 0, master);
        // The news names the run opened, as the menu does; the same clear
        // again opens nothing new and says nothing.
        otakara_news &= ~u32(OTAKARA_NEWS_STAFF_ROLL_2);
        msgwin_reset();
        otakara_msg_lines();
        std::string said;
        for (const msgwin_line& l : msgwin_lines[1])
            if (l.state) said += std::string(l.text) + "|";
        if (c.opened < 0) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said, "Cleared with no continues!|" +
                                std::string(course_run_name(c.opened, 0)) + " is now playable.|");
        }
        maingame_course_cleared();
        EXPECT_EQ(otakara_news & OTAKARA_NEWS_RUNS, 0u);
    }
    record_flags = 0;
    otakara_news = 0;
    msgwin_reset();
}

// The course-cleared screen names the run played as the menu does, and
// counts the run's floors: the Ultimate course's are those of all its
// sections, as its results count them.
TEST_F(CourseRuns, TheClearedScreenNamesTheRunAndCountsItsFloors) {
    struct heading_case {
        s32 course;
        u32 flags;
        const char* heading;
        s32 floors; // 0: the run's own course script's count
        s32 run;    // the menu's name of it, in every language
    };
    const heading_case cases[] = {
        {0, 0, "BEGINNER", 0, COURSE_RUN_BEGINNER},
        {1, 0, "ADVANCED", 0, COURSE_RUN_ADVANCED},
        {2, 0, "EXPERT", 0, COURSE_RUN_EXPERT},
        {0, COURSE_FLAG_EXTRA, "BEGINNER EXTRA", 0, COURSE_RUN_BEGINNER_EXTRA},
        {1, COURSE_FLAG_EXTRA, "ADVANCED EXTRA", 0, COURSE_RUN_ADVANCED_EXTRA},
        {2, COURSE_FLAG_EXTRA, "EXPERT EXTRA", 0, COURSE_RUN_EXPERT_EXTRA},
        {2, COURSE_FLAG_MASTER, "MASTER", 0, COURSE_RUN_MASTER},
        {2, COURSE_FLAG_MASTER | COURSE_FLAG_EXTRA | COURSE_FLAG_ULTIMATE, "ULTIMATE", 308,
         COURSE_RUN_ULTIMATE},
    };
    main_mode = MD_GAME;
    mode.game_kind = GAME_KIND_CHALLENGE;
    mode.player_count = 1;
    ultimate_record = {};
    ultimate_record.floors_total = 308;
    for (const heading_case& c : cases) {
        SCOPED_TRACE(c.heading);
        mode.course = c.course;
        mode.flag = M_MODE_START_GAME | c.flags;
        maingame_cleared_init();
        EXPECT_STREQ(maingame_cleared_heading(0), c.heading);
        for (s32 language = 1; language < 6; ++language)
            EXPECT_STREQ(maingame_cleared_heading(language), course_run_name(c.run, language))
                << "language " << language;
        EXPECT_EQ(maingame_cleared_floors(),
                  c.floors ? c.floors : course_floor_count(c.course, c.flags));
        otakara_news = 0;
    }
    ultimate_record = {};
    msgwin_reset();
}

// The record as the card keeps it: written and read back whole; a record
// no run can have reached is refused and changes nothing.
TEST_F(CourseRuns, TheUltimateRecordIsReadBackAsWrittenAndABadOneIsRefused) {
    ultimate_record = {};
    ultimate_record.state = 8;
    ultimate_record.score = 765432;
    ultimate_record.elapsed = 216000 + 3600 * 5 + 60 * 7;
    ultimate_record.floors_total = 150;
    ultimate_record.bananas = 1234;
    ultimate_record.advance_count = 77;
    ultimate_record.special_floors = 3;
    ultimate_record.carried_total = 9;
    ultimate_record.lives = 12;
    play_stats = {};
    play_stats.continues = 2;
    play_stats.lost_balls = 31;
    play_stats.longest_run = 40;
    play_stats.current_run = 6;
    u8 bytes[MAINGAME_ULTIMATE_BYTES];
    maingame_ultimate_pack(bytes);
    EXPECT_EQ(bytes[0], 8); // little-endian words, the section first
    const ultimate_run_record written = ultimate_record;
    ultimate_record = {};
    play_stats = {};
    ASSERT_TRUE(maingame_ultimate_unpack(bytes, sizeof bytes));
    EXPECT_EQ(ultimate_record.state, written.state);
    EXPECT_EQ(ultimate_record.score, written.score);
    EXPECT_EQ(ultimate_record.elapsed, written.elapsed);
    EXPECT_EQ(ultimate_record.floors_total, written.floors_total);
    EXPECT_EQ(ultimate_record.bananas, written.bananas);
    EXPECT_EQ(ultimate_record.advance_count, written.advance_count);
    EXPECT_EQ(ultimate_record.special_floors, written.special_floors);
    EXPECT_EQ(ultimate_record.carried_total, written.carried_total);
    EXPECT_EQ(ultimate_record.lives, written.lives);
    EXPECT_EQ(play_stats.continues, 2);
    EXPECT_EQ(play_stats.lost_balls, 31u);
    EXPECT_EQ(play_stats.longest_run, 40u);
    EXPECT_EQ(play_stats.current_run, 6u);

    struct bad_case {
        const char* name;
        s32 word;
        u32 value;
    };
    const bad_case bad[] = {
        {"a section that is no bit", 0, 3},
        {"the run already over", 0, 128},
        {"no lives", 12, 0},
        {"more lives than a game keeps", 12, 100},
        {"continues past their counter", 4, 0x10000},
        {"special floors past their word", 10, 0x8000},
    };
    for (const bad_case& b : bad) {
        SCOPED_TRACE(b.name);
        u8 damaged[MAINGAME_ULTIMATE_BYTES];
        std::memcpy(damaged, bytes, sizeof damaged);
        for (s32 i = 0; i < 4; ++i)
            damaged[4 * b.word + i] = u8(b.value >> (8 * i));
        ultimate_record.state = 2;
        EXPECT_FALSE(maingame_ultimate_unpack(damaged, sizeof damaged));
        EXPECT_EQ(ultimate_record.state, 2u);
    }
    EXPECT_FALSE(maingame_ultimate_unpack(bytes, MAINGAME_ULTIMATE_BYTES - 1));
}

// A record's numbers beyond what a run at its section can have reached are
// held to it as they load: the points to the score's limit, the floors to
// those of the sections before, the runs of floors to the floors, the
// counters to what is shown without a sign.
TEST_F(CourseRuns, TheUltimateRecordsNumbersAreHeldToWhatARunCanReach) {
    // The Advanced extra section comes after Beginner, its extra run and
    // Advanced, each counted to the number its last goal reached (at most
    // ten past its last floor).
    const u32 floors_before =
        u32(course_floor_count(0, 0) + course_floor_count(0, COURSE_FLAG_EXTRA) +
            course_floor_count(1, 0) + 30);
    struct word_case {
        const char* name;
        s32 word;
        u32 stored;
        u32 held;
    };
    const word_case cases[] = {
        {"points past the score's limit", 1, 0xffffffffu, 999999999},
        {"points at the limit", 1, 999999999, 999999999},
        {"time", 2, 0xffffffffu, 0x7fffffff},
        {"floors past the sections before", 3, 0xffffffffu, floors_before},
        {"floors the sections before hold", 3, floors_before, floors_before},
        {"lost balls", 5, 0x80000000u, 0x7fffffff},
        {"bananas", 6, 0xffffffffu, 0x7fffffff},
        {"the longest run past the floors", 7, 0xffffffffu, 30},
        {"the current run past the longest", 8, 0xffffffffu, 30},
        {"advances", 9, 0xfffffffeu, 0x7fffffff},
    };
    for (const word_case& c : cases) {
        SCOPED_TRACE(c.name);
        ultimate_record = {};
        ultimate_record.state = 4;
        ultimate_record.floors_total = 30;
        ultimate_record.lives = 3;
        play_stats = {};
        play_stats.longest_run = 30;
        u8 bytes[MAINGAME_ULTIMATE_BYTES];
        maingame_ultimate_pack(bytes);
        for (s32 i = 0; i < 4; ++i)
            bytes[4 * c.word + i] = u8(c.stored >> (8 * i));
        ultimate_record = {};
        play_stats = {};
        ASSERT_TRUE(maingame_ultimate_unpack(bytes, sizeof bytes));
        const u32 got[] = {0,
                           ultimate_record.score,
                           ultimate_record.elapsed,
                           ultimate_record.floors_total,
                           0,
                           play_stats.lost_balls,
                           ultimate_record.bananas,
                           play_stats.longest_run,
                           play_stats.current_run,
                           ultimate_record.advance_count};
        EXPECT_EQ(got[c.word], c.held);
    }
}

// The sections in order: each one's last goal moves the run on to the next
// run's first floor and asks for the save; the ten-floor section's ends it.
TEST_F(CourseRuns, EachUltimateSectionLeadsToTheNextAndTheLastEndsTheRun) {
    main_mode = MD_GAME;
    mode.game_kind = GAME_KIND_CHALLENGE;
    struct section_case {
        u32 state, next;
        s32 course, stage;
        u32 flags;
    };
    const section_case sections[] = {
        {0, 1, 0, 901, COURSE_FLAG_EXTRA},
        {1, 2, 1, 815, 0},
        {2, 4, 1, 901, COURSE_FLAG_EXTRA},
        {4, 8, 2, 845, 0},
        {8, 16, 2, 311, COURSE_FLAG_EXTRA},
        {16, 32, 2, 725, COURSE_FLAG_MASTER | COURSE_FLAG_EXTRA},
        {32, 64, 2, 331, COURSE_FLAG_TEN | COURSE_FLAG_EXTRA},
    };
    for (const section_case& s : sections) {
        SCOPED_TRACE(s.state);
        mode.flag = u32(M_MODE_START_GAME) | COURSE_FLAG_ULTIMATE;
        ultimate_record = {};
        ultimate_record.state = s.state;
        sub_mode_request = SMD_REQUEST_NONE;
        ASSERT_TRUE(maingame_ultimate_section_end());
        EXPECT_EQ(ultimate_record.state, s.next);
        EXPECT_EQ(sub_mode_request, SMD_GAME_SAVE_UNTIMATE_INIT);
        EXPECT_EQ(mode.course, s.course);
        EXPECT_EQ(info.next_stage_id, s.stage);
        EXPECT_EQ(info.floor, 1);
        // Only the new section's course bits (the master and ten-floor
        // sections' own, the extra bit among them).
        EXPECT_EQ(mode.flag & (COURSE_FLAG_EXTRA | COURSE_FLAG_MASTER | COURSE_FLAG_TEN), s.flags);
    }
    mode.flag = u32(M_MODE_START_GAME) | COURSE_FLAG_ULTIMATE;
    ultimate_record.state = 64;
    sub_mode_request = SMD_REQUEST_NONE;
    record_flags = 0;
    otakara_news = 0;
    EXPECT_FALSE(maingame_ultimate_section_end());
    EXPECT_EQ(ultimate_record.state, PLAY_STATS_COURSE_DONE);
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
    // The run finished wins the first staff-roll game, with news.
    EXPECT_TRUE(record_flags & RECORD_FLAG_ULTIMATE);
    EXPECT_TRUE(otakara_news & OTAKARA_NEWS_STAFF_ROLL_1);
    EXPECT_TRUE(otakara_sync_ultimate());
    record_flags = 0;
    otakara_news = 0;
    // Outside the Ultimate course a course's end is the run's end.
    mode.flag = M_MODE_START_GAME;
    EXPECT_FALSE(maingame_ultimate_section_end());
}

// Practice starts on the floor the stage select chose, with that floor's
// rules, and a goal plays the same floor again.
TEST_F(CourseRuns, PracticeStartsOnTheFloorChosenAndAGoalPlaysItAgain) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_DMY1;
    const module_desc* m = module_find("maingame");
    ASSERT_NE(m, nullptr);
    std::memset(m->data, 0, m->data_size);
    m->entry.prolog();
    linked = &m->entry;
    mode.game_kind = GAME_KIND_PRACTICE;
    mode.course = 0;
    mode.flag = M_MODE_START_GAME;
    mode.player_count = 1;
    screen_course.floor = 5;
    maingame_game_start();
    EXPECT_EQ(maingame.stage, course_script_floor_id(0, 5, 0));
    // The floor's own rules: the next command is the fifth floor's.
    ASSERT_NE(course_cur, nullptr);
    EXPECT_EQ(course_cur[-1].value, maingame.stage);
    info.next_stage_id = s16(course_script_floor_id(0, 6, 0));
    sub_mode = SMD_GAME_GOAL_INIT;
    rel_frame_hook();
    EXPECT_EQ(maingame.next_stage, maingame.stage);
    screen_course.floor = 1;
}

// Every run's name and every line of the stage select in the six
// languages: none empty, and the German and Japanese ones the game's own.
TEST(CourseRunsTexts, EveryRunAndStageSelectLineInTheSixLanguages) {
    for (s32 l = 0; l < 6; ++l) {
        SCOPED_TRACE(l);
        for (s32 r = 0; r < COURSE_RUNS; ++r)
            EXPECT_STRNE(course_run_name(r, l), "") << r;
        for (s32 t = 0; t < SEL_STG_TEXT_COUNT; ++t)
            EXPECT_STRNE(sel_stg_text_of(t, l), "") << t;
    }
    EXPECT_STRNE(course_run_name(COURSE_RUN_MASTER, 1), course_run_name(COURSE_RUN_MASTER, 0));
    EXPECT_STRNE(sel_stg_text_of(SEL_STG_TEXT_TITLE, 5), sel_stg_text_of(SEL_STG_TEXT_TITLE, 0));
    EXPECT_STREQ(course_run_name(COURSE_RUNS, 0), "");
    EXPECT_STREQ(sel_stg_text_of(SEL_STG_TEXT_TITLE, 9), "STAGE SELECT");
}

} // namespace
