// Course B of the ending drawn whole, in process (the main game never plays
// it, so no road from the title shows it): the demo disc booted, the
// ending viewer opened on course B, and the part the main game plays for it
// (moving the timeline past the holds that wait for the launch's spins) done
// after every tick, with A pressed now and then to turn the talk's pages.
// The frame is taken where the sight from the character's head shows
// through the scene at half weight.
#include "game/boot.h"

#include "core/mode/mode.h"
#include "core/os/os.h"
#include "game/call_trace.h"
#include "game/main_loop.h"
#include "modules/maingame/maingame.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_memory.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_present_scale.h"
#include "platform/pad/pad_host.h"
#include "scene/ending.h"
#include "scene/ending_state.h"
#include "support/golden_check.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// After the ending's tick: what the main game's ending sub-mode adds.
void watch_after_the_tick(const char* step) {
    if (std::strcmp(step, "event_main") == 0 && main_mode == MD_MINI && sub_mode == SMD_MINI_ENDING_MAIN)
        maingame_ending_watch();
}

class EndingCourseBPicture : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ee_memory_init();
        ee_clock_use_virtual(true);
        disc_ = std::make_unique<test_support::mounted_disc>(KOVIR_DEMO_DISC);
        pad_host_use_none();
        boot_init(0, nullptr);
        lo_ = reinterpret_cast<uintptr_t>(OSGetArenaLo());
        hi_ = reinterpret_cast<uintptr_t>(OSGetArenaHi());
    }
    static void TearDownTestSuite() {
        disc_.reset();
        OSFreeArena();
        ee_clock_use_virtual(false);
    }
    void TearDown() override {
        call_trace_hook = nullptr;
        main_loop_frame_done_hook = nullptr;
        pad_host_set(0, pad_source_state{});
    }

    static inline std::unique_ptr<test_support::mounted_disc> disc_;
    static inline uintptr_t lo_, hi_;
};

// State the frame hook keeps (the hook is a plain function).
struct rig_state {
    u32 frames = 0;
    bool opened = false;
    bool taken = false;
    f32 alpha = 0;
    u32 flags = 0;
    s32 timer = 0;
    gs_image picture;
};
rig_state rig;

void rig_frame() {
    ++rig.frames;
    // The viewer on course B, player 0, once the boot's first frames ran.
    if (!rig.opened && rig.frames == 2) {
        mode.course = 1;
        mode.current_player = 0;
        main_mode_request = MD_MINI;
        sub_mode_request = SMD_MINI_ENDING_INIT;
        rig.opened = true;
    }
    // A for one frame in every twenty: the pages turn 30 ticks after they open.
    pad_source_state pad = pad_source_idle();
    pad.connected = true;
    if (rig.frames % 20 == 0) pad.buttons = PAD_LIB_CROSS;
    pad_host_set(0, pad);
    const ending_work_area* w = ending_state.work;
    const bool mid_fade = sub_mode == SMD_MINI_ENDING_MAIN && w && ending_state.step == 12 && mode.timer <= 330;
    if ((mid_fade && !rig.taken) || rig.frames > 2000) {
        if (mid_fade) {
            rig.taken = true;
            rig.alpha = w->overlay_alpha;
            rig.flags = ending_state.flags;
            rig.timer = mode.timer;
            gs_image shown;
            gs_read_display(&shown);
            gs_scale_bilinear(shown, GS_TV_WIDTH, GS_TV_HEIGHT, &rig.picture);
        }
        mode.flag |= M_MODE_LEAVE_LOOP;
    }
}

TEST_F(EndingCourseBPicture, TheSightFromTheHeadShowsThroughAtHalfWeight) {
    rig = {};
    call_trace_hook = watch_after_the_tick;
    main_loop_frame_done_hook = rig_frame;
    main_module_run(reinterpret_cast<void*>(lo_), reinterpret_cast<void*>(hi_));
    ASSERT_TRUE(rig.taken) << "course B did not reach the look about in " << rig.frames << " frames";
    // From 360 down to 300 the overlay holds the weight it reached at 361,
    // a sixtieth of a half above one half.
    EXPECT_GE(rig.timer, 300);
    EXPECT_EQ(rig.flags & ENDING_FLAG_POV, u32(ENDING_FLAG_POV));
    EXPECT_NEAR(rig.alpha, 0.5f + 0.5f / 60.0f, 1e-6f);
    ASSERT_EQ(rig.picture.width, GS_TV_WIDTH);
    ASSERT_EQ(rig.picture.height, GS_TV_HEIGHT);
    // The camera looks at the character, and it stays in the scene behind
    // the overlay: its dark brown fur fills the middle of the picture.
    s32 fur = 0;
    for (u32 y = 0; y < GS_TV_HEIGHT; ++y)
        for (u32 x = 240; x < 400; ++x) {
            const u8* p = &rig.picture.rgba[(size_t(y) * GS_TV_WIDTH + x) * 4];
            fur += p[0] < 140 && p[1] < 110 && p[2] < 80 && p[0] > p[1] && p[1] > p[2];
        }
    EXPECT_GT(fur, 5000);
    test_support::check_golden_png(rig.picture.rgba, rig.picture.width, rig.picture.height, "tests/e2e",
                                   "ending_course_b_overlay");
}

} // namespace
