#include "gs_test_util.h"
#include "platform/gs/gs_present.h"
#include "platform/gs/gs_present_scale.h"
#include "platform/host/host_png.h"
#include "platform/host/host_video.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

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
    for (int i = 0; i < 3; i++)
        gs_present_frame();
    EXPECT_EQ(gs_present_frame_count(), 3u);
    EXPECT_FALSE(gs_present_quit_requested());
    gs_present_shutdown();
    EXPECT_TRUE(std::filesystem::exists(dir / "frame_000000.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame_000001.png"));
    u32 w = 0, h = 0;
    std::vector<u8> rgba;
    std::string error;
    ASSERT_TRUE(host_png_read((dir / "frame_000002.png").string(), &w, &h, &rgba, &error)) << error;
    // The 128 x 64 display as a TV shows it: stretched to 640 x 480, so the
    // 64 x 32 green sprite covers the top left 320 x 240.
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    gs_image shown, expected;
    gs_read_display(&shown);
    gs_scale_bilinear(shown, 640, 480, &expected);
    EXPECT_EQ(rgba, expected.rgba);
    EXPECT_EQ(rgba[(100 * 640 + 50) * 4 + 1], 200);
    EXPECT_EQ(rgba[(100 * 640 + 400) * 4 + 1], 0);
}

// A widescreen game's shot is its picture as the window shows it: the
// whole width, 360 rows between black bars of 60 above and below, so the
// green sprite on the top left quarter of the display spans 320 x 180 and
// keeps its shape as the window shows it.
TEST(GsPresent, AWidescreenShotHasItsBars) {
    test_support::temp_dir dir;
    setup_frame();
    sprite(0, 0, 512, 512, gs_rgbaq(200, 200, 200, 0x80)); // the whole picture light
    sprite(0, 0, 64, 32, gs_rgbaq(10, 200, 30, 0x80));
    gs_priv.pmode = gs_pmode(1, 0, 1, 0, 0, 255);
    gs_priv.dispfb1 = gs_dispfb(0, frame_width / 64, GS_PSMCT32, 0, 0);
    gs_priv.display1 = gs_display(0, 0, 0, 0, 127, 63);
    gs_present_config config;
    config.headless = true;
    config.shot_dir = dir.path().string();
    gs_present_init(config);
    gs_present_set_wide(true);
    gs_present_frame();
    gs_present_set_wide(false);
    gs_present_frame();
    gs_present_shutdown();
    const struct {
        const char* file;
        u32 shown_from, shown_to, green_from, green_to; // rows, the last one past
    } cases[] = {
        {"frame_000000.png", 60, 420, 60, 240},
        {"frame_000001.png", 0, 480, 0, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        u32 w = 0, h = 0;
        std::vector<u8> rgba;
        std::string error;
        ASSERT_TRUE(host_png_read((dir / c.file).string(), &w, &h, &rgba, &error)) << error;
        ASSERT_EQ(w, 640u);
        ASSERT_EQ(h, 480u);
        for (u32 y = 0; y < h; ++y) {
            SCOPED_TRACE(y);
            // the middle of the sprite's columns, and of the picture's right half
            const u8* in = &rgba[(size_t(y) * w + 160) * 4];
            const u8* out = &rgba[(size_t(y) * w + 480) * 4];
            const bool shown = y >= c.shown_from && y < c.shown_to;
            const bool green = y >= c.green_from + 1 && y + 1 < c.green_to;
            EXPECT_EQ(out[0] > 100, shown);
            if (!shown) {
                EXPECT_EQ(out[0] | out[1] | out[2], 0);
            }
            if (green) {
                EXPECT_LT(in[0], 100);
            }
            if (shown && (y + 1 < c.green_from || y > c.green_to)) {
                EXPECT_GT(in[0], 100);
            }
        }
    }
}

TEST(GsPresent, EveryFrameIsCountedAndNothingShownIsBlack) {
    test_support::temp_dir dir;
    gs_reset(); // no circuit on
    static u32 calls;
    calls = 0;
    gs_present_config config;
    config.headless = true;
    config.shot_dir = dir.path().string();
    config.frame_shown = [] { calls = gs_present_frame_count(); };
    gs_present_init(config);
    gs_present_frame();
    EXPECT_EQ(calls, 1u);
    gs_present_flush();
    u32 w = 0, h = 0;
    std::vector<u8> rgba;
    std::string error;
    ASSERT_TRUE(host_png_read((dir / "frame_000000.png").string(), &w, &h, &rgba, &error)) << error;
    ASSERT_EQ(rgba.size(), 640u * 480 * 4);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[3], 255);
    gs_present_shutdown();
}

TEST(GsPresentDeathTest, AFrameThatCannotBeWrittenStops) {
    test_support::temp_dir dir;
    small_display();
    gs_present_config config;
    config.headless = true;
    config.shot_dir = (dir / "gone").string(); // never made
    gs_present_init(config);
    // The writer runs beside the game: the failure stops the run at the next
    // frame, before that frame is written ...
    EXPECT_EXIT(
        {
            gs_present_frame();
            gs_present_frame();
        },
        testing::ExitedWithCode(1),
        "cannot write a frame: .*gone/frame_000000.png: No such file or directory");
    // ... or when the run ends.
    EXPECT_EXIT(
        {
            gs_present_frame();
            gs_present_shutdown();
        },
        testing::ExitedWithCode(1),
        "cannot write a frame: .*gone/frame_000000.png: No such file or directory");
}

TEST(GsPresent, NoDisplayNoWindow) {
    const char* saved[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::pair<const char*, std::string>> keep;
    for (const char* name : saved)
        if (const char* v = std::getenv(name)) keep.emplace_back(name, v);
    for (const char* name : saved)
        unsetenv(name);
    gs_present_config config;
    std::string why;
    EXPECT_FALSE(gs_present_init(config, &why));
    EXPECT_EQ(why, "neither DISPLAY nor WAYLAND_DISPLAY is set");
    for (const auto& [name, value] : keep)
        setenv(name, value.c_str(), 1);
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

// Without a GPU the window's pixels are scaled by the processor: they must be
// what a shot of the same frame holds (the window at scale 1 is the shot's
// 640 x 480), red and blue where they were.
TEST(GsPresent, TheWindowShowsWhatTheShotShows) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    small_display();
    sprite(64, 0, 128, 32, gs_rgbaq(220, 40, 90, 0x80));
    sprite(0, 32, 48, 64, gs_rgbaq(5, 60, 250, 0x80));
    gs_present_config config;
    ASSERT_TRUE(gs_present_init(config));
    host_video_note_present_times(true);
    gs_present_frame();
    for (int i = 0; i < 500 && host_video_take_present_times().empty(); i++)
        SDL_Delay(2);
    std::vector<u8> window;
    u32 w = 0, h = 0;
    ASSERT_TRUE(host_video_read_window(&window, &w, &h));
    gs_image shown, shot;
    gs_read_display(&shown);
    gs_scale_bilinear(shown, GS_TV_WIDTH, GS_TV_HEIGHT, &shot);
    ASSERT_EQ(w, GS_TV_WIDTH);
    ASSERT_EQ(h, GS_TV_HEIGHT);
    // The surface has no alpha to keep: the colours are compared.
    size_t differ = 0;
    for (size_t i = 0; i < window.size(); i++)
        if (i % 4 != 3 && window[i] != shot.rgba[i]) differ++;
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(window[(100 * 640 + 400) * 4 + 0], 220); // the red sprite's middle
    EXPECT_EQ(window[(400 * 640 + 100) * 4 + 2], 250); // the blue one's
    gs_present_shutdown();
    unsetenv("SDL_VIDEODRIVER");
}

// A widescreen picture is shown at 16:9: in the 4:3 window the picture
// spans the whole width and 360 of the 480 rows, the 60 rows above and below
// it black; back at 4:3 it fills the window again.
TEST(GsPresent, AWidescreenPictureIsShownWiderBetweenBars) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    small_display();
    sprite(0, 0, 512, 512, gs_rgbaq(200, 200, 200, 0x80)); // the whole picture light
    gs_present_config config;
    ASSERT_TRUE(gs_present_init(config));
    host_video_note_present_times(true);
    const auto shown_rows = [](bool wide) {
        gs_present_set_wide(wide);
        host_video_take_present_times();
        gs_present_frame();
        for (int i = 0; i < 500 && host_video_take_present_times().empty(); i++)
            SDL_Delay(2);
        std::vector<u8> window;
        u32 w = 0, h = 0;
        EXPECT_TRUE(host_video_read_window(&window, &w, &h));
        u32 lit = 0; // rows whose middle pixel is light
        for (u32 y = 0; y < h; ++y)
            lit += window[(size_t(y) * w + w / 2) * 4] > 100 ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(shown_rows(true), 360u);
    EXPECT_EQ(shown_rows(false), 480u);
    EXPECT_EQ(host_video_letterbox_at(640, 480, 16, 9).y, 60u);
    EXPECT_EQ(host_video_letterbox_at(1920, 1080, 16, 9).x, 0u);
    gs_present_shutdown();
    unsetenv("SDL_VIDEODRIVER");
}

// A window of any shape shows the 4:3 picture whole, centred between bars,
// as SDL's renderer places a logical size.
TEST(GsPresent, TheLetterboxKeepsFourToThree) {
    const struct {
        u32 w, h, x, y, bw, bh;
    } cases[] = {
        {640, 480, 0, 0, 640, 480},     {1280, 960, 0, 0, 1280, 960},
        {1280, 1024, 0, 32, 1280, 960}, {1920, 1080, 240, 0, 1440, 1080},
        {641, 480, 0, 0, 640, 480},     {800, 601, 0, 0, 800, 600},
        {3, 1000, 0, 499, 3, 2},        {1, 1, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const host_video_box b = host_video_letterbox(c.w, c.h);
        EXPECT_EQ(b.x, c.x);
        EXPECT_EQ(b.y, c.y);
        EXPECT_EQ(b.width, c.bw);
        EXPECT_EQ(b.height, c.bh);
    }
}

// The window's focus as its events tell it: a loss is told once, and a loss
// the focus came back from is not told at all.
TEST(GsPresent, ALostFocusIsToldOnceUnlessItCameBack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    small_display();
    gs_present_config config;
    ASSERT_TRUE(gs_present_init(config));
    const struct {
        std::vector<SDL_WindowEventID> events;
        bool told;
    } cases[] = {
        {{SDL_WINDOWEVENT_FOCUS_LOST}, true},
        {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}, false},
        {{SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST}, true},
        {{SDL_WINDOWEVENT_MOVED}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events.size());
        for (SDL_WindowEventID id : c.events) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = Uint8(id);
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        gs_present_frame();
        EXPECT_EQ(host_video_take_focus_lost(), c.told);
        EXPECT_FALSE(host_video_take_focus_lost());
    }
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
