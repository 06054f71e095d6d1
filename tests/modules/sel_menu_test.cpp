// The selection menu's screens as a player meets them: who joins on which
// pad, what each choice writes where the game reads it, B going back one
// screen (and from the first to the title), the menu's sounds, and every
// row and prompt in the six languages.
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/mini_mode.h"
#include "frontend/name_entry_work.h"
#include "frontend/preview.h"
#include "frontend/rank_screen.h"
#include "frontend/rank_record.h"
#include "frontend/ranking.h"
#include "frontend/ranking_pages.h"
#include "frontend/ranking_party_board.h"
#include "save/sysdata.h"
#include "screens/pause.h"
#include "frontend/sel_mode.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "render/sprite.h"
#include "sound/sound_request.h"
#include "screens/stage_title.h"
#include "stage/course.h"
#include "stage/info.h"
#include "world/ball_services.h"
#include "mkdisc/mkdisc.h"
#include "render/bitmap.h"
#include "render/qeload_format.h"
#include "support/display_bringup.h"
#include "support/test_disc.h"
#include "support/video_heaps.h"
#include "support/test_support.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

constexpr u32 SOUND_CHOOSE = 110, SOUND_MOVE = 111, SOUND_CANCEL = 112;

class SelMenu : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        main_mode = MD_SEL;
        sub_mode = SMD_SEL_NGC_INIT;
        main_mode_request = MD_REQUEST_NONE;
        sub_mode_request = SMD_REQUEST_NONE;
        pool_init_all();
        modules_register_all();
        for (s32& p : player_pad_map)
            p = -1;
        plug({0});
        release();
        sound_req_log_clear();
    }
    void TearDown() override {
        if (linked) linked->epilog();
        pool_init_all();
        plug({0, 1, 2, 3});
        release();
    }

    static void plug(std::vector<s32> pads) {
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p] = {};
            pad_records[p].current.err = PAD_ERR_NO_PAD;
        }
        for (s32 p : pads)
            pad_records[p].current.err = PAD_ERR_NONE;
    }
    static void release() {
        pad_merged = {};
        pad_merged_dirs = {};
        for (pad_record& r : pad_records) {
            r.pressed.button = 0;
            r.repeat.button = 0;
        }
    }
    // A press on one pad, as the pad processing merges it on the menu.
    void press(s32 pad, u16 buttons) {
        release();
        pad_records[pad].pressed.button = buttons;
        pad_records[pad].repeat.button = buttons;
        pad_merged.pressed = buttons;
        pad_merged.repeat = buttons;
        tick();
        release();
        tick();
    }
    void tick() { sel_main_hook(); }
    // The menu as it comes up from the title (or after a game), past the
    // ticks in which it takes no press.
    void enter(s32 entry = SMD_SEL_NGC_INIT) {
        sub_mode = entry;
        const module_desc* m = module_find("sel_ngc");
        ASSERT_NE(m, nullptr);
        std::memset(m->data, 0, m->data_size);
        m->entry.prolog();
        linked = &m->entry;
        sub_mode = SMD_SEL_NGC_MAIN;
        sub_mode_request = SMD_REQUEST_NONE;
        for (int i = 0; i < 12; ++i)
            tick();
    }
    static s32 sounds(u32 label) { return sound_req_log_count(SOUND_REQ_ID_DIRECT, label); }

    const rel_module* linked = nullptr;
};

// Each case: the pads plugged in, the presses (pad, buttons) on the players
// screen, and who plays on which pad once the normal game is chosen.
TEST_F(SelMenu, StartOnAPadJoinsItAndThePlayersPlayOnTheirOwnPads) {
    struct join_case {
        const char* name;
        std::vector<s32> plugged;
        std::vector<std::pair<s32, u16>> presses;
        std::vector<s32> pads; // the pad of each player, in order
    };
    const join_case cases[] = {
        {"one pad: straight to the games", {0}, {}, {0}},
        {"one gamepad on pad 2 alone", {2}, {}, {2}},
        {"two join, then all are in", {0, 1}, {{1, PAD_BTN_START}, {0, PAD_BTN_START}}, {1, 0}},
        {"two of three, then A",
         {0, 1, 2},
         {{2, PAD_BTN_START}, {0, PAD_BTN_START}, {2, PAD_BTN_A}},
         {2, 0}},
        {"four in their order",
         {0, 1, 2, 3},
         {{3, PAD_BTN_START}, {1, PAD_BTN_START}, {0, PAD_BTN_START}, {2, PAD_BTN_START}},
         {3, 1, 0, 2}},
        {"A before joining does nothing",
         {0, 1},
         {{0, PAD_BTN_A}, {0, PAD_BTN_START}, {0, PAD_BTN_START}},
         {0}},
    };
    for (const join_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        plug(c.plugged);
        enter();
        for (auto [pad, buttons] : c.presses) {
            EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_PLAYERS);
            press(pad, buttons);
        }
        ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
        press(c.pads[0], PAD_BTN_START); // the normal game, the first row
        EXPECT_EQ(main_mode_request, MD_GAME);
        EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
        EXPECT_EQ(mode.game_kind, GAME_KIND_CHALLENGE);
        const s32 n = s32(c.pads.size());
        EXPECT_EQ(mode.player_count, n);
        // One ball at a time: the players take turns.
        EXPECT_EQ(mode.players_in_play, 1);
        EXPECT_EQ(mode.pad_map, 1);
        // The Beginner course from its start: no course-kind bit, so the
        // floor frame shows no "EX".
        EXPECT_EQ(mode.flag, u32(M_MODE_START_GAME));
        EXPECT_EQ(mode.course, 0);
        EXPECT_EQ(course_table_index(mode.course, mode.flag), 0);
        char title[48];
        info.floor = 1;
        stage_title_text(title);
        EXPECT_STREQ(title, "STAGE 1");
        for (s32 p = 0; p < 4; ++p) {
            EXPECT_EQ(player_pad_map[p], p < n ? c.pads[p] : -1) << p;
            EXPECT_EQ(pool_table[POOL_PLAYER].status[p], p < n ? 2 : 0) << p;
            EXPECT_EQ(ball_player_status[p], p < n ? 2 : 0) << p;
        }
        linked->epilog();
        linked = nullptr;
    }
}

// Back from a game (or the options) the games screen's cursor stands on the
// row the menu was left by; from the title it stands on the normal game.
TEST_F(SelMenu, BackFromAGameTheCursorStandsOnTheGameLeft) {
    struct left_case {
        const char* name;
        s32 row;    // of the one-player games screen
        bool party; // A again on the party list's first game
    };
    const left_case cases[] = {{"normal game", 0, false}, {"story", 1, false},
                               {"practice", 2, false},    {"a party game", 3, true},
                               {"options", 5, false}};
    for (const left_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enter();
        for (s32 i = 0; i < c.row; ++i)
            press(0, PAD_BTN_DOWN);
        press(0, PAD_BTN_A);
        if (c.party) press(0, PAD_BTN_A);
        ASSERT_TRUE(main_mode_request != MD_REQUEST_NONE || sub_mode_request != SMD_REQUEST_NONE);
        linked->epilog();
        linked = nullptr;
        enter(SMD_SEL_NGC_REINIT);
        EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
        EXPECT_EQ(sel_ngc.row, c.row);
        linked->epilog();
        linked = nullptr;
        enter();
        EXPECT_EQ(sel_ngc.row, 0);
        linked->epilog();
        linked = nullptr;
    }
}

TEST_F(SelMenu, APadPulledOutLeavesAndOnlyPluggedPadsAreAskedFor) {
    plug({0, 1, 2});
    enter();
    press(1, PAD_BTN_START);
    press(2, PAD_BTN_START);
    EXPECT_EQ(sel_ngc.players, 2);
    plug({0, 2});
    tick();
    ASSERT_EQ(sel_ngc.players, 1);
    EXPECT_EQ(sel_ngc.pads[0], 2);
    // Pad 0 is the last one in: its joining takes everyone on.
    press(0, PAD_BTN_START);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    EXPECT_EQ(sel_ngc.players, 2);
}

// B goes back one screen; from the first it goes to the title, always with
// the menu's cancel sound.
TEST_F(SelMenu, BGoesBackOneScreenAndFromTheFirstToTheTitle) {
    // Players screen -> title.
    plug({0, 1});
    enter();
    press(0, PAD_BTN_B);
    EXPECT_EQ(main_mode_request, MD_ADV);
    EXPECT_EQ(sub_mode_request, SMD_ADV_TITLE_REINIT);
    EXPECT_EQ(sounds(SOUND_CANCEL), 1);
    // Chosen once: nothing more is asked for.
    main_mode_request = MD_REQUEST_NONE;
    press(0, PAD_BTN_START);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    linked->epilog();

    // Games -> players -> title with two pads.
    SetUp();
    plug({0, 1});
    enter();
    press(0, PAD_BTN_START);
    press(0, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    // Pad 1 never joined: its B is not the player's.
    press(1, PAD_BTN_B);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    press(0, PAD_BTN_B);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_PLAYERS);
    EXPECT_EQ(sel_ngc.players, 0);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    linked->epilog();

    // With one pad the games screen is the first: B is the way to the title.
    SetUp();
    enter();
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    press(0, PAD_BTN_B);
    EXPECT_EQ(main_mode_request, MD_ADV);
    EXPECT_EQ(sub_mode_request, SMD_ADV_TITLE_REINIT);
    linked->epilog();

    // Party games -> games, on the party row.
    SetUp();
    enter();
    for (int i = 0; i < 3; ++i)
        press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_PARTY);
    press(0, PAD_BTN_B);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    EXPECT_EQ(sel_ngc.row, 3);
}

// The rank screens' pictures as the demo disc has them, on a disc of their
// own, and the shared area they are read into.
class RankPictures {
  public:
    RankPictures() {
        // A picture read becomes a texture: the video is brought up first.
        test_support::display_bringup();
        OSSetCurrentHeap(SystemHeap);
        AramEmuInit();
        aram_file_area_init();
        DVDEmuInit();
        // The ranking group the records ask for counts as read, an empty
        // set (nothing is drawn here) that the rank screens may give back.
        std::memcpy(groups_, bitmap_groups, sizeof groups_);
        auto* set = static_cast<tpl_set*>(OSAllocFromHeap(SystemHeap, sizeof(tpl_set)));
        std::memset(set, 0, sizeof *set);
        bitmap_groups[BMP_RNK].set = set;
        bitmap_groups[BMP_RNK].heap = SystemHeap;
        bitmap_groups[BMP_RNK].loaded = 1;
        mkdisc_desc d;
        mkdisc_add_rank_backgrounds(&d);
        std::string why;
        EXPECT_TRUE(mkdisc_write_tree(d, dir_.path().string(), &why)) << why;
        disc_ = std::make_unique<test_support::mounted_disc>(dir_.path());
        DVDEmuLoadPacks(packs_.data(), DVD_PACK_BUFFER_SIZE);
        picture_work = area_.data();
    }
    ~RankPictures() {
        ranking_background_close();
        bitmap_group_release(BMP_RNK);
        std::memcpy(bitmap_groups, groups_, sizeof groups_);
        picture_work = nullptr;
        disc_.reset();
        test_support::video_heaps_release();
        ee_clock_use_virtual(false);
    }

  private:
    bitmap_group groups_[BITMAP_GROUP_COUNT];
    test_support::temp_dir dir_;
    std::unique_ptr<test_support::mounted_disc> disc_;
    std::vector<u8> packs_ = std::vector<u8>(DVD_PACK_BUFFER_SIZE);
    std::vector<u8> area_ = std::vector<u8>(PICTURE_WORK_SIZE);
};

// The records open on the normal game's challenge boards (the three
// courses, MASTER and ULTIMATE MODE), at rest whatever the last name entry
// left, and turn on to the story board, the party games' ranking boards (each
// race course once: the second set of race tables is shown as the first;
// then target, bowling, golf, boat, shot and dogfight), the party games' best
// records on their rank screens, and round. A party board or rank screen
// stands on its game's picture, read as the first of a game opens; the
// normal game's boards, shot, dogfight and the menu after the records have
// none.
TEST_F(SelMenu, TheRecordsTurnFromTheCourseBoardsToThePartyBoards) {
    RankPictures pictures;
    const auto picture = []() -> std::string {
        const preview_pic* p = rank_screen_state.background;
        if (!p) return "";
        return p->state == PREVIEW_READY ? p->path : "not read";
    };
    ranking_init_default();
    for (s32 b = 0; b < RANKING_BOARDS; ++b)
        ranking_boards[b][0].score = u32(90000 + b);
    ranking_story_rows[0].points = 77777;
    name_entry_work.name_entry_new_rank = 2;
    name_entry_work.name_entry_state = 6;
    for (ranking_board_row& row : name_entry_work.ranking_board_rows)
        row.mark = 0;
    enter();
    for (int i = 0; i < 4; ++i)
        press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_RECORDS);
    ASSERT_NE(sprite_find(RANKING_SPRITE_ID), nullptr);
    const auto board_shown = [] { return name_entry_work.ranking_board_rows[0].score - 90000; };
    EXPECT_EQ(board_shown(), 0);
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 0);
    EXPECT_EQ(name_entry_work.name_entry_state, 0);
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        EXPECT_EQ(name_entry_work.ranking_board_rows[r].mark, -1) << r;
    for (s32 b = 1; b < RANKING_BOARDS; ++b) {
        press(0, PAD_BTN_RIGHT);
        EXPECT_EQ(board_shown(), u32(b));
        EXPECT_EQ(name_entry_work.name_entry_mode, NAME_ENTRY_MODE_CHALLENGE);
    }
    EXPECT_EQ(picture(), "");
    // The story board, at rest as well.
    press(0, PAD_BTN_RIGHT);
    ASSERT_NE(sprite_find(RANKING_SPRITE_ID), nullptr);
    EXPECT_EQ(name_entry_work.name_entry_mode, NAME_ENTRY_MODE_STORY);
    EXPECT_EQ(name_entry_work.ranking_board_rows[0].score, 77777);
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 0);
    // The party boards in page order, each drawn by its family's board
    // draw, with the picture it stands on.
    void (*const family_draws[RANKING_FAMILIES])(sprite*) = {
        ranking_board_draw_race, ranking_board_draw_target, ranking_board_draw_bowling,
        ranking_board_draw_golf, ranking_board_draw_boat,   ranking_board_draw_shot,
        ranking_board_draw_dogfight};
    std::vector<s32> categories;
    for (s32 c = 0; c < 12; ++c)
        categories.push_back(c);
    for (s32 c = 24; c < RANKING_CATEGORIES; ++c)
        categories.push_back(c);
    const auto picture_of = [](s32 c) -> std::string {
        if (c < 24) return "spr_bg/bg_rac.gct";
        if (c <= 30) return "spr_bg/bg_tgt.gct";
        if (c <= 38) return "spr_bg/bg_bwl.gct";
        if (c <= 43) return "spr_bg/bg_glf.gct";
        return "";
    };
    for (s32 c : categories) {
        SCOPED_TRACE(c);
        press(0, PAD_BTN_RIGHT);
        const sprite* board = sprite_find(RANKING_SPRITE_ID);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->draw, family_draws[ranking_family_of(c)]);
        EXPECT_EQ(ranking_board_category, c);
        EXPECT_EQ(name_entry_work.name_entry_mode, NAME_ENTRY_MODE_PARTY);
        EXPECT_EQ(picture(), picture_of(c));
        EXPECT_EQ(ranking_page_category(sel_ngc.row), c);
    }
    // The best records, one rank screen a table with the name entry off, on
    // its game's picture; a batch the table took before marks no row.
    rank_screen_state.marks[0] = 2;
    rank_screen_state.rank_bits = 4;
    for (s32 kind = 0; kind < RANK_RECORD_KINDS; ++kind) {
        SCOPED_TRACE(kind);
        press(0, PAD_BTN_RIGHT);
        EXPECT_EQ(rank_screen_state.kind, kind);
        EXPECT_EQ(rank_screen_state.flags & RANK_SCREEN_ENTRY_ON, 0u);
        EXPECT_EQ(rank_screen_state.rank_bits, 0u);
        EXPECT_EQ(rank_screen_state.marks[0], -1);
        EXPECT_EQ(picture(), rank_screen_pages[kind].picture_file);
        EXPECT_EQ(ranking_page_best_kind(sel_ngc.row), kind);
    }
    // Round to the first course board, and back to the last rank screen.
    press(0, PAD_BTN_RIGHT);
    EXPECT_EQ(board_shown(), 0);
    EXPECT_EQ(picture(), "");
    press(0, PAD_BTN_LEFT);
    EXPECT_EQ(rank_screen_state.kind, RANK_RECORD_KINDS - 1);
    // Back on the race's board and out of the records: the picture, the
    // board and the pause the board forbade go with them.
    for (s32 i = 0; i < RANKING_PAGE_FIRST_PARTY + 1; ++i)
        press(0, PAD_BTN_RIGHT);
    EXPECT_EQ(ranking_board_category, 0);
    EXPECT_EQ(picture(), "spr_bg/bg_rac.gct");
    press(0, PAD_BTN_B);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    EXPECT_EQ(picture(), "");
    EXPECT_EQ(sprite_find(RANKING_SPRITE_ID), nullptr);
    EXPECT_EQ(pause_state.flags & PAUSE_FLAG_FORBIDDEN, 0u);
}

// A race record a game entered is the record the menu's board of that
// course shows, first among the stored rows, with the course's best lap;
// it goes into the system save image with the other rankings and is shown
// again once a fresh store has read the image back.
TEST_F(SelMenu, TheRecordsShowTheRaceRecordAGameEnteredAndTheCardKeptIt) {
    RankPictures pictures;
    ranking_party_defaults();
    // Two players: 1:55.00 and 1:57.00, best laps 0:24.00 and 0:26.00.
    race_rank_record recs[4] = {};
    const u8 times[4][3] = {{1, 55, 0}, {1, 57, 0}, {0, 24, 0}, {0, 26, 0}};
    for (s32 i = 0; i < 4; ++i) {
        recs[i].character = u8(i % 2);
        recs[i].minutes = times[i][0];
        recs[i].seconds = times[i][1];
        recs[i].hundredths = times[i][2];
    }
    // The race's insertions, as its batch makes them (the name entry's
    // scene the whole batch would open needs a stage).
    for (s32 i = 0; i < 4; ++i)
        ranking_batch_marks[i] = -1;
    ASSERT_EQ(ranking_insert_race(0, &recs[0], 0, 0), 1);
    ASSERT_EQ(ranking_insert_race(0, &recs[1], 1, 0), 1);
    ASSERT_EQ(ranking_insert_race_extra(0, &recs[2], 2, 0), 1);
    // The name entry writes the names into the rows the batch took.
    std::memcpy(rank_category[0].table, "AAAAAA", 7);
    std::memcpy(rank_category[0].table + 12, "BBBBBB", 7);
    std::memcpy(ranking_extra_row_of(0), "CCCCCC", 7);
    // The board's marks of that batch are not the menu's.
    ranking_board_flags = 6;

    const auto race_board = [&] {
        enter();
        for (int i = 0; i < 4; ++i)
            press(0, PAD_BTN_DOWN);
        press(0, PAD_BTN_A);
        for (s32 i = 0; i < RANKING_PAGE_FIRST_PARTY; ++i)
            press(0, PAD_BTN_RIGHT);
        ASSERT_EQ(ranking_board_category, 0);
        const ranking_board_row* rows = name_entry_work.ranking_board_rows;
        const struct {
            const char* name;
            u8 minutes, seconds;
        } expect[6] = {{"AAAAAA", 1, 55}, {"BBBBBB", 1, 57}, {" KOLO ", 2, 0},
                       {"NUUNUU", 2, 5},  {" VEVI ", 2, 10}, {"CCCCCC", 0, 24}};
        for (s32 r = 0; r < 6; ++r) {
            SCOPED_TRACE(r);
            EXPECT_STREQ(rows[r].name, expect[r].name);
            EXPECT_EQ(rows[r].minutes, expect[r].minutes);
            EXPECT_EQ(rows[r].seconds, expect[r].seconds);
            EXPECT_EQ(rows[r].hundredths, 0);
        }
        for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
            EXPECT_LT(rows[r].batch_place, 1) << r;
        EXPECT_EQ(ranking_board_flags, 0u);
        press(0, PAD_BTN_B);
        if (linked) linked->epilog();
        linked = nullptr;
    };
    race_board();

    // Saved with the card: the image holds the block; a fresh store (the
    // next power-on) reads it back.
    std::memset(sysdata, 0, sizeof sysdata);
    ranking_save();
    ranking_party_defaults();
    ASSERT_EQ(std::memcmp(rank_category[0].table, " KOLO ", 7), 0);
    ranking_load();
    race_board();
}

TEST_F(SelMenu, MovesChoicesAndStepsBackPlayTheMenuSounds) {
    enter();
    press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_UP);
    EXPECT_EQ(sounds(SOUND_MOVE), 2);
    EXPECT_EQ(sounds(SOUND_CHOOSE), 0);
    for (int i = 0; i < 3; ++i)
        press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_START);
    EXPECT_EQ(sounds(SOUND_CHOOSE), 1);
    // A game not in this build is refused with the cancel sound.
    for (int i = 0; i < 4; ++i)
        press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_A);
    EXPECT_EQ(sounds(SOUND_CANCEL), 1);
    EXPECT_GT(sel_ngc.refused, 0);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    press(0, PAD_BTN_B);
    EXPECT_EQ(sounds(SOUND_CANCEL), 2);
}

// The rows each count of players is offered, and where each choice leads.
TEST_F(SelMenu, EveryRowLeadsWhereItSays) {
    struct row_case {
        std::vector<s32> plugged;
        s32 downs;
        s32 main, sub, game_kind;
    };
    const row_case cases[] = {
        {{0}, 0, MD_GAME, SMD_GAME_READY_INIT, GAME_KIND_CHALLENGE},
        {{0}, 1, MD_GAME, SMD_GAME_SCENARIO_INIT, GAME_KIND_STORY},
        {{0}, 2, MD_REQUEST_NONE, SMD_SEL_STAGE_INIT, GAME_KIND_PRACTICE},
        {{0}, 5, MD_OPTION, SMD_OPTION_SELECT_INIT, -2},
        {{0}, -1, MD_OPTION, SMD_OPTION_SELECT_INIT, -2},
        {{0, 1}, 1, MD_GAME, SMD_GAME_READY_INIT, GAME_KIND_COMPETITION},
        {{0, 1}, 4, MD_OPTION, SMD_OPTION_SELECT_INIT, -2},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.downs);
        SetUp();
        plug(c.plugged);
        mode.game_kind = -2;
        mode.flag = M_MODE_OPTION_MODE;
        enter();
        for (s32 p : c.plugged)
            if (sel_ngc.screen == SEL_SCREEN_PLAYERS) press(p, PAD_BTN_START);
        for (s32 i = 0; i < (c.downs < 0 ? -c.downs : c.downs); ++i)
            press(0, c.downs < 0 ? PAD_BTN_UP : PAD_BTN_DOWN);
        press(0, PAD_BTN_A);
        EXPECT_EQ(main_mode_request, c.main);
        EXPECT_EQ(sub_mode_request, c.sub);
        EXPECT_EQ(mode.game_kind, c.game_kind);
        if (c.main == MD_OPTION) {
            // The options come back to the menu, not to the title.
            EXPECT_EQ(mode.flag & M_MODE_OPTION_MODE, 0u);
        }
        if (c.game_kind == GAME_KIND_COMPETITION) {
            EXPECT_EQ(mode.players_in_play, 2);
        }
        linked->epilog();
        linked = nullptr;
    }
}

// Three players choose how they share the screen; the choice is the layout
// byte the system data keeps.
TEST_F(SelMenu, AThreePlayerCompetitionAsksForTheLayoutAndKeepsIt) {
    plug({0, 1, 2});
    mode.split_layout = 2;
    enter();
    for (s32 p : {0, 1, 2})
        press(p, PAD_BTN_START);
    press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_LAYOUT);
    EXPECT_EQ(sel_ngc.row, 2); // the saved layout first
    press(0, PAD_BTN_RIGHT);
    press(0, PAD_BTN_RIGHT);
    EXPECT_EQ(sel_ngc.row, 0);
    press(0, PAD_BTN_B);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    EXPECT_EQ(sel_ngc.row, 1);
    press(0, PAD_BTN_A);
    press(0, PAD_BTN_LEFT);
    press(0, PAD_BTN_START);
    EXPECT_EQ(mode.split_layout, 1);
    EXPECT_EQ(main_mode_request, MD_GAME);
    EXPECT_EQ(mode.game_kind, GAME_KIND_COMPETITION);
    EXPECT_EQ(mode.player_count, 3);
    EXPECT_EQ(mode.players_in_play, 3);
}

// Past the players screen only the joined pads drive the menu: a pad that
// never joined neither moves the cursor nor chooses. When every joined pad
// is pulled out, who plays is asked again (one pad left: it plays alone).
TEST_F(SelMenu, OnlyTheJoinedPadsDriveTheGamesAndALostPlayerIsAskedForAgain) {
    plug({0, 1});
    enter();
    press(1, PAD_BTN_START);
    press(1, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    ASSERT_EQ(sel_ngc.players, 1);
    press(0, PAD_BTN_DOWN);
    EXPECT_EQ(sel_ngc.row, 0);
    press(0, PAD_BTN_A);
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    press(1, PAD_BTN_DOWN);
    EXPECT_EQ(sel_ngc.row, 1);

    // Pad 1 pulled out: pad 0, the one left, plays alone and drives.
    plug({0});
    tick();
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    EXPECT_EQ(sel_ngc.players, 1);
    EXPECT_EQ(sel_ngc.pads[0], 0);
    press(0, PAD_BTN_A);
    EXPECT_EQ(main_mode_request, MD_GAME);
    EXPECT_EQ(player_pad_map[0], 0);
}

// A party game starts through the launcher with the players chosen, and its
// end comes back to this menu.
TEST_F(SelMenu, APartyGameStartsWithThePlayersAndReturnsToTheMenu) {
    plug({0, 1});
    enter();
    press(1, PAD_BTN_START);
    press(0, PAD_BTN_START);
    press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_PARTY);
    press(0, PAD_BTN_A); // the race
    EXPECT_EQ(main_mode_request, MD_MINI);
    EXPECT_EQ(sub_mode_request, SMD_MINI_RACE2_INIT);
    EXPECT_EQ(mode.game_kind, GAME_KIND_RACE);
    EXPECT_EQ(mode.player_count, 2);
    EXPECT_EQ(player_pad_map[0], 1);
    EXPECT_EQ(player_pad_map[1], 0);
    EXPECT_EQ(mini_from_selection, 1);
    main_mode_request = MD_REQUEST_NONE;
    sub_mode_request = SMD_REQUEST_NONE;
    mini_back_to_menu();
    EXPECT_EQ(main_mode_request, MD_SEL);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_REINIT);
    // The debug menu's own games go back to it.
    mini_select_init();
    main_mode_request = MD_REQUEST_NONE;
    mini_back_to_menu();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_MINI_SELECT_INIT);
}

// After a game the same players are back on the games screen while their
// pads are in; with one of them gone the players are chosen again.
TEST_F(SelMenu, AfterAGameTheSamePlayersAreBack) {
    plug({0, 1, 2});
    mode.pad_map = 1;
    mode.player_count = 2;
    player_pad_map[0] = 2;
    player_pad_map[1] = 0;
    enter(SMD_SEL_NGC_REINIT);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    EXPECT_EQ(sel_ngc.players, 2);
    linked->epilog();
    plug({0, 1});
    enter(SMD_SEL_NGC_REINIT);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_PLAYERS);
    EXPECT_EQ(sel_ngc.players, 0);
}

// The options are left back to the menu (its module linked afresh): the
// players who went there are the players still, on their own pads.
TEST_F(SelMenu, BackFromTheOptionsTheSamePlayersAreThere) {
    plug({0, 1, 2, 3});
    enter();
    for (s32 p : {2, 0, 3})
        press(p, PAD_BTN_START);
    press(2, PAD_BTN_A);
    ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    for (int i = 0; i < 4; ++i) // normal, competition, party, records, options
        press(0, PAD_BTN_DOWN);
    press(0, PAD_BTN_A);
    ASSERT_EQ(main_mode_request, MD_OPTION);
    linked->epilog();
    mode.flag = 0; // the options' own use of the flags
    enter(SMD_SEL_NGC_REINIT);
    EXPECT_EQ(sel_ngc.screen, SEL_SCREEN_GAMES);
    ASSERT_EQ(sel_ngc.players, 3);
    EXPECT_EQ(sel_ngc.pads[0], 2);
    EXPECT_EQ(sel_ngc.pads[1], 0);
    EXPECT_EQ(sel_ngc.pads[2], 3);
}

// Every text exists in every language, and the translations are the
// language's own (no language shows the English row but where the word is
// the same).
TEST(SelMenuTexts, EveryRowAndPromptInTheSixLanguages) {
    s32 english_copies = 0;
    for (s32 t = 0; t < SEL_TEXT_COUNT; ++t) {
        std::set<std::string> seen;
        for (s32 lang = 0; lang < 6; ++lang) {
            const char* s = sel_ngc_text_of(t, lang);
            ASSERT_NE(s, nullptr);
            EXPECT_GT(std::strlen(s), 0u) << t << " " << lang;
            seen.insert(s);
        }
        if (seen.size() <= 2) ++english_copies;
        // Japanese is its own script wherever words are written.
        const std::string ja = sel_ngc_text_of(t, 5);
        bool two_byte = false;
        for (unsigned char c : ja)
            if (c >= 0x81) two_byte = true;
        EXPECT_TRUE(two_byte) << "text " << t << " in Japanese: " << ja;
    }
    // Only the names that are the same everywhere (GOLF, TENNIS ...).
    EXPECT_LE(english_copies, 3);
    EXPECT_STREQ(sel_ngc_text_of(SEL_TEXT_NORMAL, 1), "NORMALES SPIEL");
    EXPECT_STREQ(sel_ngc_text_of(SEL_TEXT_NORMAL, 99), "NORMAL GAME");
}

} // namespace

// Back from a party game the party list stands on the game left; from any
// other game (or one the list cannot start) on its first row.
TEST_F(SelMenu, ThePartyListStandsOnThePartyGameLeft) {
    const struct {
        s32 game_kind;
        s32 row;
    } cases[] = {
        {GAME_KIND_GOLF, 1}, {GAME_KIND_TENNIS, 2},    {GAME_KIND_BASEBALL, 3},
        {GAME_KIND_RACE, 0}, {GAME_KIND_CHALLENGE, 0}, {GAME_KIND_BILLIARDS, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        mode.game_kind = c.game_kind;
        enter();
        for (int i = 0; i < 3; ++i)
            press(0, PAD_BTN_DOWN);
        press(0, PAD_BTN_A);
        ASSERT_EQ(sel_ngc.screen, SEL_SCREEN_PARTY) << c.game_kind;
        EXPECT_EQ(sel_ngc.row, c.row) << c.game_kind;
        EXPECT_EQ(sel_ngc_party_rows[sel_ngc.row].game_kind, c.row ? c.game_kind : GAME_KIND_RACE);
        linked->epilog();
        linked = nullptr;
    }
}
