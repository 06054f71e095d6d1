// Speech balloons: the reveal at the pace the text sets, the scroll and the
// glyph pops, the scale easing, following the speaker and the swing, and
// the layout rectangles of the screen modes.
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "dialog/dialog_demo.h"
#include "dialog/dialog_writer.h"
#include "render/camera_select.h"
#include "render/sprite.h"
#include "scene/dialog_balloon.h"
#include "scene/dialog_tbl.h"
#include "scene/scnplay.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

class BalloonTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        OSSetCurrentHeap(OSCreateHeap(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1), OSGetArenaHi()));
        pool_init_all();
        sprite_init();
        tick_rate = 50;
        tick_rate_f = 50.0f;
        mode.widescreen = 0;
        camera_screen_mode = 0;
        dialog_suppress = 0;
        std::memset(static_cast<void*>(&b), 0, sizeof b);
        // Camera 0 at the origin looking down -z.
        camera& c = camera_pool[0];
        mtx_identity(&c.view);
        c.tan_half_fov = 0.5f;
        c.aspect = 4.0f / 3.0f;
        c.lens_shift_x = c.lens_shift_y = 0.0f;
    }
    void TearDown() override {
        dialog_balloon_free(&b);
        for (dialog_table* t : tables) dialog_tbl_free(t);
        mode.widescreen = 0;
        camera_screen_mode = 0;
        OSFreeArena();
    }
    const dialog_record* record(dialog_record_desc d) {
        d.key = "k";
        const std::vector<u8> bytes = dialog_table_write({d});
        tables.push_back(dialog_tbl_load_image("test_e.bin", bytes.data(), u32(bytes.size())));
        return dialog_tbl_get(tables.back(), 0);
    }
    void start(const dialog_record* r, ape* speaker = nullptr) {
        dialog_balloon_create(&b, 0x100);
        dialog_balloon_set(&b, r);
        dialog_balloon_set_speaker(&b, speaker);
        dialog_balloon_resume(&b);
        dialog_balloon_open(&b);
    }
    u32 glyphs() const {
        const dialog_text_state& t = b.text;
        return u32((t.ring_write + t.ring_size - t.ring_read) % t.ring_size);
    }
    std::string shown() const {
        std::string s;
        const dialog_text_state& t = b.text;
        for (u16 i = t.ring_read; i != t.ring_write; i = u16((i + 1) % t.ring_size)) s += t.ring[i].character[0];
        return s;
    }
    dialog_balloon b;
    std::vector<dialog_table*> tables;
};

dialog_record_desc text_of(const std::string& text) {
    dialog_record_desc d;
    d.text = text;
    return d;
}

TEST_F(BalloonTest, FortyCharactersEndingAtTwoSecondsShowEvenlyUntilThen) {
    start(record(text_of(std::string(40, 'a') + "\\t2.0")));
    // Two ticks a displayed frame: update u is u / 25 seconds after the set.
    for (s32 u = 1; u <= 60; ++u) {
        dialog_balloon_update(&b);
        const f32 seconds = f32(u) / 25.0f;
        // The last character comes in the last fortieth of the two seconds.
        if (seconds < 1.95f) {
            EXPECT_LT(glyphs(), 40u) << "update " << u;
        }
        if (seconds >= 2.0f) {
            EXPECT_EQ(glyphs(), 40u) << "update " << u;
        }
        // Evenly: character n waits for (n - 1) / 40 of the two seconds.
        EXPECT_NEAR(f32(glyphs()), std::min(40.0f, seconds / 2.0f * 40.0f), 1.01f) << "update " << u;
    }
}

TEST_F(BalloonTest, RevealTable) {
    struct row {
        const char* what;
        std::string text;
        s32 updates;
        const char* shown;
    } rows[] = {
        {"one a frame without a time", "abcdef", 4, "abcd"},
        {"a newline takes a frame and no glyph", "ab\ncd", 4, "abc"},
        {"a new page clears the glyphs", "ab\\lcd", 5, "cd"},
        {"skipped numbers and colours take no glyph", "a\\s12b\\c3c", 5, "abc"},
        {"another letter after a backslash is shown", "a\\qb", 3, "aqb"},
        {"a backslash at the end ends the text", "ab\\", 6, "ab"},
        {"a lead byte at the end ends the text", "ab\x82", 6, "ab"},
    };
    for (const row& r : rows) {
        start(record(text_of(r.text)));
        for (s32 u = 0; u < r.updates; ++u) dialog_balloon_update(&b);
        EXPECT_EQ(shown(), r.shown) << r.what;
    }
}

// Every text the demo disc speaks, in the six languages, played as the
// game plays it (two ticks of glyph animation, then the balloon's update, a
// displayed frame): words leave their place (a page turned by "\l", a line
// scrolled up) only once the last of them has stood half a second, and the
// last page comes whole.
TEST_F(BalloonTest, EveryPageOfTheDemoDiscsTalkStandsWholeHalfASecond) {
    const u32 read_ticks = u32(DIALOG_READ_SECONDS * 50.0f);
    s32 texts = 0;
    for (s32 c = 0; c < DIALOG_CATEGORIES; ++c) {
        for (s32 l = 0; l < DIALOG_LANGUAGES; ++l) {
            const std::vector<dialog_record_desc> descs = dialog_demo_records(c, l);
            if (descs.empty()) continue;
            const std::string file = dialog_file_name(dialog_base_table[c], l);
            const std::vector<u8> bytes = dialog_table_write(descs);
            tables.push_back(dialog_tbl_load_image(file.c_str(), bytes.data(), u32(bytes.size())));
            for (s32 i = 0; i < s32(descs.size()); ++i) {
                const dialog_record* r = dialog_tbl_get(tables.back(), i);
                ASSERT_NE(r, nullptr);
                SCOPED_TRACE(file + " \"" + descs[size_t(i)].key + "\"");
                ++texts;
                start(r);
                // The tick each glyph in its place came, by the character
                // it shows.
                std::map<const char*, u32> came;
                u32 whole_at = 0;
                for (s32 frame = 0;
                     frame < 2000 && (!whole_at || b.clock < whole_at + 2 * read_ticks); ++frame) {
                    dialog_glyphs_animate(&b.text);
                    dialog_glyphs_animate(&b.text);
                    dialog_balloon_update(&b);
                    const u32 now = u32(frame + 1) * 2;
                    ASSERT_EQ(b.clock, now); // the reveal clock counts ticks
                    std::map<const char*, u32> placed;
                    const dialog_text_state& t = b.text;
                    for (u16 k = t.ring_read; k != t.ring_write; k = u16((k + 1) % t.ring_size)) {
                        const dialog_glyph& g = t.ring[k];
                        if (f32(g.line) < t.scroll) continue; // moving up and out
                        const auto was = came.find(g.character);
                        placed[g.character] = was == came.end() ? now : was->second;
                    }
                    u32 last_gone = 0;
                    bool gone = false;
                    for (const auto& [ch, at] : came) {
                        if (placed.count(ch)) continue;
                        gone = true;
                        last_gone = std::max(last_gone, at);
                    }
                    if (gone) {
                        EXPECT_GE(now - last_gone, read_ticks)
                            << "words gone at tick " << now << ", " << (now - last_gone)
                            << " ticks after the last of them came, before \""
                            << (b.cursor ? b.cursor : "") << "\"";
                    }
                    came = std::move(placed);
                    if (!whole_at && b.cursor && !*b.cursor) whole_at = now;
                }
                EXPECT_NE(whole_at, 0u) << "never whole";
            }
        }
    }
    // The opening's three lines, its second file's two, the second and
    // third chapters' closes' one each, the ending's two and the credits,
    // in every language.
    EXPECT_EQ(texts, 6 * (3 + 2 + 1 + 1 + 2 + 7));
}

TEST_F(BalloonTest, HoldStopsTheRevealAndResumeGoesOn) {
    start(record(text_of("abcdefgh")));
    dialog_balloon_update(&b);
    dialog_balloon_update(&b);
    dialog_balloon_hold(&b);
    const u32 clock = b.clock;
    for (s32 u = 0; u < 10; ++u) dialog_balloon_update(&b);
    EXPECT_EQ(shown(), "ab");
    EXPECT_EQ(b.clock, clock);
    dialog_balloon_resume(&b);
    dialog_balloon_update(&b);
    EXPECT_EQ(shown(), "abc");
}

TEST_F(BalloonTest, ColoursAndPopSizes) {
    start(record(text_of("a\\c12b\\c4c\\p1d\\p2e\\p7f")));
    for (s32 u = 0; u < 12; ++u) dialog_balloon_update(&b);
    ASSERT_EQ(shown(), "abcdef");
    const dialog_glyph* g = b.text.ring;
    const u8 colours[] = {0, 8, 4, 4, 4, 4};
    const f32 scales[] = {1.0f, 1.0f, 1.0f, 0.25f, 2.0f, 1.0f};
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_EQ(g[i].colour, colours[i]) << i;
        EXPECT_FLOAT_EQ(g[i].scale, scales[i]) << i;
    }
    const dialog_rgba orange = dialog_colour_table[g[1].colour];
    EXPECT_EQ(orange.r, 255);
    EXPECT_EQ(orange.g, 192);
    EXPECT_EQ(orange.b, 0);
    // Pops settle at 0.24 a tick, from either side, never past 1.0.
    dialog_glyphs_animate(&b.text);
    EXPECT_NEAR(g[3].scale, 0.49f, 1e-5f);
    EXPECT_NEAR(g[4].scale, 1.76f, 1e-5f);
    for (s32 k = 0; k < 5; ++k) dialog_glyphs_animate(&b.text);
    EXPECT_FLOAT_EQ(g[3].scale, 1.0f);
    EXPECT_FLOAT_EQ(g[4].scale, 1.0f);
}

TEST_F(BalloonTest, TheRingKeepsTheNewestGlyphs) {
    start(record(text_of(std::string(255, 'a') + "bc")));
    for (s32 u = 0; u < 255; ++u) dialog_balloon_update(&b);
    EXPECT_EQ(glyphs(), 255u);
    EXPECT_EQ(b.text.ring_read, 0);
    dialog_balloon_update(&b); // 'b' takes the last free entry: the oldest goes
    EXPECT_EQ(glyphs(), 255u);
    EXPECT_EQ(b.text.ring_read, 1);
    dialog_balloon_update(&b);
    EXPECT_EQ(shown().back(), 'c');
    EXPECT_EQ(shown().size(), 255u);
}

TEST_F(BalloonTest, AFourthLineScrollsByOneLineAtPointOneSixATick) {
    start(record(text_of("a\nb\nc\nd")));
    for (s32 u = 0; u < 5; ++u) dialog_balloon_update(&b);
    dialog_glyphs_animate(&b.text);
    EXPECT_EQ(b.text.scroll_target, 0); // three lines fit
    dialog_balloon_update(&b);          // the newline to the fourth line
    dialog_glyphs_animate(&b.text);
    EXPECT_EQ(b.text.scroll_target, 1);
    EXPECT_NEAR(b.text.scroll, 0.16f, 1e-6f);
    for (s32 k = 0; k < 5; ++k) dialog_glyphs_animate(&b.text);
    EXPECT_NEAR(b.text.scroll, 0.96f, 1e-5f);
    dialog_glyphs_animate(&b.text);
    EXPECT_FLOAT_EQ(b.text.scroll, 1.0f);
    dialog_suppress = 1; // suppressed: nothing moves
    const f32 pop = b.text.ring[0].scale;
    dialog_glyphs_animate(&b.text);
    EXPECT_FLOAT_EQ(b.text.ring[0].scale, pop);
}

TEST_F(BalloonTest, ScalesEaseOpenAndShrinkAwayWhenClosed) {
    dialog_record_desc d = text_of("hello");
    d.size_mode = 1;
    d.close_mode = 1;
    d.scale_x = 1.0f;
    d.scale_y = 0.5f;
    start(record(d));
    EXPECT_FALSE(dialog_balloon_visible(&b.text)); // grows in from nothing
    dialog_balloon_update(&b);
    EXPECT_NEAR(b.text.scale_x, 0.1f, 1e-6f);
    EXPECT_NEAR(b.text.scale_y, 0.05f, 1e-6f);
    for (s32 u = 0; u < 60; ++u) dialog_balloon_update(&b);
    EXPECT_NEAR(b.text.scale_x, 1.0f, 0.01f);
    dialog_balloon_close(&b, 0);
    s32 frames = 0;
    while (dialog_balloon_visible(&b.text) && frames < 100) {
        dialog_balloon_update(&b);
        ++frames;
    }
    // Each frame keeps 0.85 of the way to -0.01: scale y (0.5) passes 0
    // after 25 frames, scale x (1.0) would after 29.
    EXPECT_EQ(frames, 25);

    // Size mode 0 and close mode 0: at full size at once, gone at once.
    dialog_record_desc e = text_of("hello");
    e.scale_x = 0.8f;
    start(record(e));
    EXPECT_FLOAT_EQ(b.text.scale_x, 0.8f);
    EXPECT_TRUE(dialog_balloon_visible(&b.text));
    dialog_balloon_close(&b, 0);
    EXPECT_FALSE(dialog_balloon_visible(&b.text));
}

TEST_F(BalloonTest, CentresArePulledIntoTheLayoutOfEachScreenMode) {
    struct row {
        u32 wide;
        s8 screen_mode;
        f32 x, y;          // the centre before the set
        f32 want_x, want_y; // after
    } rows[] = {
        {0, 0, 700, 240, 624, 240},
        {0, 0, 320, 10, 320, 16},
        {0, 0, 960, 480, 624, 354}, // along the line from (320, 240)
        {1, 0, 700, 240, 837.3333f, 240}, // 700 is 933 of 853 units
        {1, 1, 320, 470, 320, 344},
        {1, 3, 10, 240, 16, 240},
    };
    for (const row& r : rows) {
        mode.widescreen = r.wide;
        camera_screen_mode = r.screen_mode;
        dialog_balloon_create(&b, 16);
        b.text.centre_x = r.x;
        b.text.centre_y = r.y;
        dialog_balloon_set(&b, record(text_of("x")));
        EXPECT_NEAR(b.text.centre_x, r.want_x, 0.01f) << r.wide << " " << int(r.screen_mode) << " " << r.x;
        EXPECT_NEAR(b.text.centre_y, r.want_y, 0.01f) << r.wide << " " << int(r.screen_mode) << " " << r.y;
    }
}

class SpeakerTest : public BalloonTest {
  protected:
    void SetUp() override {
        BalloonTest::SetUp();
        std::memset(static_cast<void*>(&speaker), 0, sizeof speaker);
        speaker.kind = 6; // no head offset: the point is the position
        speaker.scale = 1.0f;
        speaker.facing = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    ape speaker;
};

TEST_F(SpeakerTest, FollowsItsSpeakerAndLetsGoBehindTheCamera) {
    dialog_record_desc d = text_of("hi there");
    d.position_mode = 1;
    d.tail = 1;
    d.tail_reach = 30.0f;
    d.x = 0;
    d.y = -100;
    d.size_mode = 0;
    speaker.position = {0.0f, 0.0f, -2.0f}; // straight ahead: the screen's centre
    f32 x, y, z;
    ASSERT_TRUE(dialog_speaker_screen_pos(&speaker, &x, &y, &z));
    EXPECT_NEAR(x, 320.0f, 1e-3f);
    EXPECT_NEAR(y, 240.0f, 1e-3f);
    speaker.position = {0.5f, 0.0f, -2.0f};
    ASSERT_TRUE(dialog_speaker_screen_pos(&speaker, &x, &y, &z));
    EXPECT_NEAR(x, 320.0f + 0.5f / (0.5f * 2.0f) / (4.0f / 3.0f) * 320.0f, 1e-2f);

    start(record(d), &speaker);
    for (s32 u = 0; u < 80; ++u) dialog_balloon_update(&b);
    EXPECT_EQ(b.text.tail, 1u);
    EXPECT_NEAR(b.text.anchor_x, x, 0.5f);
    EXPECT_NEAR(b.text.centre_x, x, 1.0f);
    EXPECT_NEAR(b.text.centre_y, 240.0f - 100.0f, 1.0f);
    // The tail reaches from the centre towards the speaker, past the edge
    // by the reach at most.
    EXPECT_NEAR(b.text.tail_y, 0.5f * b.text.height + 30.0f, 1.0f);

    // Behind the camera: no tail, the balloon stays where it is.
    speaker.position = {-0.5f, 0.0f, 2.0f};
    const f32 cx = b.text.centre_x, cy = b.text.centre_y;
    for (s32 u = 0; u < 20; ++u) dialog_balloon_update(&b);
    EXPECT_EQ(b.text.tail, 0u);
    EXPECT_FLOAT_EQ(b.text.centre_x, cx);
    EXPECT_FLOAT_EQ(b.text.centre_y, cy);
    // At depth 0 it is not in front either (no division by zero).
    speaker.position = {0.0f, 0.0f, 0.0f};
    dialog_balloon_update(&b);
    EXPECT_EQ(b.text.tail, 0u);
}

TEST_F(SpeakerTest, TheSwingBuildsWhenTheSpeakerMovesAndDiesAway) {
    dialog_record_desc d = text_of("whee");
    d.position_mode = 1;
    d.tail = 1;
    d.swing = 1;
    d.y = -100;
    speaker.position = {0.0f, 0.0f, -2.0f};
    start(record(d), &speaker);
    for (s32 u = 0; u < 100; ++u) dialog_balloon_update(&b);
    EXPECT_LT(std::abs(b.text.rotation), 64);
    // A quick step sideways: the anchor turns about the centre.
    speaker.position = {0.6f, 0.0f, -2.0f};
    s32 widest = 0;
    for (s32 u = 0; u < 10; ++u) {
        dialog_balloon_update(&b);
        widest = std::max(widest, std::abs(s32(b.text.rotation)));
    }
    EXPECT_GT(widest, 500);
    for (s32 u = 0; u < 300; ++u) dialog_balloon_update(&b);
    EXPECT_LT(std::abs(b.text.rotation), 64);
    EXPECT_LT(std::abs(b.swing_velocity), 64);
}

TEST_F(BalloonTest, WithoutASpriteTheBalloonStaysInert) {
    for (s32 i = 0; i < SPRITE_COUNT; ++i) sprite_alloc();
    start(record(text_of("abc")));
    EXPECT_EQ(b.text.ring, nullptr);
    dialog_balloon_update(&b);
    dialog_balloon_close(&b, 1);
    EXPECT_EQ(b.record, nullptr);
}

TEST_F(BalloonTest, MadeAgainAndFreedItGivesBackItsSprite) {
    const dialog_record* r = record(text_of("abc"));
    start(r);
    sprite* first = b.text.spr;
    ASSERT_NE(first, nullptr);
    for (s32 i = 0; i < 200; ++i) start(r); // more than the pool holds
    EXPECT_TRUE(sprite_live(b.text.spr));
    sprite* last = b.text.spr;
    dialog_balloon_free(&b);
    EXPECT_FALSE(sprite_live(last));
    EXPECT_EQ(b.text.ring, nullptr);
}

} // namespace
