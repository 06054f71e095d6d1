#include "gs_test_util.h"
#include "platform/gs/gs_present.h"
#include "platform/host/host_png.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace gs_fixture;

namespace {

void small_display() {
    setup_frame();
    sprite(0, 0, 64, 32, gs_rgbaq(10, 200, 30, 0x80));
    gs_priv.pmode = gs_pmode(1, 0, 1, 0, 0, 255);
    gs_priv.dispfb1 = gs_dispfb(0, frame_width / 64, GS_PSMCT32, 0, 0);
    gs_priv.display1 = gs_display(0, 0, 0, 0, 127, 63);
}

TEST(GsPresent, HeadlessWritesFramesAsPng) {
    test_support::temp_dir dir;
    small_display();
    gs_present_config config;
    config.headless = true;
    config.shot_dir = dir.path().string();
    config.shot_every = 2;
    EXPECT_FALSE(gs_present_init(config));
    for (int i = 0; i < 3; i++) gs_present_frame();
    EXPECT_EQ(gs_present_frame_count(), 3u);
    EXPECT_FALSE(gs_present_quit_requested());
    gs_present_shutdown();
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_000000.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_000001.png"));
    u32 w = 0, h = 0;
    std::vector<u8> rgba;
    std::string error;
    ASSERT_TRUE(host_png_read((dir / "frame_000002.png").string(), &w, &h, &rgba, &error)) << error;
    gs_image expected;
    gs_read_display(&expected);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    EXPECT_EQ(rgba, expected.rgba);
    EXPECT_EQ(rgba[(10 * 128 + 5) * 4 + 1], 200);
}

TEST(GsPresent, WindowOnADisplaylessDriver) {
    // SDL's dummy driver opens windows without a display, which runs the
    // window path here as it would run on a desktop.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    small_display();
    gs_present_config config;
    ASSERT_TRUE(gs_present_init(config));
    gs_present_frame();
    EXPECT_FALSE(gs_present_quit_requested());
    gs_present_shutdown();
    unsetenv("SDL_VIDEODRIVER");
}

TEST(GsPresent, DisplayPngNeedsAPicture) {
    test_support::temp_dir dir;
    gs_reset();
    std::string error;
    EXPECT_FALSE(gs_write_display_png((dir / "x.png").string(), &error));
    EXPECT_NE(error.find("nothing is displayed"), std::string::npos);
    small_display();
    EXPECT_TRUE(gs_write_display_png((dir / "x.png").string(), &error)) << error;
    EXPECT_FALSE(gs_write_display_png((dir / "missing" / "x.png").string(), &error));
}

} // namespace
