// Course B of the ending drawn whole, in process: the demo disc booted, the
// ending viewer opened on course B (it moves the timeline past the holds
// that wait for the launch's spins), the tumbling bodies the main game
// throws as the course sets up added after every tick, and A pressed now and
// then to turn the talk's pages. One run takes two frames: the character
// hidden but holding an item and casting its shadow; later, the sight from
// the character's head showing through the scene at half weight.
#include "game/boot.h"

#include "ball/ape.h"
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
#include "scene/ending_obj.h"
#include "scene/ending_state.h"
#include "support/golden_check.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// After the ending's tick: the bodies the main game's ending sub-mode adds.
void watch_after_the_tick(const char* step) {
    if (std::strcmp(step, "event_main") == 0 && main_mode == MD_MINI && sub_mode == SMD_MINI_ENDING_MAIN)
        maingame_ending_watch();
}

// Frames a hidden actor is kept so before its frame is taken.
constexpr u32 HIDDEN_SETTLE = 24;

// What the frame hook keeps (the hook is a plain function).
struct rig_state {
    u32 frames = 0;
    bool opened = false;
    u32 hidden_from = 0; // the frame the talk was first seen
    bool hidden_taken = false;
    bool overlay_taken = false;
    f32 alpha = 0;
    u32 flags = 0;
    s32 timer = 0;
    gs_image hidden, overlay;
};
rig_state rig;

bool ending_running() {
    return main_mode == MD_MINI && sub_mode == SMD_MINI_ENDING_MAIN && ending_state.work;
}

void take(gs_image* out) {
    gs_image shown;
    gs_read_display(&shown);
    gs_scale_bilinear(shown, GS_TV_WIDTH, GS_TV_HEIGHT, out);
}

// While the camera looks at the first actor, before the look about: the
// actor hidden, the yellow star held in front of its chest, its shadow on;
// all of it undone once the frame is taken.
void hide_and_hold(bool on) {
    ending_actor& x = ending_state.work->actors[0];
    if (!x.character) return;
    if (on) {
        x.character->flags |= APE_FLAG_HIDDEN;
        x.flags |= ENDING_ACTOR_SHADOW;
        x.held_model = ending_bg_model(1);
        x.held_offset = {0.0f, 0.1f, 0.3f};
        // The star is a flat disc: turned a quarter about y, it faces the
        // camera, which sees the actor from its side.
        x.held_angle[0] = 0;
        x.held_angle[1] = 0x4000;
        x.held_angle[2] = 0;
    } else {
        x.character->flags &= ~u32(APE_FLAG_HIDDEN);
        x.flags &= ~ENDING_ACTOR_SHADOW;
        x.held_model = nullptr;
    }
}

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
    if (ending_running() && !rig.hidden_taken) {
        if (!rig.hidden_from && ending_state.step == 12 && mode.timer <= 480) rig.hidden_from = rig.frames;
        if (rig.hidden_from && rig.frames >= rig.hidden_from + HIDDEN_SETTLE) {
            take(&rig.hidden);
            rig.hidden_taken = true;
            hide_and_hold(false);
        } else if (rig.hidden_from) {
            hide_and_hold(true);
        }
    }
    if (ending_running() && rig.hidden_taken && ending_state.step == 12 && mode.timer <= 330) {
        rig.alpha = ending_state.work->overlay_alpha;
        rig.flags = ending_state.flags;
        rig.timer = mode.timer;
        take(&rig.overlay);
        rig.overlay_taken = true;
    }
    if (rig.overlay_taken || rig.frames > 2000) mode.flag |= M_MODE_LEAVE_LOOP;
}

// The demo disc booted and course B run once for the suite (boot takes the
// arena and the console's one-time state).
class EndingCourseBPicture : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ee_memory_init();
        ee_clock_use_virtual(true);
        // From nought: the clock when the suite starts depends on what ran before.
        ee_clock_set(0);
        disc_ = std::make_unique<test_support::mounted_disc>(KOVIR_DEMO_DISC);
        pad_host_use_none();
        boot_init(0, nullptr);
        rig = {};
        call_trace_hook = watch_after_the_tick;
        main_loop_frame_done_hook = rig_frame;
        main_module_run(OSGetArenaLo(), OSGetArenaHi());
        call_trace_hook = nullptr;
        main_loop_frame_done_hook = nullptr;
        pad_host_set(0, pad_source_state{});
    }
    static void TearDownTestSuite() {
        disc_.reset();
        OSFreeArena();
        ee_clock_use_virtual(false);
    }

    static inline std::unique_ptr<test_support::mounted_disc> disc_;
};

// Pixels of a frame that pass test.
template <class F> s32 count_in(const gs_image& img, u32 x0, u32 x1, F test) {
    s32 n = 0;
    for (u32 y = 0; y < img.height; ++y)
        for (u32 x = x0; x < x1 && x < img.width; ++x) {
            const u8* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            n += test(p[0], p[1], p[2]);
        }
    return n;
}

// The first actor's dark brown fur, lit.
bool fur(u8 r, u8 g, u8 b) {
    return r < 140 && g < 110 && b < 80 && r > g && g > b;
}

// A character kept hidden is left out by the character layer, but the
// ending still draws what it holds and its soft shadow.
TEST_F(EndingCourseBPicture, AHiddenCharactersHeldItemAndShadowAreStillDrawn) {
    ASSERT_TRUE(rig.hidden_taken) << "course B did not reach its last step in " << rig.frames << " frames";
    const gs_image& img = rig.hidden;
    ASSERT_EQ(img.width, GS_TV_WIDTH);
    ASSERT_EQ(img.height, GS_TV_HEIGHT);
    EXPECT_EQ(count_in(img, 0, GS_TV_WIDTH, fur), 0) << "the character is hidden";
    // The star, (255, 220, 80) lit.
    auto star = [](u8 r, u8 g, u8 b) { return r > 150 && g > 120 && b < 90 && r - b > 80 && g > b + 50; };
    EXPECT_GT(count_in(img, 0, GS_TV_WIDTH, star), 300);
    // The shadow: dark soft discs laid under the plaza's blue sky, far darker
    // than the sky around them.
    auto shade = [](u8 r, u8 g, u8 b) { return r < 60 && g < 70 && b < 110 && std::abs(r - g) < 14; };
    EXPECT_GT(count_in(img, 0, GS_TV_WIDTH, shade), 200);
    test_support::check_golden_png(img.rgba, img.width, img.height, "tests/e2e", "ending_hidden_held_and_shadow");
}

TEST_F(EndingCourseBPicture, TheSightFromTheHeadShowsThroughAtHalfWeight) {
    ASSERT_TRUE(rig.overlay_taken) << "course B did not reach the look about in " << rig.frames << " frames";
    // From 360 down to 300 the overlay holds the weight it reached at 361,
    // a sixtieth of a half above one half.
    EXPECT_GE(rig.timer, 300);
    EXPECT_EQ(rig.flags & ENDING_FLAG_POV, u32(ENDING_FLAG_POV));
    EXPECT_NEAR(rig.alpha, 0.5f + 0.5f / 60.0f, 1e-6f);
    const gs_image& img = rig.overlay;
    ASSERT_EQ(img.width, GS_TV_WIDTH);
    ASSERT_EQ(img.height, GS_TV_HEIGHT);
    // The camera looks at the character, and it stays in the scene behind
    // the overlay: its dark brown fur fills the middle of the picture.
    EXPECT_GT(count_in(img, 240, 400, fur), 5000);
    test_support::check_golden_png(img.rgba, img.width, img.height, "tests/e2e", "ending_course_b_overlay");
}

} // namespace
