// The two model kinds the demo disc's plain models leave out, drawn through
// the whole path and read back from the GS: a multi-matrix model, whose
// meshes each give their vertices' matrix slot one of the model's matrices,
// and a mirrored surface, whose texture coordinates come from its normals
// as the view sees them.
#include "gma/gma_writer.h"
#include "render/model_fixture.h"
#include "stage/stage_features.h"
#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

constexpr f32 PI = 3.14159265f;

// A bar 4 long and 1 high facing +z, in two meshes of one joint each: the
// upper half (x 0..2 from its joint) and the outer half (x 0..2 from the
// elbow). Each mesh gives matrix slot 1 its own joint's matrix; the upper
// half's mesh carries its list again in an extension block, which the draw
// steps over to find the outer half.
gma_model jointed_bar() {
    gma_model bar{.name = "arm", .flags = 0x04, .centre = {-1, 0, 0}, .radius = 2.1f};
    bar.box = {-3.0f, -0.5f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f};
    const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bar.matrices = {identity, identity};
    bar.matrix_ids = {0, 255, 255, 255, 255, 255, 255, 255};
    constexpr u32 mask = 0x2601;
    for (u8 joint : {0, 1}) {
        std::vector<gma_vertex> strip;
        for (f32 x : {0.0f, 2.0f})
            for (f32 y : {0.5f, -0.5f})
                strip.push_back({.position = {x, y, 0}, .matrix_slot = 1});
        gma_mesh mesh{.flags = 0,
                      .colour = {0, 200, 255},
                      .ambient = {0, 200, 255},
                      .layer_count = 0,
                      .attr_mask = mask,
                      .list0 = gma_display_list(mask, {strip})};
        mesh.matrix_ids[0] = joint;
        if (joint == 0) mesh.ext0 = mesh.list0;
        bar.layer1.push_back(mesh);
    }
    return bar;
}

class ModelKindsDraw : public ModelTest {
  protected:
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
    static std::array<int, 3> channels(u32 c) {
        return {int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff)};
    }
};

// The elbow's matrix turns the outer half about y at the elbow; the upper
// half keeps its own. Where each half lands is worked out by hand.
TEST_F(ModelKindsDraw, AMultiMatrixBarBendsWhereItsSecondMatrixTurnsIt) {
    model_fixture::files["arm.gma"] = gma_build({jointed_bar()});
    gcmf_model* arm = load("arm.gma", "")->entries[0].model;
    ASSERT_NE(arm, nullptr);
    auto* bones = static_cast<mtx*>(OSAllocFromHeap(0, 2 * sizeof(mtx)));
    for (f32 degrees : {0.0f, 60.0f}) {
        SCOPED_TRACE(degrees);
        const f32 s = std::sin(degrees * PI / 180), c = std::cos(degrees * PI / 180);
        mtx_a_push();
        mtx_a_identity();
        mtx_a_translate(-3, 0, 0);
        mtx_a_to_mtx(&bones[0]);
        mtx_a_identity();
        mtx_a_translate(-1, 0, 0);
        mtx_a_rotate_y_sc(s, c);
        mtx_a_to_mtx(&bones[1]);
        mtx_a_pop();
        begin_frame();
        qedisp_set_mesh_matrices(arm, bones);
        mtx_a_push();
        mtx_a_translate(1, 0, -6);
        load_matrix();
        model_draw(arm);
        mtx_a_pop();
        end_frame();
        gs_image img = drawn_frame();

        // The elbow at view (0, 0, -6); a point u along the outer half at
        // (u c, y, -6 - u s).
        const u32 mid_y = view_pixel(0, 0, -6)[1];
        auto [first, last] = lit_run(img, true, mid_y);
        EXPECT_NEAR(first, f32(view_pixel(-2, 0, -6)[0]), 1.5f);
        EXPECT_NEAR(last, f32(view_pixel(2 * c, 0, -6 - 2 * s)[0]), 1.5f);
        const auto top = view_pixel(1.5f * c, 0.5f, -6 - 1.5f * s);
        const auto bottom = view_pixel(1.5f * c, -0.5f, -6 - 1.5f * s);
        auto [run_top, run_bottom] = lit_run(img, false, top[0]);
        EXPECT_NEAR(run_top, f32(top[1]), 1.5f);
        EXPECT_NEAR(run_bottom, f32(bottom[1]), 1.5f);
        // The outer half's normal turns with it: lit by the camera's light
        // at cos(angle), as the material colour x (ambient 63.75 + 192 x
        // facing) / 255.
        const auto o = view_pixel(1.5f * c, 0, -6 - 1.5f * s);
        const std::array<int, 3> got = channels(rgb(img, o[0], o[1]));
        const f32 k = (63.75f + 192.0f * c) / 255.0f;
        EXPECT_NEAR(got[1], 200 * k, 2);
        EXPECT_NEAR(got[2], 255 * k, 2);
        if (degrees > 0) check_half_frame_golden(img, "multi_matrix_bent_60");
    }
}

// A writer runs without the emulation's start, whose strip sign a recorded
// list keeps: a square of one strip written so (the signs as a fresh process
// has them) shows both its triangles, the second wound the other way round
// as a strip's every other triangle is.
TEST_F(ModelKindsDraw, AStripWrittenBeforeTheEmulationStartsDrawsEveryTriangle) {
    gma_model square{.name = "square", .flags = 0, .centre = {0, 0, 0}, .radius = 1.5f};
    square.box = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    constexpr u32 mask = 0x600;
    std::vector<gma_vertex> strip;
    for (f32 x : {-1.0f, 1.0f})
        for (f32 y : {1.0f, -1.0f})
            strip.push_back({.position = {x, y, 0}});
    std::fill_n(gx_prim_sign_strip, 4, 0.0f);
    std::fill_n(gx_prim_sign_other, 4, 0.0f);
    square.layer1 = {gma_mesh{.flags = 0,
                              .colour = {255, 255, 255},
                              .ambient = {255, 255, 255},
                              .layer_count = 0,
                              .attr_mask = mask,
                              .list0 = gma_display_list(mask, {strip})}};
    gx_prim_signs_init();
    model_fixture::files["square.gma"] = gma_build({square});
    gcmf_model* m = load("square.gma", "")->entries[0].model;
    ASSERT_NE(m, nullptr);
    begin_frame();
    mtx_a_push();
    mtx_a_translate(0, 0, -5);
    load_matrix();
    model_draw(m);
    mtx_a_pop();
    end_frame();
    gs_image img = drawn_frame();
    // The first triangle holds the upper left corner, the second the lower
    // right one.
    EXPECT_NE(view_rgb(img, -0.7f, 0.7f, -5), 0u);
    EXPECT_NE(view_rgb(img, 0.7f, -0.7f, -5), 0u);
}

// The features floor's metal cylinder, tilted towards the camera by two
// angles: its top and its front each show the part of the mirror picture
// their normal faces as the view sees it (straight up reads the picture's
// top row, straight at the camera its middle), so the same face shows other
// colours as the view turns.
TEST_F(ModelKindsDraw, TheMetalCylinderMirrorsWhatItsFacesFaceAsTheViewTurns) {
    const stage_course_floor floor = stage_course_make(STAGE_FEATURES_FLOOR_ID);
    std::vector<gma_model> models;
    stage_features_models(floor, &models);
    const auto it = std::find_if(models.begin(), models.end(), [](const gma_model& m) {
        return m.name == "st907_cylinder";
    });
    ASSERT_NE(it, models.end());
    gma_model cylinder = *it;
    model_fixture::files["st.gma"] = gma_build({cylinder});
    model_fixture::files["st.tpl"] = tpl_build(stage_features_pictures(floor));
    gcmf_model* m = load("st.gma", "st.tpl")->entries[0].model;
    ASSERT_NE(m, nullptr);
    // The model's middle, in model space, and its radius and half height.
    const f32 cy = cylinder.centre[1], r = 0.7f, h = 0.8f;

    auto expect_mirror = [&](const gs_image& img, f32 x, f32 y, f32 z, f32 v, const char* what) {
        const std::array<int, 3> want = channels(stage_features_mirror_texel(0.5f, v));
        const std::array<int, 3> got = channels(view_rgb(img, x, y, z));
        for (u32 k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], want[k], 6) << what << " channel " << k << " v " << v;
        return got;
    };
    std::array<int, 3> tops[2], fronts[2];
    const f32 tilts[2] = {20.0f, 50.0f};
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(tilts[i]);
        const f32 s = std::sin(tilts[i] * PI / 180), c = std::cos(tilts[i] * PI / 180);
        begin_frame();
        mtx_a_push();
        mtx_a_translate(0, 0, -5);
        // Tilting about x takes the model's y axis to (0, c, s): the top
        // turns towards the camera.
        mtx_a_rotate_x_sc(s, c);
        mtx_a_translate(0, -cy, 0);
        load_matrix();
        model_draw(m);
        mtx_a_pop();
        end_frame();
        gs_image img = drawn_frame();
        // Top: normal (0, c, s) in the view, at its middle. Front: normal
        // (0, -s, c), at mid height.
        tops[i] = expect_mirror(img, 0, h * c, -5 + h * s, 0.5f - 0.5f * c, "top");
        fronts[i] = expect_mirror(img, 0, -r * s, -5 + r * c, 0.5f + 0.5f * s, "front");
        check_half_frame_golden(img, i == 0 ? "mirror_cylinder_20" : "mirror_cylinder_50");
    }
    // Both faces show other colours from the other view.
    EXPECT_GT(std::abs(tops[0][0] - tops[1][0]), 30);
    EXPECT_GT(std::abs(fronts[0][0] - fronts[1][0]), 15);
}

} // namespace
