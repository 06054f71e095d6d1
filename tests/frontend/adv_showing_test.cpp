// A replay showing of the attract loop, in process from boot on the demo disc
// with one replay on it (the first scripted roll: stage 331, kept whole, a
// goal): READY and GO over the replay, its playback to the goal, the ranking
// boards over it for their 2520 ticks, then the logos' page. Every tick's
// sub-mode, timers and the pickers' slots are read after the tick's mode step.
#include "core/mode/mode.h"
#include "core/mode/sub_mode_list.h"
#include "frontend/adv_replay.h"
#include "game/boot.h"
#include "game/call_trace.h"
#include "game/main_loop.h"
#include "mkdisc/mkdisc.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_memory.h"
#include "platform/gs/gs.h"
#include "platform/pad/pad_host.h"
#include "replay/replay_writer.h"
#include "save/recplay.h"
#include "save/replay_demo.h"
#include "screens/ranking_board.h"
#include "screens/replay_banner.h"
#include "sound/sound_surround.h"
#include "stage/info.h"
#include "support/test_disc.h"
#include "support/test_support.h"
#include "world/ball_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What one tick left behind.
struct tick_state {
    s32 sub_mode, timer, timer2;
    u8 ball_mode;
    s32 shown, next, slot;
    f32 position;
    u32 info_flags;
    u8 board_shown, banner_shown;
    f32 attenuation; // Auto Surround's for player slot 0 (-1: none)
};
std::vector<tick_state> ticks;
bool recording;

// The attract slots as the showing found them: whole goal replays (the
// ready pick's kind), ended replays of 300 ticks or more (the pick ahead's
// kind), and each slot's length.
struct slot_state {
    bool whole_goal, ended_long;
    f32 frames;
};
std::vector<slot_state> slots;

void after_mode_step(const char* step) {
    if (!recording || std::string(step) != "event_main") return;
    if (slots.empty() && sub_mode == SMD_ADV_GAME_READY_MAIN)
        for (s32 k = 0; k < REPLAY_DEMO_SLOTS; ++k) {
            replay_info h;
            replay_get_info(k, &h);
            const bool there = !(h.flags & REPLAY_INFO_EMPTY);
            const f32 n = replay_frame_count(k);
            slots.push_back({there && (h.flags & 0x10) && (h.flags & REPLAY_INFO_GOAL),
                             there && n >= 300.0f && (h.flags & 0x83), n});
        }
    ticks.push_back({sub_mode, mode.timer, mode.timer2, ball_pool[0].mode, adv_replay_shown,
                     adv_replay_next, replay_playback.slot[0], replay_playback.position,
                     info.flags, ranking_board.shown, replay_banner.shown,
                     surround_attenuation[0]});
}

class AdvShowing : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ee_memory_init();
        ee_clock_use_virtual(true);
        // From nought: the clock when the suite starts depends on what ran before.
        ee_clock_set(0);
        // The pickers as a run starts them: they last from one attract loop
        // to the next, and the pickers' own tests leave them anywhere.
        adv_replay_shown = 12;
        adv_replay_next = 12;
        adv_replay_pick_pending = 0;
        // Frames are drawn only when looked at, as in a headless run: the
        // logos' page is read through the display, which draws what it shows.
        gs_set_lazy_drawing(true);
        std::vector<replay_demo_file> files = replay_demo_files();
        replay_desc d;
        std::string why;
        ASSERT_TRUE(replay_read(files.at(0).bytes, &d, &why)) << why;
        fed_frames_ = s32(d.ball.size());
        // The roll's goal: the clock left at it counts from its time limit.
        fed_goal_tick_ = d.time_limit - 1 - d.end_clock;
        // The built demo disc, linked file by file, with a replay pack of its
        // own holding the first roll alone.
        dir_ = std::make_unique<test_support::temp_dir>();
        mkdisc_desc one;
        one.packs.push_back({"replay", {{files[0].name, files[0].bytes}}});
        ASSERT_TRUE(mkdisc_write_tree(one, dir_->path().string(), &why)) << why;
        const std::filesystem::path demo = KOVIR_DEMO_DISC;
        for (const auto& e : std::filesystem::recursive_directory_iterator(demo)) {
            if (!e.is_regular_file()) continue;
            const std::filesystem::path rel = std::filesystem::relative(e.path(), demo);
            if (rel.parent_path() == std::filesystem::path("KOVIR/data/replay")) continue;
            const std::filesystem::path to = dir_->path() / rel;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::create_symlink(e.path(), to);
        }
        disc_ = std::make_unique<test_support::mounted_disc>(dir_->path());
        pad_host_use_none();
        boot_init(0, nullptr);
        booted_lo_ = reinterpret_cast<uintptr_t>(OSGetArenaLo());
        booted_hi_ = reinterpret_cast<uintptr_t>(OSGetArenaHi());
    }
    static void TearDownTestSuite() {
        disc_.reset();
        dir_.reset();
        OSFreeArena();
        ee_clock_use_virtual(false);
        gs_set_lazy_drawing(false);
    }
    void TearDown() override {
        call_trace_hook = nullptr;
        main_loop_frame_done_hook = nullptr;
        recording = false;
    }

    // Runs frames until the logos have shown for LOGO_FRAMES (or a limit):
    // the first frame's ticks run the boot's logo, then the showing is
    // requested and every later tick is recorded.
    static void run_showing(u32 frame_limit) {
        frames_left_ = frame_limit;
        ticks.clear();
        slots.clear();
        logo_frames_ = 0;
        logos_ = {};
        recording = false;
        call_trace_hook = after_mode_step;
        main_loop_frame_done_hook = [] {
            if (!recording) {
                sub_mode_request = SMD_ADV_GAME_READY_INIT;
                recording = true;
            } else if (!ticks.empty() && ticks.back().sub_mode == SMD_ADV_LOGO_MAIN &&
                       ++logo_frames_ == LOGO_FRAMES) {
                gs_read_display(&logos_);
                mode.flag |= M_MODE_LEAVE_LOOP;
            }
            if (--frames_left_ == 0) mode.flag |= M_MODE_LEAVE_LOOP;
        };
        main_module_run(reinterpret_cast<void*>(booted_lo_), reinterpret_cast<void*>(booted_hi_));
    }

    static inline std::unique_ptr<test_support::temp_dir> dir_;
    static inline std::unique_ptr<test_support::mounted_disc> disc_;
    static inline uintptr_t booted_lo_, booted_hi_;
    static inline u32 frames_left_;
    static inline s32 fed_frames_;
    static inline s32 fed_goal_tick_;
    // The logos' page once faded in (30 frames), long before they move.
    static constexpr s32 LOGO_FRAMES = 40;
    static inline s32 logo_frames_;
    static inline gs_image logos_;
};

// The first tick (index into ticks) in sub-mode smd, or -1.
s32 first_in(s32 smd, s32 from = 0) {
    for (size_t i = size_t(std::max(from, 0)); i < ticks.size(); ++i)
        if (ticks[i].sub_mode == smd) return s32(i);
    return -1;
}

TEST_F(AdvShowing, OneReplayIsShownWithReadyGoThenTheBoardsThenTheLogos) {
    run_showing(3000);
    ASSERT_FALSE(ticks.empty());

    // The sub-modes in order, each once.
    std::vector<s32> order;
    for (const tick_state& t : ticks)
        if (order.empty() || order.back() != t.sub_mode) order.push_back(t.sub_mode);
    const std::vector<s32> expected = {SMD_ADV_GAME_READY_INIT, SMD_ADV_GAME_READY_MAIN,
                                       SMD_ADV_GAME_PLAY_INIT,  SMD_ADV_GAME_PLAY_MAIN,
                                       SMD_ADV_RANKING_INIT,    SMD_ADV_RANKING_MAIN,
                                       SMD_ADV_LOGO_INIT,       SMD_ADV_LOGO_MAIN};
    ASSERT_EQ(order, expected);

    // READY: 120 ticks; the ball is made ready on the tick the timer is 24
    // (read after the tick's countdown: 23).
    const s32 ready = first_in(SMD_ADV_GAME_READY_MAIN);
    const s32 play_init = first_in(SMD_ADV_GAME_PLAY_INIT);
    EXPECT_EQ(ticks[size_t(ready - 1)].timer, 120);
    EXPECT_EQ(play_init - ready, 120);
    s32 made_ready = -1;
    for (s32 i = ready; i < play_init && made_ready < 0; ++i)
        if (ticks[size_t(i)].ball_mode == 3) made_ready = ticks[size_t(i)].timer;
    EXPECT_EQ(made_ready, 23);

    // The pickers, from the loop's start (both at slot 12): the shown slot is
    // the first whole goal replay from slot 0 on; the pick ahead the first
    // other ended replay of 300 ticks or more. The disc's one replay fills
    // several slots (the demo update loads its picks, the best goal one into
    // slot 12).
    ASSERT_EQ(slots.size(), size_t(REPLAY_DEMO_SLOTS));
    s32 want_shown = -1, want_next = -1;
    for (s32 k = 0; k < REPLAY_DEMO_SLOTS - 1 && want_shown < 0; ++k)
        if (slots[size_t(k)].whole_goal) want_shown = k;
    for (s32 k = 0; k < REPLAY_DEMO_SLOTS && want_next < 0; ++k)
        if (k != want_shown && slots[size_t(k)].ended_long) want_next = k;
    ASSERT_GE(want_shown, 0);
    ASSERT_GE(want_next, 0);
    const tick_state& r = ticks[size_t(ready)];
    EXPECT_EQ(r.shown, want_shown);
    EXPECT_EQ(r.slot, want_shown);
    EXPECT_EQ(ticks[size_t(play_init)].next, want_next);
    // The playback position counts ticks back from the newest frame.
    const f32 length = slots[size_t(want_shown)].frames;
    EXPECT_EQ(length, f32(fed_frames_ - 1));
    EXPECT_EQ(r.position, length);

    // GO: the play timer is the replay's length and 30; the ball plays it back.
    const tick_state& go = ticks[size_t(play_init)];
    EXPECT_EQ(go.timer, s32(length + 30.0f));
    EXPECT_EQ(go.ball_mode, 9);
    EXPECT_EQ(go.info_flags & 0x810u, 0x810u);

    // The ball rolls through the goal at the roll's goal tick: the showing
    // hands over to the boards there, with the second timer at 180, long
    // before the play timer runs out.
    const s32 ranking_init = first_in(SMD_ADV_RANKING_INIT);
    const tick_state& goal = ticks[size_t(ranking_init - 1)];
    EXPECT_EQ(goal.timer2, 180);
    EXPECT_GT(goal.timer, 0);
    // INFO sees the crossing on the goal tick's playback; the play sub-mode
    // asks for the boards on the next.
    EXPECT_EQ(ranking_init - play_init, fed_goal_tick_ + 1);
    EXPECT_EQ(ticks[size_t(ranking_init)].timer, 2520);

    // The boards run 2520 ticks, opening on their first, then the logos.
    const s32 boards = first_in(SMD_ADV_RANKING_MAIN);
    const s32 logo = first_in(SMD_ADV_LOGO_INIT);
    EXPECT_EQ(logo - boards, 2520);
    EXPECT_EQ(ticks[size_t(boards)].board_shown, 1);
    EXPECT_EQ(ticks[size_t(boards) + 360].banner_shown, 1);
    const tick_state& last = ticks[size_t(logo - 1)];
    EXPECT_EQ(last.timer, 0);
    EXPECT_EQ(last.board_shown, 0);
    EXPECT_EQ(last.banner_shown, 0);
    EXPECT_EQ(last.info_flags & 0x800u, 0u);
    // Behind the boards the replays picked ahead are shown; the first is the
    // one picked during READY.
    s32 behind = -1;
    for (s32 i = boards; i < logo && behind < 0; ++i)
        if (ticks[size_t(i)].slot != r.shown) behind = ticks[size_t(i)].slot;
    EXPECT_EQ(behind, want_next);
    // The showings behind the boards place their sounds for the one camera
    // that follows the ball (single-listener Auto Surround); the first
    // showing, under READY and GO, places none.
    for (s32 i = ready; i < ranking_init; ++i)
        ASSERT_EQ(ticks[size_t(i)].attenuation, -1.0f) << i;
    // (The SOUND event the showing restarts runs from the tick after.)
    s32 surround_from = -1;
    for (s32 i = boards; i < logo; ++i) {
        if (ticks[size_t(i)].slot != r.shown && surround_from < 0) surround_from = i;
        if (surround_from >= 0 && i > surround_from) {
            ASSERT_GE(ticks[size_t(i)].attenuation, 0.0f) << i;
            ASSERT_LE(ticks[size_t(i)].attenuation, 1.0f) << i;
        }
    }
    EXPECT_GE(surround_from, 0);

    // Then the logos on white: the maker's orange strip centred at
    // (320, 115), the dark blue plate centred at (320, 240).
    ASSERT_GT(logos_.width, 0u);
    auto at = [&](s32 x, s32 y) {
        const size_t line = size_t(y) * logos_.height / 480;
        const u8* p = &logos_.rgba[(line * logos_.width + size_t(x) * logos_.width / 640) * 4];
        return std::array<s32, 3>{p[0], p[1], p[2]};
    };
    for (auto [x, y] : {std::pair{30, 30}, {610, 30}, {30, 450}, {610, 450}}) {
        const auto c = at(x, y);
        EXPECT_TRUE(c[0] > 240 && c[1] > 240 && c[2] > 240) << "white at " << x << "," << y;
    }
    for (auto [x, y] : {std::pair{260, 90}, {380, 90}, {435, 135}}) {
        const auto c = at(x, y);
        EXPECT_TRUE(c[0] > 150 && c[0] > 2 * c[1] && c[0] > 2 * c[2]) << "orange at " << x << "," << y;
    }
    for (auto [x, y] : {std::pair{160, 250}, {320, 320}, {480, 230}}) {
        const auto c = at(x, y);
        EXPECT_TRUE(c[2] > c[0] + 20 && c[2] < 160) << "dark blue at " << x << "," << y;
    }
}

} // namespace
