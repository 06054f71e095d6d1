// The memory-card screens over the demo disc's own group 0 and font 3: the
// question screens and the generic screen as pictures, and what is measured
// on them (the message window's size, the backdrop's fade, the YES/NO rows).
#include "../screens/screen_picture.h"
#include "save/mc_messages.h"
#include "save/memcard.h"
#include "save/memcard_screen.h"
#include "stage/course.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

class MemcardScreen : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        if (HasFatalFailure()) return;
        memcard_init();
        memcard_backdrop = 0;
        bitmap_pass_clients.memcard_draw = memcard_draw;
        job = {};
        job.row = &mc_file_table[MC_KIND_SYSTEM];
        language_index = 0;
    }
    void TearDown() override {
        bitmap_pass_clients.memcard_draw = nullptr;
        memcard_init();
        memcard_backdrop = 0;
        language_index = 0;
        ScreenPictureTest::TearDown();
    }
    // The job stands on a step of a phase.
    void on(s32 phase, s32 step, u16 title = MC_MSG_NONE, u16 body = MC_MSG_NONE) {
        mc_card_state.job = &job;
        mc_card_state.phase = u8(phase);
        mc_card_state.step = u8(step);
        mc_card_state.title_msg = title;
        mc_card_state.body_msg = body;
    }
    void off() {
        mc_card_state.job = nullptr;
        mc_card_state.phase = MC_PHASE_IDLE;
        mc_card_state.step = MC_STEP_NONE;
    }
    // The frame once the backdrop has faded in.
    gs_image settled(u32 clear = 0xff000000) {
        for (s32 i = 0; i < 8; ++i)
            picture(clear);
        return picture(clear);
    }
    // Every card screen is a white-framed window centred across the screen on
    // the darkened backdrop: its bright columns stand as far from the left
    // edge as from the right, and the corners keep the backdrop.
    static void expect_a_centred_window(const gs_image& img) {
        s32 left = 640, right = -1;
        for (u32 y = 0; y < 448; ++y)
            for (u32 x = 0; x < 640; ++x) {
                const u32 c = rgb(img, x, y);
                if ((c & 0xff) > 200 && (c >> 8 & 0xff) > 200 && (c >> 16 & 0xff) > 200) {
                    left = std::min(left, s32(x));
                    right = std::max(right, s32(x));
                }
            }
        ASSERT_GT(right - left, 100) << "no window";
        EXPECT_NEAR(f32(left + right) / 2, 320.0f, 2.0f) << left << " - " << right;
        EXPECT_EQ(rgb(img, 4, 4), 0u);
        EXPECT_EQ(rgb(img, 635, 443), 0u);
    }
    mc_job job{};
};

TEST_F(MemcardScreen, ScreensLookRight) {
    struct shot {
        const char* name;
        s32 phase, step;
        u16 title, body;
        s32 language;
    };
    const shot shots[] = {
        {"memcard_generic_checking", MEMCARD_LOAD, 14, 78, MC_MSG_NONE, 0},
        {"memcard_overwrite_question", MEMCARD_SAVE, 2, MC_MSG_NONE, MC_MSG_NONE, 0},
        {"memcard_low_space_question", MEMCARD_SAVE, 13, MC_MSG_NONE, MC_MSG_NONE, 0},
        {"memcard_damaged_question_german", MEMCARD_SAVE, 15, MC_MSG_NONE, MC_MSG_NONE, 1},
        {"memcard_load_question_japanese", MEMCARD_LOAD, 1, MC_MSG_NONE, MC_MSG_NONE, 5},
    };
    for (const shot& s : shots) {
        SCOPED_TRACE(s.name);
        memcard_backdrop = 0;
        language_index = s.language;
        on(s.phase, s.step, s.title, s.body);
        job.cursor = 1;
        mc_frame = 0;
        const gs_image img = settled();
        expect_a_centred_window(img);
        check(img, s.name, "tests/save");
    }
    // The title flow's own save question, drawn from its notice, cursor and
    // latch.
    off();
    language_index = 0;
    memcard_backdrop = 0;
    memcard_notice_set(0, 88, 72, 67);
    mode.cursor = 0;
    mode.flag = 0;
    mc_frame = 0;
    const gs_image img = settled();
    expect_a_centred_window(img);
    check(img, "memcard_title_save_question", "tests/save");
    // The no-card notice at the title names the game and the card folder's
    // card, in a Latin language and in Japanese.
    for (const s32 language : {0, 5}) {
        language_index = language;
        memcard_backdrop = 0;
        memcard_notice_set(0, 71, 72, 67);
        mc_frame = 0;
        check(settled(), language == 0 ? "memcard_no_card_notice" : "memcard_no_card_notice_japanese",
              "tests/save");
    }
}

// Every card message in every language calls the game kovir and its card
// "memory card (8MB)": no console, no trademark, no sign standing in for one.
TEST(CardMessages, NameTheGameAndTheCardOnly) {
    s32 count = 0;
    const mc_message_source* sources = mc_message_sources(&count);
    const char* const banned[] = {"Orbanzi",
                                  "\xe3\x82\xaa\xe3\x83\xab\xe3\x83\x90", // the old name in kana
                                  "{8441}", "POWER", "console", "Konsole", "consola"};
    for (s32 i = 0; i < count; ++i)
        for (const char* word : banned)
            EXPECT_EQ(std::strstr(sources[i].utf8, word), nullptr)
                << "message " << sources[i].id << " language " << sources[i].language << ": "
                << word;
    // The no-card notice and the free-space notice of the title flow name
    // the game in all six languages, and the card as the 8 MB card of slot 1.
    for (const s32 id : {71, 92})
        for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l) {
            const char* text = mc_message(id, l);
            EXPECT_NE(std::strstr(text, "kovir"), nullptr) << id << " " << l;
            EXPECT_TRUE(std::strstr(text, "(8MB)") || std::strstr(text, "\x82\x57\x82\x6c\x82\x61"))
                << id << " " << l;
        }
    EXPECT_NE(std::strstr(mc_message(71, 0), "No memory card (8MB)\ninserted in MEMORY CARD slot 1."),
              nullptr);
}

// "FILE" is replaced once on the generic screen and twice in the overwrite
// question; the generic screen leaves "SLOT" alone; texts past their buffer
// are cut at a whole character; a negative free size shows as 0 and stays 0.
TEST_F(MemcardScreen, PlaceholdersAndCutsStayInsideTheirTexts) {
    char t[8];
    std::strcpy(t, "ab\x83\x9F");
    memcard_text_cut(t, 4);
    EXPECT_STREQ(t, "ab");
    char u[] = "abcdef";
    memcard_text_cut(u, 4);
    EXPECT_STREQ(u, "abc");

    job.free_kb = -12;
    on(MEMCARD_LOAD, 44, 122, 77);
    picture();
    EXPECT_EQ(job.free_kb, 0);

    EXPECT_STREQ(memcard_level_text(8), "Expert");
    EXPECT_STREQ(memcard_level_text(3), "");
    EXPECT_STREQ(memcard_level_text(0xFFFFFFFF), "");
}

// The window around a one-line text is 32 units wider than the text and
// 32 + 24 units tall, centred on the text's position.
TEST_F(MemcardScreen, TheMessageWindowFitsItsText) {
    memcard_notice_set(0, 97, MC_MSG_NONE, 67);
    const gs_image img = settled();
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_flags(0x90000000);
    const f32 w = text_width_scaled(mc_message(97, 0));
    text_reset();
    ASSERT_GT(w, 100.0f);
    const auto bright = [&](u32 x, u32 y) {
        const u32 c = rgb(img, x, y);
        return (c & 0xff) > 200 && (c >> 8 & 0xff) > 200 && (c >> 16 & 0xff) > 200;
    };
    const u32 row = line_of(160.0f - 10.0f);
    s32 left = -1, right = -1;
    for (u32 x = 0; x < 640; ++x)
        if (bright(x, row)) {
            if (left < 0) left = s32(x);
            right = s32(x);
        }
    EXPECT_NEAR(left, 320.0f - (32.0f + w) / 2, 2.0f);
    EXPECT_NEAR(right, 320.0f + (32.0f + w) / 2, 2.0f);
    s32 top = -1, bottom = -1;
    for (u32 y = 0; y < 448; ++y)
        if (bright(u32(left) + 1, y)) {
            if (top < 0) top = s32(y);
            bottom = s32(y);
        }
    const f32 lines = 448.0f / 480.0f;
    EXPECT_NEAR(top, (160.0f - 28.0f) * lines, 2.0f);
    EXPECT_NEAR(bottom, (160.0f + 28.0f) * lines, 2.0f);
}

// The backdrop darkens a white screen by 0.8 x counter / 8 over eight frames
// while a job runs, and lifts the same way after it.
TEST_F(MemcardScreen, TheBackdropFadesOverEightFrames) {
    const auto level = [&] {
        const gs_image img = picture(0xffffffff);
        return s32(rgb(img, 20, 20) & 0xff);
    };
    picture(0xffffffff); // the first frame after set-up shows no clear colour
    EXPECT_EQ(level(), 255);
    on(MEMCARD_LOAD, 14, MC_MSG_NONE);
    for (s32 k = 1; k <= 9; ++k)
        EXPECT_NEAR(level(), 255.0f * (1.0f - 0.8f * f32(std::min(k, 8)) / 8.0f), 2.0f) << k;
    off();
    for (s32 k = 7; k >= -1; --k)
        EXPECT_NEAR(level(), 255.0f * (1.0f - 0.8f * f32(std::max(k, 0)) / 8.0f), 2.0f) << k;
}

// The chosen answer pulses: a 60-tick triangle, 6 ticks once an answer is
// latched; a cursor move restarts it.
TEST_F(MemcardScreen, TheChosenAnswerBlinks) {
    const std::pair<u32, u32> slow[] = {{0, 255}, {15, 127}, {30, 0}, {45, 127}, {59, 246}};
    for (const auto& [t, want] : slow)
        EXPECT_EQ(memcard_blink_level(t, false), want) << t;
    const std::pair<u32, u32> fast[] = {{0, 255}, {3, 0}, {5, 169}, {6, 255}};
    for (const auto& [t, want] : fast)
        EXPECT_EQ(memcard_blink_level(t, true), want) << t;

    on(MEMCARD_SAVE, 2);
    job.cursor = 1;
    mc_frame = 40;
    mc_input = MC_IN_LEFT;
    mc_yesno_input(&job.cursor, &mc_card_state);
    EXPECT_EQ(job.cursor, 0);
    EXPECT_EQ(mc_frame, 0u);
}

// On the save question YES stands two units above NO; elsewhere they share
// a row.
TEST_F(MemcardScreen, TheSaveQuestionsYesStandsHigher) {
    const auto ink_rows = [&](const gs_image& img, f32 x0, f32 x1) {
        // The first line from the top with the chosen colour's yellow.
        for (u32 y = line_of(250.0f); y < line_of(320.0f); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                if ((c & 0xff) > 230 && (c >> 8 & 0xff) > 230 && (c >> 16 & 0xff) < 80)
                    return s32(y);
            }
        return -1;
    };
    // At tick 30 of the blink the chosen answer is plain yellow.
    on(MEMCARD_SAVE, 3);
    mc_frame = 30;
    job.cursor = 0;
    const s32 yes = ink_rows(settled(), 200.0f, 288.0f);
    job.cursor = 1;
    const s32 no = ink_rows(picture(), 352.0f, 440.0f);
    ASSERT_GT(yes, 0);
    ASSERT_GT(no, 0);
    EXPECT_NEAR(f32(no - yes), 2.0f * 448.0f / 480.0f, 1.0f);
}

} // namespace

namespace {

// The card check panel and the no-card notice in the languages whose lines
// run longest: the window stays inside the screen's safe area (x 32 to
// 608), and its text is whole inside it: every pixel of the text's orange
// lies between the window's white sides, clear of them.
TEST_F(MemcardScreen, LongTextsAreWrappedInsideTheSafeArea) {
    struct screen {
        const char* what;
        s32 language;
        bool notice; // the title flow's no-card notice, else the load's check panel
    };
    const screen screens[] = {
        {"French check panel", 2, false},  {"Spanish check panel", 3, false},
        {"Italian check panel", 4, false}, {"French no-card notice", 2, true},
        {"Spanish no-card notice", 3, true},
    };
    for (const screen& s : screens) {
        SCOPED_TRACE(s.what);
        language_index = s.language;
        memcard_backdrop = 0;
        if (s.notice) {
            off();
            memcard_notice_set(0, 71, 72, 67);
        } else {
            memcard_notice_set(0, MC_MSG_NONE, MC_MSG_NONE, 0);
            on(MEMCARD_LOAD, 14, 78, MC_MSG_NONE);
        }
        mc_frame = 0;
        const gs_image img = settled();
        // The top window's white sides along its middle rows, and its text.
        const auto white = [&](u32 x, u32 y) {
            const u32 c = rgb(img, x, y);
            return (c & 0xff) > 200 && (c >> 8 & 0xff) > 200 && (c >> 16 & 0xff) > 200;
        };
        const auto orange = [&](u32 x, u32 y) {
            const u32 c = rgb(img, x, y);
            return (c & 0xff) > 160 && (c >> 8 & 0xff) > 90 && (c >> 8 & 0xff) < 190 && (c >> 16 & 0xff) < 60;
        };
        const u32 row = line_of(160.0f);
        s32 left = -1, right = -1;
        for (u32 x = 0; x < 640; ++x)
            if (white(x, row)) {
                if (left < 0) left = s32(x);
                right = s32(x);
            }
        ASSERT_GT(right - left, 100) << "no window";
        EXPECT_GE(left, 32);
        EXPECT_LE(right, 608);
        s32 ink = 0, outside = 0;
        for (u32 y = line_of(40.0f); y < line_of(300.0f); ++y)
            for (u32 x = 0; x < 640; ++x)
                if (orange(x, y)) {
                    ++ink;
                    outside += s32(x) <= left + 4 || s32(x) >= right - 4;
                }
        EXPECT_GT(ink, 500);
        EXPECT_EQ(outside, 0);
        off();
        memcard_notice_set(0, MC_MSG_NONE, MC_MSG_NONE, 0);
    }
}

} // namespace
