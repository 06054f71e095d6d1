// The letter wheel: turning by held and pressed input in every letter set,
// the ends of the set, the sixth letter's automatic turn to the end letter,
// deleting with B and the rewind to the deleted letter, and the default
// names an empty entry takes.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/name_entry_work.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr s8 ENTRY_STATE = 3;

struct set_case {
    s32 language;
    s32 count;
};
const set_case sets[] = {{0, 45}, {1, 48}, {2, 53}, {3, 52}, {4, 45}, {5, 45}};

class NameEntryWheel : public testing::TestWithParam<set_case> {
  protected:
    void SetUp() override {
        saved_language = language_index;
        language_index = GetParam().language;
        mode = {};
        tick_rate = 50;
        std::memset(pad_records, 0, sizeof pad_records);
        for (s32& p : player_pad_map)
            p = -1;
        name_entry_work = {};
        name_entry_work.name_entry_state = ENTRY_STATE;
        name_entry_work.name_entry_timer = 50;
        name_entry_work.character = 1;
        std::memcpy(name_entry_work.name_entry_name, "      ", 7);
        name_entry_wheel = {};
        name_entry_wheel_entry_state = ENTRY_STATE;
        name_entry_letters();
        name_entry_wheel_balls_park();
        name_entry_wheel_reset();
    }
    void TearDown() override { language_index = saved_language; }

    // One tick with these buttons held, of which `pressed` went down now.
    void tick(u16 held = 0, u16 pressed = 0) {
        pad_records[0].current.button = held;
        pad_records[0].pressed.button = pressed;
        name_entry_wheel_main();
    }
    void press(u16 button) {
        tick(button, button);
        tick();
    }
    s32 middle() const { return name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE].index; }
    u8 middle_code() const { return name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE].code; }
    // Ticks until the middle letter changes while `held` stays held.
    s32 ticks_to_step(u16 held, u16 first_pressed = 0) {
        const s32 before = middle();
        for (s32 t = 1; t <= 40; ++t) {
            tick(held, t == 1 ? first_pressed : 0);
            if (middle() != before) return t;
        }
        return -1;
    }
    // Turns the wheel until the middle shows `code`, then takes it.
    void take(u8 code) {
        for (s32 guard = 0; guard < 600 && middle_code() != code; ++guard)
            press(PAD_BTN_L);
        ASSERT_EQ(middle_code(), code);
        while (name_entry_work.cool_down > 0)
            tick();
        tick(PAD_BTN_A, PAD_BTN_A);
        // A finished entry leaves the wheel: the scene runs it no more.
        if (!name_entry_work.finished) tick();
    }
    std::string name() const { return std::string(name_entry_work.name_entry_name, 6); }

    s32 saved_language = 0;
};

TEST_P(NameEntryWheel, TheSetHasItsSizeAndStartsOnA) {
    EXPECT_EQ(name_entry_letter_table.count, GetParam().count);
    EXPECT_EQ(middle_code(), 'A');
    EXPECT_EQ(name_entry_letter_table.code[0], NAME_ENTRY_CODE_END);
    EXPECT_EQ(name_entry_letter_table.code[GetParam().count - 1], NAME_ENTRY_CODE_DELETE);
    EXPECT_EQ(name_entry_wheel.window[0].code, NAME_ENTRY_CODE_END);
}

TEST_P(NameEntryWheel, HeldRightStepsEveryTwelveTicksAndWithAShoulderEveryNine) {
    EXPECT_EQ(ticks_to_step(PAD_BTN_RIGHT), 13); // the first after 12 ticks
    EXPECT_EQ(middle(), 1);                       // right brings the lower letter in
    EXPECT_EQ(ticks_to_step(PAD_BTN_RIGHT), 12);
    tick();
    name_entry_wheel_reset();
    EXPECT_EQ(ticks_to_step(PAD_BTN_RIGHT | PAD_BTN_R), 9); // the first after 8
    EXPECT_EQ(ticks_to_step(PAD_BTN_RIGHT | PAD_BTN_R), 9);
}

TEST_P(NameEntryWheel, RightFromTheEndLetterGivesDeleteAndLeftFromDeleteGivesEnd) {
    const s32 n = GetParam().count;
    press(PAD_BTN_R);
    while (name_entry_wheel.direction != 0 || name_entry_wheel.step_request != 0)
        tick();
    press(PAD_BTN_R);
    for (s32 t = 0; t < 12; ++t)
        tick();
    ASSERT_EQ(middle_code(), NAME_ENTRY_CODE_END);
    press(PAD_BTN_R);
    for (s32 t = 0; t < 12; ++t)
        tick();
    EXPECT_EQ(middle(), n - 1);
    EXPECT_EQ(middle_code(), NAME_ENTRY_CODE_DELETE);
    press(PAD_BTN_L);
    for (s32 t = 0; t < 12; ++t)
        tick();
    EXPECT_EQ(middle(), 0);
}

TEST_P(NameEntryWheel, AfterTheSixthLetterTheWheelTurnsToEndAndAWaitsSixtyTicks) {
    for (s32 i = 0; i < 5; ++i)
        take(u8('A' + i % 3));
    for (s32 guard = 0; guard < 600 && middle_code() != 'Z'; ++guard)
        press(PAD_BTN_L);
    while (name_entry_work.cool_down > 0)
        tick();
    tick(PAD_BTN_A, PAD_BTN_A); // the sixth letter
    ASSERT_EQ(name_entry_work.cursor, 6);
    EXPECT_EQ(name(), "ABCABZ");
    // A held down and pressed every tick: the wheel turns by itself, one
    // letter a tick, to the end letter, and A counts only 60 ticks on.
    s32 accepted_at = 0, turned_at = 0;
    for (s32 t = 1; t <= 80 && !accepted_at; ++t) {
        tick(PAD_BTN_A, PAD_BTN_A);
        if (!turned_at && middle_code() == NAME_ENTRY_CODE_END) turned_at = t;
        if (name_entry_work.finished) accepted_at = t;
    }
    // The automatic turn takes the shorter way from below index 23, the way
    // up from there: 23 steps at most in the English set.
    EXPECT_GT(turned_at, 0);
    EXPECT_LE(turned_at, std::max(23, GetParam().count - 23));
    EXPECT_EQ(accepted_at, 60);
    EXPECT_EQ(name_entry_work.name_entry_timer, 0);
    EXPECT_EQ(name(), "ABCABZ");
}

TEST_P(NameEntryWheel, BAfterThreeLettersRewindsOneLetterATickToTheDeletedOne) {
    take('A');
    take('B');
    take('D');
    for (s32 i = 0; i < 5; ++i)
        press(PAD_BTN_L); // the middle moves on past the last letter
    while (name_entry_work.cool_down > 0)
        tick();
    ASSERT_NE(middle_code(), 'D');
    const s32 start = middle();
    tick(PAD_BTN_B, PAD_BTN_B);
    EXPECT_EQ(name_entry_work.cursor, 2);
    EXPECT_EQ(name(), "AB    ");
    EXPECT_EQ(name_entry_wheel.place_state[2], NAME_APE_DELETED);
    s32 ticks = 0;
    while (middle_code() != 'D' && ticks < 20) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(middle_code(), 'D');
    EXPECT_EQ(ticks, start - middle()) << "one letter a tick";
    EXPECT_EQ(name_entry_wheel.rewinding, 0);
}

TEST_P(NameEntryWheel, EndAtCursorZeroTakesTheCharactersDefaultName) {
    press(PAD_BTN_R);
    for (s32 t = 0; t < 12; ++t)
        tick();
    press(PAD_BTN_R);
    for (s32 t = 0; t < 12; ++t)
        tick();
    ASSERT_EQ(middle_code(), NAME_ENTRY_CODE_END);
    tick(PAD_BTN_A, PAD_BTN_A);
    EXPECT_EQ(name(), "NUUNUU");
    EXPECT_EQ(name_entry_wheel.finish_kind, NAME_FINISH_DEFAULT);
    for (s32 p = 0; p < 6; ++p) {
        EXPECT_EQ(name_entry_wheel.ball_state[p], NAME_BALL_ROLLING_IN);
        EXPECT_EQ(name_entry_wheel.place_state[p], NAME_APE_APPEAR);
        EXPECT_EQ(name_entry_letter_table.code[name_entry_work.letters[p]], u8("NUUNUU"[p]));
    }
}

TEST_P(NameEntryWheel, ANameOfSpacesTakesTheDefaultName) {
    take(' ');
    take(' ');
    ASSERT_EQ(name_entry_work.cursor, 2);
    take(NAME_ENTRY_CODE_END);
    EXPECT_EQ(name(), "NUUNUU");
    EXPECT_EQ(name_entry_wheel.finish_kind, NAME_FINISH_CLOSED);
    EXPECT_EQ(name_entry_work.finished, 1);
}

TEST_P(NameEntryWheel, DeleteAtCursorZeroClearsPlaceZeroOnly) {
    name_entry_work.name_entry_name[1] = 'Q'; // not a confirmed place: the tick clears it
    take(NAME_ENTRY_CODE_DELETE);
    EXPECT_EQ(name_entry_work.cursor, 0);
    EXPECT_EQ(name(), "      ");
    EXPECT_EQ(name_entry_work.cool_down, 8); // 10, counted down by two ticks
    EXPECT_EQ(name_entry_wheel.place_state[0], 0);
}

INSTANTIATE_TEST_SUITE_P(EveryLetterSet, NameEntryWheel, testing::ValuesIn(sets),
                         [](const testing::TestParamInfo<set_case>& i) {
                             return "language" + std::to_string(i.param.language);
                         });

// The ball of a taken letter falls, rolls to its place and stays there;
// a ball sent out rolls away and is parked.
TEST(NameEntryBalls, ABallRollsInToItsPlaceAndOutToThePark) {
    name_entry_wheel = {};
    name_entry_wheel_balls_park();
    name_entry_wheel.ball_state[3] = NAME_BALL_ROLLING_IN;
    s32 ticks = 0;
    while (name_entry_wheel.ball_state[3] == NAME_BALL_ROLLING_IN && ticks < 200) {
        name_entry_wheel_balls();
        ++ticks;
    }
    ASSERT_EQ(name_entry_wheel.ball_state[3], NAME_BALL_IN_PLACE);
    EXPECT_FLOAT_EQ(name_entry_wheel.ball_pos[3].x, name_entry_place_x(3));
    EXPECT_FLOAT_EQ(name_entry_wheel.ball_pos[3].y, NAME_BALL_REST_Y);
    EXPECT_GE(name_entry_wheel.ball_pos[3].z, NAME_BALL_REST_Z);
    EXPECT_NE(name_entry_wheel.ball_rot_x[3], 0) << "it rolled";
    EXPECT_EQ(name_entry_wheel.ball_state[2], NAME_BALL_PARKED);
    name_entry_wheel.ball_state[3] = NAME_BALL_ROLLING_OUT;
    ticks = 0;
    while (name_entry_wheel.ball_state[3] == NAME_BALL_ROLLING_OUT && ticks < 200) {
        name_entry_wheel_balls();
        ++ticks;
    }
    EXPECT_EQ(name_entry_wheel.ball_state[3], NAME_BALL_PARKED);
    EXPECT_LT(ticks, 200);
}

} // namespace
