// The baseball and tennis stand-ins' own bookkeeping of the face board: a
// seeded run of lights and ageing keeps the live count equal to the records
// in use, never lets a dot outlive its 120 ticks, and lights as many dots as
// the face has while the pool has room; without the main loop a game is
// over before it begins and asks for the launcher's menu.
#include "core/mode/mode.h"
#include "frontend/mini_mode.h"
#include "modules/shell/bt_standin.h"
#include "party/bt_dotboard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

s32 live_dots() {
    s32 n = 0;
    for (const bt_dot& d : bt_dots) {
        EXPECT_GE(d.age, 0);
        EXPECT_LT(d.age, BT_DOT_LIFE);
        if (d.age > 0) ++n;
    }
    return n;
}

TEST(BtStandinDots, SeededLightsAndAgeingKeepTheCountAndTheLifeRight) {
    bt_dotboard_init();
    std::mt19937 rng(74);
    for (s32 step = 0; step < 3000; ++step) {
        const s32 before = live_dots();
        if (rng() % 8 == 0) {
            const s32 picture = s32(rng() % (BT_DOT_PICTURES + 1)) - (rng() % 16 == 0 ? 3 : 0);
            bt_standin_dots_light(picture, s8(rng() % BT_DOT_COLOUR_TYPES));
            const s32 expect =
                picture >= 0 && picture < BT_DOT_PICTURES
                    ? std::min(before + s32(bt_dot_patterns[picture].count), BT_DOT_POOL)
                    : before;
            ASSERT_EQ(live_dots(), expect) << step;
        } else {
            bt_standin_dots_age();
        }
        ASSERT_EQ(bt_dot_count, live_dots()) << step;
    }
    // Left alone, everything lit goes out within a life.
    for (s32 t = 0; t < BT_DOT_LIFE; ++t)
        bt_standin_dots_age();
    EXPECT_EQ(bt_dot_count, 0);
    EXPECT_EQ(live_dots(), 0);
}

TEST(BtStandinDots, AFaceLightsFromItsListAtAgeOne) {
    bt_dotboard_init();
    bt_standin_dots_light(3, 6);
    ASSERT_EQ(bt_dot_count, 635);
    for (s32 i = 0; i < 635; ++i) {
        EXPECT_EQ(bt_dots[i].age, 1);
        EXPECT_EQ(bt_dots[i].colour_type, 6);
    }
    EXPECT_EQ(bt_dots[635].age, 0);
}

TEST(BtStandinGame, WithoutTheMainLoopTheGameIsOverAtOnce) {
    const mini_frame_fn saved = mini_frame_runner;
    mini_frame_runner = nullptr;
    main_mode = MD_MINI;
    sub_mode_request = SMD_REQUEST_NONE;
    bt_standin_desc d{};
    d.title = "TEST";
    EXPECT_EQ(bt_standin_prolog(&d), 0);
    EXPECT_EQ(sub_mode_request, SMD_MINI_SELECT_INIT);
    EXPECT_EQ(bt_standin_state().frames, 0);
    EXPECT_EQ(mini_draw_hook, nullptr);
    sub_mode_request = SMD_REQUEST_NONE;
    main_mode = 0;
    mini_frame_runner = saved;
}

} // namespace
