// The heads-up display: where its elements go, the numbers they show and
// the banana pick-up swing, stepped as the SPRITE event would.
#include "bitmaps/bitmap_art.h"
#include "bitmaps/bitmap_groups.h"
#include "core/os/frame_clock.h"
#include "render/twod_fixture.h"
#include "screens/disp_nml.h"
#include "screens/face_icon.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class DispNmlTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.player_count = 1;
        mode.current_player = 0;
        mode.split_layout = 0;
        info = {};
        for (ball& b : ball_pool)
            b = ball{};
        nowball = &ball_pool[0];
        disp_nml_practice_options[0] = disp_nml_practice_options[1] = 0;
    }
    void TearDown() override {
        sprite_kill_all();
        TwoDTest::TearDown();
    }
    // The score counter a request made: its sprite, or none.
    sprite* score_digits() {
        disp_nml_score_req(24, 40);
        for (sprite* s : live())
            if (s->main == disp_nml_score_main) return s;
        return nullptr;
    }
    // Where the drawn speed caption disagrees with a unit's letters: the word
    // set as the disc's caption sets it (bold, 14 pixels, centred in 48 x 20),
    // each pixel of the caption's box on the 448-line picture taken back to
    // its texel; the fewest misses with the letters moved up to two pixels
    // (the sampling may shift a glyph by one). A miss is a letter pixel left
    // dark or a lit pixel where the letters have none.
    static s32 caption_misses(const gs_image& img, f32 x0, f32 y0, const char* unit) {
        art_canvas letters(48, 20);
        const s32 w = art_text_width(ART_SANS_BOLD, 14, unit);
        art_text(letters, ART_SANS_BOLD, 14, 24 - w / 2, 14, unit, 0xffffffff);
        s32 fewest = 1 << 30;
        for (s32 dy = -1; dy <= 1; ++dy)
            for (s32 dx = -2; dx <= 2; ++dx) {
                s32 misses = 0;
                for (u32 line = line_of(y0); line < line_of(y0 + 20.0f); ++line)
                    for (s32 x = s32(x0); x < s32(x0) + 48; ++x) {
                        const s32 tx = x - s32(x0) - dx;
                        const s32 ty = s32((f32(line) + 0.5f) * 480.0f / 448.0f - y0) - dy;
                        const u32 ink = tx >= 0 && tx < 48 && ty >= 0 && ty < 20
                                            ? letters.pixels[u32(ty * 48 + tx)] >> 24
                                            : 0;
                        const u32 green = rgb(img, u32(x), line) >> 8 & 0xff;
                        // Edge pixels, half covered on either side, count for neither.
                        misses += (ink >= 160 && green < 64) || (ink < 64 && green >= 192);
                    }
                fewest = std::min(fewest, misses);
            }
        return fewest;
    }
    static sprite* labelled(const char* text) {
        for (sprite* s : live())
            if (std::string(s->text) == text) return s;
        return nullptr;
    }
};

TEST_F(DispNmlTest, TimerDigitsShowWholeSecondsAndHundredths) {
    struct {
        s32 ticks;
        const char* seconds;
        const char* hundredths;
    } cases[] = {{3000, "060\n", ":00\n"},
                 {0, "000\n", ":00\n"},
                 {499, "009\n", ":98\n"},
                 {1, "000\n", ":02\n"},
                 {6025, "120\n", ":50\n"}};
    for (const auto& c : cases) {
        char s[16], h[16];
        disp_nml_time_text(c.ticks, 50, s, h);
        EXPECT_STREQ(s, c.seconds) << c.ticks;
        EXPECT_STREQ(h, c.hundredths) << c.ticks;
    }
}

TEST_F(DispNmlTest, ScoreCountsUpAndEndsExactlyOnItsTarget) {
    for (s32 target : {1000, 1, 99999, 7, 123456789, 999999999}) {
        s32 shown = 0;
        s32 ticks = 0;
        while (shown < target && ticks < 1000) {
            shown = disp_nml_score_step(shown, target);
            ASSERT_LE(shown, target);
            ++ticks;
        }
        EXPECT_EQ(shown, target);
        if (target == 1000) {
            EXPECT_NEAR(ticks, 60, 10);
        }
    }
    EXPECT_EQ(disp_nml_score_step(500, 100), 500); // never counts down
    // Through the sprite: the digits end on "0001000".
    sprite* digits = score_digits();
    ASSERT_NE(digits, nullptr);
    EXPECT_STREQ(digits->text, "0000000");
    ball_pool[0].score = 1000;
    for (s32 i = 0; i < 200; ++i)
        step(digits);
    EXPECT_STREQ(digits->text, "0001000");
    // Nine digits, every one the score's own.
    for (s32 score : {123456789, 999999999}) {
        ball_pool[0].score = score;
        for (s32 i = 0; i < 400; ++i)
            step(digits);
        EXPECT_STREQ(digits->text, std::to_string(score).c_str());
    }
}

// A score below zero (no game makes one; a damaged record might) is drawn
// as none, never with a minus.
TEST_F(DispNmlTest, AScoreBelowZeroIsDrawnAsNone) {
    ball_pool[0].score = -1;
    sprite* digits = score_digits();
    ASSERT_NE(digits, nullptr);
    EXPECT_STREQ(digits->text, "0000000");
    for (s32 i = 0; i < 5; ++i)
        step(digits);
    EXPECT_STREQ(digits->text, "0000000");
}

TEST_F(DispNmlTest, AnchorsFollowThePositionFlags) {
    struct {
        disp_nml_element element;
        s32 flag, arg;
        f32 x, y;
        s16 squeeze;
        s32 player;
    } cases[] = {
        {DISP_NML_SPEED, DISP_NML_AT, 24395, 24, 395, 96, -1},
        {DISP_NML_LIVES, DISP_NML_AT, 548100, 548, 100, 544, -1},
        {DISP_NML_BANANAS, DISP_NML_TOP_RIGHT, 2, 544, 10, 544, 2},
        {DISP_NML_LIVES, DISP_NML_BOTTOM_LEFT, 1, 60, 300, 96, 1},
        {DISP_NML_SPEED, DISP_NML_BOTTOM_RIGHT, 3, 530, 420, 544, 3},
    };
    for (const auto& c : cases) {
        const disp_nml_anchor a = disp_nml_anchor_of(c.element, c.flag, c.arg);
        EXPECT_EQ(a.x, c.x);
        EXPECT_EQ(a.y, c.y);
        EXPECT_EQ(a.squeeze_x, c.squeeze);
        EXPECT_EQ(a.player, c.player);
    }
    EXPECT_DEATH(disp_nml_life_req(2, 0), "Unknown disp_nml_life_req flag");
    EXPECT_DEATH(disp_nml_banana_req(6, 0), "Unknown disp_nml_banana_req flag");
    EXPECT_DEATH(disp_nml_speed_req(-1, 0), "Unknown disp_nml_speed_req flag");
}

TEST_F(DispNmlTest, CompetitionWithThreePlayersInLayoutOnePlacesEachPlayer) {
    mode.game_kind = GAME_KIND_COMPETITION;
    mode.player_count = 3;
    mode.split_layout = 1;
    disp_nml_init();
    // The speed values, in creation order: players 0, 1, 2.
    std::vector<std::pair<f32, f32>> speeds;
    for (sprite* s : live())
        if (s->main == disp_nml_speed_main) speeds.push_back({s->x, s->y});
    ASSERT_EQ(speeds.size(), 3u);
    EXPECT_EQ(speeds[0], (std::pair<f32, f32>{30, 420}));
    EXPECT_EQ(speeds[1], (std::pair<f32, f32>{30, 200}));
    EXPECT_EQ(speeds[2], (std::pair<f32, f32>{530, 420}));
    sprite* time_frame = labelled("game_time_waku");
    ASSERT_NE(time_frame, nullptr);
    EXPECT_EQ(time_frame->y, 220);
    EXPECT_FLOAT_EQ(time_frame->scale_x, 0.6f);
}

TEST_F(DispNmlTest, LivesShowOneLessAndNarrowFromTen) {
    disp_nml_life_req(DISP_NML_TOP_LEFT, 0);
    std::vector<sprite*> counts;
    for (sprite* s : live())
        if (s->main == disp_nml_life_count_main) counts.push_back(s);
    ASSERT_EQ(counts.size(), 2u);
    struct {
        u8 lives;
        const char* shown;
        f32 scale;
    } cases[] = {
        {1, "0", 1.0f}, {0, "0", 1.0f}, {10, "9", 1.0f}, {11, "10", 0.6f}, {255, "254", 0.6f}};
    for (const auto& c : cases) {
        ball_pool[0].lives = c.lives;
        step(counts[1]);
        EXPECT_STREQ(counts[1]->text, c.shown);
        EXPECT_FLOAT_EQ(counts[1]->scale_x, c.scale);
    }
    EXPECT_EQ(face_icon.owner_sub_mode, 50);
}

TEST_F(DispNmlTest, SpeedIsInMilesPerHourInEnglishAndCapsAt999) {
    EXPECT_EQ(disp_nml_speed_value(1.0f, 0, 50), s32(1.0f * 60 * 60 * 50 / 1609.3f));
    EXPECT_EQ(disp_nml_speed_value(1.0f, 1, 50), 180);
    EXPECT_EQ(disp_nml_speed_value(100.0f, 1, 50), 999);
    disp_nml_speed_req(DISP_NML_AT, 24395);
    sprite* value = live().back();
    ball_pool[0].velocity = {0.3f, 0.4f, 0.0f}; // 0.5 a tick
    language_index = 1;
    step(value);
    EXPECT_STREQ(value->text, " 90");
}

// The speed caption as the display draws it from each language's own file:
// English's reads mph, the unit its value counts in, the others km/h
// (Japanese, which reads the English file, as well).
TEST_F(DispNmlTest, TheSpeedCaptionReadsTheUnitTheValueCountsIn) {
    std::vector<mkdisc_file> files = {{"bmp_com.tpl", bitmap_group_tpl(BMP_COM, 0)}};
    for (s32 column = 0; column < BITMAP_LANGUAGE_COLUMNS; ++column)
        files.push_back({bitmap_group_files[BMP_NML][column] + std::strlen("bmp/"),
                         bitmap_group_tpl(BMP_NML, column)});
    boot(files);
    event_set_state(EVENT_SPRITE, STAT_NORMAL);
    std::vector<gs_image> drawn;
    for (s32 language = 0; language < LANGUAGE_COUNT; ++language) {
        language_index = language;
        bitmap_release_group(BMP_NML);
        bitmap_groups_select_language();
        bitmap_request_group(BMP_NML);
        ASSERT_TRUE(bitmap_groups[BMP_NML].loaded) << language;
        disp_nml_speed_req(DISP_NML_TOP_LEFT, 0); // the caption at (30 + 48, 200)
        drawn.push_back(frame_2d());
        sprite_kill_all();
        const char* unit = language == 0 ? "mph" : "km/h";
        const char* other = language == 0 ? "km/h" : "mph";
        const s32 own = caption_misses(drawn.back(), 78.0f, 200.0f, unit);
        EXPECT_LT(own * 3, caption_misses(drawn.back(), 78.0f, 200.0f, other))
            << "language " << language << " should read " << unit;
    }
    EXPECT_NE(caption_misses(drawn[0], 78.0f, 200.0f, "mph"),
              caption_misses(drawn[1], 78.0f, 200.0f, "mph"));
    language_index = 0;
}

TEST_F(DispNmlTest, BananaNoticesPlayOneSwingEachNewestFirst) {
    EXPECT_EQ(disp_nml_banana_get(1), 0); // no icon yet: dropped
    disp_nml_banana_req(DISP_NML_AT, 512040);
    sprite* icon = sprite_find(DISP_NML_ID_BANANA_ICON);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->child, nullptr);
    EXPECT_EQ(disp_nml_bananas.count, 0);
    for (s32 n : {1, 1, 10, 1, 10})
        EXPECT_EQ(disp_nml_banana_get(n), 1);
    for (s32 i = 0; i < 5; ++i)
        disp_nml_banana_get(1);
    EXPECT_EQ(disp_nml_bananas.count, 8); // the ninth and tenth are dropped
    std::vector<s32> lengths;
    bool flashed = false;
    s16 previous = 0;
    for (s32 tick = 0; tick < 1000 && disp_nml_bananas.count > 0; ++tick) {
        step(icon);
        step(icon->child);
        EXPECT_EQ(icon->child->angle, icon->angle);
        flashed |= icon->add_b != 0;
        if (previous == 0 && icon->owner_counter > 0) lengths.push_back(icon->owner_counter - 1);
        previous = icon->owner_counter;
    }
    EXPECT_EQ(lengths, (std::vector<s32>{20, 20, 20, 60, 20, 60, 20, 20}));
    EXPECT_TRUE(flashed);
    EXPECT_EQ(icon->angle, 0);
    EXPECT_EQ(icon->add_r + icon->add_g + icon->add_b, 0);
}

TEST_F(DispNmlTest, FaceIconTablesPickTheRightFrames) {
    EXPECT_EQ(face_icon_get(1, 0, 0), 22);
    EXPECT_EQ(face_icon_get(1, 7, 0), 22);
    EXPECT_EQ(face_icon_get(1, 88, 0), 24);
    EXPECT_EQ(face_icon_get(1, 10000, 3), 59);
    const s32 backwards[4] = {24, 24, 23, 22}; // kind 5: A's indices 3, 2, 1, 0
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(face_icon_get(5, i * 8, 0), backwards[i]);
    for (s32 k : {18, -2, 0, 7})
        EXPECT_EQ(face_icon_get(k, 5, 2), 71);
    EXPECT_EQ(face_icon_get(-1, 0, 1), 50);
    EXPECT_EQ(face_icon_get(13, 0, 3), 54);
    EXPECT_EQ(face_icon_get(6, 0, 1), 40);
    EXPECT_EQ(face_icon_get(10, 0, 3), 55);
    EXPECT_EQ(face_icon_get(12, 100, 2), 80);
}

} // namespace
