// The how-to screen's pages: counts by game kind in play and in the
// selection menu (with the target's version setting), turns with their wrap
// and skips, the counter's numbers, the turn lock, and kinds without pages.
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/settings.h"
#include "render/sprite.h"
#include "screens/howto.h"
#include "screens/pause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs the screen's logic without drawing: a test sets the globals the screen reads (mode,
// main_mode, settings), calls howto_create, steps howto_main through tick and then reads the
// fields of howto. SetUp does not clear howto itself, so a test that reads it has to call
// howto_create first.
class HowTo : public testing::Test {
  protected:
    // Zeroed globals are meaningful starting values: pause_state then names pad 0 as the owner,
    // the pad that tick presses, and the settings mean target version 0 and mini golf. Tests that
    // want the selection menu set main_mode to MD_SEL themselves.
    void SetUp() override {
        mode = {};
        pool_init_all();
        event_clear_all();
        sprite_init();
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
        std::memset(&settings, 0, sizeof settings);
        pause_state = {};
        main_mode = MD_GAME;
    }
    void TearDown() override {
        sprite_kill_all();
        main_mode = 0;
    }
    // Runs one frame with the given repeat buttons on pad 0. The buttons are written before
    // howto_main, which reads them in the same call. The sprite is looked up afresh each time, so
    // howto_create must have run before.
    static void tick(u16 repeat) {
        pad_records[0].repeat.button = repeat;
        u8 status = 2;
        howto_main(&status, sprite_find(SPRITE_ID_HOW_TO));
    }
};

// Checks the two layers of counting: howto_base_pages gives a kind's count by play or menu alone,
// and howto_page_count then applies the settings. Kinds -1, 11 and 17 have no pages in either
// place.
TEST_F(HowTo, PageCountsByKindInPlayAndInTheSelectionMenu) {
    const struct {
        s32 kind;
        s32 play, selection;
    } cases[] = {{0, 2, 2},  {1, 2, 2},  {2, 2, 2},  {4, 4, 5},  {6, 3, 6},  {9, 4, 4},
                 {11, 0, 0}, {13, 3, 4}, {14, 2, 2}, {16, 2, 4}, {-1, 0, 0}, {17, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(howto_base_pages(c.kind, false), c.play) << c.kind;
        EXPECT_EQ(howto_base_pages(c.kind, true), c.selection) << c.kind;
    }
    // The target with version option 0 has seven pages in play (3 to 6
    // reachable); version 1 keeps its three.
    settings.f[2] = 0;
    // The count bounds the page numbers and is not how many pages a player sees: with 7, the turns
    // in play move among pages 3 to 6 only, which the counter shows as 1 to 4.
    EXPECT_EQ(howto_page_count(GAME_KIND_TARGET, false), 7);
    settings.f[2] = 1;
    EXPECT_EQ(howto_page_count(GAME_KIND_TARGET, false), 3);
    // Golf: one page more in mini golf (golf kind setting 0), whose titles
    // then come from the mini-golf table; the selection menu takes them for
    // its pages 0 and 1 only, whatever is played.
    const struct {
        u8 golf_kind;
        s32 pages;
        bool minigolf_in_play, minigolf_sel_page1, minigolf_sel_page2;
    } golf[] = {{0, 3, true, true, false}, {1, 2, false, true, false}};
    for (const auto& c : golf) {
        settings.i[2] = c.golf_kind;
        EXPECT_EQ(howto_page_count(GAME_KIND_GOLF, false), c.pages) << int(c.golf_kind);
        EXPECT_EQ(howto_page_count(GAME_KIND_GOLF, true), 5) << int(c.golf_kind);
        EXPECT_EQ(howto_minigolf_titles(GAME_KIND_GOLF, false, 2), c.minigolf_in_play);
        EXPECT_EQ(howto_minigolf_titles(GAME_KIND_GOLF, true, 1), c.minigolf_sel_page1);
        EXPECT_EQ(howto_minigolf_titles(GAME_KIND_GOLF, true, 2), c.minigolf_sel_page2);
        // The golf setting must not leak into other kinds: the boat stays off the mini-golf titles
        // even while golf kind 0 is set.
        EXPECT_FALSE(howto_minigolf_titles(GAME_KIND_BOAT, false, 0));
    }
}

// Passes page and count straight to howto_turn, so no sprite or pad is needed, then asks the
// counter about the page turned to. In the race's menu the reachable pages are 0, 1, 5 and 6:
// forward from 1 lands on 5, shown as 3 of 4, and forward from 6 wraps to 0, shown as 1 of 4.
TEST_F(HowTo, TurnsWrapAndSkipAndTheCounterCountsReachablePages) {
    const struct {
        s32 kind;
        bool selection;
        s32 count, page, dir, next, shown, of;
    } cases[] = {
        {0, false, 2, 1, +1, 0, 1, 2},  // the last page wraps to the first
        {0, false, 2, 0, -1, 1, 2, 2},  // and back
        {5, false, 7, 6, +1, 3, 1, 4},  // target, version 0: pages 3-6 shown as 1-4
        {5, false, 7, 3, -1, 6, 4, 4},
        {3, true, 7, 1, +1, 5, 3, 4},   // selection race: 5 and 6 shown as 3/4, 4/4
        {3, true, 7, 5, -1, 1, 2, 4},
        {3, true, 7, 6, +1, 0, 1, 4},
    };
    for (const auto& c : cases) {
        const s32 next = howto_turn(c.kind, c.selection, c.page, c.count, c.dir);
        EXPECT_EQ(next, c.next) << c.kind << " " << c.page << " " << c.dir;
        s32 shown, of;
        howto_counter(c.kind, c.selection, next, c.count, &shown, &of);
        EXPECT_EQ(shown, c.shown) << c.kind << " " << next;
        EXPECT_EQ(of, c.of) << c.kind;
    }
    // With no pages there is nothing to wrap around, so a turn has to stay on page 0 instead of
    // stepping to 1.
    EXPECT_EQ(howto_turn(11, false, 0, 0, +1), 0);
}

// Right is held from the start, so the fifteenth tick is the first that may turn. That turn starts
// the lock again: the next Right is ignored, and after 14 idle ticks Left is accepted. In play the
// title and picture follow the page in the same tick.
TEST_F(HowTo, TheOwnersPadTurnsAPageEveryFifteenTicks) {
    mode.game_kind = GAME_KIND_CHALLENGE;
    howto_create();
    ASSERT_NE(sprite_find(SPRITE_ID_HOW_TO), nullptr);
    EXPECT_EQ(howto.page, 0);
    for (s32 i = 0; i < 14; ++i)
        tick(PAD_BTN_RIGHT);
    EXPECT_EQ(howto.page, 0); // locked for 15 ticks after opening
    tick(PAD_BTN_RIGHT);
    EXPECT_EQ(howto.page, 1);
    EXPECT_EQ(howto.title_row, 1);
    EXPECT_EQ(howto.picture_kind, 1);
    tick(PAD_BTN_RIGHT);
    EXPECT_EQ(howto.page, 1);
    for (s32 i = 0; i < 14; ++i)
        tick(0);
    tick(PAD_BTN_LEFT);
    EXPECT_EQ(howto.page, 0);
    // Another pad than the menu's owner does nothing.
    pause_state.owner_pad = 1;
    // Twenty ticks outlast the lock left by the turn back, so a page still at 0 shows that the
    // owner check, not the lock, refused the presses. tick still presses pad 0 while pad 1 owns
    // the menu.
    for (s32 i = 0; i < 20; ++i)
        tick(PAD_BTN_RIGHT);
    EXPECT_EQ(howto.page, 0);
}

// Sets the page by hand after howto_create and runs one idle tick, in which howto_main works out
// picture and title. Picture 4 is the second controller page. In play, page 1 is that page in mini
// golf but the rules, picture 1, with golf kind 1. In the menu the title rows start again at 0 on
// page 2, where the mini-golf titles end.
TEST_F(HowTo, GolfPagesTakeTheirPictureAndTitleByPage) {
    mode.game_kind = GAME_KIND_GOLF;
    const struct {
        bool selection;
        u8 golf_kind; // 0 mini golf
        s32 page;
        s8 picture, title;
    } cases[] = {
        {false, 1, 0, 0, 0}, {false, 1, 1, 1, 1}, {false, 0, 1, 4, 1}, {false, 0, 2, 1, 2},
        {true, 1, 1, 4, 1},  {true, 1, 2, 0, 0},  {true, 1, 3, 1, 1},  {true, 0, 4, 1, 2},
    };
    for (const auto& c : cases) {
        main_mode = c.selection ? MD_SEL : MD_GAME;
        settings.i[2] = c.golf_kind;
        howto_create();
        howto.page = s8(c.page);
        tick(0);
        EXPECT_EQ(howto.picture_kind, c.picture) << c.selection << " " << c.page;
        EXPECT_EQ(howto.title_row, c.title) << c.selection << " " << c.page;
        // Removes this case's sprite so that the next tick can find only the one the next
        // howto_create makes.
        sprite_kill_all();
    }
}

TEST_F(HowTo, KindsWithoutPagesShowNoCounterAndNeverTurn) {
    for (s32 kind : {-1, 11}) {
        mode.game_kind = kind;
        howto_create();
        // Forty ticks are well past the 15-tick lock, so it is the empty page count that keeps the
        // page at 0.
        for (s32 i = 0; i < 40; ++i)
            tick(PAD_BTN_RIGHT);
        EXPECT_EQ(howto.page_count, 0) << kind;
        EXPECT_EQ(howto.page, 0) << kind;
        sprite_kill(SPRITE_ID_HOW_TO);
    }
    // The target in play opens on its page 3.
    mode.game_kind = GAME_KIND_TARGET;
    howto_create();
    // Read before any tick: howto_create itself must choose the opening page, since pages 0 to 2
    // are not reachable for this kind in play.
    EXPECT_EQ(howto.page, 3);
}

// Item word 2 takes the fight from four pages to two, while 0 and 1 keep all four. For the boat,
// words 0 and 1 give three pages, and 2 and 14 give two. Each case writes both settings, so
// nothing carries over from the case before.
TEST_F(HowTo, FightWithoutItemsAndBoatTimeAttackShowTwoPages) {
    const struct {
        s32 kind;
        u32 item_word;
        u8 boat_word;
        s32 pages;
    } cases[] = {
        {GAME_KIND_FIGHT, 0, 0, 4}, {GAME_KIND_FIGHT, 2, 0, 2}, {GAME_KIND_FIGHT, 1, 0, 4},
        {GAME_KIND_BOAT, 0, 0, 3},  {GAME_KIND_BOAT, 0, 1, 3},  {GAME_KIND_BOAT, 0, 2, 2},
        {GAME_KIND_BOAT, 0, 14, 2},
    };
    for (const auto& c : cases) {
        settings_put_u32(settings.c + 8, c.item_word);
        settings.j[4] = c.boat_word;
        EXPECT_EQ(howto_page_count(c.kind, false), c.pages) << c.kind << " " << c.item_word;
        // The selection menu shows every variant whatever is set.
        EXPECT_EQ(howto_page_count(c.kind, true), howto_base_pages(c.kind, true));
    }
}

// The title row is not the page number, and the menu may order rows differently: the fight's menu
// page 2 has title row 3 and its page 3 has row 2. The rules' paragraphs are looked up by the same
// row number, so a wrong row would also bring the wrong text.
TEST_F(HowTo, PartyPagesTakeTheirPictureAndTitleByPage) {
    const struct {
        s32 kind;
        bool selection;
        s32 page;
        s8 picture, title;
    } cases[] = {
        {GAME_KIND_FIGHT, false, 1, 1, 1},     {GAME_KIND_FIGHT, false, 3, 3, 4},
        {GAME_KIND_FIGHT, true, 2, 1, 3},      {GAME_KIND_FIGHT, true, 3, 2, 2},
        {GAME_KIND_FIGHT, true, 4, 3, 4},      {GAME_KIND_BILLIARDS, false, 1, 4, 1},
        {GAME_KIND_BILLIARDS, false, 2, 1, 2}, {GAME_KIND_BILLIARDS, true, 4, 1, 4},
        {GAME_KIND_BOWLING, false, 1, 1, 1},   {GAME_KIND_BOWLING, true, 2, 1, 4},
        {GAME_KIND_BOWLING, true, 5, 1, 2},    {GAME_KIND_BOAT, false, 1, 1, 3},
        {GAME_KIND_BOAT, false, 2, 2, 2},      {GAME_KIND_BOAT, true, 3, 1, 5},
        {GAME_KIND_BOAT, true, 4, 2, 2},       {GAME_KIND_SOCCER, true, 3, 1, 3},
        {GAME_KIND_SOCCER, false, 3, 1, 1},    {GAME_KIND_DOGFIGHT, true, 2, 1, 3},
        {GAME_KIND_DOGFIGHT, true, 3, 2, 2},   {GAME_KIND_SHOT, false, 2, 2, 2},
    };
    for (const auto& c : cases) {
        main_mode = c.selection ? MD_SEL : MD_GAME;
        mode.game_kind = c.kind;
        howto_create();
        howto.page = s8(c.page);
        // Set together with page so that the tick sees a settled page and not a turn, which in the
        // selection menu can keep the old page shown for a while.
        howto.shown_page = s8(c.page);
        tick(0);
        EXPECT_EQ(howto.picture_kind, c.picture) << c.kind << " " << c.selection << " " << c.page;
        EXPECT_EQ(howto.title_row, c.title) << c.kind << " " << c.selection << " " << c.page;
        sprite_kill_all();
    }
}

// The total alone could hide an empty row behind a longer one, so each row must also have at least
// one paragraph. Bowling's five rows, for example, add up to 25.
TEST_F(HowTo, EveryPartyRulesRowHasItsParagraphs) {
    // Paragraphs per kind, summed over the rows its rules pages show.
    const struct {
        s32 kind;
        std::vector<s32> rows;
        s32 paragraphs;
    } cases[] = {
        {GAME_KIND_RACE, {3, 4, 5}, 12},          {GAME_KIND_FIGHT, {1, 3}, 8},
        {GAME_KIND_TARGET, {1, 4}, 8},            {GAME_KIND_BILLIARDS, {2, 3, 4, 5}, 16},
        {GAME_KIND_BOWLING, {1, 2, 3, 4, 5}, 25}, {GAME_KIND_GOLF, {1, 2}, 8},
        {GAME_KIND_SHOT, {1}, 6},                 {GAME_KIND_BOAT, {3, 4, 5}, 19},
        {GAME_KIND_SOCCER, {1, 2, 3}, 15},        {GAME_KIND_DOGFIGHT, {1, 3}, 12},
        {GAME_KIND_BASEBALL, {1, 2}, 12},         {GAME_KIND_TENNIS, {1, 2, 3}, 18},
    };
    for (const auto& c : cases) {
        s32 n = 0;
        for (s32 row : c.rows) {
            EXPECT_GT(howto_rules_count(c.kind, row), 0) << c.kind << " row " << row;
            n += howto_rules_count(c.kind, row);
        }
        EXPECT_EQ(n, c.paragraphs) << c.kind;
    }
    EXPECT_EQ(howto_rules_count(11, 1), 0);
    EXPECT_EQ(howto_rules_count(-1, 1), 0);
}

// An id is either replaced or passed through: bowling's 18 stays 18, while mini golf's 20 becomes
// 93. The mini-golf flag matters by itself, as golf's id 0 gives 145 without it and 218 with it.
TEST_F(HowTo, LabelIdsFollowTheKind) {
    const struct {
        s32 kind;
        u8 id;
        bool minigolf;
        u8 used;
    } cases[] = {
        {GAME_KIND_CHALLENGE, 0, false, 0}, {GAME_KIND_TARGET, 0, false, 0},
        {GAME_KIND_RACE, 0, false, 147},    {GAME_KIND_FIGHT, 0, false, 145},
        {GAME_KIND_BOWLING, 18, false, 18}, {GAME_KIND_GOLF, 0, false, 145},
        {GAME_KIND_GOLF, 0, true, 218},     {GAME_KIND_GOLF, 20, true, 93},
        {GAME_KIND_BASEBALL, 0, false, 145}, {GAME_KIND_BASEBALL, 34, false, 51},
        {GAME_KIND_TENNIS, 0, false, 17},   {GAME_KIND_TENNIS, 55, false, 146},
    };
    for (const auto& c : cases)
        EXPECT_EQ(howto_label_id(c.kind, c.id, c.minigolf), c.used) << c.kind << " " << int(c.id);
}

// On a turn howto.page moves at once, while howto.shown_page, the page on display, may lag behind.
// Where the turn holds, the old page must still show after 43 further ticks and the new one after
// the 45th. Where it does not, both change in the tick of the turn.
TEST_F(HowTo, TheSelectionMenuHoldsTheOldPageWhileItsPicturesFade) {
    main_mode = MD_SEL;
    struct hold_case {
        s32 kind;
        s32 from;      // the page turned from (forward)
        s32 shown_to;  // the page shown after the hold
        bool holds;
    } cases[] = {
        {GAME_KIND_GOLF, 1, 2, true},  // the second controller page
        {GAME_KIND_GOLF, 2, 3, false},
        {GAME_KIND_RACE, 1, 5, true},  // the second item type's page
        {GAME_KIND_FIGHT, 1, 2, false},
    };
    for (const hold_case& c : cases) {
        mode.game_kind = c.kind;
        // Also makes the race check below mean something: the item type's bit starts at 0, so
        // finding it set shows that the page wrote it. That write would otherwise carry into the
        // next case.
        std::memset(&settings, 0, sizeof settings);
        howto_create();
        howto.page = howto.shown_page = s8(c.from);
        // Lets the opening lock run out so that the single Right that follows is accepted.
        for (s32 i = 0; i < 15; ++i)
            tick(0);
        tick(PAD_BTN_RIGHT);
        ASSERT_EQ(howto.page, c.shown_to) << c.kind;
        if (c.holds) {
            for (s32 i = 0; i < 44; ++i) {
                EXPECT_EQ(howto.shown_page, c.from) << c.kind << " tick " << i;
                tick(0);
            }
            // The old controller picture fades out while the hold runs.
            if (c.kind == GAME_KIND_GOLF) {
                EXPECT_LT(howto.fade[HOWTO_FADE_CONTROLLER], 0.02f);
            }
            tick(0);
        }
        EXPECT_EQ(howto.shown_page, c.shown_to) << c.kind;
        // The race's item pages set the item type they show.
        if (c.kind == GAME_KIND_RACE) {
            EXPECT_EQ(settings_item_word() & 1, 1u);
        }
        sprite_kill_all();
    }
}

} // namespace
