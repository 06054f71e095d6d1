// The executable boots the demo disc headless, shows the start-up picture and
// settles in the attract mode's first logo.
#include "e2e/e2e_run.h"
#include "platform/host/host_png.h"
#include "support/test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(BootEndToEnd, TwentyFramesHeadless) {
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir(std::string("--disc ") + KOVIR_DEMO_DISC +
                                             " --headless --frames 20 --shots " +
                                             shots.path().string());
    const std::string& out = r.output;
    ASSERT_EQ(r.exit_code, 0) << out;
    // Eleven frames of boot, then nine of the main loop at two ticks each;
    // the run stops as the last frame is shown, before the frame's end
    // counts its second tick.
    EXPECT_NE(out.find("kovir: frames 20 ticks 17 mode MD_ADV sub-mode SMD_ADV_FIRST_LOGO_MAIN"),
              std::string::npos)
        << out;

    // Boot shows white, then the start-up picture: its top is dark blue and
    // its bottom orange.
    int picture_frames = 0;
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", i);
        u32 w = 0, h = 0;
        std::vector<u8> rgba;
        std::string why;
        ASSERT_TRUE(host_png_read(shots.path().string() + name, &w, &h, &rgba, &why)) << why;
        auto px = [&](u32 x, u32 y) { return &rgba[(y * w + x) * 4]; };
        const u8* top = px(w / 2, 4);
        const u8* bottom = px(w / 2, h - 4);
        if (top[2] > top[0] + 40 && bottom[0] > bottom[2] + 80) ++picture_frames;
    }
    EXPECT_EQ(picture_frames, 5);
}

} // namespace
