// The story's first scene with its effects, headless from the title: steam
// and puffs from the prop and sparkles on the second character in a frame;
// the ring burst's stars made early in the scene; and five seconds after
// the scene has ended no record is left and no effect of the scene's kinds
// lives.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <cmath>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// The road to the story's first scene (as the story road's own test).
std::string fx_story_pads() {
    return e2e::road::to_the_selection_menu() + std::to_string(e2e::road::SELECT_DOWN_TICK) +
           " 0 down\n+2 0\n" + std::to_string(e2e::road::SELECT_START_TICK) + " 0 start\n+2 0\n";
}

constexpr int FX_SCENE_FRAME = 280;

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

TEST(StoryEffectsEndToEnd, TheFirstSceneShowsItsEffectsAndLeavesNoneBehind) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), fx_story_pads());
    const std::string shots = dir.path().string() + "/shots";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --trace-scene-fx "
        "--frames 600 --input " + script + " --shots " + shots + " --shot-frames " +
        std::to_string(FX_SCENE_FRAME));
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
    // Most at once in the second scene: puffs, steam, sparkles, the glows
    // under each ape, the orbit trail, foot trails, storm smoke and the gun
    // (the ring burst has ended by then).
    EXPECT_EQ(most_records, 9);
    EXPECT_GT(most_effects, 100);
    EXPECT_EQ(after.records, 0) << "five seconds after the scene";
    EXPECT_EQ(after.effects, 0) << "five seconds after the scene";
}

} // namespace
