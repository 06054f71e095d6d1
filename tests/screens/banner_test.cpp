// The floor banners: their clocks, the shapes they pass through and where
// they end, stepped tick by tick as the SPRITE event would.
#include "render/text.h"
#include "render/twod_fixture.h"
#include "screens/banner.h"
#include "screens/banner_goal.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <cstring>
#include <vector>

namespace {

// The ids of the sounds asked for, in order. The list outlives a test, so SetUp empties it before
// installing the hook.
std::vector<s32> sounds;
void note_sound(s32 id) {
    sounds.push_back(id);
}

class BannerTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        sounds.clear();
        screen_sound_hook = note_sound;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        mode.players_in_play = 1;
        // The stage record is global too: a special-stage flag or a floor count left by an earlier
        // test would change the words the banners choose.
        info = {};
        nowball = &ball_pool[0];
        ball_pool[0].player = 0;
    }
    void TearDown() override {
        screen_sound_hook = nullptr;
        sprite_kill_all();
        TwoDTest::TearDown();
    }
    // Steps s until it ends; the number of steps it lived.
    static s32 run_out(sprite* s, s32 limit = 10000) {
        // The count starts at 1 because the step that ends the sprite returns false and never
        // reaches the increment. The limit keeps a banner that stays for good from looping
        // endlessly.
        s32 n = 1;
        while (step(s) && n < limit)
            ++n;
        return n;
    }
};

TEST_F(BannerTest, ReadyUnfoldsHoldsAndEndsWithItsDurationAndTwoSounds) {
    screen_ready(120);
    auto all = live();
    ASSERT_EQ(all.size(), 1u);
    sprite* s = all[0];
    EXPECT_STREQ(s->text, "READY");
    EXPECT_EQ(s->squeeze_x, 320);
    // Both bits of the mask have to be set; other flags may be set or not.
    EXPECT_EQ(s->flags & 0x1001000u, 0x1001000u);
    EXPECT_FLOAT_EQ(s->depth, 0.1f);
    EXPECT_EQ(sounds, std::vector<s32>{4});
    ASSERT_TRUE(step(s)); // e 0
    EXPECT_FLOAT_EQ(s->alpha, 0.0f);
    EXPECT_NEAR(s->scale_y, 0.0f, 1e-6);
    for (s32 i = 1; i < 30; ++i)
        step(s);
    ASSERT_TRUE(step(s)); // e 30: fully shown, starting its bounce
    EXPECT_FLOAT_EQ(s->alpha, 1.0f);
    EXPECT_NEAR(s->scale_y, 1.0f, 1e-6);
    // The steps add up as 1 for e 0, 29 for e 1 to 29, 1 for e 30 and 89 here, which makes the 120
    // asked for.
    EXPECT_EQ(run_out(s), 89); // 120 ticks in all
    // The sprite ends with a fifteenth of its alpha left, not at zero. It can still be read after
    // its end because sprites live in a fixed array.
    EXPECT_NEAR(s->alpha, 0.06666f, 1e-4);
    EXPECT_EQ(sounds, (std::vector<s32>{4, 5}));
}

TEST_F(BannerTest, ReadyWithTwoPlayersGlidesThePlayerLabelInAndOut) {
    mode.player_count = 2;
    mode.players_in_play = 2;
    // The label comes from the ball's player number, which counts from 0, so 1 reads as 2P
    // although the ball is the first in the pool.
    ball_pool[0].player = 1;
    screen_ready(120);
    auto all = live();
    ASSERT_EQ(all.size(), 2u);
    sprite* label = all[0];
    EXPECT_STREQ(label->text, "2P");
    EXPECT_EQ(label->r, 44);
    // With a label beside it, the word has depth 0.05 in place of the 0.1 it has alone.
    EXPECT_FLOAT_EQ(all[1]->depth, 0.05f);
    // The label's 120 ticks fall into three parts: 30 gliding to the centre, 60 standing there and
    // 30 leaving past the left edge.
    for (s32 i = 0; i < 30; ++i)
        step(label);
    EXPECT_FLOAT_EQ(label->x, 320.0f);
    for (s32 i = 0; i < 60; ++i)
        step(label);
    EXPECT_FLOAT_EQ(label->x, 320.0f);
    EXPECT_EQ(run_out(label), 30);
    EXPECT_LT(label->x, 0.0f);
}

// Each further pair lives two ticks longer than the one inside it. Language 2 has three pairs and
// so 60, 62 and 64 ticks; the other languages listed have one. The pair's index is kept in the
// sprite's second owner word.
TEST_F(BannerTest, GoMakesOneSpritePerPairOuterPairsLater) {
    struct {
        s32 language;
        std::vector<s16> timers;
    } cases[] = {{0, {60}}, {2, {60, 62, 64}}, {3, {60}}, {5, {60}}};
    for (const auto& c : cases) {
        sprite_kill_all();
        language_index = c.language;
        screen_go();
        auto all = live();
        ASSERT_EQ(all.size(), c.timers.size()) << c.language;
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->owner_counter, c.timers[i]);
            EXPECT_EQ(all[i]->owner.words[1], s32(i));
        }
        EXPECT_EQ(run_out(all.back()), c.timers.back());
    }
}

TEST_F(BannerTest, GoSettlesToNormalSizeBetweenItsPhases) {
    screen_go();
    sprite* s = live()[0];
    step(s); // t 0: wide and flat
    // The two scales multiply to 1 here: the word starts 2.5 times as wide and 0.4 times as high,
    // and both reach 1 at t 15.
    EXPECT_NEAR(s->scale_x, 2.5f, 1e-5);
    EXPECT_NEAR(s->scale_y, 0.4f, 1e-5);
    for (s32 t = 1; t < 15; ++t)
        step(s);
    step(s); // t 15
    EXPECT_NEAR(s->scale_x, 1.0f, 1e-5);
    EXPECT_NEAR(s->scale_y, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(s->alpha, 1.0f);
}

// The pose is a function of its two arguments, so its path is checked without stepping a sprite.
// The resting place depends on the language and, in competition, on the mode.
TEST_F(BannerTest, GoalSettlesInItsCornerAndTheJumpLineOnlyForAWarp) {
    struct {
        s32 language;
        s32 kind, players;
        f32 cx, cy, start_y;
    } cases[] = {{0, GAME_KIND_CHALLENGE, 1, 556, 410, 320},
                 {2, GAME_KIND_CHALLENGE, 1, 523, 410, 320},
                 {3, GAME_KIND_CHALLENGE, 1, 544, 410, 320},
                 {0, GAME_KIND_COMPETITION, 3, 320, 430, 240}};
    for (const auto& c : cases) {
        language_index = c.language;
        mode.game_kind = c.kind;
        mode.player_count = c.players;
        goal_banner_pose p = goal_banner_pose_at(180, 100);
        EXPECT_FLOAT_EQ(p.x, 320);
        EXPECT_FLOAT_EQ(p.y, c.start_y);
        EXPECT_FLOAT_EQ(p.squeeze_x, 320);
        // 195 is half way between 180 and 210, so the pose must be the mean of both ends. In the
        // first case that is x (320 + 556) / 2 = 438 and y (320 + 410) / 2 = 365.
        p = goal_banner_pose_at(195, 100);
        EXPECT_NEAR(p.x, (320 + c.cx) / 2, 1e-3);
        EXPECT_NEAR(p.y, (c.start_y + c.cy) / 2, 1e-3);
        p = goal_banner_pose_at(210, 100);
        EXPECT_FLOAT_EQ(p.x, c.cx);
        EXPECT_FLOAT_EQ(p.y, c.cy);
        EXPECT_FLOAT_EQ(p.scale, 0.5f);
        EXPECT_FLOAT_EQ(p.squeeze_x, 536);
    }
    EXPECT_FLOAT_EQ(goal_banner_pose_at(10, 100).alpha, 0.16666f);
    EXPECT_NEAR(goal_banner_pose_at(37, 100).grey, 255.0f, 2.0f); // the flash peaks mid-way
    // The second argument drives the fade-out: at 8 the alpha is 8 x 0.06666 = 0.53328.
    EXPECT_NEAR(goal_banner_pose_at(300, 8).alpha, 0.53328f, 1e-5);

    language_index = 0;
    mode.game_kind = GAME_KIND_CHALLENGE;
    // An advance of one floor is no warp and makes the GOAL sprite alone. With 5 a second line
    // names the floor held in the stage record.
    info.floors_advanced = 1;
    screen_goal(240);
    EXPECT_EQ(live().size(), 1u);
    EXPECT_STREQ(live()[0]->text, "GOAL");
    sprite_kill_all();
    info.floors_advanced = 5;
    info.floor = 9;
    screen_goal(240);
    auto all = live();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[1]->text, "JUMP TO STAGE 9");
    // The line leaves an echo on every odd tick; each echo lives 16 ticks.
    for (s32 i = 0; i < 4; ++i)
        step(all[1]);
    EXPECT_EQ(live().size(), 4u);
    sprite* echo = live()[2];
    EXPECT_STREQ(echo->text, "JUMP TO STAGE 9");
    EXPECT_EQ(run_out(echo), 16);
    EXPECT_NEAR(echo->alpha, 0.0f, 1e-5);
}

TEST_F(BannerTest, TimeOverDropsInAndShrinksAnOverlongWordToFit) {
    screen_time_over(200);
    sprite* s = live()[0];
    EXPECT_STREQ(s->text, "TIME OVER");
    step(s);
    EXPECT_FLOAT_EQ(s->y, 60.0f);
    text_reset();
    text_set_font(FONT_ASC_72x64);
    const f32 m = text_height("TIME OVER");
    // Only a word measuring over 580 is shrunk, and then to exactly 580: one of 725 would get
    // scale 0.8. A shorter word is never stretched.
    EXPECT_FLOAT_EQ(s->scale_x, m > 580 ? 580 / m : 1.0f);
    EXPECT_EQ(run_out(s), 199);
}

TEST_F(BannerTest, FallOutMovesToTheLowerRightWithASoundExceptInTarget) {
    screen_fall_out(200);
    sprite* s = live()[0];
    for (s32 e = 0; e <= 120; ++e)
        step(s);
    text_reset();
    text_set_font(FONT_ASC_72x64);
    const f32 w = text_width("FALL OUT");
    // At half scale the word is w / 2 wide, so when centred on x it reaches w / 4 to the right and
    // ends at 624 whatever its length.
    EXPECT_FLOAT_EQ(s->x, 624 - w / 4);
    EXPECT_FLOAT_EQ(s->y, 410);
    EXPECT_FLOAT_EQ(s->scale_x, 0.5f);
    EXPECT_EQ(s->squeeze_x, 640);
    EXPECT_EQ(sounds, std::vector<s32>{12});

    sprite_kill_all();
    sounds.clear();
    // In this mode the word stays in the centre, shrinks only to 0.85 and asks for no sound.
    mode.game_kind = GAME_KIND_TARGET;
    screen_fall_out(200);
    s = live()[0];
    for (s32 e = 0; e <= 120; ++e)
        step(s);
    EXPECT_FLOAT_EQ(s->x, 320);
    EXPECT_FLOAT_EQ(s->scale_x, 0.85f);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(BannerTest, OnASpecialStageBothEndsSayBonusFinishWhichShrinksAndStays) {
    info.flags = 0x40;
    screen_time_over(100);
    screen_fall_out(100);
    auto all = live();
    ASSERT_EQ(all.size(), 2u);
    for (sprite* s : all)
        EXPECT_STREQ(s->text, "BONUS FINISH");
    sprite* s = all[0];
    step(s);
    EXPECT_FLOAT_EQ(s->scale_x, 5.0f);
    // The banner was asked for with 100 ticks, yet it must still be alive after 201 steps.
    for (s32 i = 0; i < 200; ++i)
        ASSERT_TRUE(step(s));
    EXPECT_FLOAT_EQ(s->scale_x, 0.8f);
    // Two banners exist, but only the first has been stepped, so the sound is there once.
    EXPECT_EQ(sounds, std::vector<s32>{69});
    screen_perfect();
    sprite* p = live().back();
    EXPECT_STREQ(p->text, "PERFECT");
    for (s32 i = 0; i < 40; ++i)
        step(p);
    EXPECT_EQ(sounds, (std::vector<s32>{69, 72}));
}

TEST_F(BannerTest, AFullPoolMakesNothing) {
    // Fill the pool with sprites of a recognisable shape, then remember it.
    while (sprite* s = sprite_alloc()) {
        // A known position and text make any sprite that a banner took over differ from the copy
        // made below.
        s->x = 17;
        sprite_set_text(s, "taken");
    }
    const size_t live_before = live().size();
    ASSERT_EQ(live_before, size_t(SPRITE_COUNT));
    std::vector<u8> before(sizeof sprites);
    // The whole array is copied as bytes, so a change to any field of any sprite is noticed, not
    // just a change in their number.
    std::memcpy(before.data(), sprites, sizeof sprites);
    // Two players are tried as well because READY then wants a label besides its word, and both
    // requests have to cope with a full pool.
    for (const s32 players : {1, 2}) {
        mode.player_count = players;
        mode.players_in_play = players;
        screen_ready(120);
        screen_go();
        screen_goal(100);
        screen_time_over(100);
        screen_fall_out(100);
        screen_perfect();
        screen_bonus_finish();
    }
    // No sprite was taken over or changed, and none was made.
    EXPECT_EQ(live().size(), live_before);
    EXPECT_EQ(std::memcmp(before.data(), sprites, sizeof sprites), 0);
    // READY's sound belongs to its creation, not to its sprite; the other
    // banners sound only from their steps, which never run.
    EXPECT_EQ(sounds, (std::vector<s32>{4, 4}));
}

} // namespace
