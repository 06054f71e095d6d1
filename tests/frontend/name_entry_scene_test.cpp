// The name-entry scene's states without a stage: a run without a new row
// shows the board and ends; A skips the intro's lines; the characters react
// to a taken letter, a deletion and an empty entry; the Japanese states run
// the same road and end.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "core/memory/pool.h"
#include "render/msgwin.h"
#include "render/sprite.h"
#include "stage/course.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>


namespace {

// Ticks per second, given to tick_rate in SetUp. Most waits below are multiples of it, so 5 * R is
// 250 ticks.
constexpr s32 R = 50;

// Drives name_entry_main one tick at a time and reads the outcome from the globals it works on:
// mode, name_entry_work, name_entry_wheel, name_entry_apes and the message lines. They outlive a
// test, so SetUp has to put them back each time.
class NameEntryScene : public testing::Test {
  protected:
    void SetUp() override {
        saved_language = language_index;
        language_index = 0;
        tick_rate = R;
        mode = {};
        // Must not start at 0, because run_to_end takes a mode.timer of 0 as the scene's end.
        mode.timer = 1;
        record_flags = 0;
        ranking_init();
        std::memset(pad_records, 0, sizeof pad_records);
        for (s32& p : player_pad_map)
            p = -1;
        msgwin_clear_states();
        name_entry_work = {};
        name_entry_work.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
        std::memcpy(name_entry_work.name_entry_name, "      ", 7);
        // The letter table depends on language_index, so this has to come after the language is
        // set above.
        name_entry_letters();
        name_entry_wheel_balls_park();
        name_entry_wheel_reset();
        name_entry_apes = {};
        // name_entry_wheel is not zeroed as a whole here, so character states left by an earlier
        // test are parked by hand.
        for (s32& s : name_entry_wheel.place_state)
            s = NAME_APE_PARKED;
    }
    // The language is global as well: a 5 left over from a Japanese pass would send later tests
    // through the Japanese states.
    void TearDown() override { language_index = saved_language; }

    // The buttons go in as held and newly pressed at once, so each call with a button is a fresh
    // press, and a call without one releases it.
    void tick(u16 pressed = 0) {
        pad_records[0].current.button = pressed;
        pad_records[0].pressed.button = pressed;
        name_entry_main();
    }
    // Ticks until the scene signals its end (at most limit).
    s32 run_to_end(s32 limit) {
        // Counting from 1 makes the result the number of ticks run, including the one that brought
        // mode.timer to 0. The -1 after the loop means the limit ran out first.
        for (s32 t = 1; t <= limit; ++t) {
            tick();
            if (mode.timer == 0) return t;
        }
        return -1;
    }
    s8 state() const { return name_entry_work.name_entry_state; }
    s32 timer() const { return name_entry_work.name_entry_timer; }
    std::string message() const { return msgwin_lines[1][0].text; }

    s32 saved_language = 0;
};

// English and Japanese use different state numbers (6 and 29) for the same step, and
// name_entry_scene_phase gives 6 for both. That is why the loop watches the phase and not the
// state.
TEST_F(NameEntryScene, WithoutANewRowTheBoardShowsFiveSecondsAndTheSceneEnds) {
    for (s32 language : {0, 5}) {
        SCOPED_TRACE(language);
        language_index = language;
        // The pass before ended with this at 0. Left there, run_to_end could report an end after
        // its first tick.
        mode.timer = 1;
        name_entry_work.name_entry_new_rank = 0;
        name_entry_state_reset();
        EXPECT_EQ(name_entry_scene_phase(), 6);
        EXPECT_EQ(state(), language == 5 ? 29 : 6);
        EXPECT_EQ(timer(), 5 * R);
        // The phase is checked before each tick, so all 250 ticks start in phase 6 and the last of
        // them moves on to phase 7. The fade then takes another R = 50 ticks.
        for (s32 t = 0; t < 5 * R; ++t) {
            ASSERT_EQ(name_entry_scene_phase(), 6);
            tick();
        }
        EXPECT_EQ(name_entry_scene_phase(), 7) << "the fade and the commit";
        EXPECT_EQ(run_to_end(2 * R), R);
    }
}

TEST_F(NameEntryScene, ADuringLineASkipsToLineBAndDuringLineBEndsTheIntro) {
    name_entry_work.name_entry_new_rank = 3;
    name_entry_state_reset();
    ASSERT_EQ(state(), 0);
    tick();
    ASSERT_EQ(state(), 1);
    EXPECT_EQ(timer(), s32(7.5f * R));
    // Stops at 150 of the intro's 375 ticks, while line A is still up.
    while (timer() > 3 * R)
        tick();
    EXPECT_EQ(message().rfind("Please use the", 0), 0u) << "line A shows";
    // A does not change the line itself: it cuts the timer from 150 to 101, and line B is there
    // after the next tick. The second A works the same way, leaving 1 so that the following tick
    // ends the intro.
    tick(PAD_BTN_A);
    EXPECT_EQ(timer(), 2 * R + 1);
    EXPECT_EQ(name_entry_scene.intro_skipped, 1);
    tick();
    EXPECT_EQ(message().rfind("and press", 0), 0u) << "line B shows";
    tick();
    tick(PAD_BTN_A);
    EXPECT_EQ(timer(), 1);
    tick();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(name_entry_wheel.place_state[0], NAME_APE_APPEAR);
    // The camera reaches the entry key, and the wheel takes input.
    while (state() == 2)
        tick();
    EXPECT_EQ(state(), 3);
}

TEST_F(NameEntryScene, TheUltimatePanelHoldsTheBoardUntilA) {
    // The fixture does not touch sprites, so a sprite 101 left by another test would pass for the
    // panel.
    pool_init_all();
    sprite_kill_all();
    mode.flag = RANKING_MODE_ULTIMATE;
    name_entry_work.name_entry_new_rank = 0;
    name_entry_state_reset();
    for (s32 t = 0; t < 3 * R; ++t)
        tick();
    // After 150 ticks the timer still stands at its starting 250, so the countdown waits for the
    // panel. A removes the panel and sets 240, which leaves 240 ticks of board and 50 of fade:
    // 290, within the limit of 300.
    EXPECT_EQ(timer(), 250) << "held";
    ASSERT_NE(sprite_find(101), nullptr);
    tick(PAD_BTN_A);
    EXPECT_EQ(timer(), 240);
    EXPECT_EQ(sprite_find(101), nullptr);
    EXPECT_EQ(run_to_end(6 * R), 240 + R);
}

TEST_F(NameEntryScene, TheLastFloorGoesIntoTheStatisticsBeforeThePanelUnlessTaken) {
    // Mode flag 0x100000 says the run's last floor is in the statistics
    // already; without it the panel's scene takes it in first, once.
    for (const u32 taken : {0u, u32(RANKING_MODE_STATS_TAKEN)}) {
        SCOPED_TRACE(taken);
        pool_init_all();
        sprite_kill_all();
        mode.flag = RANKING_MODE_ULTIMATE | taken;
        mode.current_player = 0;
        // From an empty record, one count of floor 7 with score 1234 gives exactly 7, 1 and 1234.
        // A second count would show as 14 floors and 2 advances, and in the pass with the flag set
        // everything has to stay 0.
        ultimate_record = {};
        info = {};
        info.floor = 7;
        ball_pool[0] = ball{};
        ball_pool[0].score = 1234;
        name_entry_work.name_entry_new_rank = 0;
        name_entry_state_reset();
        for (s32 t = 0; t < 3 * R; ++t)
            tick();
        ASSERT_NE(sprite_find(101), nullptr);
        EXPECT_EQ(ultimate_record.floors_total, taken ? 0u : 7u);
        EXPECT_EQ(ultimate_record.advance_count, taken ? 0u : 1u);
        EXPECT_EQ(ultimate_record.score, taken ? 0u : 1234u);
        tick(PAD_BTN_A);
        EXPECT_EQ(ultimate_record.advance_count, taken ? 0u : 1u) << "taken once";
        // A run that made a row shows the panel again on its board (after
        // the name's write and the board's slide): the same figures.
        name_entry_work.name_entry_state = 5;
        // With one tick left in state 5, the next tick enters state 6 and the one after it brings
        // the panel up again.
        name_entry_work.name_entry_timer = 1;
        tick();
        ASSERT_EQ(state(), 6);
        tick();
        ASSERT_NE(sprite_find(101), nullptr) << "the panel over the board";
        EXPECT_EQ(ultimate_record.floors_total, taken ? 0u : 7u) << "the last floor counted twice";
        EXPECT_EQ(ultimate_record.advance_count, taken ? 0u : 1u);
    }
}

// Starts in the middle of an entry for rank 2 with character 2, so these tests need not play the
// intro first.
class NameEntryCharacters : public NameEntryScene {
  protected:
    void SetUp() override {
        NameEntryScene::SetUp();
        name_entry_work.name_entry_new_rank = 2;
        name_entry_work.character = 2;
        name_entry_work.name_entry_state = 3;
        // Set to the same value as name_entry_state above, as the wheel tests do before they send
        // it input.
        name_entry_wheel_entry_state = 3;
        name_entry_work.name_entry_timer = R;
        name_entry_wheel.idle = 1;
        name_entry_wheel.place_state[0] = NAME_APE_APPEAR;
        // Gives place 0's character time to get from appearing to standing on the wheel, where the
        // first test expects it.
        for (s32 t = 0; t < 20; ++t)
            tick();
    }
    const s32* states() const { return name_entry_wheel.place_state; }
};

TEST_F(NameEntryCharacters, AFirstLetterSendsPlaceZeroOntoItsBallAndPlaceOneToTheWheel) {
    ASSERT_EQ(states()[0], NAME_APE_ON_WHEEL);
    tick(PAD_BTN_A);
    EXPECT_EQ(name_entry_work.cursor, 1);
    EXPECT_EQ(states()[0], NAME_APE_JUMP);
    // The limit of 200 keeps a character that never lands from hanging the test; the check after
    // the loop then fails instead.
    for (s32 t = 0; t < 200 && states()[0] != NAME_APE_ON_PLACE; ++t)
        tick();
    EXPECT_EQ(states()[0], NAME_APE_ON_PLACE);
    EXPECT_EQ(states()[1], NAME_APE_ON_WHEEL);
    // Position and cheer are checked one tick after the landing, not in the tick that changes the
    // state.
    tick();
    const vec3 place = name_entry_ape_place(0);
    EXPECT_FLOAT_EQ(name_entry_apes.position[0].x, place.x);
    EXPECT_FLOAT_EQ(name_entry_apes.position[0].y, place.y);
    EXPECT_EQ(name_entry_apes.variant[0], 6) << "rank 2 cheers with variant 6";
}

TEST_F(NameEntryCharacters, ADeletedLetterSendsItsCharacterRidingOutAndPlaceZeroBack) {
    tick(PAD_BTN_A);
    for (s32 t = 0; t < 200 && name_entry_wheel.ball_state[0] != NAME_BALL_IN_PLACE; ++t)
        tick();
    // A button pressed during the cool-down would not count, so B has to wait until it has run
    // out.
    while (name_entry_work.cool_down > 0)
        tick();
    tick(PAD_BTN_B);
    EXPECT_EQ(name_entry_work.cursor, 0);
    EXPECT_EQ(states()[0], NAME_APE_DELETED);
    s32 t = 0;
    for (; t < 40 && states()[0] == NAME_APE_DELETED; ++t)
        tick();
    EXPECT_EQ(states()[0], NAME_APE_RIDE_OUT);
    // The ball follows its character by a tick: the character is already riding out before the
    // ball starts to roll.
    tick();
    EXPECT_EQ(name_entry_wheel.ball_state[0], NAME_BALL_ROLLING_OUT);
    for (t = 0; t < 200 && name_entry_wheel.ball_state[0] != NAME_BALL_PARKED; ++t)
        tick();
    tick();
    EXPECT_EQ(name_entry_wheel.ball_state[0], NAME_BALL_PARKED);
    // Any of the three states will do, since the test only asks that the character is on its way
    // back or there, not how far it has got.
    EXPECT_TRUE(states()[0] == NAME_APE_APPEAR || states()[0] == NAME_APE_WAIT ||
                states()[0] == NAME_APE_ON_WHEEL)
        << "place 0's character comes back to the wheel: " << states()[0];
}

TEST_F(NameEntryCharacters, EndWithNothingEnteredMakesAllSixJump) {
    // Right to the end letter (A -> space -> end).
    for (s32 i = 0; i < 2; ++i) {
        // One press turns the wheel one letter, and the 12 ticks after it let the turn finish. The
        // index goes from 2 (A) to 1 (space) to 0 (end).
        tick(PAD_BTN_R);
        for (s32 t = 0; t < 12; ++t)
            tick();
    }
    ASSERT_EQ(name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE].code, NAME_ENTRY_CODE_END);
    tick(PAD_BTN_A);
    // The cursor is still at 0, so the entry takes character 2's default name in the same tick as
    // the press. The board gets it later, in row index 1, because ranks count from 1.
    EXPECT_EQ(std::string(name_entry_work.name_entry_name, 6), " VEVI ");
    EXPECT_EQ(state(), 4) << "the scene moves on";
    tick();
    for (s32 t = 0; t < 5; ++t)
        tick();
    // Both states belong to the jump, and the six places need not be at the same point of it.
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p)
        EXPECT_TRUE(states()[p] == NAME_APE_JUMP || states()[p] == NAME_APE_FALL) << p;
    // The state-4 write put the default name into the new row.
    EXPECT_STREQ(name_entry_work.ranking_board_rows[1].name, " VEVI ");
}

} // namespace
