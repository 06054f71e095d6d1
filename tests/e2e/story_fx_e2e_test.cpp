// The story's first scenes with their effects, headless from the title:
// steam and puffs from the prop and sparkles on the second character in a
// frame of the first; the floor glows under the second character, where
// the second scene's camera puts its feet; a hundred ticks in, the gun in
// the first character's hand, its orbit trail and the storm's smoke where
// the camera puts the points their records keep; and five seconds after the
// scenes have ended no record is left and no effect of the scene's kinds
// lives.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::frame_after_demo;

// The road to the story's first scene: STORY MODE on a story with nothing
// won plays the opening scene before the world select (as the story road's
// own test).
std::string fx_story_pads() {
    return e2e::road::to_the_selection_menu() + std::to_string(e2e::road::SELECT_DOWN_TICK) +
           " 0 down\n+2 0\n" + std::to_string(e2e::road::SELECT_START_TICK) + " 0 start\n+2 0\n";
}

// Frame n holds the picture after tick 2n - 23, an odd tick: the frames
// below show the scene at the odd ticks nearest the moments they name. The
// opening's first scene updates from 223 ticks after Start on the demo (the
// story takes up the card's progress for a tick first), its second scene
// from 448.
constexpr int FX_SCENE_FRAME = frame_after_demo(439);
// Eleven ticks into the second scene.
constexpr int FX_SECOND_SCENE_FRAME = frame_after_demo(459);

// Sixty-one ticks into the second scene (its orbit trail starts with it,
// seed 7): the trail of red sparks the first character's orbit has laid.
constexpr int FX_ORBIT_FRAME = frame_after_demo(509);

// A hundred and one ticks into the second scene: the gun in the first
// character's hand, the orbit trail's sparks about it, the storm's smoke at
// the feet.
constexpr int FX_HELD_FRAME = frame_after_demo(549);
// The storm's smoke is read over the ten frames up to that one.
constexpr int FX_SMOKE_FRAMES = 10;

struct screen_point {
    double x, y;
};

// Where a point of the floor lands on the screen: the scene's camera looks
// from eye at look with the lens's vertical angle (a 16-bit angle) over a
// 4:3 picture of 640 x 480 (its roll there is a fraction of a degree).
screen_point on_screen(const double p[3], const double eye[3], const double look[3], double fov) {
    double f[3], r[3], u[3], d[3];
    for (int i = 0; i < 3; ++i) f[i] = look[i] - eye[i], d[i] = p[i] - eye[i];
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f) c /= fl;
    r[0] = -f[2], r[1] = 0.0, r[2] = f[0]; // f x (0, 1, 0)
    const double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    for (double& c : r) c /= rl;
    u[0] = r[1] * f[2] - r[2] * f[1], u[1] = r[2] * f[0] - r[0] * f[2], u[2] = r[0] * f[1] - r[1] * f[0];
    const double x = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
    const double y = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    const double z = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    const double t = std::tan(fov * 3.14159265358979 / 65536.0);
    return {320.0 + 320.0 * x / (z * t * 4.0 / 3.0), 240.0 - 240.0 * y / (z * t)};
}

// The scene camera and what the effect records are anchored at, from
// --trace-scene-points at one tick.
struct fx_points {
    bool seen = false;
    double eye[3]{}, look[3]{}, fov = 0;
    std::vector<std::array<double, 3>> gun, orbit, feet, beam, characters;
};

fx_points points_at(const std::string& output, unsigned tick) {
    fx_points out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned t = 0;
        int type = 0, slot = 0, fov = 0;
        double a[3], b[3];
        if (std::sscanf(line.c_str(), "kovir: tick %u scene-camera eye %lf %lf %lf look %lf %lf %lf fov %d", &t,
                        &a[0], &a[1], &a[2], &b[0], &b[1], &b[2], &fov) == 8) {
            if (t != tick) continue;
            out.seen = true;
            std::copy(a, a + 3, out.eye);
            std::copy(b, b + 3, out.look);
            out.fov = fov;
        } else if (std::sscanf(line.c_str(), "kovir: tick %u scene-point type %d at %lf %lf %lf", &t, &type, &a[0],
                               &a[1], &a[2]) == 5) {
            if (t != tick) continue;
            const std::array<double, 3> p{a[0], a[1], a[2]};
            if (type == 23) out.gun.push_back(p);
            if (type == 2) out.orbit.push_back(p);
            if (type == 18) out.feet.push_back(p);
            if (type == 24) out.beam.push_back(p);
        } else if (std::sscanf(line.c_str(), "kovir: tick %u scene-character slot %d at %lf %lf %lf", &t, &slot,
                               &a[0], &a[1], &a[2]) == 5) {
            // The scene's own two characters walk; records parked at the
            // origin are not theirs.
            if (t == tick && (a[0] != 0.0 || a[2] != 0.0)) out.characters.push_back({a[0], a[1], a[2]});
        }
    }
    return out;
}

struct fx_census {
    unsigned tick;
    int records;
    int effects;
};

std::vector<fx_census> census_of(const std::string& output) {
    std::vector<fx_census> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        fx_census c{};
        if (std::sscanf(line.c_str(), "kovir: tick %u scene-fx records %d effects %d", &c.tick, &c.records,
                        &c.effects) == 3)
            out.push_back(c);
    }
    return out;
}

TEST(StoryEffectsEndToEnd, TheFirstScenesShowTheirEffectsAndLeaveNoneBehind) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), fx_story_pads());
    const std::string shots = dir.path().string() + "/shots";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --trace-scene-fx "
        "--trace-scene-points --frames " +
        std::to_string(frame_after_demo(1077)) + " --input " + script + " --shots " + shots +
        " --shot-frames " + std::to_string(FX_SCENE_FRAME) + "," +
        std::to_string(FX_SECOND_SCENE_FRAME) + "," + std::to_string(FX_ORBIT_FRAME) + "," +
        std::to_string(FX_HELD_FRAME - FX_SMOKE_FRAMES + 1) + "-" + std::to_string(FX_HELD_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;

    // Steam: pale puffs over the prop between the two characters; smoke: a
    // grey column above it; sparkles: pale yellow stars on the right one.
    auto steam = [](u8 cr, u8 cg, u8 cb) { return cr > 190 && cg > 190 && cb > 200; };
    auto smoke = [](u8 cr, u8 cg, u8 cb) {
        return std::abs(cr - cg) < 14 && std::abs(cg - cb) < 30 && cr > 100 && cr < 190;
    };
    // The apes' lit skin, (240, 210, 170) times one light factor, is pale
    // too: it is not a sparkle.
    auto skin = [](u8 cr, u8 cg, u8 cb) {
        const double k = cr / 240.0;
        return std::fabs(cg - 210.0 * k) <= 6.0 && std::fabs(cb - 170.0 * k) <= 6.0;
    };
    auto sparkle = [skin](u8 cr, u8 cg, u8 cb) {
        return cr > 200 && cg > 190 && cb < 185 && !skin(cr, cg, cb);
    };
    EXPECT_GT(e2e::count_pixels(shots, FX_SCENE_FRAME, 240, 230, 420, 330, steam), 1500);
    EXPECT_GT(e2e::count_pixels(shots, FX_SCENE_FRAME, 280, 60, 360, 230, smoke), 1500);
    EXPECT_GT(e2e::count_pixels(shots, FX_SCENE_FRAME, 340, 190, 450, 330, sparkle), 20);
    // Beside the left character (whose lit skin is pale as well), none.
    EXPECT_EQ(e2e::count_pixels(shots, FX_SCENE_FRAME, 160, 190, 225, 330, sparkle), 0)
        << "the sparkles keep to their character";

    // The second scene's camera eleven ticks in: the eye drifting left from
    // x 0 at 1.2 up and 4.5 back, looking at (0, 0.4, 0) through a lens of
    // 0.75 (7822 in 16-bit angles); the first character walks from x -1.2,
    // the second from x 1.2 at z 0.2, both standing on the floor.
    const double eye[3] = {-0.18, 1.2, 4.5}, look[3] = {0.0, 0.4, 0.0};
    const double first_feet[3] = {-1.19, 0.0, 0.0}, second_feet[3] = {1.19, 0.0, 0.2};
    const screen_point first = on_screen(first_feet, eye, look, 7822.0);
    const screen_point second = on_screen(second_feet, eye, look, 7822.0);
    // The glows are the rows' pale blue-white light laid on the floor,
    // faint under the scene's bright ambient (0.85: a tenth of the rows'
    // colour): they lift the floor's three channels by a few steps, blue
    // at least as much as red. The floor's own colour is read at the same
    // height at x 600.
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(shots, FX_SECOND_SCENE_FRAME, &w, &h);
    ASSERT_EQ(w, 640u);
    auto glow_lit_around = [&](screen_point c) {
        int n = 0;
        for (int y = int(c.y) - 10; y < int(c.y) + 12; ++y) {
            const u8* floor = &rgba[(size_t(y) * w + 600) * 4];
            for (int x = int(c.x) - 40; x < int(c.x) + 40; ++x) {
                const u8* p = &rgba[(size_t(y) * w + size_t(x)) * 4];
                int lo = 255, hi = -255;
                for (int k = 0; k < 3; ++k) {
                    lo = std::min(lo, p[k] - floor[k]);
                    hi = std::max(hi, p[k] - floor[k]);
                }
                if (lo >= 2 && hi <= 30 && hi - lo <= 2 && p[2] - floor[2] >= p[0] - floor[0]) ++n;
            }
        }
        return n;
    };
    EXPECT_GT(glow_lit_around(second), 300) << "at " << second.x << ", " << second.y;
    // The first character's own glows start a third of the way into the
    // scene: none under it yet.
    EXPECT_EQ(glow_lit_around(first), 0) << "the glows keep to their character";
    e2e::check_frame_golden(shots, FX_SECOND_SCENE_FRAME, 420, 180, 550, 330, "story_floor_glows");

    // The orbit trail sixty ticks in: the sparks laid below and in front
    // of the first character, the smoke at its feet above them, the
    // scene's caption being typed at the foot.
    e2e::check_frame_golden(shots, FX_ORBIT_FRAME, 100, 250, 300, 440, "story_orbit_trail");

    // A hundred and one ticks in: each thing where the camera puts the world point
    // its record keeps (the frame holds the picture after tick 2n - 23).
    const fx_points at = points_at(r.output, 2 * FX_HELD_FRAME - 23);
    ASSERT_TRUE(at.seen) << r.output;
    ASSERT_EQ(at.gun.size(), 1u);
    ASSERT_EQ(at.orbit.size(), 1u);
    ASSERT_EQ(at.feet.size(), 2u);
    ASSERT_EQ(at.characters.size(), 2u);
    auto place = [&](const std::array<double, 3>& p, double up = 0.0) {
        const double q[3] = {p[0], p[1] + up, p[2]};
        return on_screen(q, at.eye, at.look, at.fov);
    };
    // The first character is the one whose hand holds the gun.
    auto apart = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::hypot(a[0] - b[0], a[2] - b[2]);
    };
    const bool first_is_0 = apart(at.characters[0], at.gun[0]) < apart(at.characters[1], at.gun[0]);
    const std::array<double, 3> holder = at.characters[first_is_0 ? 0 : 1];
    const std::array<double, 3> other = at.characters[first_is_0 ? 1 : 0];
    auto around = [&](screen_point c, int r, auto test) {
        return e2e::count_pixels(shots, FX_HELD_FRAME, unsigned(std::max(0, int(c.x) - r)),
                                 unsigned(std::max(0, int(c.y) - r)), unsigned(std::min(640, int(c.x) + r)),
                                 unsigned(std::min(480, int(c.y) + r)), test);
    };
    // The gun: the stage's "GUN" disc, (70, 72, 84) under the scene's light,
    // in the hand; not at the second character's hand height.
    auto gun = [](u8 cr, u8 cg, u8 cb) {
        return cr >= 40 && cr <= 150 && std::abs(cr - cg) <= 6 && cb - cr >= 6 && cb - cr <= 22;
    };
    const screen_point gun_at = place(at.gun[0]);
    EXPECT_GT(around(gun_at, 25, gun), 200) << "at " << gun_at.x << ", " << gun_at.y;
    EXPECT_LT(around(place(other, 0.7), 25, gun), 60);
    // The orbit trail: its point turns on three axes at 0.6 scales from the
    // holder's position (the scene's characters are at scale 1), so it may
    // be above the holder or below the floor; the sparks in the colour of
    // the holder's link id (1: red) lie along the path it has just run,
    // added to the blue sky (its green and blue stay); about the other
    // character fewer (those that drifted across). The storm's puffs, laid
    // at random, may cover the trail in any one frame: the sparks are
    // counted over the last ten frames, about where each frame's camera
    // puts that frame's orbit point.
    const std::array<double, 3>& orbit = at.orbit[0];
    EXPECT_NEAR(std::hypot(orbit[0] - holder[0], orbit[1] - holder[1], orbit[2] - holder[2]), 0.6,
                0.005);
    auto red_spark = [](u8 cr, u8 cg, u8 cb) { return cr >= 180 && cg <= 120 && cb >= cg; };
    int orbit_sparks = 0, other_sparks = 0;
    for (int f = FX_HELD_FRAME - FX_SMOKE_FRAMES + 1; f <= FX_HELD_FRAME; ++f) {
        const fx_points then = points_at(r.output, 2 * unsigned(f) - 23);
        ASSERT_EQ(then.orbit.size(), 1u) << f;
        ASSERT_EQ(then.characters.size(), 2u) << f;
        auto sparks_about = [&](const std::array<double, 3>& p, double up) {
            const double q[3] = {p[0], p[1] + up, p[2]};
            const screen_point c = on_screen(q, then.eye, then.look, then.fov);
            return e2e::count_pixels(shots, f, unsigned(std::clamp(int(c.x) - 80, 0, 640)),
                                     unsigned(std::clamp(int(c.y) - 80, 0, 480)),
                                     unsigned(std::clamp(int(c.x) + 80, 0, 640)),
                                     unsigned(std::clamp(int(c.y) + 80, 0, 480)), red_spark);
        };
        orbit_sparks += sparks_about(then.orbit[0], 0.0);
        other_sparks += sparks_about(then.characters[first_is_0 ? 1 : 0], 0.5);
    }
    EXPECT_GT(orbit_sparks, 60 * FX_SMOKE_FRAMES);
    EXPECT_GT(orbit_sparks, 4 * other_sparks);
    // The storm's ground smoke, grey, risen about both characters' feet.
    // Its puffs are laid at random, and once the blown puffs start (1.8 s
    // into the storm) each ground puff keeps the last blown puff's turn, so
    // a frame may show the discs about one character edge on: over the last
    // ten frames each foot square is on average a sixth grey or more, read
    // where the camera of each frame's tick puts the feet. None is yet over
    // the upper third of the picture.
    auto storm = [](u8 cr, u8 cg, u8 cb) {
        return cr >= 140 && cr <= 235 && std::abs(cr - cg) <= 12 && std::abs(cg - cb) <= 14;
    };
    int smoke_holder = 0, smoke_other = 0;
    for (int f = FX_HELD_FRAME - FX_SMOKE_FRAMES + 1; f <= FX_HELD_FRAME; ++f) {
        const fx_points then = points_at(r.output, 2 * unsigned(f) - 23);
        ASSERT_EQ(then.characters.size(), 2u) << f;
        auto feet_smoke = [&](const std::array<double, 3>& p) {
            const double q[3] = {p[0], p[1], p[2]};
            const screen_point c = on_screen(q, then.eye, then.look, then.fov);
            return e2e::count_pixels(shots, f, unsigned(std::max(0, int(c.x) - 40)),
                                     unsigned(std::max(0, int(c.y) - 40)),
                                     unsigned(std::min(640, int(c.x) + 40)),
                                     unsigned(std::min(480, int(c.y) + 40)), storm);
        };
        smoke_holder += feet_smoke(then.characters[first_is_0 ? 0 : 1]);
        smoke_other += feet_smoke(then.characters[first_is_0 ? 1 : 0]);
    }
    EXPECT_GT(smoke_holder, 1000 * FX_SMOKE_FRAMES);
    EXPECT_GT(smoke_other, 1000 * FX_SMOKE_FRAMES);
    EXPECT_LT(e2e::count_pixels(shots, FX_HELD_FRAME, 0, 0, 640, 170, storm), 20);
    // The foot trails' emitters ride the holder's ankles, just above the floor.
    for (const std::array<double, 3>& f : at.feet) {
        EXPECT_LT(apart(f, holder), 0.3);
        EXPECT_GT(f[1], holder[1]);
        EXPECT_LT(f[1], holder[1] + 0.4);
    }

    unsigned scene_end = 0;
    for (const e2e::mode_change& c : e2e::trace_of(r.output)) {
        if (c.main_mode == "MD_GAME" && c.sub_mode == "SMD_GAME_SCENARIO_RETURN") {
            scene_end = c.tick;
            break;
        }
    }
    ASSERT_GT(scene_end, 0u) << r.output;
    const std::vector<fx_census> counts = census_of(r.output);
    int most_records = 0, most_effects = 0;
    fx_census after{0, -1, -1};
    for (const fx_census& c : counts) {
        if (c.tick <= scene_end) {
            most_records = std::max(most_records, c.records);
            most_effects = std::max(most_effects, c.effects);
        }
        if (c.tick <= scene_end + 250) after = c;
    }
    // Most at once in the second scene: sparkles, the glows, the orbit
    // trail, foot trails, storm smoke, the gun and the debris at its end
    // (the ring burst has ended by then).
    EXPECT_EQ(most_records, 7);
    EXPECT_GT(most_effects, 100);
    EXPECT_EQ(after.records, 0) << "five seconds after the scene";
    EXPECT_EQ(after.effects, 0) << "five seconds after the scene";
}


// The scene viewer (the debug start menu's "AUTHOR MODE") plays the third
// author, which the story never reaches: the core's breakup before its own
// camera, with a gun's beam and its light fading in before it. The core
// (pieces on a sphere of radius 4.5 about (0, 101.5, 0)) stands whole until
// its release on the 99th update; two seconds later even its middle row has
// left and fallen away.
std::string core_scene_pads() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 3; ++i) s += "+2 0 down\n+2 0\n"; // to "AUTHOR MODE"
    return s + "+4 0 cross\n+2 0\n+20 0 down\n+2 0\n+2 0 down\n+2 0\n+4 0 cross\n+2 0\n"; // "AUTHOR_2"
}

TEST(StoryEffectsEndToEnd, TheSceneViewerShowsTheCoreBreakingUpAndTheBeamFadingIn) {
    // The core scene's records first update 221 ticks after Start on the demo
    // (frame n holds the
    // picture after tick 2n - 23): four frames from three updates in, 95
    // (before the release), and 295 (196 after it).
    constexpr int FADING = frame_after_demo(223), WHOLE = frame_after_demo(315),
                  BROKEN = frame_after_demo(515);
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), core_scene_pads());
    const std::string shots = dir.path().string() + "/shots";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 3 --dip DEBUG --trace-scene-points --frames " +
        std::to_string(BROKEN + 1) + " --input " + script + " --shots " + shots + " --shot-frames " +
        std::to_string(FADING) + "-" + std::to_string(FADING + 3) + "," + std::to_string(WHOLE) + "," +
        std::to_string(BROKEN));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const fx_points at = points_at(r.output, 2 * WHOLE - 23);
    ASSERT_TRUE(at.seen) << r.output;
    ASSERT_EQ(points_at(r.output, 2 * FADING - 23).eye[1], 101.5) << "the core's own camera";
    auto shown = [&](double x, double y, double z) {
        const double p[3] = {x, y, z};
        const screen_point q = on_screen(p, at.eye, at.look, at.fov);
        return std::array<unsigned, 2>{unsigned(std::lround(q.x)), unsigned(std::lround(q.y))};
    };
    auto near = [](e2e::pixel p, int r8, int g8, int b8, int tol) {
        return std::abs(p.r - r8) <= tol && std::abs(p.g - g8) <= tol && std::abs(p.b - b8) <= tol;
    };
    // Two plates of the core's middle row, each sampled off its light
    // spokes: the one facing the eye and the one at x 4.5.
    struct plate {
        const char* what;
        double x, y, z;
        int red;
    } plates[] = {{"front", 0.5, 102.0, 4.5, 202}, {"right", 5.0, 102.0, 0.0, 234}};
    for (const plate& p : plates) {
        const auto xy = shown(p.x, p.y, p.z);
        const e2e::pixel whole = e2e::pixel_of(shots, WHOLE, xy[0], xy[1]);
        EXPECT_TRUE(near(whole, p.red, 120, 90, 6)) << p.what << " " << whole.r << " " << whole.g << " " << whole.b;
        const e2e::pixel broken = e2e::pixel_of(shots, BROKEN, xy[0], xy[1]);
        EXPECT_FALSE(near(broken, p.red, 120, 90, 20)) << p.what << " plate still in place";
    }
    // The beam's light: the pale (255, 230, 150) ring at the beam object's
    // place, over the stage's backdrop.
    ASSERT_EQ(at.beam.size(), 1u);
    const auto& b = at.beam[0];
    const auto light = shown(b[0] + 0.1, b[1] + 0.1, b[2]);
    const e2e::pixel lit = e2e::pixel_of(shots, WHOLE, light[0], light[1]);
    EXPECT_GE(lit.r, 200);
    EXPECT_GE(lit.g, 170);
    EXPECT_LE(lit.b, 190);
    // The beam (255, 120, 80) 2.6 to the right and 0.5 up: what it adds
    // to what lies behind it grows as 1 - 0.8^n, so from one frame to the
    // next (two updates) its gain shrinks to 0.8^2 = 0.64 of the last.
    const auto beam = shown(b[0] + 2.75, b[1] + 0.65, b[2]);
    int red[4];
    for (int k = 0; k < 4; ++k) red[k] = e2e::pixel_of(shots, FADING + k, beam[0], beam[1]).r;
    EXPECT_GT(red[1] - red[0], 10);
    for (int k = 1; k < 3; ++k)
        EXPECT_NEAR(double(red[k + 1] - red[k]) / double(red[k] - red[k - 1]), 0.64, 0.12) << k;
    EXPECT_GT(e2e::pixel_of(shots, WHOLE, beam[0], beam[1]).r, red[3]);
}
} // namespace
