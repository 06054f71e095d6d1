// The floor screens around the banners: stage titles and their lines, the
// result and prompt screens, the goal score lines, the course announcement,
// the replay marker and the floor frame, stepped as the SPRITE event would.
#include "ball/camera.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "core/util/game_text.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "render/twod_fixture.h"
#include "screens/disp_nml.h"
#include "screens/screen_bonus.h"
#include "screens/screen_quad.h"
#include "screens/screen_result.h"
#include "screens/stage_title.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test sets the game's globals, calls a screen's request function, finds the sprites it made
// by id or by text, and advances them by hand with step, so a sprite moves only when the test
// steps it. The checks then read the sprite's text, place, scale and counters, or the quads it
// drew. SetUp puts mode, info, the balls, the stage name and the pad into a known state, and
// TearDown kills the sprites before the base fixture closes. The language, the retry hook and the
// ultimate floor offset lie outside that reset, so tests that change them put them back
// themselves.
class FloorScreensTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        // Clearing the whole struct also drops the flag, cursor and timer values that tests below
        // write and leave behind.
        mode = {};
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        mode.players_in_play = 1;
        info = {};
        info.floor = 5;
        info.floors_advanced = 1;
        for (ball& b : ball_pool)
            b = ball{};
        nowball = &ball_pool[0];
        std::strcpy(stage_name_text, "Slopes");
        stage_id = 1;
        screen_course = {1, 0};
        disp_nml_practice_options[0] = disp_nml_practice_options[1] = 0;
        pad_merged = {};
    }
    void TearDown() override {
        sprite_kill_all();
        TwoDTest::TearDown();
    }
    // Matches the full text exactly and returns the first live sprite that has it, or null, so
    // callers assert on the result before they use it.
    static sprite* with_text(const std::string& t) {
        for (sprite* s : live())
            if (t == s->text) return s;
        return nullptr;
    }
};

TEST_F(FloorScreensTest, StageTitleFormatsFollowTheFloorKind) {
    struct {
        s32 game_kind;
        u32 mode_flag;
        u32 course_flags;
        const char* want;
    } cases[] = {
        {GAME_KIND_CHALLENGE, 0, 0, "STAGE 5"},
        {GAME_KIND_CHALLENGE, SCREEN_MODE_EXTRA, 0, "EXTRA 5"},
        {GAME_KIND_CHALLENGE, SCREEN_MODE_MASTER | SCREEN_MODE_EXTRA, 0, "MASTER 5"},
        {GAME_KIND_CHALLENGE, SCREEN_MODE_MASTER_EXTRA, 0, "MASTER EX5"},
        {GAME_KIND_CHALLENGE, SCREEN_MODE_ULTIMATE | SCREEN_MODE_MASTER, 0, "ULTIMATE 15"},
        {GAME_KIND_PRACTICE, SCREEN_MODE_MASTER, SCREEN_COURSE_EXTRA, "EXTRA 9"},
        {GAME_KIND_STORY, 0, 0, "WORLD 3]4"},
    };
    // These values feed the last three rows. Ultimate adds its offset to the floor, 5 + 10 = 15.
    // Practice takes floor 9 and its EXTRA from screen_course and ignores the master bit in
    // mode.flag. Story counts world and stage from zero, so 2 and 3 are shown as 3 and 4. Where
    // several mode bits are set, master wins over extra and ultimate over master.
    screen_play_stats.ultimate_floor_offset = 10;
    screen_course.floor = 9;
    info.world_no = 2;
    info.world_arg = 3;
    for (const auto& c : cases) {
        mode.game_kind = c.game_kind;
        mode.flag = c.mode_flag;
        screen_course.flags = c.course_flags;
        char out[48];
        stage_title_text(out);
        EXPECT_STREQ(out, c.want);
    }
    // SetUp leaves this offset alone, so it is cleared here to keep later titles from being
    // shifted.
    screen_play_stats.ultimate_floor_offset = 0;
}

TEST_F(FloorScreensTest, TitleCountsFasterWithAHeldAndFadesOutOverFifteenTicks) {
    screen_stage_title();
    sprite* title = sprite_find(SCREEN_ID_STAGE_TITLE);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->text, "STAGE 5");
    EXPECT_EQ(sprite_find(SCREEN_ID_FLOOR_LINE), nullptr);
    step(title);
    EXPECT_EQ(title->owner_counter, 1);
    // Holding A makes one step count two ticks, taking the counter from 1 to 3.
    pad_merged.current = PAD_BTN_A;
    step(title);
    EXPECT_EQ(title->owner_counter, 3);
    pad_merged.current = 0;
    // The first owner word is the fade-out countdown. The tick count starts at 1 because the step
    // that ends the sprite returns false and never reaches the loop body: 14 live steps and the
    // last one make 15.
    title->owner.words[0] = 15;
    s32 ticks = 1;
    while (step(title))
        ++ticks;
    EXPECT_EQ(ticks, 15);
}

TEST_F(FloorScreensTest, CompetitionNamesItsStagesAndGetsNoBonusLine) {
    mode.game_kind = GAME_KIND_COMPETITION;
    stage_id = 784;
    info.flags = SCREEN_INFO_SPECIAL;
    screen_stage_title();
    char line[160];
    stage_title_name_line(line);
    // The name differs from stage_name_text, which still holds "Slopes", so in competition it
    // comes from elsewhere. In the literal, the space after the first \x60 also ends the hex
    // escape, which would otherwise take in any hex digits that followed.
    EXPECT_EQ(std::string(line), "\x81\x60 ROLL MASTER \x81\x60");
    EXPECT_FLOAT_EQ(sprite_find(SCREEN_ID_STAGE_TITLE)->y, 180.0f);
    EXPECT_EQ(sprite_find(SCREEN_ID_FLOOR_LINE), nullptr);
}

TEST_F(FloorScreensTest, PracticeGetsNoFinalLineAndTheBonusLineSettlesInItsCorner) {
    mode.game_kind = GAME_KIND_PRACTICE;
    info.flags = SCREEN_INFO_FINAL_FLOOR;
    screen_stage_title();
    EXPECT_EQ(sprite_find(SCREEN_ID_FLOOR_LINE), nullptr);
    // The practice title is removed first so that the second half looks only at sprites made under
    // challenge.
    sprite_kill_all();
    mode.game_kind = GAME_KIND_CHALLENGE;
    info.flags = SCREEN_INFO_SPECIAL;
    screen_stage_title();
    sprite* line = sprite_find(SCREEN_ID_FLOOR_LINE);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->text, "BONUS STAGE");
    // 160 ticks is ten more than 150, the count at which the display's own copy of the floor line
    // starts already at rest, so the move is over when the position is read.
    for (s32 i = 0; i < 160; ++i)
        step(line);
    EXPECT_FLOAT_EQ(line->y, 452.0f);
    EXPECT_FLOAT_EQ(line->scale_x, 0.3f);
    EXPECT_EQ(line->squeeze_x, 640);
    EXPECT_LT(line->x, 500.0f);
}

TEST_F(FloorScreensTest, TheFinalLineMovesToItsCornerByPlayersInPlay) {
    info.flags = SCREEN_INFO_FINAL_FLOOR;
    for (s32 players : {1, 2}) {
        // Without this, the search by id could return the line left from the one-player pass.
        sprite_kill_all();
        mode.players_in_play = players;
        screen_stage_title();
        sprite* line = sprite_find(SCREEN_ID_FLOOR_LINE);
        ASSERT_NE(line, nullptr);
        for (s32 i = 0; i < 151; ++i)
            step(line);
        EXPECT_FLOAT_EQ(line->x, players == 1 ? 320.0f : 140.0f);
        EXPECT_FLOAT_EQ(line->y, players == 1 ? 452.0f : 242.0f);
        EXPECT_EQ(line->squeeze_x, 0);
    }
    // The display's own copy starts in its corner and is made once.
    sprite_kill_all();
    // The second call must find the line that the first one made and not add another, which is why
    // the loop below counts sprites by id.
    disp_nml_init();
    disp_nml_init();
    s32 lines = 0;
    for (sprite* s : live())
        lines += s->id == SCREEN_ID_FLOOR_LINE;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(sprite_find(SCREEN_ID_FLOOR_LINE)->owner_counter, 150);
}

TEST_F(FloorScreensTest, RankBadgeOnlyForTheFirstThreePlaces) {
    // Only places 1 to 3 have a badge, so the values just outside that range, and a negative one,
    // must create no sprite at all.
    for (s8 place : {0, 4, -1}) {
        ball_pool[0].finish_order = place;
        screen_ranking(&ball_pool[0]);
        // The cast makes the message print a number, since s8 can stream as a character.
        EXPECT_TRUE(live().empty()) << int(place);
    }
    camera_pool[1] = camera{};
    camera_pool[1].viewport_x = 0.5f;
    camera_pool[1].viewport_w = 0.5f;
    camera_pool[1].viewport_h = 1.0f;
    ball_pool[1].finish_order = 2;
    screen_ranking(&ball_pool[1]);
    sprite* badge = with_text("ranking");
    ASSERT_NE(badge, nullptr);
    // The badge is centred across the player's own view: 640 * (0.5 + 0.5 / 2) = 480. Its y is 25
    // above the middle of the 480-high view.
    EXPECT_FLOAT_EQ(badge->x, 480.0f);
    EXPECT_FLOAT_EQ(badge->y, 215.0f);
    for (s32 i = 0; i < 15; ++i)
        step(badge);
    EXPECT_FLOAT_EQ(badge->scale_x, 1.0f);
    EXPECT_NEAR(badge->alpha, 1.0f, 1e-4);
}

// The dividers' quads for each player count and three-player layout.
TEST_F(FloorScreensTest, DividersCrossOrShortenByLayout) {
    screen_separate();
    sprite* s = with_text("separate");
    ASSERT_NE(s, nullptr);
    struct {
        s32 players;
        u8 layout;
        std::vector<f32> ys; // of the unrotated quad after the rotated one
    } cases[] = {{1, 0, {}}, {2, 0, {}}, {3, 3, {240}}, {3, 2, {40}}, {3, 0, {440}}, {4, 0, {240}}};
    for (const auto& c : cases) {
        mode.player_count = c.players;
        mode.split_layout = c.layout;
        // Emptying the buffer before each draw makes the count below belong to this case alone.
        nlSprReset();
        s->draw(s);
        // One player gets no divider, two get just the rotated quad, and three or four get that
        // and a second one, so 1 + 1 = 2. The two early continues keep the checks from reading a
        // quad that was not drawn, or ys[0] of an empty list.
        const s32 want = c.players < 2 ? 0 : 1 + s32(c.ys.size());
        ASSERT_EQ(sprite_buffer_count, want) << c.players;
        if (want == 0) continue;
        EXPECT_EQ(sprite_buffer[0].angle, 49152);
        if (c.ys.empty()) continue;
        EXPECT_FLOAT_EQ(sprite_buffer[1].y, c.ys[0]);
        // A divider at mid-height, y 240, has the full scale of 80; one at 40 or 440 has the
        // shorter 48.
        EXPECT_FLOAT_EQ(sprite_buffer[1].scale_y, c.ys[0] == 240 ? 80.0f : 48.0f);
    }
}

TEST_F(FloorScreensTest, SaveWindowOpensInEightTicksSwingsAndFoldsShut) {
    screen_save_prompt();
    sprite* w = with_text("Save?");
    ASSERT_NE(w, nullptr);
    // Seven steps must leave the window short of fully open; the eighth brings opening to 1 and
    // moves the state to 1, with no swing yet.
    for (s32 i = 0; i < 7; ++i)
        step(w);
    EXPECT_LT(screen_save_window(w).opening, 1.0f);
    step(w);
    EXPECT_FLOAT_EQ(screen_save_window(w).opening, 1.0f);
    EXPECT_EQ(screen_save_window(w).state, 1);
    EXPECT_EQ(screen_save_window(w).angle, 0.0f);
    // A decision with the timer still at 30 starts the swing, state 2. Setting the timer to 7 then
    // makes the window fold. The timer is set by hand, so the eight ticks counted below come from
    // stepping the sprite.
    mode.flag |= SCREEN_MODE_DECIDED;
    mode.timer = 30;
    step(w);
    EXPECT_EQ(screen_save_window(w).state, 2);
    EXPECT_NE(screen_save_window(w).angle, 0.0f);
    mode.timer = 7;
    s32 ticks = 1;
    while (step(w) && ticks < 100)
        ++ticks;
    // The window is read after its final step returned false, so the closing state must still
    // stand in the sprite's storage. The limit of 100 in the loop stops a window that never closes
    // from hanging the test.
    EXPECT_EQ(screen_save_window(w).state, 3);
    EXPECT_EQ(ticks, 8);
}

TEST_F(FloorScreensTest, RetryShowsTheModulesCountAndBlinksTheChoice) {
    screen_retry_count_hook = [] { return 4; };
    screen_retry();
    // The hook can go at once because the count is already written into the text when screen_retry
    // returns.
    screen_retry_count_hook = nullptr;
    EXPECT_EQ(live().size(), 5u);
    sprite* count = with_text("Continue(s):4");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->align, 7);
    sprite* no = with_text("NO");
    ASSERT_NE(no, nullptr);
    // Cursor 1 stands for NO. That choice brightens at timer 8 and is plain at 9, while QUIT,
    // which is not chosen, gets no added colour.
    mode.cursor = 1;
    mode.timer = 8;
    step(no);
    EXPECT_EQ(no->add_r, 128);
    mode.timer = 9;
    step(no);
    EXPECT_EQ(no->add_r, 0);
    sprite* quit = with_text("QUIT");
    mode.timer = 0;
    step(quit);
    EXPECT_EQ(quit->add_r, 0);
}

TEST_F(FloorScreensTest, GoalScoreLinesStackByTheirFlags) {
    info.floors_advanced = 12;
    screen_bonus_counter(300, 2400, BONUS_RED | BONUS_WARP | BONUS_TIME);
    const auto all = live();
    ASSERT_EQ(all.size(), 4u);
    // The lines are compared in creation order. They sit 20 apart, and the total is 24 below the
    // last of them: 178 + 24 = 202. The total is the 2400 passed in, not a product of the lines
    // above it, and the X 12 comes from floors_advanced.
    const f32 ys[4] = {138, 158, 178, 202};
    const char* texts[4] = {"   300", "  X 12", "   X 2", "  2400"};
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(all[i]->y, ys[i]);
        EXPECT_STREQ(all[i]->text, texts[i]);
        EXPECT_EQ(all[i]->r, 255);
    }
    EXPECT_EQ(bonus_line_delay(3) - bonus_line_delay(0), 60);
    sprite_kill_all();
    screen_bonus_counter(300, 300, BONUS_TIME);
    ASSERT_EQ(live().size(), 3u);
    // With the warp line absent, the time line moves up to 158 and the total follows it to 182, so
    // no gap is left.
    EXPECT_FLOAT_EQ(live()[1]->y, 158.0f);
    EXPECT_FLOAT_EQ(live()[2]->y, 182.0f);
    EXPECT_EQ(live()[0]->b, 255); // blue without a goal colour
    s32 ticks = 1;
    // Only the first line is stepped, so it stays at the front of the live list until the step
    // that ends it.
    while (step(live()[0]))
        ++ticks;
    EXPECT_EQ(ticks, 360);
}

TEST_F(FloorScreensTest, ReplayMarkerSlidesInWhileTheReplayRunsAndLeaves) {
    info.flags = SCREEN_INFO_REPLAY_CLOCK | SCREEN_INFO_FINAL_FLOOR;
    screen_stage_title();
    screen_replay(100);
    sprite* marker = with_text("REPLAY");
    ASSERT_NE(marker, nullptr);
    const s32 w = marker->owner.words[0];
    EXPECT_GT(w, 0);
    // The marker moves 8 a tick, and its start is set earlier by the time the slide takes. If w
    // were 80, that would be (80 + 16) / 8 = 12 ticks, giving a counter of 88.
    EXPECT_EQ(marker->owner_counter, 100 - (w + 16) / 8);
    // Starting the replay also puts the floor line into a 15-tick fade, so the title has to be
    // requested first for there to be a line to check.
    EXPECT_EQ(sprite_find(SCREEN_ID_FLOOR_LINE)->owner.words[0], 15);
    for (s32 i = 0; i < 40; ++i)
        step(marker);
    EXPECT_FLOAT_EQ(marker->x, 619.0f);
    info.flags = 0;
    s32 ticks = 1;
    while (step(marker))
        ++ticks;
    // From its rest at 619 the marker must travel past 640 + w before it ends. If w were 80, 101 /
    // 8 = 12 whole steps and one more make 13.
    EXPECT_EQ(ticks, (640 + w - 619) / 8 + 1);
}

// The marker names the replay in every language (German's is the noun).
TEST_F(FloorScreensTest, ReplayMarkerNamesTheReplayInEachLanguage) {
    const char* const words[6] = {"REPLAY", "WIEDERHOLUNG",       "REPLAY", game_text<"REPETICIÓN">,
                                  "REPLAY", game_text<"リプレイ">};
    for (s32 lang = 0; lang < 6; ++lang) {
        SCOPED_TRACE(lang);
        // Three of the languages share the word REPLAY, so a marker left from an earlier pass
        // could satisfy the search wrongly.
        sprite_kill_all();
        language_index = lang;
        info.flags = SCREEN_INFO_REPLAY_CLOCK;
        screen_replay(100);
        EXPECT_NE(with_text(words[lang]), nullptr);
    }
    language_index = 0;
    info.flags = 0;
}

// Alone, the final and bonus lines rest on the floor frame's row, between
// the frame's bar and the minimap's disc (x 480 on that row): under a short
// name the final line stays in the middle; under a long one the bar reaches
// past the middle and a line starts right of it, narrowed no further than
// it reads; under a name whose bar leaves no such room (32 letters and more
// reach past x 624) the line rests above the frame. Never off the screen.
TEST_F(FloorScreensTest, TheCornerLinesAtRestKeepClearOfTheBarAndTheMinimap) {
    const s32 saved_language = language_index;
    const struct {
        s32 language;
        u32 flag;
    } lines[] = {
        {4, SCREEN_INFO_FINAL_FLOOR}, // "LIVELLO FINALE", the longest final line
        {3, SCREEN_INFO_SPECIAL},     // "BONIFICACIÓN FASE", the longest bonus line
        {5, SCREEN_INFO_SPECIAL},
    };
    // Names of 6, 25, 28, 32 and 46 letters.
    const char* const names[] = {"Slopes", "Pendii e traghetti lunghi",
                                 "Pendii e traghetti lunghi!!!", "Pendii e traghetti lunghissimi!!",
                                 "Pendii e traghetti lunghissimi e ponti sospesi"};
    for (const auto& l : lines)
        for (const char* name : names) {
            SCOPED_TRACE(testing::Message() << "language " << l.language << ", " << name);
            language_index = l.language;
            info.flags = l.flag;
            sprite_kill_all();
            // The order matters: the name decides how far the frame's bar reaches, and the line's
            // resting place depends on that bar, so name, frame and title are set up in turn.
            std::strcpy(stage_name_text, name);
            disp_nml_world_req(24, 416);
            screen_stage_title();
            sprite* line = sprite_find(SCREEN_ID_FLOOR_LINE);
            ASSERT_NE(line, nullptr);
            for (s32 i = 0; i < 160; ++i)
                step(line);
            text_reset();
            text_set_font(line->font);
            // The text is measured twice, first at the plain 0.3 scale and then at the scale the
            // line settled on, so the two widths show how far it was narrowed.
            text_set_scale(0.3f, 0.3f);
            const f32 natural = text_width_scaled(line->text);
            text_set_scale(line->scale_x, line->scale_y);
            const f32 width = text_width_scaled(line->text);
            const f32 bar = disp_nml_world_frame_right();
            // A bar edge of 0 would let the clearance checks below pass without proving anything.
            ASSERT_GT(bar, 0.0f);
            // Narrowing may go down to 70 percent of the plain width, less half a pixel for
            // rounding: a text 200 wide must stay at least 139.5.
            EXPECT_GE(width, 0.7f * natural - 0.5f);
            EXPECT_GE(line->x - width / 2.0f, 0.0f);
            EXPECT_LE(line->x + width / 2.0f, 480.0f);
            // 416 is the y the frame was requested at, so a line lower than that shares its row
            // and must clear the bar sideways. Otherwise its bottom edge has to end at or above
            // 416.
            const bool on_the_row = line->y > 416.0f;
            if (on_the_row) {
                EXPECT_GE(line->x - width / 2.0f, bar + 7.5f);
            } else {
                EXPECT_LE(line->y + 32.0f * line->scale_y, 416.0f);
            }
            if (bar >= 624.0f) {
                EXPECT_FALSE(on_the_row);
            }
            // The bonus line is left out because it settles in a corner even under a short name.
            if (bar < 200.0f && l.flag == SCREEN_INFO_FINAL_FLOOR) {
                EXPECT_FLOAT_EQ(line->x, 320.0f);
            }
        }
    language_index = saved_language;
    info.flags = 0;
}

TEST_F(FloorScreensTest, FloorFrameShowsExOnAnExtraCourseAndWorldAndStageInTheStory) {
    mode.flag = SCREEN_MODE_EXTRA;
    disp_nml_world_req(24, 416);
    EXPECT_NE(sprite_find(DISP_NML_ID_EX), nullptr);
    EXPECT_STREQ(sprite_find(DISP_NML_ID_FLOOR_NUMBER)->text, "5");
    // The first half's EX sprite has to be gone before the story half checks that none is made.
    sprite_kill_all();
    mode.flag = 0;
    mode.game_kind = GAME_KIND_STORY;
    info.world_no = 1;
    info.world_arg = 6;
    disp_nml_world_req(24, 416);
    EXPECT_EQ(sprite_find(DISP_NML_ID_EX), nullptr);
    EXPECT_STREQ(sprite_find(DISP_NML_ID_FLOOR_NUMBER)->text, "2:7");
}

TEST_F(FloorScreensTest, FloorFrameBouncesInThreeShrinkingHopsThenItsTextsFadeIn) {
    disp_nml_world_req(24, 416);
    sprite* frame = sprite_find(DISP_NML_ID_FLOOR_FRAME);
    sprite* number = sprite_find(DISP_NML_ID_FLOOR_NUMBER);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(number, nullptr);
    f32 lowest[3] = {0, 0, 0};
    for (s32 i = 0; i < 60; ++i) {
        // The frame goes first so that the number sees the landing on the same tick. In the other
        // order its fade would begin one tick late and miss the 0.05 expected below.
        step(frame);
        step(number);
        // The counter runs down, so dividing by 24 gives the hops still to come: 50 is hop 0, 30
        // is hop 1 and 10 is hop 2. A counter of 72 or more would give a negative index.
        const s32 hop = 2 - frame->owner_counter / 24;
        lowest[hop] = std::min(lowest[hop], frame->owner.floats[3]);
        if (frame->owner_counter > 0) {
            EXPECT_EQ(number->alpha, 0.0f);
        }
    }
    // The three peaks are 7 times 9, 4 and 1, the squares of 3, 2 and 1. They are negative because
    // y grows downward.
    EXPECT_NEAR(lowest[0], -63.0f, 1.0f);
    EXPECT_NEAR(lowest[1], -28.0f, 1.0f);
    EXPECT_NEAR(lowest[2], -7.0f, 0.5f);
    EXPECT_FLOAT_EQ(frame->owner.floats[4], 1.0f);
    EXPECT_FLOAT_EQ(number->alpha, 0.05f); // landed on the last tick
    // One fade step has already run, so 19 more make 20 * 0.05 = 1.
    for (s32 i = 0; i < 19; ++i)
        step(number);
    EXPECT_FLOAT_EQ(number->alpha, 1.0f);
}

} // namespace
