// Models from the TPL and GMA writers drawn through the whole path (display
// state, model display library, packets, VU1, GS) and checked against what
// they must look like: where a known mesh at a known matrix lands on the
// screen, the colours its material gives, what skinning does to vertices.
#include "gma/gma_writer.h"
#include "ball/camera.h"
#include "render/model_fixture.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/world_draw.h"
#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

const texture_object* white_layer_texture = nullptr;

constexpr u32 RED = 0x800000ff, GREEN = 0x8000ff00, BLUE = 0x80ff0000, WHITE = 0x80ffffff;

// An 8 x 8 texture in four quadrants: red, green (top), blue, white (bottom).
std::vector<u8> quadrant_tpl() {
    tpl_image img{.format = 6, .width = 8, .height = 8};
    std::vector<u32> texels(64);
    for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < 8; ++x)
            texels[y * 8 + x] = y < 4 ? (x < 4 ? RED : GREEN) : (x < 4 ? BLUE : WHITE);
    }
    img.levels = {texels};
    return tpl_build({img});
}

// The cube with nearest filtering, so that each quadrant keeps its colour.
std::vector<u8> cube_gma() {
    gma_model cube = gma_make_cube("cube");
    cube.textures[0].flags = 0x800;
    return gma_build({cube});
}

// A bar from x = -2 to 2, 1 high, facing +z: a strip of ten vertices. Bone 0
// moves the left half, bone 1 the right half, the middle pair half each.
std::vector<u8> skinned_bar_gma() {
    gma_model bar{.name = "bar", .flags = 0x18, .radius = 2.1f};
    bar.box = {-2.0f, -0.5f, 0.0f, 0.0f, 2.0f, 0.5f, 0.0f, 0.0f};
    const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bar.matrices = {identity, identity};
    std::vector<u32> strip;
    for (u32 i = 0; i < 5; ++i) {
        f32 x = -2.0f + f32(i);
        for (f32 y : {0.5f, -0.5f}) {
            gma_vertex v{.position = {x, y, 0}};
            std::vector<gma_influence> in;
            if (x <= 0)
                in.push_back({.position = {x, y, 0}, .matrix = 0, .weight = x < 0 ? 1 : 0.5f});
            if (x >= 0)
                in.push_back({.position = {x, y, 0}, .matrix = 1, .weight = x > 0 ? 1 : 0.5f});
            strip.push_back(u32(bar.effective.vertices.size()));
            bar.effective.vertices.push_back(v);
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

// Row-vector rotation about z by a quarter turn, about the origin.
mtx quarter_turn_z() {
    mtx m;
    mtx_identity(&m);
    m[0][0] = 0;
    m[0][1] = 1;
    m[1][0] = -1;
    m[1][1] = 0;
    return m;
}

// Where a view-space point lands on the 640 x 448 screen.
std::pair<f32, f32> screen_of(f32 x, f32 y, f32 z) {
    f32 c = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    f32 aspect = 640.0f / 448.0f;
    return {320.0f + 320.0f * c / aspect * x / -z, 224.0f - 224.0f * c * y / -z};
}

class ModelDraw : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["cube.tpl"] = quadrant_tpl();
        model_fixture::files["cube.gma"] = cube_gma();
        model_fixture::files["bar.gma"] = skinned_bar_gma();
    }
    gcmf_model* cube() {
        if (!cube_set) cube_set = load("cube.gma", "cube.tpl");
        return cube_set->entries[0].model;
    }
    gcmf_model* bar() {
        if (!bar_set) bar_set = load("bar.gma", "");
        return bar_set->entries[0].model;
    }
    // The cube unturned 5 units in front of the camera, the bar with its
    // right half turned up 6 units in front.
    void draw_front_cube() {
        mtx_a_push();
        mtx_a_translate(0, 0, -5);
        load_matrix();
        model_draw(cube());
        mtx_a_pop();
    }
    void draw_bent_bar(f32 x, f32 y) {
        static mtx bones[2];
        mtx_identity(&bones[0]);
        bones[1] = quarter_turn_z();
        qedisp_set_model_matrices(bar(), bones);
        mtx_a_push();
        mtx_a_translate(x, y, -6);
        load_matrix();
        model_draw(bar());
        mtx_a_pop();
    }

    gma_model_set* cube_set = nullptr;
    gma_model_set* bar_set = nullptr;
};

TEST_F(ModelDraw, FrontFaceOfATexturedCubeCoversItsProjectedSquareInTheTexturesColours) {
    begin_frame();
    draw_front_cube();
    end_frame();
    gs_image img = drawn_frame();
    // The front face at z = -4 spans x and y in [-1, 1].
    auto [left, top] = screen_of(-1, 1, -4);
    auto [right, bottom] = screen_of(1, -1, -4);
    ASSERT_NEAR(left, 184.8f, 0.1f);
    ASSERT_NEAR(top, 88.8f, 0.1f);
    // Lit head-on by light 0 (192) over the ambient (255 x 0.25), the
    // material colour of 128 shows the texture unchanged.
    const u32 red = 0x0000ff, green = 0x00ff00, blue = 0xff0000, white = 0xffffff;
    EXPECT_EQ(rgb(img, u32(left) + 3, u32(top) + 3), red);
    EXPECT_EQ(rgb(img, u32(right) - 3, u32(top) + 3), green);
    EXPECT_EQ(rgb(img, u32(left) + 3, u32(bottom) - 3), blue);
    EXPECT_EQ(rgb(img, u32(right) - 3, u32(bottom) - 3), white);
    EXPECT_EQ(rgb(img, u32(left) - 3, 224), 0u);
    EXPECT_EQ(rgb(img, u32(right) + 3, 224), 0u);
    EXPECT_EQ(rgb(img, 320, u32(top) - 3), 0u);
    EXPECT_EQ(rgb(img, 320, u32(bottom) + 3), 0u);
    u32 covered = 0;
    for (u32 y = 0; y < 448; ++y) {
        for (u32 x = 0; x < 640; ++x)
            covered += rgb(img, x, y) != 0;
    }
    f32 side = right - left;
    EXPECT_NEAR(f32(covered), side * side, 2 * 4 * side);
}

TEST_F(ModelDraw, MaterialColourAndDisplayAlphaOfAnUntexturedLitMesh) {
    // The bar unbent: its mesh colour (0, 200, 255), lit head-on.
    static mtx bones[2];
    mtx_identity(&bones[0]);
    mtx_identity(&bones[1]);
    begin_frame();
    qedisp_set_model_matrices(bar(), bones);
    mtx_a_translate(0, 0, -6);
    load_matrix();
    model_draw(bar());
    end_frame();
    gs_image img = drawn_frame();
    auto [x, y] = screen_of(-1.5f, 0, -6);
    // colour x (63.75 + 192) / 255, truncated: (0, 200, 255).
    EXPECT_EQ(rgb(img, u32(x), u32(y)), 0xffc800u);
}

TEST_F(ModelDraw, SkinningMovesTheBarsRightHalfWithItsBone) {
    begin_frame();
    draw_bent_bar(0, 0);
    end_frame();
    gs_image img = drawn_frame();
    // The left half stays; the right half, turned a quarter about the
    // origin, now stands from y = 0 to 2 between x = -0.5 and 0.5.
    auto [lx, ly] = screen_of(-1.5f, 0, -6);
    auto [ux, uy] = screen_of(0, 1.5f, -6);
    auto [rx, ry] = screen_of(1.5f, 0, -6);
    EXPECT_NE(rgb(img, u32(lx), u32(ly)), 0u);
    EXPECT_NE(rgb(img, u32(ux), u32(uy)), 0u);
    EXPECT_EQ(rgb(img, u32(rx), u32(ry)), 0u);
}

// A turned, lit textured cube and the bent bar, the frame halved to 320 x 224.
TEST_F(ModelDraw, TurnedCubeAndSkinnedBarMatchTheGolden) {
    begin_frame();
    mtx_a_push();
    mtx_a_translate(-1.2f, 0.3f, -6);
    mtx_a_rotate_y(0x1555);
    mtx_a_rotate_x(0x0e00);
    load_matrix();
    model_draw(cube());
    mtx_a_pop();
    draw_bent_bar(1.8f, -1.0f);
    end_frame();
    gs_image img = drawn_frame();

    // The cube covers its centre; the bar keeps its left half level and its
    // right half stands up from the bend, leaving the level place empty.
    auto [cx, cy] = screen_of(-1.2f, 0.3f, -6);
    auto [lx, ly] = screen_of(0.3f, -1.0f, -6);
    auto [ux, uy] = screen_of(1.8f, 0.5f, -6);
    auto [rx, ry] = screen_of(3.3f, -1.0f, -6);
    EXPECT_NE(rgb(img, u32(cx), u32(cy)), 0u);
    EXPECT_NE(rgb(img, u32(lx), u32(ly)), 0u);
    EXPECT_NE(rgb(img, u32(ux), u32(uy)), 0u);
    EXPECT_EQ(rgb(img, u32(rx), u32(ry)), 0u);
    EXPECT_EQ(rgb(img, 4, 4), 0u);
    EXPECT_EQ(rgb(img, 635, 443), 0u);
    check_half_frame_golden(img, "cube_and_bar");
}

} // namespace

namespace {

// The world draw's deferred glowing models, drawn by the bar's material:
// below the fade start a queued model is skipped, between start and end its
// colour fades in linearly with its projected size.
TEST_F(ModelDraw, DeferredModelsFadeInWithTheirProjectedSize) {
    static mtx bones[2];
    mtx_identity(&bones[0]);
    mtx_identity(&bones[1]);
    camera& cam = camera_pool[0];
    mtx_identity(&cam.view);
    cam.tan_half_fov = std::tan(22.5f * 3.14159265f / 180.0f);
    cam.viewport_h = 1.0f;
    camera_current = &cam;
    // Radius 2.1 at 6 units: 2.1 x 448 / (6 x tan 22.5) = 378.5 "pixels".
    const f32 size = 2.1f * 448.0f / (6.0f * cam.tan_half_fov);
    struct fade_case {
        f32 start, end;
        u32 expected; // the bar's (0, 200, 255) times the fade
    };
    const fade_case cases[] = {
        {size + 1.0f, size + 100.0f, 0x000000},
        {0.0f, 2.0f * size, 0x7f6400},
        {0.0f, 100.0f, 0xffc800},
    };
    for (const fade_case& c : cases) {
        begin_frame();
        qedisp_set_model_matrices(bar(), bones);
        draw_req_reset();
        draw_req d{};
        d.position = {0.0f, 0.0f, -6.0f};
        d.scale = {1.0f, 1.0f, 1.0f};
        d.fade_start = c.start;
        d.fade_end = c.end;
        d.mdl = bar();
        d.red = d.green = d.blue = 255;
        ASSERT_EQ(draw_req_add(&d), 1);
        draw_req_flush();
        end_frame();
        const gs_image img = drawn_frame();
        auto [x, y] = screen_of(-1.5f, 0, -6);
        const u32 got = rgb(img, u32(x), u32(y));
        for (u32 ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(f32(got >> (8 * ch) & 0xff), f32(c.expected >> (8 * ch) & 0xff), 3.0f)
                << std::hex << got << " for fade start " << c.start;
    }
    draw_req_reset();
    camera_current = nullptr;
}

} // namespace

namespace {

// A pre-lit strip facing the camera, 4 wide and 2 high, whose vertex colours
// run from `left` to `right`; textured with a plain texel, or untextured.
std::vector<u8> gradient_gma(std::array<u8, 4> left, std::array<u8, 4> right, u32 attr_mask) {
    std::vector<gma_vertex> strip;
    for (u32 i = 0; i < 5; ++i) {
        const f32 t = f32(i) / 4.0f;
        std::array<u8, 4> c;
        for (u32 k = 0; k < 4; ++k)
            c[k] = u8(std::lround(f32(left[k]) + t * (f32(right[k]) - f32(left[k]))));
        for (f32 y : {1.0f, -1.0f}) {
            gma_vertex v{.position = {-2.0f + 4.0f * t, y, 0}, .colour = c};
            v.uv[0] = {t, (1.0f - y) / 2.0f};
            strip.push_back(v);
        }
    }
    const bool textured = attr_mask & 0x2000;
    gma_model m{.name = "strip", .radius = 2.3f};
    m.box = {-2.0f, -1.0f, 0, 0, 2.0f, 1.0f, 0, 0};
    if (textured) m.textures = {gma_texture{.flags = 0x800, .tpl_index = 0}};
    // A mesh colour unlike the vertices': vertex colours alone must show.
    m.layer1 = {gma_mesh{.flags = 0x0b,
                         .colour = {10, 250, 90},
                         .layer_count = u8(textured ? 1 : 0),
                         .attr_mask = attr_mask,
                         .list0 = gma_display_list(attr_mask, {strip})}};
    return gma_build({m});
}

std::vector<u8> plain_tpl(u32 texel) {
    tpl_image img{.format = 6, .width = 8, .height = 8};
    img.levels = {std::vector<u32>(64, texel)};
    return tpl_build({img});
}

// Vertex colours reach the chip as the list carries them: untextured the
// colour itself, textured the texel times the colour with 0x80 as 1.0
// ((texel x colour) >> 7, at most 255), and alpha with 0x80 as opaque: the
// writer halves the description's alpha (255 opaque, 128 lets half of the
// black behind through) into that range. Checked at the strip's ends and
// its middle, where the interpolated colour is the mean of the ends'.
TEST_F(ModelDraw, VertexColoursOfAPreLitStripShowOnTheHardwaresScale) {
    struct strip_case {
        const char* what;
        u32 attr_mask;
        u32 texel; // ABGR, alpha 0x80 opaque
        std::array<u8, 4> left, right;
    };
    const strip_case cases[] = {
        {"untextured constant", 0xa00, 0, {200, 128, 64, 255}, {200, 128, 64, 255}},
        {"untextured gradient", 0xa00, 0, {0, 64, 250, 255}, {250, 64, 0, 255}},
        {"untextured half through", 0xa00, 0, {200, 128, 64, 128}, {200, 128, 64, 128}},
        {"textured constant", 0x2a00, 0x80ffffff, {100, 64, 32, 255}, {100, 64, 32, 255}},
        {"textured gradient", 0x2a00, 0x80c08040, {0, 128, 64, 255}, {128, 64, 0, 255}},
    };
    for (const strip_case& c : cases) {
        SCOPED_TRACE(c.what);
        model_fixture::files["strip.gma"] = gradient_gma(c.left, c.right, c.attr_mask);
        model_fixture::files["strip.tpl"] = plain_tpl(c.texel);
        gma_model_set* set = load("strip.gma", c.attr_mask & 0x2000 ? "strip.tpl" : "");
        ASSERT_NE(set, nullptr);
        begin_frame();
        mtx_a_translate(0, 0, -6);
        load_matrix();
        model_draw(set->entries[0].model);
        end_frame();
        const gs_image img = drawn_frame();
        // Sample a little inside the ends, where the colour is nearly the
        // end's, and the middle.
        const f32 xs[3] = {-1.9f, 0.0f, 1.9f};
        for (f32 x : xs) {
            const f32 t = (x + 2.0f) / 4.0f;
            const u32 got = view_rgb(img, x, 0, -6);
            for (u32 ch = 0; ch < 3; ++ch) {
                f32 colour = f32(c.left[ch]) + t * (f32(c.right[ch]) - f32(c.left[ch]));
                f32 want = colour;
                if (c.attr_mask & 0x2000) {
                    const f32 texel = f32(c.texel >> (8 * ch) & 0xff);
                    want = std::min(255.0f, texel * colour / 128.0f);
                }
                // The description's alpha (255 opaque) reaches the chip halved.
                want *= std::min(1.0f, f32((c.left[3] + 1) / 2) / 128.0f); // over black
                EXPECT_NEAR(f32(got >> (8 * ch) & 0xff), want, 3.0f)
                    << "channel " << ch << " at x " << x << ": 0x" << std::hex << got;
            }
        }
    }
}

} // namespace

namespace {

// A material hook that lays the cube's own texture once more over every
// material, from the vertex positions through a matrix that keeps every
// point on the middle of the white quadrant; on a repeat of the record it
// only advances the counts, as the cached layer hooks do.
u32 white_layer_setups = 0;
void white_layer_hook(void* record) {
    auto* r = static_cast<material_setup*>(record);
    if (r->fresh) {
        ++white_layer_setups;
        mtx onto_white{};
        onto_white[3][0] = 0.75f;
        onto_white[3][1] = 0.75f;
        onto_white[3][3] = 1.0f;
        GsTexBind(white_layer_texture);
        GXLoadTexMtxImm(&onto_white, r->matrix_ids);
        GsSetTexGenMtx(0, r->matrix_ids, 0, 0x7d);
        GXSetTevOrder(r->stages, r->coords, r->maps);
    }
    r->stages += 1;
    r->coords += 1;
    r->matrix_ids += 3;
    r->maps += 1;
}

} // namespace

// The installed material hook's layer is added over every mesh it reaches,
// drawn at once or queued, and only there: the textured face turns white
// in all four quadrants, the black around it stays black, and the draw
// after the hook is taken off shows the quadrants again.
TEST_F(ModelDraw, MaterialHookLayerIsAddedOverTheDrawnMeshOnly) {
    struct row {
        const char* name;
        void (*draw)(gcmf_model*);
    };
    const row rows[] = {{"at once", model_draw}, {"queued", model_draw_sorted}};
    auto [left, top] = screen_of(-1, 1, -4);
    auto [right, bottom] = screen_of(1, -1, -4);
    const u32 white = 0xffffff, red = 0x0000ff;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        white_layer_texture = cube()->texobjs.get();
        white_layer_setups = 0;
        begin_frame();
        model_disp_set_material_hook(white_layer_hook);
        mtx_a_push();
        mtx_a_translate(0, 0, -5);
        load_matrix();
        r.draw(cube());
        mtx_a_pop();
        model_disp_set_material_hook(nullptr);
        end_frame();
        gs_image img = drawn_frame();
        EXPECT_GE(white_layer_setups, 1u);
        EXPECT_EQ(rgb(img, u32(left) + 3, u32(top) + 3), white);
        EXPECT_EQ(rgb(img, u32(right) - 3, u32(top) + 3), white);
        EXPECT_EQ(rgb(img, u32(left) + 3, u32(bottom) - 3), white);
        EXPECT_EQ(rgb(img, u32(left) - 3, 224), 0u);
        EXPECT_EQ(rgb(img, 320, u32(bottom) + 3), 0u);

        begin_frame();
        draw_front_cube();
        end_frame();
        EXPECT_EQ(rgb(drawn_frame(), u32(left) + 3, u32(top) + 3), red);
    }
}

namespace {

// A plate written as the floors are: one strip of position and colour, its
// list given to both lists, list 0 drawn with front faces culled and list 1
// with back faces culled, so that either side shows once.
std::vector<u8> plate_gma(f32 y, std::array<u8, 4> colour) {
    std::vector<gma_vertex> strip;
    for (f32 z : {-6.0f, -3.0f})
        for (f32 x : {-1.0f, 1.0f})
            strip.push_back({.position = {x, y, z}, .colour = colour});
    gma_model m{.name = "plate", .centre = {0, y, -4.5f}, .radius = 2.0f};
    m.box = {-1.0f, y, -6.0f, 0, 1.0f, y, -3.0f, 0};
    const std::vector<u8> list = gma_display_list(0xa00, {strip});
    m.layer1 = {gma_mesh{
        .flags = 0x09, .layer_count = 0, .attr_mask = 0xa00, .list0 = list, .list1 = list}};
    return gma_build({m});
}

// A material hook that lays the cube's quadrants once over the plate from
// the vertex positions, as the water world's light lies over its floors:
// x from -1 to 1 across the picture, z from -6 to -3 down it.
void quadrant_layer_hook(void* record) {
    auto* r = static_cast<material_setup*>(record);
    if (r->fresh) {
        mtx spread{};
        spread[0][0] = 0.5f;
        spread[3][0] = 0.5f;
        spread[2][1] = 1.0f / 3.0f;
        spread[3][1] = 2.0f;
        spread[3][3] = 1.0f;
        GsTexBind(white_layer_texture);
        GXLoadTexMtxImm(&spread, r->matrix_ids);
        GsSetTexGenMtx(0, r->matrix_ids, 0, 0x7d);
        GXSetTevOrder(r->stages, r->coords, r->maps);
    }
    r->stages += 1;
    r->coords += 1;
    r->matrix_ids += 3;
    r->maps += 1;
}

} // namespace

// A layer generated from the positions of a mesh whose vertices carry no
// texture coordinates of their own shows its picture where the positions
// put it, added once over each face the mesh draws, seen from above (list 1
// draws the plate) and from below (list 0): each quadrant of the picture
// covers a quarter of the plate in the plate's colour plus the texel times
// it (0x80 is 1.0), and no pixel takes the layer twice.
TEST_F(ModelDraw, APositionLayerOverAMeshWithoutCoordinatesLaysItsPictureOnceOverEachFace) {
    const std::array<u8, 4> base = {40, 60, 80, 255};
    // Texel 0xff doubles the colour: the plate's colour plus twice it in the
    // texel's channels, plus nothing where the texel has none.
    auto lit = [&](bool r, bool g, bool b) {
        auto ch = [](u32 c, bool on) { return on ? std::min(255u, 3 * c - 1) : c; };
        return ch(base[0], r) | ch(base[1], g) << 8 | ch(base[2], b) << 16;
    };
    struct quadrant {
        const char* name;
        u32 colour;
    };
    const quadrant quadrants[] = {{"red", lit(true, false, false)},
                                  {"green", lit(false, true, false)},
                                  {"blue", lit(false, false, true)},
                                  {"white", lit(true, true, true)}};
    for (f32 y : {-1.0f, 1.0f}) {
        SCOPED_TRACE(y < 0 ? "from above" : "from below");
        model_fixture::files["plate.gma"] = plate_gma(y, base);
        gma_model_set* set = load("plate.gma", "");
        ASSERT_NE(set, nullptr);
        white_layer_texture = cube()->texobjs.get();
        begin_frame();
        model_disp_set_material_hook(quadrant_layer_hook);
        load_matrix();
        model_draw(set->entries[0].model);
        model_disp_set_material_hook(nullptr);
        end_frame();
        const gs_image img = drawn_frame();
        std::map<u32, int> counts;
        int plate = 0;
        for (u32 py = 0; py < 448; ++py)
            for (u32 px = 0; px < 640; ++px) {
                const u32 c = rgb(img, px, py);
                if (c == 0) continue;
                ++counts[c];
                ++plate;
            }
        ASSERT_GT(plate, 20000);
        // Every pixel of the plate takes the layer once; the near half lies
        // larger on the screen than the far half.
        int far = 0, near = 0;
        for (const quadrant& q : quadrants) {
            SCOPED_TRACE(q.name);
            const int n = counts[q.colour];
            EXPECT_GT(n, plate / 10) << std::hex << q.colour;
            (q.colour == quadrants[0].colour || q.colour == quadrants[1].colour ? far : near) += n;
        }
        EXPECT_GT(far + near, plate * 97 / 100);
        EXPECT_GT(near, far);
    }
}
