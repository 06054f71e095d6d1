// The 1UP, the continue prompt, the GAME OVER letters and the face icon's
// expressions, stepped tick by tick.
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "frontend/otakara.h"
#include "render/font_sys.h"
#include "render/twod_fixture.h"
#include "screens/banner.h"
#include "screens/face_icon.h"
#include "screens/screen_quad.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <string>
#include <vector>

namespace {

std::vector<u32> direct_sounds;
std::vector<s32> sounds;

class BannerPromptTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        direct_sounds.clear();
        sounds.clear();
        screen_sound_direct_hook = [](u32 word, s32, s32) { direct_sounds.push_back(word); };
        screen_sound_hook = [](s32 id) { sounds.push_back(id); };
        mode = {};
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        info = {};
        for (ball& b : ball_pool)
            b = ball{};
        nowball = &ball_pool[0];
        tick_rate = 50;
    }
    void TearDown() override {
        screen_sound_direct_hook = nullptr;
        screen_sound_hook = nullptr;
        screen_continues_left_hook = nullptr;
        main_mode = 0;
        sub_mode = 0;
        sprite_kill_all();
        TwoDTest::TearDown();
    }
};

TEST_F(BannerPromptTest, OneUpWaitsThirtyTicksThenSoundsAndFliesThrough) {
    screen_1up(120);
    sprite* s = sprite_find(SCREEN_ID_1UP);
    ASSERT_NE(s, nullptr);
    for (s32 i = 0; i < 30; ++i) {
        step(s);
        EXPECT_EQ(s->alpha, 0.0f);
    }
    EXPECT_TRUE(direct_sounds.empty());
    step(s); // e 0
    EXPECT_EQ(direct_sounds, std::vector<u32>{0xA00E});
    EXPECT_FLOAT_EQ(s->x, 640.0f);
    for (s32 i = 0; i < 30; ++i)
        step(s);
    EXPECT_FLOAT_EQ(s->x, 320.0f);
    EXPECT_FLOAT_EQ(s->alpha, 1.0f);
    s32 left = 1;
    while (step(s))
        ++left;
    EXPECT_EQ(31 + 30 + left, 150);
}

TEST_F(BannerPromptTest, ContinuePromptShowsTheCountAndTheDecision) {
    screen_continues_left_hook = [] { return 2; };
    mode.player_count = 2;
    screen_continue();
    auto all = live();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_STREQ(all[0]->text, "CONTINUE?");
    EXPECT_STREQ(all[1]->text, "Continue(s):2");
    EXPECT_STREQ(all[2]->text, "1P"); // whose offer it is
    sprite* yes = all[3];
    sprite* no = all[4];
    EXPECT_STREQ(yes->text, "YES");
    step(all[0]);
    EXPECT_EQ(sounds, std::vector<s32>{71});
    mode.cursor = 1;
    step(yes);
    step(no);
    EXPECT_EQ(no->r, 127); // the other item at half colour
    mode.flag |= SCREEN_MODE_DECIDED;
    for (s32 i = 0; i < 60; ++i) {
        step(yes);
        step(no);
    }
    EXPECT_NEAR(yes->x, 320.0f, 1.0f);
    EXPECT_NEAR(yes->y, 200.0f, 1.0f);
    EXPECT_GT(no->y, 480.0f); // fell away
}

// In a normal game for two or more, the offer names whose it is, as READY
// and GAME OVER do: the player's tag in the player's colour, under the word
// and clear of the choices below it; it fades in with them and makes way
// once the choice is taken. A one-player game and competition have none.
TEST_F(BannerPromptTest, AnOfferInTurnsNamesItsPlayer) {
    struct {
        s32 kind, players, player, language;
        const char* tag; // nullptr: no tag
        u8 r, g, b;
    } cases[] = {
        {GAME_KIND_CHALLENGE, 2, 0, 0, "1P", 255, 0, 0},
        {GAME_KIND_CHALLENGE, 2, 1, 0, "2P", 44, 101, 255},
        {GAME_KIND_CHALLENGE, 4, 2, 1, "SP.3", 251, 255, 44},
        {GAME_KIND_CHALLENGE, 4, 3, 2, "J4", 44, 255, 87},
        {GAME_KIND_CHALLENGE, 3, 1, 4, "G2", 44, 101, 255},
        {GAME_KIND_CHALLENGE, 1, 0, 0, nullptr, 0, 0, 0},
        {GAME_KIND_COMPETITION, 2, 1, 0, nullptr, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "players " << c.players << " player " << c.player
                                        << " language " << c.language);
        mode.game_kind = c.kind;
        mode.player_count = c.players;
        mode.flag = 0;
        ball_pool[c.player].player = s8(c.player);
        nowball = &ball_pool[c.player];
        language_index = c.language;
        screen_continue();
        sprite* tag = nullptr;
        for (sprite* s : live())
            if (s->font == FONT_ASC_72x64 && s->y > 50.0f && s->y < 260.0f) tag = s;
        if (!c.tag) {
            EXPECT_EQ(tag, nullptr);
            sprite_kill_all();
            continue;
        }
        ASSERT_NE(tag, nullptr);
        EXPECT_STREQ(tag->text, c.tag);
        EXPECT_EQ(tag->r, c.r);
        EXPECT_EQ(tag->g, c.g);
        EXPECT_EQ(tag->b, c.b);
        EXPECT_EQ(tag->x, 320.0f);
        // A glyph of font 9 is 64 high: clear of the word at 50 and of the
        // choices at 260.
        EXPECT_GE(tag->y - 32.0f, 50.0f + 32.0f);
        EXPECT_LE(tag->y + 32.0f, 260.0f - 32.0f);
        EXPECT_EQ(tag->alpha, 0.0f);
        for (s32 i = 0; i < 30; ++i)
            step(tag);
        EXPECT_GT(tag->alpha, 0.95f);
        mode.flag |= SCREEN_MODE_DECIDED;
        for (s32 i = 0; i < 30; ++i)
            step(tag);
        EXPECT_LT(tag->alpha, 0.01f);
        sprite_kill_all();
    }
    language_index = 0;
}

TEST_F(BannerPromptTest, OnePlayerContinueFadesItsChoicesAway) {
    screen_continue();
    sprite* yes = live()[2];
    yes->alpha = 1.0f;
    step(yes);
    EXPECT_FLOAT_EQ(yes->alpha, 0.9f);
    // While the unlock news shows (the front end's answer, as the game
    // installs it) the choices stay and grow back.
    otakara_msg_timer = 300;
    yes->alpha = 0.5f;
    step(yes);
    EXPECT_FLOAT_EQ(yes->alpha, 0.55f);
    otakara_msg_timer = 0;
    step(yes);
    EXPECT_FLOAT_EQ(yes->alpha, 0.495f);
}

TEST_F(BannerPromptTest, GameOverLettersFollowTheirTable) {
    struct {
        s32 language;
        size_t letters;
        s32 first_x;
    } cases[] = {{0, 8, 57}, {1, 8, 57}, {2, 14, 34}, {3, 11, 77}, {4, 11, 98}, {5, 7, 104}};
    for (const auto& c : cases) {
        sprite_kill_all();
        language_index = c.language;
        screen_game_over(600);
        auto all = live();
        ASSERT_EQ(all.size(), c.letters) << c.language;
        EXPECT_FLOAT_EQ(all[0]->x, f32(c.first_x));
        EXPECT_EQ(all[0]->owner_counter, 500);
        EXPECT_EQ(all.back()->owner.words[1], (c.language == 2   ? 26
                                               : c.language == 3 ? 22
                                               : c.language == 4 ? 21
                                               : c.language == 5 ? 24
                                                                 : 28) *
                                                  50 / 60);
    }
    language_index = 0;
    // A letter hops, tilts to about -4096 and swings back upright.
    sprite_kill_all();
    screen_game_over_letter(250, 100, 240, 0, "G");
    sprite* g = live()[0];
    for (s32 i = 0; i < 12; ++i)
        step(g);
    EXPECT_LT(g->y, 240.0f);
    for (s32 i = 12; i < 124; ++i)
        step(g);
    EXPECT_NEAR(g->angle, -4096, 600);
    for (s32 i = 124; i < 199; ++i)
        step(g);
    EXPECT_NEAR(g->angle, 0, 600);
    s32 n = 199;
    while (step(g))
        ++n;
    EXPECT_EQ(n + 1, 250);
}

TEST_F(BannerPromptTest, FaceExpressionsRefreshEvery240FramesAndSpinWhenFallingOut) {
    main_mode = MD_GAME;
    sub_mode = SMD_GAME_PLAY_MAIN;
    face_icon_reset_for_hud();
    sprite* s = sprite_alloc();
    s->draw = face_icon_draw;
    for (s32 i = 0; i < 240; ++i)
        face_icon_draw(s);
    EXPECT_EQ(face_icon.counter[0], 0); // refreshed at 240
    sub_mode = SMD_GAME_RINGOUT_MAIN;
    mode.timer = 100;
    for (s32 i = 0; i < 33; ++i)
        face_icon_draw(s);
    EXPECT_EQ(face_icon.kind[0], 8);
    s16 before = face_icon.angle;
    face_icon_draw(s);
    EXPECT_EQ(s16(before - face_icon.angle), 32);
    for (s32 i = 0; i < 200; ++i)
        face_icon_draw(s);
    before = face_icon.angle;
    face_icon_draw(s);
    EXPECT_EQ(s16(before - face_icon.angle), 4096);
    // The 1UP banner makes a happy face once the current one has shown.
    sub_mode = SMD_GAME_PLAY_MAIN;
    screen_1up(120);
    for (s32 i = 0; i < 40; ++i)
        face_icon_draw(s);
    EXPECT_EQ(face_icon.kind[0], 3);
}

} // namespace
