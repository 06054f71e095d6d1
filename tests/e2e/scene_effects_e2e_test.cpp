// The close of the story's second world (the scene viewer's "AUTHOR_2",
// played headless from the debug start menu): after the core's breakup the
// same short scene of the two characters plays once without an effect, then
// once with each effect type, and last once more without one before the
// close camera that the small body glow plays before. A frame of each is
// compared with the effect-free scene's frame before the same camera at the
// same tick of its own clock: what the effect changed must be where and as
// the effect shows. After the close camera the recipe scenes play the
// effect-free scene's cast again, each with one large effect bound to the pod
// or with a few small ones at spots above the characters, on anchors that
// keep their place (the muzzle flashes above the first character, the smoke
// column far off on the horizon) or on the characters; each of them is
// compared with the first effect-free scene in its own box. The cast keeps its
// pose from scene to scene, so the characters (warm colours, their white
// hands and feet) and a rim about them are left out of the comparison
// except where a row's box holds none of them.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::frame_after_demo;

// Past the title to the debug start menu's "AUTHOR MODE", then to AUTHOR_2.
std::string to_the_second_world_close() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 3; ++i)
        s += "+2 0 down\n+2 0\n";
    return s + "+4 0 cross\n+2 0\n+20 0 down\n+2 0\n+2 0 down\n+2 0\n+4 0 cross\n+2 0\n";
}

// Each effect scene's first tick, after Start on the demo: one scene every 76 ticks, the last two
// after the author's longer waits; the effect-free scene is the one before the first.
constexpr int FX_STARTS[] = {600,  676,  752,  828,  904,  980,  1056,
                             1132, 1208, 1284, 1360, 1436, 1526, 1602};
constexpr int FX_BASE_START = FX_STARTS[0] - 76;
// The effect-free scene before the close camera, after the last effect scene
// and the author's longer wait before it.
constexpr int FX_CLOSE_BASE_START = FX_STARTS[std::size(FX_STARTS) - 1] + 76 + 28;
constexpr int FX_SCENE_TICKS = 76;
// The recipe scenes' first ticks, after the close camera's scene.
constexpr int RECIPE_STARTS[] = {1782, 1858, 1934, 2026, 2102, 2178, 2254};
// Odd ticks into each scene, which the frames show: early (the characters
// far apart, the shake strong) and halfway.
constexpr int EARLY = 11, HALFWAY = 41;

int frame_at(int start, int t) {
    return frame_after_demo(start + t);
}

// The characters of a picture, with a rim of four pixels about them.
std::vector<u8> cast_of(const std::vector<u8>& rgba, unsigned w, unsigned h) {
    constexpr int RIM = 4;
    std::vector<u8> cast(size_t(w) * h, 0);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            const bool warm = p[0] > p[2] + 10, white = std::min({p[0], p[1], p[2]}) > 200;
            if (!warm && !white) continue;
            for (int yy = std::max(0, int(y) - RIM); yy <= std::min(int(h) - 1, int(y) + RIM); ++yy)
                for (int xx = std::max(0, int(x) - RIM); xx <= std::min(int(w) - 1, int(x) + RIM);
                     ++xx)
                    cast[size_t(yy) * w + size_t(xx)] = 1;
        }
    return cast;
}

struct fx_row {
    int type;
    const char* what;
    int at;                // ticks into the scene
    e2e::frame_region box; // where it is compared
    bool without_cast;     // the characters and their rim left out
    int least, most;       // pixels changed by more than 8 in a channel
    bool close = false;    // before the close camera
};

// Pixels of the box that differ by more than 8 in a channel between the
// effect's frame and the effect-free one.
int changed(const std::string& shots, int frame, int base, const fx_row& row) {
    unsigned w = 0, h = 0, bw = 0, bh = 0;
    const std::vector<u8> a = e2e::frame_rgba(shots, frame, &w, &h);
    const std::vector<u8> b = e2e::frame_rgba(shots, base, &bw, &bh);
    if (a.empty() || w != bw || h != bh) return -1;
    const std::vector<u8> ca = cast_of(a, w, h), cb = cast_of(b, w, h);
    int n = 0;
    for (unsigned y = row.box.y0; y < row.box.y1 && y < h; ++y)
        for (unsigned x = row.box.x0; x < row.box.x1 && x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (row.without_cast && (ca[i] || cb[i])) continue;
            for (int c = 0; c < 3; ++c)
                if (std::abs(a[i * 4 + c] - b[i * 4 + c]) > 8) {
                    ++n;
                    break;
                }
        }
    return n;
}

constexpr e2e::frame_region WHOLE = {0, 0, 640, 480};
// Between the characters early on, on the floor about the origin.
constexpr e2e::frame_region MIDDLE = {230, 200, 420, 360};
// Under the first character before the close camera.
constexpr e2e::frame_region FEET = {250, 200, 450, 340};
constexpr int ANY = 1 << 30;

// In the order of the scenes.
const fx_row FX_ROWS[] = {
    // The ship's soft shadow on the floor about the origin.
    {4, "ship shadow", EARLY, MIDDLE, false, 3000, ANY},
    // Ground smoke and blown puffs about both characters' feet.
    {6, "storm wind", HALFWAY, WHOLE, true, 30000, ANY},
    // Joint 1's floor light at 0.025 of a character's scale, before the
    // close camera on the first character's feet: a small spot under the
    // body, drawn over the leg in front of it. Both close scenes start the
    // first character's cheer afresh, so its pose is the same in both.
    {1, "body glow", HALFWAY, FEET, false, 40, ANY, true},
    // The bright floor glow, seventy times as large, about the second's feet.
    {48, "bright body glow", EARLY, WHOLE, true, 1000, ANY},
    // Dust settles only over the backgrounds with a ground (types 40, 29
    // and 11); cut scenes play over stage 0, whose background is none of
    // them, so none rises in any scene.
    {15, "dust", HALFWAY, WHOLE, true, 0, 0},
    {50, "fine dust", HALFWAY, WHOLE, true, 0, 0},
    // The hand's trail and the feet's trails as the characters walk.
    {16, "hand trail", HALFWAY, WHOLE, true, 150, ANY},
    {19, "foot trails", HALFWAY, WHOLE, true, 100, ANY},
    // The first character's cheer, asked for in the sixth scene set, throws
    // sparks from a hand in its frames 20 to 40.
    {25, "hand sparks", HALFWAY, WHOLE, true, 100, ANY},
    // The flare's source glowing at the pod between the characters.
    {47, "lens flare", EARLY, MIDDLE, false, 3000, ANY},
    // The screen effects change the whole picture.
    {39, "screen fall", EARLY, WHOLE, false, 150000, ANY},
    {41, "screen swirl", EARLY, WHOLE, false, 150000, ANY},
    {42, "screen shake", EARLY, WHOLE, false, 10000, ANY},
    {49, "screen jolt", EARLY, WHOLE, false, 50000, ANY},
};
static_assert(std::size(FX_ROWS) == std::size(FX_STARTS));

// A recipe scene's effect, in its own box of the scene.
struct recipe_row {
    int scene; // into RECIPE_STARTS
    fx_row fx;
};
// The floor about the origin, where the props' recipes play.
constexpr e2e::frame_region ORIGIN = {270, 260, 390, 390};
// The spots above the characters, middle and right.
constexpr e2e::frame_region MIDDLE_SPOT = {270, 60, 370, 150};
constexpr e2e::frame_region RIGHT_SPOT = {480, 70, 580, 160};
// The anchor above the first character, and the sky far off to the right
// where the far anchor's smoke rises.
constexpr e2e::frame_region LEFT_ANCHOR = {40, 40, 200, 190};
constexpr e2e::frame_region HORIZON_RIGHT = {440, 40, 640, 200};
const recipe_row RECIPE_ROWS[] = {
    // A glow the pod's copy, five units across, spinning about the upright.
    {0, {9, "glow spin", EARLY, WHOLE, false, 80000, ANY}},
    // A piece of the pod's copy, five units across.
    {1, {11, "tumble", EARLY, WHOLE, false, 130000, ANY}},
    // The hull's sparks from the pod, a unit's flight apart each second.
    {2, {13, "sparks", HALFWAY, WHOLE, false, 250000, ANY}},
    // At the origin the flash and its two pieces; the spin ring and the
    // flare copy their spots' props; glitter about the second character.
    {3, {12, "flash pieces", EARLY, ORIGIN, false, 6000, ANY}},
    {3, {22, "spin ring", EARLY, MIDDLE_SPOT, false, 2000, ANY}},
    {3, {31, "flare", EARLY, RIGHT_SPOT, false, 1400, ANY}},
    {3, {28, "glitter", EARLY, {420, 200, 600, 380}, true, 200, ANY}},
    // A pop at the origin; embers at the first character's feet; the big
    // muzzle flash on the anchor above it; the smoke column a plume on the
    // horizon.
    {4, {32, "pop", EARLY, ORIGIN, false, 6000, ANY}},
    {4, {30, "embers", EARLY, {20, 200, 100, 420}, false, 6000, ANY}},
    {4, {45, "big muzzle flash", EARLY, LEFT_ANCHOR, false, 3000, ANY}},
    {4, {44, "smoke column", EARLY, HORIZON_RIGHT, false, 1200, ANY}},
    // Neither the flash nor the smoke spreads over the middle of the sky.
    {4, {44, "sky between them", EARLY, {220, 40, 420, 200}, false, 0, 0}},
    // The second pop; the twin spin at the second character's feet; the
    // small muzzle flash, half the big one's size.
    {5, {34, "second pop", EARLY, {255, 260, 300, 380}, false, 2000, ANY}},
    {5, {37, "twin spin", EARLY, {400, 350, 470, 430}, false, 2500, ANY}},
    {5, {46, "muzzle flash", EARLY, LEFT_ANCHOR, false, 800, 3000}},
    // The explosion at the origin; the impact's rings about the second
    // character, the common set's pieces flying out.
    {6, {29, "explosion", EARLY, {150, 250, 310, 460}, false, 400, ANY}},
    {6, {40, "impact", HALFWAY, WHOLE, false, 100000, ANY}},
};

TEST(SceneEffectsEndToEnd, EachEffectSceneShowsItsEffectOverTheEffectFreeOne) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), to_the_second_world_close());
    const std::string shots = dir.path().string() + "/shots";
    std::string frames = std::to_string(frame_at(FX_BASE_START, EARLY)) + "," +
                         std::to_string(frame_at(FX_BASE_START, HALFWAY)) + "," +
                         std::to_string(frame_at(FX_CLOSE_BASE_START, EARLY)) + "," +
                         std::to_string(frame_at(FX_CLOSE_BASE_START, HALFWAY));
    for (size_t i = 0; i < std::size(FX_ROWS); ++i)
        frames += "," + std::to_string(frame_at(FX_STARTS[i], FX_ROWS[i].at));
    for (const recipe_row& row : RECIPE_ROWS)
        frames += "," + std::to_string(frame_at(RECIPE_STARTS[row.scene], row.fx.at));
    const int last = frame_at(RECIPE_STARTS[std::size(RECIPE_STARTS) - 1], FX_SCENE_TICKS);
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC
                       " --headless --seed 3 --dip DEBUG --trace-scene-fx --trace-scene-points "
                       "--frames " +
                       std::to_string(last) + " --input " + script + " --shots " + shots +
                       " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;

    // The scenes start where the frames expect them: the first character
    // is back at x -1.4 on each scene's first tick that the trace shows
    // (it shows the ticks while a record lives: not the effect-free scene).
    std::vector<int> starts;
    double was = -2.0;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned t = 0;
        int slot = 0;
        double x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u scene-character slot %d at %lf %lf %lf", &t,
                        &slot, &x, &y, &z) != 5 ||
            !(x < -0.3 && x > -2.0))
            continue;
        if (x < was - 0.3) starts.push_back(int(t) - int(e2e::road::MOVIE_START_TICK));
        was = x;
    }
    std::vector<int> expected(std::begin(FX_STARTS), std::end(FX_STARTS));
    expected.insert(expected.end(), std::begin(RECIPE_STARTS), std::end(RECIPE_STARTS));
    ASSERT_EQ(starts, expected);

    // Every scene made its record: from the first effect scene to the end
    // of the last, one record lives all along.
    in.clear();
    in.str(r.output);
    int lines = 0;
    while (std::getline(in, line)) {
        unsigned t = 0;
        int records = 0, effects = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u scene-fx records %d effects %d", &t, &records,
                        &effects) != 3)
            continue;
        const int at = int(t) - int(e2e::road::MOVIE_START_TICK);
        if (at < FX_STARTS[0] || at > FX_STARTS[std::size(FX_STARTS) - 1] + FX_SCENE_TICKS - 4)
            continue;
        EXPECT_EQ(records, 1) << "tick " << at;
        ++lines;
    }
    EXPECT_GT(lines, 0);

    for (size_t i = 0; i < std::size(FX_ROWS); ++i) {
        const fx_row& row = FX_ROWS[i];
        const int base = row.close ? FX_CLOSE_BASE_START : FX_BASE_START;
        const int n = changed(shots, frame_at(FX_STARTS[i], row.at), frame_at(base, row.at), row);
        EXPECT_GE(n, row.least) << row.type << " " << row.what;
        EXPECT_LE(n, row.most) << row.type << " " << row.what;
    }
    for (const recipe_row& row : RECIPE_ROWS) {
        const int n = changed(shots, frame_at(RECIPE_STARTS[row.scene], row.fx.at),
                              frame_at(FX_BASE_START, row.fx.at), row.fx);
        EXPECT_GE(n, row.fx.least) << row.fx.type << " " << row.fx.what;
        EXPECT_LE(n, row.fx.most) << row.fx.type << " " << row.fx.what;
    }
    // The spun glow is tinted (1.6, 0.85, 0.8): beside its bright core it
    // adds about twice as much red as green or blue; the hull's sparks are
    // (1.0, 0.8, 0.3), yellow.
    const e2e::pixel unlit = e2e::pixel_of(shots, frame_at(FX_BASE_START, EARLY), 360, 240),
                     glow = e2e::pixel_of(shots, frame_at(RECIPE_STARTS[0], EARLY), 360, 240);
    EXPECT_GT(glow.r - unlit.r, glow.g - unlit.g + 40);
    EXPECT_GT(glow.r - unlit.r, glow.b - unlit.b + 40);
    const e2e::pixel spark = e2e::pixel_of(shots, frame_at(RECIPE_STARTS[2], HALFWAY), 320, 150);
    EXPECT_GE(spark.r, spark.g);
    EXPECT_GT(spark.g, spark.b + 100);
    // The muzzle light is warm; the smoke grey, lighter than the dusk it
    // rises into.
    const e2e::pixel flash = e2e::pixel_of(shots, frame_at(RECIPE_STARTS[4], EARLY), 113, 117);
    EXPECT_GT(flash.r, flash.b + 40);
    const e2e::pixel dusk = e2e::pixel_of(shots, frame_at(FX_BASE_START, EARLY), 535, 110),
                     smoke = e2e::pixel_of(shots, frame_at(RECIPE_STARTS[4], EARLY), 535, 110);
    EXPECT_GT(smoke.g, dusk.g + 40);
    EXPECT_LT(std::max({smoke.r, smoke.g, smoke.b}) - std::min({smoke.r, smoke.g, smoke.b}), 20);

    // The shadow keeps the share of the floor its colour (106, 104, 96)
    // gives at its opaque centre, where the origin lands on the screen.
    const int shadow = frame_at(FX_STARTS[0], EARLY), base = frame_at(FX_BASE_START, EARLY);
    const e2e::pixel floor = e2e::pixel_of(shots, base, 320, 318),
                     shaded = e2e::pixel_of(shots, shadow, 320, 318);
    EXPECT_NEAR(shaded.r, floor.r * 106.0 / 255.0, 2.0) << floor.r;
    EXPECT_NEAR(shaded.g, floor.g * 106.0 / 255.0, 2.0) << floor.g;
    EXPECT_NEAR(shaded.b, floor.b * 106.0 / 255.0, 2.0) << floor.b;
    // Farther out its picture fades: the floor keeps more of itself.
    const e2e::pixel rim = e2e::pixel_of(shots, shadow, 260, 318);
    EXPECT_GT(rim.b, shaded.b + 5);
    EXPECT_LT(rim.b, floor.b - 5);

    // The flare's wash lightens the whole view, far from the pod too, and
    // its rings and discs string up from the pod through the light toward
    // the middle of the picture, over the floor the effect-free scene shows.
    const int flare = frame_at(FX_STARTS[9], EARLY);
    const e2e::pixel far = e2e::pixel_of(shots, base, 40, 120),
                     washed = e2e::pixel_of(shots, flare, 40, 120);
    EXPECT_GE(washed.r, far.r + 5);
    EXPECT_GE(washed.g, far.g + 5);
    EXPECT_GE(washed.b, far.b + 5);
    const e2e::pixel above = e2e::pixel_of(shots, base, 320, 160),
                     above_lit = e2e::pixel_of(shots, flare, 320, 160);
    for (unsigned y = 186; y <= 202; y += 4) {
        const e2e::pixel plain = e2e::pixel_of(shots, base, 320, y),
                         lit = e2e::pixel_of(shots, flare, 320, y);
        EXPECT_GE(lit.r, plain.r + 50) << y;
        EXPECT_GE(lit.g, plain.g + 50) << y;
        EXPECT_GE(lit.b, plain.b + 50) << y;
        // More than the wash alone gives above them.
        EXPECT_GT(lit.b - plain.b, above_lit.b - above.b + 20) << y;
    }

    // The swirl's copy is tinted (192, 128, 0) at first: what it lays over
    // the black bar above the picture is red before green and no blue.
    const int swirl = frame_at(FX_STARTS[11], EARLY);
    int warm = 0;
    for (unsigned x = 0; x < 640; x += 8) {
        const e2e::pixel p = e2e::pixel_of(shots, swirl, x, 10);
        EXPECT_EQ(p.b, 0) << x;
        EXPECT_GE(p.r, p.g) << x;
        warm += p.r > p.g;
    }
    EXPECT_GT(warm, 20);
}

} // namespace
