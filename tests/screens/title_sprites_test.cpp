// The title-screen sprites: the "PRESS START" letters with their word colours
// and travelling glow, the stick prompt's fades, the title's fade-in and the
// logo pair.
#include "bitmaps/bitmap_groups.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "render/twod_fixture.h"
#include "screens/title_sprites.h"

#include <vector>

namespace {

class TitleSprites : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot();
        tick_rate = 50;
    }
    void TearDown() override {
        sprite_kill_all();
        language_index = 0;
        TwoDTest::TearDown();
    }
    static std::vector<sprite*> with_id(s8 id) {
        std::vector<sprite*> out;
        for (sprite& s : sprites)
            if (sprite_live(&s) && s.id == id) out.push_back(&s);
        return out;
    }
};

TEST_F(TitleSprites, PressStartShowsSixteenLettersInThreeColourRuns) {
    screen_press_start(2);
    screen_press_start(2); // the second call replaces the first
    const std::vector<sprite*> letters = with_id(TITLE_SPRITE_PROMPT);
    ASSERT_EQ(letters.size(), 16u);
    std::string text;
    for (const sprite* s : letters)
        text += s->text;
    EXPECT_EQ(text, "PRESSSTARTBUTTON");
    // Halved word colours: first and third word warm, the second pale.
    for (size_t i = 0; i < letters.size(); ++i) {
        const bool second_word = i >= 5 && i < 10;
        EXPECT_EQ(letters[i]->r, 127) << i;
        EXPECT_EQ(letters[i]->g, second_word ? 120 : 96) << i;
        EXPECT_EQ(letters[i]->b, second_word ? 120 : 64) << i;
        EXPECT_FLOAT_EQ(letters[i]->y, 427.5f);
    }
    // Left to right, and later words lag further behind in the glow.
    for (size_t i = 1; i < letters.size(); ++i) {
        EXPECT_GT(letters[i]->x, letters[i - 1]->x) << i;
        EXPECT_LT(letters[i]->owner.words[TITLE_WORD_TIMER],
                  letters[i - 1]->owner.words[TITLE_WORD_TIMER])
            << i;
    }
    EXPECT_EQ(letters[1]->owner.words[TITLE_WORD_TIMER], -1);
    EXPECT_EQ(letters[5]->owner.words[TITLE_WORD_TIMER], -5);
    EXPECT_EQ(letters[6]->owner.words[TITLE_WORD_TIMER], -5 - 3); // the step grew at the space
    // The row is centred on the screen.
    const f32 middle = 0.5f * (letters.front()->x + letters.back()->x);
    EXPECT_NEAR(middle, 320.0f, 12.0f);

    screen_press_start(3);
    EXPECT_FLOAT_EQ(with_id(TITLE_SPRITE_PROMPT)[0]->y, 249.5f);
}

TEST_F(TitleSprites, TheGlowRunsAlongTheLettersEvery64Ticks) {
    u8 r, g, b;
    title_prompt_glow(16, &r, &g, &b); // full glow
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 48);
    EXPECT_EQ(b, 32);
    title_prompt_glow(48, &r, &g, &b); // none
    EXPECT_EQ(r + g + b, 0);
    for (s32 t = 0; t < 64; ++t) {
        u8 r2, g2, b2;
        title_prompt_glow(t, &r, &g, &b);
        title_prompt_glow(t + 64, &r2, &g2, &b2);
        EXPECT_EQ(r, r2) << t;
        EXPECT_GE(r, g);
        EXPECT_GE(g, b);
    }
    screen_press_start(0);
    sprite* first = with_id(TITLE_SPRITE_PROMPT)[0];
    for (s32 i = 0; i < 16; ++i)
        step(first);
    EXPECT_EQ(first->add_r, 63);
}

TEST_F(TitleSprites, TheStickPromptFadesOutAndBackAsItsTimerRunsDown) {
    struct row {
        s32 timer;
        f32 alpha;
    };
    // At 50 ticks a second: a 2583, b 3250, c 2433, d 3400.
    for (const row& r :
         {row{3500, 1.0f}, row{3401, 1.0f}, row{3340, 0.5f}, row{3250, 0.0f}, row{2583, 0.0f},
          row{2582, 1.0f / 180.0f}, row{2433, 150.0f / 180.0f}, row{2432, 1.0f}})
        EXPECT_NEAR(title_stick_alpha(r.timer), r.alpha, 1e-6f) << r.timer;
    screen_stick_prompt(3341);
    sprite* s = live().at(0);
    step(s);
    EXPECT_NEAR(s->alpha, 0.5f, 1e-6f);
    EXPECT_EQ(s->bitmap_id, TITLE_BMP_STICK);
}

// The controls screen's stick prompt drawn from the disc's own pictures in
// each language: Japanese shows the same stick as the others (once it drew
// group 0's first picture, the mark-up's chart of ten buttons).
class TitleStickPicture : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot({{"bmp_com.tpl", bitmap_group_tpl(BMP_COM, 0)},
              {"bmp_adv.tpl", bitmap_group_tpl(BMP_ADV, 0)}});
        bitmap_request_group(BMP_ADV);
        ASSERT_TRUE(bitmap_groups[BMP_ADV].loaded);
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
    }
    void TearDown() override {
        sprite_kill_all();
        language_index = 0;
        TwoDTest::TearDown();
    }
};

TEST_F(TitleStickPicture, EveryLanguageShowsTheStick) {
    std::vector<gs_image> shown;
    for (s32 language = 0; language < LANGUAGE_COUNT; ++language) {
        language_index = language;
        screen_stick_prompt_main();
        shown.push_back(frame_2d());
        sprite_kill_all();
    }
    // The stick (96 x 96 from (45, 220)): its white knob at the middle, the
    // grey ring beside it, and yellow arrows at the top and left.
    const gs_image& english = shown[0];
    const u32 knob = at(english, 45 + 44, 220 + 44), ring = at(english, 45 + 48 + 30, 220 + 48);
    EXPECT_GT(knob & 0xff, 0xf0u);
    EXPECT_GT(knob >> 16 & 0xff, 0xf0u);
    EXPECT_LT(ring & 0xff, 0x80u);
    EXPECT_GT(ring & 0xff, 0x40u);
    const u32 arrow = at(english, 45 + 48, 220 + 9);
    EXPECT_GT(arrow & 0xff, 0xc0u);       // red
    EXPECT_LT(arrow >> 16 & 0xff, 0x80u); // little blue: yellow
    for (s32 language = 1; language < LANGUAGE_COUNT; ++language) {
        s32 differ = 0;
        for (u32 y = 0; y < 448; ++y)
            for (u32 x = 0; x < 640; ++x)
                differ += rgb(shown[size_t(language)], x, y) != rgb(english, x, y);
        EXPECT_EQ(differ, 0) << "language " << language;
    }
}

TEST_F(TitleSprites, TheTitleFadesInOverItsTicks) {
    screen_title(4);
    sprite* t = with_id(TITLE_SPRITE_TITLE).at(0);
    EXPECT_EQ(t->alpha, 0.0f);
    const f32 want[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (f32 a : want) {
        step(t);
        EXPECT_FLOAT_EQ(t->alpha, a);
    }
    EXPECT_STREQ(t->text, "title");
}

TEST_F(TitleSprites, TheLogoPairLeavesOnTheTitle) {
    screen_logo();
    ASSERT_EQ(with_id(TITLE_SPRITE_LOGO).size(), 1u);
    sprite* second = nullptr;
    for (sprite* s : live())
        if (s->main) second = s;
    ASSERT_NE(second, nullptr);
    sub_mode = SMD_ADV_LOGO_MAIN;
    u8 status = 2;
    second->main(&status, second);
    EXPECT_EQ(status, 2);
    sub_mode = SMD_ADV_TITLE_MAIN;
    second->main(&status, second);
    EXPECT_EQ(status, 0);
}

} // namespace
