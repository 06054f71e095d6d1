// Settings, the unlock record and story progress: defaults, limits, the
// unlock conditions and the save image copies.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "frontend/records.h"
#include "render/msgwin.h"
#include "save/sysdata.h"
#include "stage/info.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <string>

namespace {

// Gives each test an empty save image and default records. The modules under test keep their state
// in globals, so whatever one test changes would otherwise reach the next.
class Records : public testing::Test {
  protected:
    void SetUp() override {
        std::memset(sysdata, 0, sizeof sysdata);
        dip_switch = 0;
        record_flags = 0;
        otakara_news = 0;
        mode = {};
        info = {};
        // Has to come before settings_init, which takes the starting apes from the unlock record.
        otakara_init();
        settings_init();
        story_progress_clear();
        story_worlds_reset();
        story_current_world = 0;
        story_flags = 0;
    }
    // The games counter lives in the save image itself, so a test sets it by writing the bytes
    // there. The copy avoids any demand on alignment.
    static void set_games(u32 n) { std::memcpy(sysdata + OTAKARA_GAMES_OFFSET, &n, sizeof n); }
};

// --- Settings -----------------------------------------------------------------

TEST_F(Records, SettingsDefaultsSitAtTheirSaveOffsets) {
    struct row {
        u32 save_offset;
        u8 value;
    };
    // Save-image offsets of known defaults: block start + byte.
    const row rows[] = {
        {396 + 104, 0},  {396 + 105, 1}, {396 + 107, 3}, {506, 1},     {540 + 12, 3}, {540 + 16, 2},
        {540 + 22, 255}, {568, 1},       {568 + 4, 1},   {568 + 9, 5}, {568 + 20, 2}, {568 + 24, 7},
        {596 + 4, 3},    {596 + 13, 2},  {612 + 3, 6},   {612 + 4, 1}, {612 + 8, 6},  {624, 3},
        {624 + 8, 1},    {638 + 1, 255}, {642 + 2, 1},   {646 + 1, 4}, {646 + 2, 2},  {646 + 3, 1},
        {646 + 4, 14},   {660 + 2, 1},   {660 + 4, 1},   {668 + 3, 2}, {668 + 5, 2},  {680 + 2, 3},
        {680 + 5, 9},    {680 + 6, 2},   {680 + 8, 1},   {692 + 3, 4}, {692 + 9, 2},  {692 + 10, 0},
    };
    // The defaults are checked through the image and not through the settings struct, which pins
    // down the byte layout that existing saves depend on.
    settings_save_copy();
    for (const row& r : rows)
        EXPECT_EQ(sysdata[r.save_offset], r.value) << r.save_offset;
    EXPECT_EQ(settings_race_word(), 7u);
    EXPECT_EQ(settings_boat_word(), 14u);
    EXPECT_EQ(settings_golf_kind(), 1u);
    EXPECT_EQ(sel_stage_id, -1);
    // Nothing outside the blocks is written.
    EXPECT_EQ(sysdata[395], 0);
    // Byte 645 lies between two blocks, and the bytes at 395 and 703 lie just outside the first
    // and the last. Together they catch a block that is copied with too large a size.
    EXPECT_EQ(sysdata[645], 0);
    EXPECT_EQ(sysdata[703], 0);
    EXPECT_EQ(settings_block_offset(14) + settings_block_size(14), 703u);
}

TEST_F(Records, StartingApesFollowTheUnlockRecord) {
    // The record starts with 5 apes, and the settings take that number over.
    EXPECT_EQ(settings.start_apes, 5);
    otakara->extra_apes = 120; // from a modified save
    settings_init();
    // The limit is applied when the value is taken over, so 120 gives 99 and not a three-digit
    // count.
    EXPECT_EQ(settings.start_apes, 99);
}

TEST_F(Records, LoadThenSaveLeavesTheSettingsBytesUnchanged) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    game_srand(7);
    for (u32 i = 0; i < SYSDATA_SIZE; ++i)
        sysdata[i] = u8(game_rand());
    u8 before[SYSDATA_SIZE];
    std::memcpy(before, sysdata, sizeof before);
    settings_load_copy();
    // Wiping the blocks makes the save prove itself: a byte it failed to write would stay 0 and
    // not match. The bytes between the blocks are left as they were, since the save does not
    // restore them.
    for (s32 b = 0; b < 15; ++b)
        std::memset(sysdata + settings_block_offset(b), 0, settings_block_size(b));
    settings_save_copy();
    EXPECT_EQ(std::memcmp(before, sysdata, sizeof before), 0);
    EXPECT_EQ(settings.a[0], before[396]);
    EXPECT_EQ(settings.j[0], before[646]);
    EXPECT_EQ(settings.o[10], before[702]);
}

// --- Unlocks: limits ------------------------------------------------------------

TEST_F(Records, PointsApesAndLevelsStayInsideTheirLimits) {
    otakara->points = 99800;
    otakara_points_add_n(500);
    // 99800 + 500 would be 100300; the sum stops at 99999.
    EXPECT_EQ(otakara_points(), 99999);
    otakara->extra_apes = 120;
    EXPECT_EQ(otakara_extra_apes(), 99);
    // Reading the apes also writes the limited value back, so the getter changes the record when
    // it holds too many.
    EXPECT_EQ(otakara->extra_apes, 99);
    EXPECT_TRUE(otakara_apes_maxed());
    otakara_level_a_raise(5);
    EXPECT_EQ(otakara->level_a, 2);
    otakara_level_b_raise(1);
    // Raising to a lower level does nothing, so the level stays at 1.
    otakara_level_b_raise(0);
    EXPECT_EQ(otakara_level_b(), 1);
}

TEST_F(Records, OnceEverythingIsOwnedAGameSetsARecordNotASum) {
    // Everything owned means all of these at once: 99 apes, the twelve movie bits and both
    // staff-roll flags. If one is absent, the points add up as usual.
    otakara->extra_apes = 99;
    otakara->movies_owned = 0xfff;
    record_flags = 0x08 | 0x20;
    otakara->points = 5000;
    otakara->last_points = 300;
    otakara_add_points();
    // 300 is less than the 5000 held, so the record stands.
    EXPECT_EQ(otakara_points(), 5000);
    otakara->last_points = 6000;
    otakara_add_points();
    // 6000 beats 5000 and replaces it; a sum would have given 11000.
    EXPECT_EQ(otakara_points(), 6000);
    // Without the staff-roll games it adds up again.
    record_flags = 0x20;
    otakara->last_points = 300;
    otakara_add_points();
    EXPECT_EQ(otakara_points(), 6300);
}

TEST_F(Records, BuyingMoviesAndExtras) {
    // One point short of an extra's price but enough for a movie.
    otakara->points = 2499;
    // Looks at the points alone. Whether there is a movie to spend them on is the question
    // otakara_movie_buyable answers.
    EXPECT_TRUE(otakara_can_buy_movie());
    EXPECT_FALSE(otakara_can_buy_extra());
    EXPECT_FALSE(otakara_movie_buyable()); // nothing open yet
    otakara->movies_open = 1u << 4;
    EXPECT_TRUE(otakara_movie_buyable());
    otakara_buy_movie(4);
    EXPECT_TRUE(otakara_has_movie(4));
    // The movie took 1000 points: 2499 - 1000 = 1499.
    EXPECT_EQ(otakara_points(), 1499);
    // The points would still pay for a movie, but the only open one is owned now.
    EXPECT_FALSE(otakara_movie_buyable());
    otakara->points = 2500;
    otakara_buy_extra(3);
    EXPECT_TRUE(otakara_extra_open(3));
    EXPECT_EQ(otakara_points(), 0);
    // Indices past the sets change nothing.
    otakara_buy_movie(12);
    otakara_buy_extra(32);
    EXPECT_EQ(otakara_points(), 0);
    // The debug all-open switches open every movie and extra.
    dip_switch = DIP_DEBUG | DIP_PLAY_STG_ALL;
    EXPECT_TRUE(otakara_movie_open(11));
    EXPECT_TRUE(otakara_extra_open(20));
}

// An extra is in use only while it is owned and switched on; the switch is
// kept in the record, so it goes to the save with it.
TEST_F(Records, AnExtraIsInUseOnlyOwnedAndSwitchedOn) {
    // The switch alone must not be enough, so it is thrown before the extra is bought.
    otakara_extra_switch(OTAKARA_EXTRA_GOLDEN_BALL, 1);
    EXPECT_FALSE(otakara_extra_in_use(OTAKARA_EXTRA_GOLDEN_BALL)); // not owned
    otakara->points = OTAKARA_EXTRA_PRICE;
    otakara_buy_extra(OTAKARA_EXTRA_GOLDEN_BALL);
    // In use right after the purchase, with no further call to the switch.
    EXPECT_TRUE(otakara_extra_in_use(OTAKARA_EXTRA_GOLDEN_BALL));
    EXPECT_FALSE(otakara_extra_in_use(OTAKARA_EXTRA_SOUND_TEST));
    otakara_extra_switch(OTAKARA_EXTRA_GOLDEN_BALL, 0);
    EXPECT_FALSE(otakara_extra_in_use(OTAKARA_EXTRA_GOLDEN_BALL));
    otakara_extra_switch(OTAKARA_EXTRA_GOLDEN_BALL, 1);
    otakara_extra_switch(32, 1); // past the set: nothing
    otakara_save_copy();
    u32 in_use = 0;
    // The switches are saved as one 32-bit word with a bit for each extra, which is why number 32
    // has no place in it.
    std::memcpy(&in_use, sysdata + OTAKARA_SAVE_OFFSET + 36, sizeof in_use);
    EXPECT_EQ(in_use, 1u << OTAKARA_EXTRA_GOLDEN_BALL);
    // The debug all-open switches own every extra but switch none on.
    otakara_init();
    // Owning through the debug switches is not enough either: the fresh record has no switch on,
    // so the extra stays out of use.
    dip_switch = DIP_DEBUG | DIP_PLAY_STG_ALL;
    EXPECT_FALSE(otakara_extra_in_use(OTAKARA_EXTRA_GOLDEN_BALL));
}

// --- Unlocks: conditions ----------------------------------------------------------

TEST_F(Records, GamesPlayedAddApesAtTheirCounts) {
    struct row {
        u32 games_before;
        s32 apes_added;
        u32 games_after;
    };
    // Hundreds pay a hundredth of the count: game 200 gives 2 apes, game 1300 gives 13. Game 1400
    // gives 5, and 1500 gives none. Reaching 1410 sets the counter back to 1405, while a counter
    // already at 1410 simply goes on to 1411.
    const row rows[] = {
        {98, 0, 99},     {99, 1, 100},    {199, 2, 200},   {1299, 13, 1300}, {1300, 0, 1301},
        {1399, 5, 1400}, {1409, 0, 1405}, {1405, 0, 1406}, {1410, 0, 1411},  {1499, 0, 1500},
    };
    // The games counter and the floor bonus are handled by the same call, so the mode is chosen to
    // leave only the counter's apes.
    mode.game_kind = GAME_KIND_STORY; // no floor bonus
    for (const row& r : rows) {
        otakara_init();
        // Cleared for each case, as news left from the one before would hide a case that raises
        // none.
        otakara_news = 0;
        set_games(r.games_before);
        otakara_update_after_game();
        EXPECT_EQ(otakara->extra_apes, 5 + r.apes_added) << r.games_before;
        EXPECT_EQ(otakara_games_played(), r.games_after) << r.games_before;
        EXPECT_EQ(otakara_news, r.apes_added ? OTAKARA_NEWS_APES : 0u) << r.games_before;
    }
}

TEST_F(Records, FloorsReachedAddApesByCourseAndRun) {
    struct row {
        s32 course;
        u32 flags;
        u8 block_a; // the block-A byte the selection index picks
        s16 floor;
        s32 apes_added;
    };
    // The floors pay on exact matches, not from a floor upwards: course 1 without flags pays at
    // 30, 60 and 70 but not at 50. The flags choose the list, so on course 0 floor 40 pays only
    // without 0x8 and floor 60 only with it. Floor 150 of course 2 also needs the block byte at 2
    // or the flag 0x20000000.
    const row rows[] = {
        {0, 0x8, 0, 60, 2},    {0, 0x8, 0, 40, 0},    {0, 0, 0, 40, 1},
        {0, 0, 0, 60, 0},      {1, 0x8, 0, 90, 6},    {1, 0, 0, 30, 1},
        {1, 0, 0, 60, 2},      {1, 0, 0, 70, 3},      {1, 0, 0, 50, 0},
        {2, 0x10, 2, 140, 20}, {2, 0x10, 2, 150, 30}, {2, 0x10 | 0x20000000, 0, 150, 30},
        {2, 0x10, 0, 150, 0},  {2, 0x10, 0, 20, 10},  {2, 0x10, 0, 30, 20},
        {2, 0x8, 0, 120, 10},  {2, 0, 0, 30, 2},      {2, 0, 0, 60, 3},
        {2, 0, 0, 90, 4},      {2, 0, 0, 100, 5},     {2, 0, 0, 120, 0},
        {3, 0, 0, 30, 0},
    };
    for (const row& r : rows) {
        otakara_init();
        // Keeps the counter away from the hundreds, whose apes would mix with the floor's.
        set_games(0);
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.course = r.course;
        mode.flag = r.flags;
        otakara_sel_index = 3;
        settings.a[3] = r.block_a;
        info.floor = r.floor;
        otakara_update_after_game();
        EXPECT_EQ(otakara->extra_apes, 5 + r.apes_added)
            << r.course << " " << r.flags << " " << r.floor;
    }
    // The story mode gets no floor bonus; the apes stop at 99.
    otakara_init();
    mode = {};
    mode.course = 2;
    mode.flag = 0x10;
    info.floor = 30;
    otakara->extra_apes = 90;
    otakara_update_after_game();
    // The floor is worth 20 here, so 90 would become 110 without the limit.
    EXPECT_EQ(otakara->extra_apes, 99);
    mode.game_kind = GAME_KIND_STORY;
    // The same run and floor, now in story mode and well below the limit, so an unchanged 10 can
    // only mean that no bonus was paid.
    otakara->extra_apes = 10;
    otakara_update_after_game();
    EXPECT_EQ(otakara->extra_apes, 10);
}

TEST_F(Records, ClearingTheThreeCoursesOpensUltimateOnce) {
    OtakaraGetIronCourse(0);
    OtakaraGetIronCourse(1);
    // Two of the three courses are not enough.
    EXPECT_FALSE(otakara_iron_open());
    OtakaraGetIronCourse(7); // reported, changes nothing
    EXPECT_EQ(otakara->courses, OTAKARA_COURSE_BEGINNER | OTAKARA_COURSE_ADVANCED);
    OtakaraGetIronCourse(2);
    EXPECT_TRUE(otakara_iron_open());
    EXPECT_EQ(otakara_news, OTAKARA_NEWS_ULTIMATE);
    // Emptied so that clearing a course again can be seen to raise no second announcement.
    otakara_news = 0;
    OtakaraGetIronCourse(2);
    EXPECT_EQ(otakara_news, 0u);
}

TEST_F(Records, StaffRollGamesComeFromTheRecordFlags) {
    struct row {
        u32 flags;
        s32 game1, game2;
    };
    for (const row& r : {row{0, 0, 0}, row{0x20, 1, 0}, row{0x08, 0, 1}, row{0x28, 1, 1}}) {
        record_flags = r.flags;
        // Flag 0x20 stands for the first staff-roll game and 0x08 for the second, independently of
        // each other.
        EXPECT_EQ(otakara_sync_ultimate(), r.game1) << r.flags;
        EXPECT_EQ(otakara_sync_all_clear(), r.game2) << r.flags;
    }
    otakara->points = 1000;
    record_flags = 0x08;
    EXPECT_TRUE(otakara_can_buy_after_clear());
    record_flags = 0;
    // The 1000 points are still there; it is the clear flag that decides.
    EXPECT_FALSE(otakara_can_buy_after_clear());
}

TEST_F(Records, TheNewsIsPrintedOneItemAtATimeByPriority) {
    msgwin_reset();
    // Given in the order 3, 1, but announced below as 1, 3: the lowest number goes first, whatever
    // came in first.
    otakara_give_movie(3);
    otakara_give_movie(3); // owned already: no second news
    otakara_give_movie(1);
    otakara->extra_apes = 12;
    otakara_add_news(OTAKARA_NEWS_APES | OTAKARA_NEWS_ULTIMATE | OTAKARA_NEWS_STAFF_ROLL_1);
    // Collects the lines in use from the window and then empties it, so that the next call sees
    // only what the next item prints.
    auto printed = [] {
        std::string all;
        for (const msgwin_line& l : msgwin_lines[1])
            if (l.state) all += std::string(l.text) + "|";
        msgwin_reset();
        return all;
    };
    otakara_msg_lines();
    EXPECT_EQ(printed(), "You got more Zarbels.|Do your best to get even more.|");
    otakara_msg_lines();
    EXPECT_EQ(printed(),
              "Movie Scene 1 is now available.|Do your best to get the other movies, too.|");
    otakara_msg_lines();
    EXPECT_EQ(printed(),
              "Movie Scene 3 is now available.|Do your best to get the other movies, too.|");
    otakara_msg_lines();
    EXPECT_EQ(printed(), "You got Staff Roll Game 1.|You still need to get Staff Roll Game 2.|");
    otakara_msg_lines();
    EXPECT_EQ(printed(),
              "You cleared the Beginner, Advanced and|Expert levels. Ultimate is now playable.|");
    // Each call used up the item it printed, and after the last one nothing is waiting.
    EXPECT_EQ(otakara_news, 0u);
}

TEST_F(Records, TheUnlockRecordRoundTripsThroughTheSaveImage) {
    otakara->points = 12345;
    otakara->movies_owned = 0x0a5;
    otakara->courses = 0x7;
    otakara_save_copy();
    EXPECT_EQ(sysdata[OTAKARA_SAVE_OFFSET + 1], 5);
    // The points are stored with the low byte first: 12345 is 0x3039, so this byte is 0x39.
    EXPECT_EQ(sysdata[OTAKARA_SAVE_OFFSET + 16], 12345 & 0xff);
    EXPECT_EQ(sysdata[OTAKARA_SAVE_OFFSET + 34], 0x7);
    // Wipes the live record, so the values checked next must come from the image.
    otakara_init();
    otakara_load_copy();
    EXPECT_EQ(otakara_points(), 12345);
    EXPECT_EQ(otakara->movies_owned, 0x0a5);
}

// Points a card holds out of their range are held to 0-99999 as they load,
// and what is read of them is never below zero; the apes and levels are held
// to theirs.
TEST_F(Records, PointsLoadedFromTheCardAreHeldToTheirRange) {
    struct points_case {
        u32 stored;
        s32 held;
    };
    // The stored word is read as signed, so 0xffffffff is -1 and goes to 0, while 0x7fffffff is a
    // huge positive number and goes to the maximum.
    const points_case cases[] = {
        {0xffffffffu, 0}, {0x80000000u, 0}, {0x7fffffffu, OTAKARA_POINTS_MAX},
        {100000, 99999},  {99999, 99999},   {0, 0},
        {12345, 12345},
    };
    for (const points_case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::memcpy(sysdata + OTAKARA_SAVE_OFFSET + 16, &c.stored, 4);
        // The last game's points sit right behind the total and get the same bad value, so both
        // fields are tested in one load.
        std::memcpy(sysdata + OTAKARA_SAVE_OFFSET + 20, &c.stored, 4);
        otakara_init();
        otakara_load_copy();
        EXPECT_EQ(otakara->points, c.held);
        EXPECT_EQ(otakara_points(), c.held);
        EXPECT_EQ(otakara_last_points(), c.held);
        // The last game's points, held as well, join the points.
        otakara_add_points();
        // Nothing is complete in this record, so the points add up: 12345 twice gives 24690, and
        // 99999 twice stops at the maximum.
        EXPECT_EQ(otakara->points, std::min(2 * c.held, OTAKARA_POINTS_MAX));
    }
    // Set past the load, so only the getter is left to keep a negative number from its callers.
    otakara->points = -5;
    EXPECT_EQ(otakara_points(), 0);
    // The apes and the levels beside them, likewise.
    sysdata[OTAKARA_SAVE_OFFSET + 1] = 200;
    sysdata[OTAKARA_SAVE_OFFSET + 2] = 7;
    sysdata[OTAKARA_SAVE_OFFSET + 25] = 255;
    // 200 apes become 99, and the levels 7 and 255 both become 2.
    otakara_load_copy();
    EXPECT_EQ(otakara->extra_apes, OTAKARA_APES_MAX);
    EXPECT_EQ(otakara->level_a, 2);
    EXPECT_EQ(otakara_level_b(), 2);
}

// --- Story progress ----------------------------------------------------------------

TEST_F(Records, StoryClearsCountOnceAndOnlyInTheCurrentWorld) {
    story_stage_clear(0, 2);
    story_stage_clear(0, 2);
    EXPECT_EQ(story_world_progress(0), 1);
    // The order list holds entry numbers in the order they were cleared, with -1 in the places not
    // yet filled.
    EXPECT_EQ(story_clear_order(0, 0), 2);
    EXPECT_EQ(story_clear_order(0, 1), -1);
    EXPECT_TRUE(story_flags & STORY_FLAG_ENTRY_CLEARED);
    // World 0 is the current one, so a clear reported for world 1 is dropped.
    story_stage_clear(1, 0);
    EXPECT_EQ(story_world_records[1].cleared, 0);
    story_stage_clear(0, 5); // world 0 has five entries
    EXPECT_EQ(story_world_progress(0), 1);
}

TEST_F(Records, TheFifthClearCompletesAWorldAndOpensTheNext) {
    EXPECT_TRUE(story_world_locked(1));
    for (s32 e : {4, 0, 3, 1})
        story_stage_clear(0, e);
    // Four clears, in no particular order, do not complete the world yet.
    EXPECT_FALSE(story_world_cleared(0));
    story_stage_clear(0, 2);
    EXPECT_TRUE(story_world_cleared(0));
    EXPECT_FALSE(story_world_locked(1));
    for (s32 e = 0; e < 20; ++e)
        EXPECT_TRUE(story_stage_marked(0, e)) << e;
    // Entry -1 asks whether the world has any mark at all. Opening world 1 must not set one.
    EXPECT_FALSE(story_stage_marked(1, -1));
    // Each world has 20 bits, even world 0 with its five entries. Completing world 0 sets bits 0
    // to 19: two full bytes and the low half of the third.
    EXPECT_EQ(story_progress[0], 0xff);
    EXPECT_EQ(story_progress[2] & 0x0f, 0x0f);

    // The last world opens nothing further.
    story_current_world = 9;
    for (s32 e = 0; e < 5; ++e)
        story_stage_clear(9, e);
    // Five clears are enough here too, although world 9 has 20 entries.
    EXPECT_TRUE(story_world_cleared(9));
    // Worlds 1 to 8 were not played in this test; they count as done because they lie before the
    // current world.
    EXPECT_TRUE(story_all_worlds_cleared());
}

// A story taken up again from the bitfield the card kept: the worlds it
// completed count as done, its current world is the first one not complete,
// with the entries it won there cleared, and the next clears go on from
// there (the fifth completes the world and opens the next).
TEST_F(Records, AStoryTakenUpFromTheCardGoesOnInItsWorld) {
    struct row {
        const char* name;
        std::vector<std::pair<s32, s32>> won; // world, entry; (w, -1): the world completed
        s32 world, cleared;
    };
    const row rows[] = {
        {"a fresh card", {}, 0, 0},
        {"two entries of world 0", {{0, 3}, {0, 1}}, 0, 2},
        {"world 0 complete, one of world 1", {{0, -1}, {1, 17}}, 1, 1},
        {"worlds 0 to 3 complete", {{0, -1}, {1, -1}, {2, -1}, {3, -1}}, 4, 0},
        {"a later world's bit past an open world", {{0, 2}, {5, 0}}, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        story_progress_clear();
        // An entry of -1 is spread over all 20 bits of its world, the pattern a completed world
        // leaves; any other entry marks just itself.
        for (auto [w, e] : r.won)
            for (s32 i = e < 0 ? 0 : e; i < (e < 0 ? 20 : e + 1); ++i)
                story_stage_mark(w, i);
        // A wrong start on purpose: the restore must work out the world from the bits and not keep
        // the one it finds.
        story_current_world = 7;
        story_worlds_restore();
        EXPECT_EQ(story_current_world, r.world);
        EXPECT_EQ(story_world_progress(r.world), r.cleared);
        EXPECT_FALSE(story_world_locked(r.world));
        // Marks in later worlds open nothing, as in the last case, where world 5 has a bit while
        // world 0 is still unfinished.
        EXPECT_TRUE(story_world_locked(r.world + 1));
        EXPECT_FALSE(story_world_cleared(r.world));
        for (s32 w = 0; w < r.world; ++w)
            EXPECT_TRUE(story_world_cleared(w)) << w;
    }
    // Two entries of world 0 kept: three more complete it and open world 1.
    story_progress_clear();
    story_stage_mark(0, 3);
    story_stage_mark(0, 1);
    story_worlds_restore();
    // The restored clears must be known as entries, not just as a number; otherwise entry 3 would
    // count twice and complete the world one clear early.
    story_stage_clear(0, 3); // already won: counts once
    for (s32 e : {0, 2})
        story_stage_clear(0, e);
    // Entries 3, 1, 0 and 2 make four.
    EXPECT_FALSE(story_world_cleared(0));
    story_stage_clear(0, 4);
    EXPECT_TRUE(story_world_cleared(0));
    EXPECT_FALSE(story_world_locked(1));
    // Every world complete: world 9, cleared, the story done.
    story_progress_fill();
    story_worlds_restore();
    // With no unfinished world left, the restore stays on the last one and does not run past the
    // table.
    EXPECT_EQ(story_current_world, 9);
    EXPECT_TRUE(story_all_worlds_cleared());
}

TEST_F(Records, WorldsBeforeTheCurrentCountAsDone) {
    story_current_world = 3;
    story_stage_clear(3, 7);
    EXPECT_EQ(story_world_progress(0), 5);
    // A world before the current one reports its full stage count, 20 here, and not the five
    // clears that completing it takes.
    EXPECT_EQ(story_world_progress(2), 20);
    EXPECT_EQ(story_world_progress(3), 1);
    EXPECT_EQ(story_world_progress(4), 0);
    EXPECT_TRUE(story_stage_cleared(1, 19));
    EXPECT_TRUE(story_stage_cleared(3, 7));
    EXPECT_FALSE(story_stage_cleared(3, 8));
    EXPECT_FALSE(story_stage_cleared(4, 0));
    // For such a world no real order is known, so place 6 simply answers entry 6. A world not
    // reached yet answers -1.
    EXPECT_EQ(story_clear_order(1, 6), 6);
    EXPECT_EQ(story_clear_order(5, 0), -1);
    EXPECT_FALSE(story_all_worlds_cleared());
}

TEST_F(Records, StoryTableAndTimeLimits) {
    EXPECT_EQ(story_world_stage_count(0), 5);
    for (s32 w = 1; w < STORY_WORLDS; ++w)
        EXPECT_EQ(story_world_stage_count(w), 20) << w;
    EXPECT_EQ(story_stage_id(0, 0), 201);
    EXPECT_EQ(story_stage_value(0, 3), 3);
    EXPECT_EQ(story_stage_id(1, 1), 507);
    EXPECT_EQ(story_stage_id(9, 19), 584);
    // The limit goes with the stage: 584 gets half the time of its neighbour 582.
    EXPECT_EQ(story_stage_time_limit(9, 19), 1800); // stage 584
    EXPECT_EQ(story_stage_time_limit(9, 18), 3600); // stage 582
    EXPECT_EQ(story_stage_time_limit(0, 0), 3600);
    for (s32 w = 0; w < STORY_WORLDS; ++w)
        for (s32 e = 0; e < story_world_stage_count(w); ++e) {
            EXPECT_GE(story_stage_value(w, e), 1);
            EXPECT_LE(story_stage_value(w, e), 10);
        }
}

TEST_F(Records, StoryBitfieldRoundTripsThroughTheSaveImage) {
    // World 2, entry 19 is bit 2 * 20 + 19 = 59, that is bit 3 of byte 7, so that byte must read
    // 8.
    story_stage_mark(2, 19);
    story_stage_mark(9, 0);
    story_progress_save();
    EXPECT_EQ(sysdata[STORY_SAVE_OFFSET + 59 / 8], 1u << (59 % 8));
    // Clears only the live bitfield, so the marks found after the load were read from the image.
    story_progress_clear();
    EXPECT_FALSE(story_stage_marked(2, 19));
    story_progress_load();
    EXPECT_TRUE(story_stage_marked(2, 19));
    EXPECT_TRUE(story_stage_marked(9, -1));
    story_progress_fill();
    EXPECT_TRUE(story_stage_marked(5, 5));
}

} // namespace
