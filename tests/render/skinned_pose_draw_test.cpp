// A two-bone skinned bar posed by a clip and drawn lit through the whole path:
// joint tree and clip from the motion writers, the pose's world matrices
// handed to the model display as its skinning matrices, the frame read back
// from the GS. Where the bent half lands and how bright it is are worked out
// by hand from the joint angle, the camera and the light.
#include "ball/motion_table.h"
#include "ball/pose.h"
#include "gma/gma_writer.h"
#include "motion/motion_writer.h"
#include "render/model_fixture.h"

#include <cmath>

namespace {

constexpr f32 PI = 3.14159265f;
constexpr u32 RY = 4; // rotation y curve

// The bar, 4 long and 1 high, facing +z, from x = -3 to 1 in the model. The
// upper joint sits at its left end, the elbow 2 further along (x = -1), so
// the elbow does not turn about the model's origin. Influences hold each
// vertex as its joint sees it; the elbow pair is shared half and half.
std::vector<u8> bar_gma() {
    gma_model bar{.name = "arm", .flags = 0x18, .centre = {-1, 0, 0}, .radius = 2.1f};
    bar.box = {-3.0f, -0.5f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f};
    const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bar.matrices = {identity, identity};
    std::vector<u32> strip;
    for (u32 i = 0; i < 5; ++i) {
        f32 x = -3.0f + f32(i);
        for (f32 y : {0.5f, -0.5f}) {
            std::vector<gma_influence> in;
            if (x <= -1)
                in.push_back({.position = {x + 3, y, 0}, .matrix = 0, .weight = x < -1 ? 1 : 0.5f});
            if (x >= -1)
                in.push_back({.position = {x + 1, y, 0}, .matrix = 1, .weight = x > -1 ? 1 : 0.5f});
            strip.push_back(u32(bar.effective.vertices.size()));
            bar.effective.vertices.push_back({.position = {x, y, 0}});
            bar.effective.influences.push_back(in);
        }
    }
    bar.layer1 = {gma_mesh{.flags = 0,
                           .colour = {0, 200, 255},
                           .ambient = {0, 200, 255},
                           .layer_count = 0,
                           .attr_mask = 0x600,
                           .strips0 = {strip}}};
    bar.effective.skin_data = {0xff, 0xff, 0, 0};
    return gma_build({bar});
}

// Where a view-space point lands on the 640 x 448 screen (45-degree camera).
std::pair<f32, f32> screen_of(f32 x, f32 y, f32 z) {
    f32 c = 1.0f / std::tan(22.5f * PI / 180.0f);
    f32 aspect = 640.0f / 448.0f;
    return {320.0f + 320.0f * c / aspect * x / -z, 224.0f - 224.0f * c * y / -z};
}

class SkinnedPoseDraw : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["arm.gma"] = bar_gma();
        arm = load("arm.gma", "")->entries[0].model;

        // Upper joint at the bar's left end; the elbow 2 along it, turning
        // about y from 0 to 90 degrees over frames 0-9 of the clip "bend".
        skl_joint upper{"upper"};
        upper.offset = {-3, 0, 0};
        skl_joint elbow{"elbow", 0};
        elbow.offset = {2, 0, 0};
        std::vector<u8> skl = skl_build({upper, elbow});
        u8* tree = image(skl);
        joint_tree_check("arm.skl", tree, u32(skl.size()));
        mta_joint bend;
        bend.curves[RY] = {{1, 0, 0.0f}, {1, 9, 90.0f}};
        std::vector<u8> mta = mta_build({{"bend", 12, {mta_joint{}, bend}}});
        motion_table* clips =
            motion_table_load("arm.mta", image(mta), u32(mta.size()), MOTION_TABLE_CLIPS);
        arm_pose = static_cast<pose*>(OSAllocFromHeap(0, pose_block_size(2)));
        pose_create(arm_pose, pose_block_joints(arm_pose), tree);
        pose_set_table(arm_pose, clips);
        pose_set_motion(arm_pose, nullptr, 0);
        bones = static_cast<mtx*>(OSAllocFromHeap(0, 2 * sizeof(mtx)));
    }

    u8* image(const std::vector<u8>& bytes) {
        auto* p = static_cast<u8*>(OSAllocFromHeap(0, u32(bytes.size()) + 32));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    // Poses the arm at `frame` and draws it with the model 1 unit right of
    // and 6 in front of the camera: the elbow at view (0, 0, -6).
    gs_image draw_at(f32 frame) {
        arm_pose->track[0].frame = frame;
        pose_update(arm_pose);
        const s8 list[] = {0, 1, -1};
        pose_skin_matrices(arm_pose, list, bones);
        begin_frame();
        qedisp_set_mesh_matrices(arm, bones);
        mtx_a_push();
        mtx_a_translate(1, 0, -6);
        load_matrix();
        model_draw(arm);
        mtx_a_pop();
        end_frame();
        return drawn_frame();
    }

    // First and last lit pixel along a row or a column, or (-1, -1).
    static std::pair<int, int> lit_run(const gs_image& img, bool row, u32 at) {
        int first = -1, last = -1;
        for (u32 i = 0; i < (row ? 640u : 448u); ++i) {
            u32 c = row ? rgb(img, i, at) : rgb(img, at, i);
            if (c == 0) continue;
            if (first < 0) first = int(i);
            last = int(i);
        }
        return {first, last};
    }

    gcmf_model* arm = nullptr;
    pose* arm_pose = nullptr;
    mtx* bones = nullptr; // in console memory: the display keeps 32-bit pointers
};

TEST_F(SkinnedPoseDraw, TheElbowsClipBendsTheOuterHalfAwayAndShadesItByItsTurn) {
    struct bend_case {
        f32 frame;
        f32 degrees; // the clip's ramp at that frame
        const char* golden;
    };
    const bend_case cases[] = {{3, 30, "arm_bent_30"}, {6, 60, "arm_bent_60"}};
    for (const bend_case& bc : cases) {
        SCOPED_TRACE(bc.golden);
        gs_image img = draw_at(bc.frame);
        f32 s = std::sin(bc.degrees * PI / 180), c = std::cos(bc.degrees * PI / 180);
        // Turning about y takes the elbow's x axis to (c, 0, -s): a point u
        // along the outer half lies at view (u c, y, -6 - u s).
        auto outer = [&](f32 u, f32 y) { return screen_of(u * c, y, -6 - u * s); };

        // Along the middle row: the upper half from its unmoved left end,
        // the outer half to its far end, foreshortened.
        auto [left_end, mid_y] = screen_of(-2, 0, -6);
        f32 far_end = outer(2, 0).first;
        auto [first, last] = lit_run(img, true, u32(mid_y));
        EXPECT_NEAR(first, left_end, 1.5f);
        EXPECT_NEAR(last, far_end, 1.5f);

        // Across the outer half, 1.5 along: its top and bottom edges there.
        auto [col, top] = outer(1.5f, 0.5f);
        f32 bottom = outer(1.5f, -0.5f).second;
        auto [run_top, run_bottom] = lit_run(img, false, u32(col));
        EXPECT_NEAR(run_top, top, 1.5f);
        EXPECT_NEAR(run_bottom, bottom, 1.5f);

        // Shading: the upper half faces light 0 head-on; the outer half's
        // normal, turned with it, meets the light at cos(angle). Each channel
        // is the material colour x (ambient 63.75 + 192 x facing) / 255.
        auto shade = [](f32 facing) {
            f32 k = (63.75f + 192.0f * facing) / 255.0f;
            return std::array<int, 3>{0, int(200 * k), int(255 * k)};
        };
        auto channels = [&](u32 x, u32 y) {
            u32 v = rgb(img, x, y);
            return std::array<int, 3>{int(v & 0xff), int(v >> 8 & 0xff), int(v >> 16 & 0xff)};
        };
        auto [ux, uy] = screen_of(-1.5f, 0, -6);
        EXPECT_EQ(channels(u32(ux), u32(uy)), shade(1));
        auto [ox, oy] = outer(1.5f, 0);
        std::array<int, 3> got = channels(u32(ox), u32(oy)), want = shade(c);
        for (u32 k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 2) << "channel " << k;

        check_half_frame_golden(img, bc.golden);
    }
}

} // namespace
