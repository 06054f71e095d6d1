// The dot board: the five faces' lists (every cell counted, the board centred
// on the origin), which live dots are drawn, a steady type that never
// flickers, and the growth and shrink of a dot with its age.
#include "party/bt_dotboard.h"

#include "core/math/math_mtx.h"
#include "render/model_disp.h"
#include "support/gx_test_state.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<f32> bt_dot_drawn_scales;

class BtDotboard : public ::testing::Test {
  protected:
    void SetUp() override {
        gx_test_state_640x448();
        mtx_lib_init();
        bt_dotboard_init();
        bt_dot_drawn_scales.clear();
        saved_ = bt_dot_model_draw;
        bt_dot_model_draw = [](gcmf_model*) { bt_dot_drawn_scales.push_back(mtx_a[0][0]); };
    }
    void TearDown() override { bt_dot_model_draw = saved_; }
    static void light(s32 slot, s16 age, s8 type) {
        bt_dots[slot].age = age;
        bt_dots[slot].colour_type = type;
    }
    void (*saved_)(gcmf_model*) = nullptr;
};

TEST_F(BtDotboard, TheFacesFillTheirLists) {
    const u32 counts[BT_DOT_PICTURES] = {510, 527, 450, 635, 85};
    for (s32 p = 0; p < BT_DOT_PICTURES; ++p) {
        EXPECT_EQ(bt_dot_patterns[p].count, counts[p]) << p;
        for (s32 r = 0; r < BT_DOT_ROWS; ++r) {
            EXPECT_EQ(bt_dot_pictures[p][r][BT_DOT_COLUMNS], '\0');
            for (s32 c = 0; c < BT_DOT_COLUMNS; ++c) {
                if (bt_dot_pictures[p][r][c] == '0') {
                    EXPECT_EQ((r + c) % 2, 0) << "face " << p << " row " << r << " column " << c;
                }
            }
        }
    }
    // The first dot of a face is its top row's leftmost, one unit per cell.
    const bt_dot_list& l = bt_dot_patterns[3];
    for (s32 r = 0; r < BT_DOT_ROWS; ++r)
        for (s32 c = 0; c < BT_DOT_COLUMNS; ++c)
            if (bt_dot_pictures[3][r][c] == '0') {
                EXPECT_EQ(l.x[0], f32(c) - 31.5f);
                EXPECT_EQ(l.y[0], 19.5f - f32(r));
                return;
            }
}

TEST_F(BtDotboard, OnlyCountedLiveDotsAreDrawnAndTheSteadyTypeNeverFlickers) {
    light(0, 100, 6);
    light(5, 100, 6);
    light(9, 100, 6);
    bt_dot_count = 0;
    bt_dotboard_draw();
    EXPECT_TRUE(bt_dot_drawn_scales.empty());
    bt_dot_count = 2; // the walk stops after two live records
    bt_dotboard_draw();
    EXPECT_EQ(bt_dot_drawn_scales.size(), 2u);

    bt_dotboard_init();
    for (s32 i = 0; i < 100; ++i)
        light(i, 1, 6);
    bt_dot_count = 100;
    bt_dot_drawn_scales.clear();
    bt_dotboard_draw();
    EXPECT_EQ(bt_dot_drawn_scales.size(), 100u) << "young steady dots all show";

    // Young dots of other types blink: some frames leave them out.
    for (s32 i = 0; i < 100; ++i)
        light(i, 1, 2);
    bt_dot_drawn_scales.clear();
    bt_dotboard_draw();
    EXPECT_LT(bt_dot_drawn_scales.size(), 100u);
}

TEST_F(BtDotboard, ADotGrowsHoldsAndShrinks) {
    const struct {
        s16 age;
        f32 scale;
    } cases[] = {{1, 0.1f / 60}, {30, 0.05f}, {59, 0.1f * 59 / 60}, {60, 0.1f}, {75, 0.1f},
                 {90, 0.1f},     {105, 0.05f}, {119, 0.1f / 30},    {120, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(bt_dot_scale(c.age), c.scale) << c.age;
        bt_dotboard_init();
        light(0, c.age, 6);
        bt_dot_count = 1;
        bt_dot_drawn_scales.clear();
        bt_dotboard_draw();
        ASSERT_EQ(bt_dot_drawn_scales.size(), 1u);
        EXPECT_NEAR(bt_dot_drawn_scales[0], c.scale, 1e-6f) << c.age;
    }
    // The colour fades from start to end by the square of the age.
    bt_dotboard_init();
    light(0, 60, 4);
    bt_dot_count = 1;
    bt_dot_drawn_scales.clear();
    for (s32 i = 0; i < 20 && bt_dot_drawn_scales.empty(); ++i)
        bt_dotboard_draw();
    EXPECT_FLOAT_EQ(model_disp.colour[0], 0.25f);
    EXPECT_FLOAT_EQ(model_disp.colour[1], 0.75f);
}

} // namespace
