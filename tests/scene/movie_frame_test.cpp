// The movie picture on the screen: the letterbox bands by display, the
// squeezed picture between them at the rows the geometry gives, black while
// a movie starts, and frames larger than the picture area cut to it.
#include "scene/movie_frame.h"

#include "core/mode/mode.h"
#include "render/gs_display.h"
#include "render/screen_fixture.h"
#include "sound/movie.h"
#include "support/golden_check.h"

#include <vector>

namespace {

TEST(MovieFrameBand, BandsByFrameBufferAndDisplay) {
    // b = (H - trunc(W x H / 760)) >> 1, scaled by 512 / 448 on the 50-Hz display.
    const struct {
        u32 w, h;
        bool wide;
        u32 display;
        s32 band;
    } cases[] = {
        {640, 448, false, 0, 35}, {640, 448, false, 1, 40}, {640, 448, true, 0, 0},
        {640, 448, true, 1, 0},   {640, 512, false, 0, 40}, {640, 512, false, 1, 45},
        {512, 448, false, 0, 73}, {512, 448, false, 1, 83}, {760, 448, false, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(movie_frame_band(c.w, c.h, c.wide, c.display), c.band)
            << c.w << "x" << c.h << " wide " << c.wide << " display " << c.display;
}

TEST(MovieFrameBand, TextureSides) {
    const struct {
        u32 n, log2;
    } cases[] = {{1, 8}, {256, 8}, {257, 9}, {448, 9}, {512, 9}, {640, 10}, {1024, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(movie_frame_tex_log2(c.n), c.log2) << c.n;
}

class MovieFrameTest : public ScreenTest {
  protected:
    void TearDown() override {
        movie_state.state = MOVIE_IDLE;
        mode.widescreen = 0;
        ScreenTest::TearDown();
    }

    // A picture of w x h: red on the left half, blue on the right, bright
    // above the middle line and dark below it.
    static std::vector<u32> quadrants(u32 w, u32 h) {
        std::vector<u32> px(size_t(w) * h);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const u32 level = y < h / 2 ? 240 : 90;
                px[size_t(y) * w + x] = x < w / 2 ? level | 0x80000000u : level << 16 | 0x80000000u;
            }
        return px;
    }
    static void draw(std::vector<u32>& px, u32 w, u32 h) {
        MwsfdFrmObj f{reinterpret_cast<u8*>(px.data()), s32(w), s32(h), 0};
        movie_frame_draw(&f);
    }
    static void next_frame() {
        GsDrawSyncWait();
        GsVSyncWait();
        GsDrawSyncBegin();
    }
    gs_image shown() {
        kick();
        gs_image img;
        gs_read_buffer(GS_PSMCT32, gx->drawn_base, 640 / 64, 0, 0, 640, 448, &img);
        return img;
    }
};

TEST_F(MovieFrameTest, ThePictureIsSqueezedBetweenTheBands) {
    std::vector<u32> px = quadrants(640, 448);
    draw(px, 640, 448);
    const gs_image img = shown();
    // The bands of the display in use (35 lines at 60 Hz, 40 at 50 Hz); the
    // 448 picture lines go into the rows between.
    const u32 b = u32(movie_frame_band(640, 448, false, GsGetDisplayMode()));
    ASSERT_EQ(b, GsGetDisplayMode() == 1 ? 40u : 35u);
    for (u32 x : {0u, 319u, 639u}) {
        EXPECT_EQ(rgb(img, x, 0), 0u);
        EXPECT_EQ(rgb(img, x, b - 1), 0u);
        EXPECT_EQ(rgb(img, x, 448 - b), 0u);
        EXPECT_EQ(rgb(img, x, 447), 0u);
    }
    // The picture's middle line stays on the screen's middle line, 224.
    const struct {
        u32 x, y, want;
    } probes[] = {
        {10, b + 1, 240}, {300, 221, 240},    {340, b + 1, 240u << 16}, {630, 221, 240u << 16},
        {10, 227, 90},    {300, 446 - b, 90}, {340, 227, 90u << 16},    {630, 446 - b, 90u << 16},
    };
    for (const auto& p : probes)
        EXPECT_EQ(rgb(img, p.x, p.y), p.want) << p.x << "," << p.y;
    std::vector<u8> rgba(img.rgba.begin(), img.rgba.end());
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    test_support::check_golden_png(rgba, 640, 448, "tests/scene", "movie_frame_640x448");
}

TEST_F(MovieFrameTest, WidescreenFillsTheScreen) {
    mode.widescreen = 1;
    std::vector<u32> px = quadrants(640, 448);
    draw(px, 640, 448);
    const gs_image img = shown();
    EXPECT_EQ(rgb(img, 10, 0), 240u);
    EXPECT_EQ(rgb(img, 630, 447), 90u << 16);
}

TEST_F(MovieFrameTest, AStartingMovieBlanksTheScreen) {
    std::vector<u32> px = quadrants(640, 448);
    draw(px, 640, 448);
    next_frame();
    movie_state.state = MOVIE_PENDING;
    movie_frame_update();
    const gs_image img = shown();
    for (u32 y : {0u, 100u, 300u, 447u})
        EXPECT_EQ(rgb(img, 320, y), 0u) << y;
}

// A frame larger than the picture area is cut to it, and only whole bands
// of a frame go up.
TEST_F(MovieFrameTest, FramesLargerThanTheAreaAreCutToIt) {
    std::vector<u32> px = quadrants(720, 500);
    draw(px, 720, 500);
    const gs_image img = shown();
    EXPECT_EQ(rgb(img, 10, 40), 240u); // the left half of 720 reaches x 360
    EXPECT_EQ(rgb(img, 630, 40), 240u << 16);

    // 40 lines: two whole bands; the rest of the area keeps what was there.
    std::vector<u32> small = quadrants(640, 40);
    for (u32& p : small)
        p = 0x80ffffffu;
    next_frame();
    draw(small, 640, 40);
    const gs_image after = shown();
    const u32 b = u32(movie_frame_band(640, 448, false, GsGetDisplayMode()));
    EXPECT_EQ(rgb(after, 320, b + 2), 0xffffffu);
    EXPECT_NE(rgb(after, 320, 200), 0xffffffu);
}

} // namespace
