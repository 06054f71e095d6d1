#include "game/boot.h"

#include "ball/ape.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/mode/sub_mode_list.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "game/call_trace.h"
#include "game/main_loop.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_memory.h"
#include "platform/iop/iop_modules.h"
#include "platform/pad/pad_host.h"
#include "render/font_sys.h"
#include "sound/MusyXEmu.h"
#include "support/test_disc.h"
#include "support/test_support.h"
#include "world/world_record.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> trace;
void record(const char* step) {
    trace.push_back(step);
}

struct arena_bounds {
    uintptr_t lo, hi;
    bool operator==(const arena_bounds&) const = default;
};
arena_bounds arena_now() {
    return {reinterpret_cast<uintptr_t>(OSGetArenaLo()), reinterpret_cast<uintptr_t>(OSGetArenaHi())};
}

// Bounds seen at the start of load_static_data and after it.
arena_bounds before_static, after_static;
void record_arena(const char* step) {
    record(step);
    if (std::string(step) == "load_static_data") before_static = arena_now();
    if (std::string(step) == "font_cache_reset") after_static = arena_now();
}

// The built demo disc, booted once for the whole suite (boot takes the
// arena and the console's one-time state).
class BootTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ee_memory_init();
        ee_clock_use_virtual(true);
        // From nought: the clock when the suite starts depends on what ran before.
        ee_clock_set(0);
        disc_ = std::make_unique<test_support::mounted_disc>(KOVIR_DEMO_DISC);
        pad_host_use_none();
        trace.clear();
        call_trace_hook = record_arena;
        boot_init(0, nullptr);
        call_trace_hook = nullptr;
        boot_trace_ = trace;
        booted_ = arena_now();
    }
    static void TearDownTestSuite() {
        disc_.reset();
        // The boot started the sound system, whose retrace service reads its
        // state in the arena freed below: stop it, or the next suite's first
        // retrace reads freed memory.
        mxe_reset_for_tests();
        OSFreeArena();
        ee_clock_use_virtual(false);
    }
    void TearDown() override {
        call_trace_hook = nullptr;
        main_loop_frame_done_hook = nullptr;
        frame_check = nullptr;
        debug_flags = 0;
    }

    // Runs the main-loop module for `frames` frames, calling check after each.
    static void run_frames(u32 frames, std::function<void(u32)> check = nullptr) {
        frames_left = frames;
        frame_check = std::move(check);
        main_loop_frame_done_hook = [] {
            if (frame_check) frame_check(frame_counter - 1);
            if (--frames_left == 0) mode.flag |= M_MODE_LEAVE_LOOP;
        };
        main_module_run(reinterpret_cast<void*>(booted_.lo), reinterpret_cast<void*>(booted_.hi));
    }

    static inline std::unique_ptr<test_support::mounted_disc> disc_;
    static inline std::vector<std::string> boot_trace_;
    static inline arena_bounds booted_;
    static inline u32 frames_left;
    static inline std::function<void(u32)> frame_check;
};

TEST_F(BootTest, BootRunsItsStepsInOrder) {
    const std::vector<std::string> expected = {
        "OSInit",           "IopBootModules",    "IopLoadGameModule",
        "qesystem_alloc_local_cache",            "AramEmuInit",
        "system_heap_init", "pad_init",          "GsApplyRenderMode",
        "qesystem_init",    "sound",             "DVDEmuInit",
        "file_records_reset", "MovieInit",       "load_static_data",
        "load_ape_select_tpl", "font_cache_reset", "startup_picture_step",
    };
    EXPECT_EQ(boot_trace_, expected);
    ASSERT_EQ(iop_module_count(), 11);
    EXPECT_EQ(iop_module(1)->size, 43824u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(iop_module(10)->head), 29),
              "kovir I/O processor module 10");
}

TEST_F(BootTest, StaticDataStaysBelowTheArena) {
    // The heap over the arena keeps its table and the loaded data at the
    // bottom; the rest, all of it free, becomes the arena.
    EXPECT_LE(after_static.hi, before_static.hi);
    EXPECT_LT(before_static.hi - after_static.hi, 32u);
    EXPECT_GT(after_static.lo, before_static.lo);
    EXPECT_EQ(after_static.lo % 32, 0u);
    EXPECT_EQ(after_static, booted_);
    // Font 3 is in ARAM and all of its glyphs are in the cache.
    s32 loaded = 0;
    for (u32 address : font_slot_address)
        loaded += address != 0;
    EXPECT_EQ(loaded, FONT_ASCII_24_CODES);
}

TEST(StaticDataNames, FollowTheLanguage) {
    struct row {
        s32 language;
        const char* gma;
        const char* tpl;
    };
    for (const row& r : {row{0, "common.gma", "common.tpl"}, row{1, "common_g.gma", "common_g.tpl"},
                         row{4, "common_i.gma", "common_i.tpl"},
                         row{5, "common.gma", "common.tpl"}}) {
        char gma[32];
        char tpl[32];
        static_data_names(r.language, gma, tpl);
        EXPECT_STREQ(gma, r.gma) << r.language;
        EXPECT_STREQ(tpl, r.tpl) << r.language;
    }
}

TEST_F(BootTest, EveryRunCutsTheSameArena) {
    std::vector<void*> first_work;
    std::vector<s32> free_at_start;
    for (int run = 0; run < 2; ++run) {
        run_frames(2);
        first_work.push_back(fixed_work[0]);
        free_at_start.push_back(main_heap_free_at_start);
        EXPECT_EQ(arena_now().lo, arena_now().hi) << "the run used the arena up";
    }
    EXPECT_EQ(first_work[0], first_work[1]);
    EXPECT_EQ(free_at_start[0], free_at_start[1]);
    EXPECT_EQ(first_work[0], reinterpret_cast<void*>(booted_.lo));
}

// The characters' permanent trees are loaded into the run's main heap; the
// next run lays its heaps over the same memory, so a tree kept from the
// last run would be read after the new heaps wrote over it.
TEST_F(BootTest, EachRunLoadsTheCharacterTreesIntoItsOwnHeap) {
    for (int run = 0; run < 2; ++run) {
        bool inside = false;
        run_frames(1, [&](u32) {
            const auto at = reinterpret_cast<uintptr_t>(ape_joint_trees);
            inside = at >= booted_.lo && at < booted_.hi && ape_face_trees[0] && ape_tail_tree;
        });
        EXPECT_TRUE(inside) << "run " << run;
        EXPECT_EQ(ape_joint_trees, nullptr) << "run " << run;
        for (s32 k = 0; k < APE_KINDS; ++k) {
            EXPECT_EQ(ape_face_trees[k], nullptr) << k;
            EXPECT_EQ(ape_hand_r_trees[k], nullptr) << k;
            EXPECT_EQ(ape_hand_l_trees[k], nullptr) << k;
        }
        EXPECT_EQ(ape_tail_tree, nullptr);
    }
}

TEST_F(BootTest, AFrameRunsTwoTicksThenDraws) {
    run_frames(3, [](u32 frame) {
        if (frame == 1) {
            trace.clear();
            call_trace_hook = record;
        } else {
            call_trace_hook = nullptr;
        }
    });
    const std::vector<std::string> expected = {
        "frame", "tick", "mxeUpdate", "DVDEmuServer", "mode_main", "event_main",
        "tick",  "mxeUpdate", "mode_main", "event_main", "draw", "frame_end",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(main_mode, MD_ADV);
    EXPECT_EQ(sub_mode, SMD_ADV_FIRST_LOGO_MAIN);
}

TEST_F(BootTest, APressOfTheFirstTickLastsTheFrame) {
    pad_source_state pad = pad_source_idle();
    pad.connected = true;
    pad_host_set(0, pad);
    u16 pressed_after = 0;
    run_frames(40, [&](u32 frame) {
        if (frame == 38) {
            pad_source_state held = pad;
            held.buttons = PAD_LIB_CROSS;
            pad_host_set(0, held);
        }
        if (frame == 39) pressed_after = pad_records[0].pressed.button;
    });
    pad_host_set(0, pad_source_state{});
    EXPECT_EQ(pressed_after, PAD_BTN_A);
}

TEST_F(BootTest, DebugPauseStopsTheTickCounterOnly) {
    u32 frames_before = 0, ticks_before = 0;
    u32 frames_after = 0, ticks_after = 0;
    run_frames(6, [&](u32 frame) {
        if (frame == 2) {
            frames_before = frame_counter;
            ticks_before = game_tick_counter;
            debug_flags |= DEBUG_FLAG_HOLD;
        }
        if (frame == 5) {
            frames_after = frame_counter;
            ticks_after = game_tick_counter;
        }
    });
    EXPECT_EQ(frames_after - frames_before, 3u);
    EXPECT_EQ(ticks_after, ticks_before);
}

// The attract demo tilts its players' worlds by its own curves (which lean
// away from level within the demo's first seconds), not by a stick: no pad
// is plugged in here.
TEST_F(BootTest, TheAttractDemoTiltsThePlayersWorlds) {
    s32 demo_ticks = 0;
    world seen{};
    run_frames(120, [&](u32) {
        if (sub_mode != SMD_ADV_DEMO_MAIN) return;
        ++demo_ticks;
        seen = world_records[0];
    });
    ASSERT_GT(demo_ticks, 30);
    EXPECT_NE(seen.tilt_x, 0);
    EXPECT_NE(seen.tilt_z, 0);
    EXPECT_GT(seen.gravity.y, -0.99999f) << "gravity leans with the tilt";
}

} // namespace
