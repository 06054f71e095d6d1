// The Ultimate run's record on the card, through the main game's own load and
// section saves: a run saves over its own record without a question (loaded
// from the card, or saved by an earlier section), asks before it writes over
// a record that is not its own, and marks its record done at its end, so
// that the next Ultimate course is not offered a run that is over.
#include "core/mode/mode.h"
#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"
#include "save/card_rig.h"
#include "save/mc_files.h"
#include "stage/course.h"
#include "stage/play_stats.h"
#include "world/ball_record.h"

#include <algorithm>

namespace {

const std::string ULTIMATE_DIR = mc_file_table[MC_KIND_ULTIMATE].dir;

// The record of a run at a section, as the card keeps it.
std::vector<u8> record_at(u32 state, u32 score) {
    ultimate_record = {};
    ultimate_record.state = state;
    ultimate_record.score = score;
    ultimate_record.lives = 5;
    play_stats = {};
    std::vector<u8> b(MAINGAME_ULTIMATE_BYTES);
    maingame_ultimate_pack(b.data());
    return b;
}

class UltimateSaves : public CardJobs {
  protected:
    void SetUp() override {
        CardJobs::SetUp();
        maingame = {};
        mode = {};
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.flag = COURSE_FLAG_ULTIMATE;
    }
    // A card holding another session's run at `state` (none with score 0).
    void card_with_run(u32 state, u32 score) {
        make_card(8192);
        if (score != 0) {
            memcard_save save;
            save.kind = MC_KIND_ULTIMATE;
            save.data = record_at(state, score);
            put(save);
        }
        memcard_save system;
        system.data = image_bytes(3);
        put(system);
        mount();
        // The title's start-up load reads this card's system data.
        std::vector<u8> image;
        start_startup_load(image);
        ASSERT_GT(run(""), 0) << steps_text();
        ASSERT_TRUE(memcard_has_result());
    }
    // The Ultimate course chosen: the card's question answered as `presses`.
    void choose_ultimate(const std::string& presses) {
        trace_steps.clear();
        maingame_ultimate_load_init();
        ASSERT_GT(run(presses), 0) << steps_text();
        maingame_ultimate_load_main();
    }
    // A section's save: the record at `state` with `score`; `window` the keys
    // on the game's own "Save?" window (one a tick while it waits for an
    // answer), `presses` those on the card's screens; true when it asked
    // whether to overwrite (on the game's window, or on the card's question
    // over the data of a card put in since).
    bool section_save(u32 state, u32 score, const std::string& window, const std::string& presses) {
        ultimate_record.state = state;
        ultimate_record.score = score;
        ultimate_record.lives = 5;
        trace_steps.clear();
        maingame_ultimate_save_init();
        bool window_opened = false;
        size_t key = 0;
        for (s32 tick = 0;
             tick < 1000 && !memcard_is_busy() && sub_mode_request == SMD_GAME_SAVE_ULTIMATE_MAIN;
             ++tick) {
            pad_merged = {};
            pad_merged_dirs = {};
            const bool waiting = maingame.ultimate_asking != 0 &&
                                 maingame.ultimate_asking != 0xFF && !(mode.flag & M_MODE_READY);
            window_opened |= waiting;
            if (waiting && key < window.size()) {
                const char k = window[key++];
                const u16 b = k == 'L'   ? PAD_BTN_LEFT
                              : k == 'R' ? PAD_BTN_RIGHT
                              : k == 'B' ? PAD_BTN_B
                                         : PAD_BTN_A;
                pad_merged.pressed = pad_merged.repeat = b;
            }
            maingame_ultimate_save_main();
        }
        pad_merged = {};
        EXPECT_EQ(key, window.size()) << "window keys left over";
        if (memcard_is_busy()) {
            EXPECT_GT(run(presses), 0) << steps_text();
            maingame_ultimate_save_main();
        } else {
            EXPECT_EQ(presses, "") << "the card's screens never came";
        }
        return window_opened || std::count_if(trace_steps.begin(), trace_steps.end(),
                                              [](s32 step) { return step == 2 || step == 6; }) != 0;
    }
    u32 card_score() const {
        const std::vector<u8> f = read_host(card / ULTIMATE_DIR / ULTIMATE_DIR);
        if (f.size() < MC_HEADER_SIZE + 8) return 0;
        const u8* w = f.data() + MC_HEADER_SIZE + 4;
        return u32(w[0]) | u32(w[1]) << 8 | u32(w[2]) << 16 | u32(w[3]) << 24;
    }
};

// Two sections saved one after the other, the run chosen with the card's
// question answered each way (or on a card without a run): the run's own
// record (loaded, or written by its first save) takes the save without a
// question; another run's record is kept on NO and asked about again at the
// next section, as is a card put in while the run went on.
TEST_F(UltimateSaves, ARunSavesOverItsOwnRecordAndAsksOverAnothers) {
    struct save_case {
        const char* name;
        const char* load;         // the presses on the card's load questions
        const char* first_window; // the keys on the game's "Save?" window
        const char* first;        // the presses on the card's screens
        bool first_asked;
        bool card_put_in; // before the second save
        const char* second_window;
        const char* second;
        bool second_asked;
        u32 card_after; // the points the card holds after both
    };
    const save_case cases[] = {
        {"the run loaded from the card", "1:LA", "", "8:A", false, false, "", "8:A", false, 2000},
        {"a fresh run, another run's record kept", "1:A 36:LA", "RA", "", true, false, "RA", "",
         true, 1},
        {"a fresh run, another run's record overwritten", "1:A 36:LA", "A", "8:A", true, false,
         "", "8:A", false, 2000},
        {"the run loaded, then a card put in", "1:LA", "", "8:A", false, true, "", "6:A 30:A", true,
         1000},
        {"a fresh run on a card without one", "", "", "8:A", false, false, "", "8:A", false, 2000},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(card, ec);
        card_with_run(1, *c.load ? 1 : 0);
        choose_ultimate(c.load);
        EXPECT_EQ(section_save(2, 1000, c.first_window, c.first), c.first_asked) << steps_text();
        // YES on the game's window is the answer: the card does not ask again.
        if (std::string(c.first_window) == "A") {
            EXPECT_EQ(std::count(trace_steps.begin(), trace_steps.end(), 2), 0) << steps_text();
        }
        EXPECT_EQ(sub_mode_request, SMD_GAME_READY_INIT);
        if (c.card_put_in) mc_req()->card_changed = 1;
        EXPECT_EQ(section_save(4, 2000, c.second_window, c.second), c.second_asked) << steps_text();
        EXPECT_EQ(card_score(), c.card_after);
    }
}

// The last section cleared: the run's own record is marked done, and the
// course chosen again asks nothing and starts the run from its beginning.
TEST_F(UltimateSaves, AFinishedRunIsNotOfferedAgain) {
    card_with_run(64, 900000);
    choose_ultimate("1:LA");
    ASSERT_EQ(maingame.ultimate_loaded, 1);
    EXPECT_EQ(ultimate_record.state, 64u);

    ASSERT_TRUE(maingame_ultimate_section_end());
    EXPECT_EQ(sub_mode_request, SMD_GAME_SAVE_UNTIMATE_INIT);
    EXPECT_EQ(ultimate_record.state, PLAY_STATS_COURSE_DONE);
    EXPECT_FALSE(section_save(PLAY_STATS_COURSE_DONE, 950000, "", "8:A")) << steps_text();
    // The run's results follow.
    EXPECT_EQ(sub_mode_request, SMD_GAME_OVER_POINT_INIT);

    choose_ultimate("");
    EXPECT_EQ(std::count(trace_steps.begin(), trace_steps.end(), 1), 0) << steps_text();
    EXPECT_EQ(maingame.ultimate_loaded, 0);
    EXPECT_EQ(ultimate_record.state, 0u);
    EXPECT_EQ(ultimate_record.score, 0u);
    // The new run's first section writes over the record of the run that is
    // over without asking, as over no record at all.
    EXPECT_FALSE(section_save(1, 100, "", "8:A")) << steps_text();
    EXPECT_EQ(card_score(), 100u);
}

// A run goes on from the card with the score its earlier sitting saved, and
// that sitting paid it into the play points when it ended (Exit game, a game
// over, the run's end): the resumed run pays only what it adds.
TEST_F(UltimateSaves, AResumedRunPaysOnlyWhatItAddsToTheCardsScore) {
    card_with_run(1, 50000);
    choose_ultimate("1:LA");
    ASSERT_EQ(maingame.ultimate_loaded, 1);
    maingame_ultimate_game_start();
    ASSERT_EQ(maingame.score, 50000);
    // Between floors: the ball is gone and the game's record holds the score.
    maingame_ball()->status = 0;
    maingame.score += 1234;
    otakara->points = 10;
    maingame_earned_settle();
    EXPECT_EQ(otakara_points(), 10 + 1234);
    EXPECT_EQ(maingame.earned_points, 1234);
}

} // namespace
