// Backgrounds drawn through the whole path, the background layer alone,
// from a fixed camera turned a little away from the gallery's objects, and
// read back at places worked out from the camera's matrices: the backdrop's
// colour where a screen ray meets the backdrop ball clear of every object,
// the turning object moved 50 ticks later, the night world's frame-animated
// parts stepping their colour every second frame, and the sky ball's
// gradient along the top row of a crowded game's floor.
#include "background/background.h"
#include "background/bg_fire.h"
#include "background/bg_rig.h"
#include "effect/effect.h"
#include "bg/bg_textures.h"
#include "bg/bg_world_models.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "game/hooks_background.h"
#include "gma/gma_shapes.h"
#include "render/camera_select.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "support/material_hook_spy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace {

constexpr f32 BG_TAN_HALF_FOV = 0.41421356f, BG_ASPECT = 640.0f / 448.0f;
constexpr u32 BG_HEAP_SIZE = 0x600000;

struct bg_rgb8 {
    s32 r, g, b;
};
bg_rgb8 bg_split(u32 c) {
    return {s32(c & 255), s32((c >> 8) & 255), s32((c >> 16) & 255)};
}
bool bg_near(bg_rgb8 got, std::array<u8, 3> want, s32 tolerance) {
    return std::abs(got.r - want[0]) <= tolerance && std::abs(got.g - want[1]) <= tolerance &&
           std::abs(got.b - want[2]) <= tolerance;
}
// Whether a colour is `want` under a picture that darkens it to between
// `darkest` and 1: want x s for the s in that range that fits best.
bool bg_near_shaded(bg_rgb8 got, std::array<u8, 3> want, f32 darkest, s32 tolerance) {
    const f32 along = f32(got.r * want[0] + got.g * want[1] + got.b * want[2]);
    const f32 norm = f32(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
    const f32 s = norm > 0 ? std::clamp(along / norm, darkest, 1.0f) : 1.0f;
    std::array<u8, 3> shaded;
    for (s32 k = 0; k < 3; ++k)
        shaded[k] = u8(std::lround(f32(want[k]) * s));
    return bg_near(got, shaded, tolerance);
}

class BackgroundPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        u8* lo = static_cast<u8*>(OSGetArenaLo());
        heap = OSCreateHeap(lo, lo + BG_HEAP_SIZE);
        OSSetArenaLo(lo + BG_HEAP_SIZE);
        OSSetCurrentHeap(heap);
        saved_mode = mode;
        saved_main = main_mode;
        saved_stage = stage_id;
        saved_tick = game_tick_counter;
        main_mode = MD_GAME;
        mode.player_count = 1;
        mode.game_kind = 0;
        hooks_background_install();
        draw_layer_mask = DRAW_LAYER_BG;
        // The view turned 11 degrees towards the turning object, and 4 about x:
        // flat view and view alike.
        mtx_a_identity();
        mtx_a_rotate_x(0x02d8);
        mtx_a_rotate_y(-0x07d0);
        mtx_a_to_mtx(&view);
    }
    void TearDown() override {
        if (bg_type > 0) bg_rig::type_stop();
        // The pipes' puffs, the worlds' effects and the sky sphere go with
        // the test.
        effect_exit(0);
        bg_sky_active = 0;
        bg_rig::stage_drop();
        bg_gma = nullptr;
        draw_layer_mask = 0xffffffff;
        mode = saved_mode;
        main_mode = saved_main;
        stage_id = saved_stage;
        game_tick_counter = saved_tick;
        ModelTest::TearDown();
    }

    // The type's gallery floor and demo-disc set, started at floor `stage`.
    void start(s32 type, s32 stage, const StageBuilder& floor) {
        model_fixture::files["bg.gma"] = bg_rig::type_set(type);
        model_fixture::files["bg.tpl"] = bg_rig::type_textures(type);
        gma_model_set* set = load("bg.gma", "bg.tpl");
        ASSERT_NE(set, nullptr);
        stage_id = s16(stage);
        bg_rig::stage_load(floor.image());
        bg_rig::set_bind(set);
        mtx* work = camera_draw_work();
        for (s32 i = 0; i < DRAW_WORK_MATRICES; ++i)
            mtx_copy(&view, &work[i]);
        mtx_copy(&view, &mtx_b);
        bg_rig::type_start(type, u32(stage));
    }

    gs_image frame() {
        GXSetCopyClear(0xff000000, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        mtx p;
        mtx_perspective(&p, 45.0f, BG_ASPECT, 0.1f, 2000.0f);
        GXSetProjection(&p, 0);
        GXSetCurrentMtx(0);
        mtx_a_identity();
        const vec3 eye{0, 0, 0};
        view_frustum_set_simple(&eye, 45.0f);
        world_draw_parts.bg_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }

    // The world direction of the ray through a pixel's centre.
    vec3 ray(f32 px, f32 py) const {
        const vec3 v = {(px + 0.5f - 320.0f) / 320.0f * BG_TAN_HALF_FOV * BG_ASPECT,
                        -(py + 0.5f - 224.0f) / 224.0f * BG_TAN_HALF_FOV, -1.0f};
        mtx_a_from_mtx(&view);
        vec3 w;
        mtx_a_rigid_inv_tf_vec(&v, &w);
        const f32 n = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        return {w.x / n, w.y / n, w.z / n};
    }
    // The pixel a world point is seen at.
    std::array<f32, 2> pixel_of(const vec3& p) const {
        mtx_a_from_mtx(&view);
        vec3 v;
        mtx_a_tf_point(&p, &v);
        return {320.0f + 320.0f * v.x / (-v.z * BG_TAN_HALF_FOV * BG_ASPECT),
                224.0f - 224.0f * v.y / (-v.z * BG_TAN_HALF_FOV)};
    }
    // Whether a ray passes clear of every scenery object but the backdrop
    // (each object's bounding sphere, with a margin).
    bool clear_of_objects(const vec3& d) const {
        auto clear_of = [&](const f32 pos[3], f32 radius) {
            const f32 along = pos[0] * d.x + pos[1] * d.y + pos[2] * d.z;
            const f32 dist2 = pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2] - along * along;
            return along <= 0 || dist2 >= (radius + 2.0f) * (radius + 2.0f);
        };
        for (u32 i = 0; i < stage_def->bg_objects.count; ++i) {
            const bg_object& o = stage_def->bg_objects.items[i];
            const gcmf_model* m = o.model.get();
            if (!m || m->radius >= BG_BACKDROP_RADIUS) continue;
            // The model's sphere stands where its centre is placed.
            const f32 centre[3] = {o.pos[0] + m->centre[0] * o.scale[0], o.pos[1] + m->centre[1] * o.scale[1],
                                   o.pos[2] + m->centre[2] * o.scale[2]};
            const f32 scale = std::max({std::fabs(o.scale[0]), std::fabs(o.scale[1]), std::fabs(o.scale[2])});
            if (!clear_of(centre, m->radius * scale)) return false;
            // The night world's parts: squares of half-size 0.6.
            if (const bg_object_extra* x = o.extra.get()) {
                for (s32 k = 0; k < x->frame_count; ++k)
                    if (!clear_of(x->frames.get()[k].pos, 0.9f)) return false;
                for (s32 k = 0; k < x->billboard_count; ++k)
                    if (!clear_of(x->billboards.get()[k].pos, 0.9f)) return false;
            }
        }
        return true;
    }

    mtx view;
    s32 heap = -1;
    mode_record saved_mode;
    s32 saved_main;
    s16 saved_stage;
    u32 saved_tick;
};

struct bg_gallery_row {
    s32 type, stage;
};
// Every gallery floor but the soccer world's (its guests are apes, drawn
// with the ape system).
constexpr bg_gallery_row bg_gallery_rows[] = {
    {1, 69},   {2, 199},  {3, 142},  {4, 137},  {5, 639},  {6, 141},  {7, 632},  {8, 634},
    {9, 757},  {10, 197}, {11, 151}, {12, 180}, {14, 179}, {15, 615}, {16, 198}, {18, 17},
    {21, 38},  {22, 59},  {24, 49},  {25, 48},  {26, 153}, {28, 159}, {30, 160}, {31, 140},
    {32, 18},  {33, 161}, {34, 145}, {36, 415}, {37, 411}, {38, 413}, {39, 407}, {40, 406},
    {41, 416},
};

// The colour of a type's backdrop: its set's, whose scenery is the first
// type's naming that set (types 34 and 41 share 21's and 28's).
std::array<u8, 3> backdrop_colour(s32 type) {
    const char* stem = bg_type_table[type].model_name;
    for (s32 t = 1; stem && t < type; ++t)
        if (bg_type_table[t].model_name && std::strcmp(bg_type_table[t].model_name, stem) == 0)
            return bg_type_colour(t);
    return bg_type_colour(type);
}

// Pixels of a coarse grid whose rays miss every object: there the backdrop
// ball (of one colour, under a lattice that darkens it a little) is what is
// seen. The worlds without a backdrop have
// their own pictures (bg_worlds_picture_test.cpp).
TEST_F(BackgroundPicture, EveryGalleryShowsItsBackdropAndMoves) {
    for (const bg_gallery_row& g : bg_gallery_rows) {
        if (!bg_world_keeps_backdrop(g.type)) continue;
        SCOPED_TRACE(g.type);
        start(g.type, g.stage, bg_gallery_stage(g.type));
        background_main();
        // The camp's vapour columns rise over much of its backdrop; views
        // drawn without billboards leave them out.
        if (g.type == 21 || g.type == 34) draw_pass_flags = POT_DRAW_HIDE_VAPOUR;
        const gs_image first = frame();
        draw_pass_flags = 0;
        s32 checked = 0;
        for (u32 py = 20; py < 448; py += 68) {
            for (u32 px = 20; px < 640; px += 75) {
                const vec3 d = ray(f32(px), f32(py));
                if (!clear_of_objects(d)) continue;
                ++checked;
                EXPECT_TRUE(bg_near_shaded(bg_split(rgb(first, px, py)), backdrop_colour(g.type),
                                           BG_PATTERN_SHADE_MIN, 4))
                    << "at " << px << "," << py << ": " << std::hex << rgb(first, px, py);
            }
        }
        EXPECT_GT(checked, 20);
        // The turning object has turned 75 degrees 50 ticks on.
        for (s32 i = 0; i < 50; ++i)
            background_main();
        const gs_image later = frame();
        s32 differ = 0;
        for (size_t i = 0; i < first.rgba.size(); i += 4)
            differ += std::memcmp(&first.rgba[i], &later.rgba[i], 3) != 0;
        EXPECT_GT(differ, 500);
        bg_rig::type_stop();
        bg_rig::stage_drop();
    }
}

// An object with flag bit 24 is drawn with the theme's object hook stored
// in the model display, every other object with the hook stored before the
// draw, which the draw leaves in place.
TEST_F(BackgroundPicture, OnlyMeshHookObjectsCarryTheThemesObjectHook) {
    namespace spy = material_hook_spy;
    start(1, 69, bg_gallery_stage(1));
    bg_object& turn = stage_def->bg_objects.items[1];
    ASSERT_NE(turn.model.get(), nullptr);
    ASSERT_STREQ(turn.name.get(), "T1_TURN");
    turn.flags |= BG_OBJ_MESH_HOOK;
    bg_state.object_mesh_hook = spy::marker_a;
    model_disp_set_material_hook(spy::marker_b);
    background_main();
    spy::start();
    frame();
    spy::stop();
    EXPECT_EQ(model_disp.material_hook, spy::marker_b);
    model_disp_set_material_hook(nullptr);
    // Each object has a model of its own; the backdrop and the turning
    // object are in view.
    std::map<const gcmf_mesh*, u32> object_of;
    for (u32 i = 0; i < stage_def->bg_objects.count; ++i)
        for (const gcmf_mesh* mesh : spy::meshes_of(stage_def->bg_objects.items[i].model.get()))
            object_of[mesh] = i;
    std::set<u32> drawn;
    for (const auto& [mesh, hook] : spy::seen) {
        const auto it = object_of.find(mesh);
        ASSERT_NE(it, object_of.end());
        drawn.insert(it->second);
        EXPECT_EQ(hook, it->second == 1 ? spy::marker_a : spy::marker_b)
            << stage_def->bg_objects.items[it->second].name.get();
    }
    EXPECT_TRUE(drawn.count(0) && drawn.count(1));
}

// The night world's frame-animated parts show model first + (frame / 2) mod
// length of their letter's sequence; the demo set's model n is a square of
// hue n.
TEST_F(BackgroundPicture, NightPartsStepTheirColourEverySecondFrame) {
    const StageBuilder floor = bg_gallery_stage(4);
    start(4, 137, floor);
    background_main();
    const std::vector<bg_frame_part>& parts = floor.bg_objects.back().frame_parts;
    struct sequence {
        char letter;
        u32 first, length;
    } sequences[] = {{'A', 18, 14}, {'B', 32, 11}, {'C', 43, 18}, {'D', 61, 18},
                     {'E', 79, 18}, {'F', 101, 16}, {'G', 117, 15}};
    for (u32 tick : {20u, 21u, 22u, 23u, 24u, 61u}) {
        game_tick_counter = tick;
        const gs_image img = frame();
        for (const bg_frame_part& part : parts) {
            const sequence* s = nullptr;
            for (const sequence& q : sequences)
                if (q.letter == part.letter) s = &q;
            ASSERT_NE(s, nullptr);
            const u32 model = s->first + (tick / 2) % s->length;
            const auto p = pixel_of({part.pos[0], part.pos[1], part.pos[2]});
            const u32 got = rgb(img, u32(std::lround(p[0])), u32(std::lround(p[1])));
            EXPECT_TRUE(bg_near(bg_split(got), gma_hue_colour(model), 4))
                << "part " << part.letter << " tick " << tick << ": " << std::hex << got;
        }
    }
}

// A numbered square of the night set seen close up: each of its three
// digits dark at the dots of its three-by-five glyph and plain between
// them, the part under the digits plain.
TEST_F(BackgroundPicture, NightSquaresShowTheirNumbers) {
    model_fixture::files["bg.gma"] = bg_rig::type_set(4);
    model_fixture::files["bg.tpl"] = bg_rig::type_textures(4);
    gma_model_set* set = load("bg.gma", "bg.tpl");
    ASSERT_NE(set, nullptr);
    constexpr u32 number = 127;
    gcmf_model* square = set->entries[number].model.get();
    ASSERT_NE(square, nullptr);
    ASSERT_STREQ(set->entries[number].name.get(), "NIG_SQUARE_127");
    constexpr f32 z = -2.0f, half = 0.6f, band = half * BG_DIGIT_BAND_FROM, w = 2 * half / 3;
    begin_frame();
    mtx_a_identity();
    mtx_a_translate(0, 0, z);
    load_matrix();
    model_draw(square);
    end_frame();
    const gs_image img = drawn_frame();
    const std::array<u8, 3> hue = gma_hue_colour(number);
    const s32 bright = std::max({hue[0], hue[1], hue[2]});
    auto level = [&](f32 x, f32 y) {
        const bg_rgb8 c = bg_split(view_rgb(img, x, y, z));
        return std::max({c.r, c.g, c.b});
    };
    // Glyph rows of 3 bits, top first; dots of 3 texels from texel (3, 0) of
    // a 16-texel cell.
    constexpr u16 glyphs[3][5] = {{2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 2, 2, 2}};
    for (u32 d = 0; d < 3; ++d) {
        for (u32 row = 0; row < 5; ++row) {
            for (u32 col = 0; col < 3; ++col) {
                const f32 tx = 3 + 3 * f32(col) + 1.5f, ty = 3 * f32(row) + 1.5f;
                const f32 x = -half + w * (f32(d) + tx / 16), y = half - (half - band) * ty / 16;
                const bool dot = glyphs[d][row] & (4u >> col);
                if (dot) {
                    EXPECT_LT(level(x, y), bright * 3 / 10) << d << " " << row << " " << col;
                } else {
                    EXPECT_GT(level(x, y), bright * 8 / 10) << d << " " << row << " " << col;
                }
            }
        }
    }
    EXPECT_TRUE(bg_near(bg_split(view_rgb(img, 0, -half / 2, z)), hue, 4));
}

// Floor 338 (type 23) in a main game has sky level 1: the sky ball stands
// in for the scenery, white at its top, the type's colour at its bottom,
// the colour between by height.
TEST_F(BackgroundPicture, TheSkyBallShowsItsGradientAlongTheTopRow) {
    StageBuilder floor = bg_gallery_stage(23);
    start(23, 338, floor);
    ASSERT_EQ(bg_sky_active, 1);
    background_main();
    const gs_image img = frame();
    const std::array<u8, 3> top = {250, 250, 255}, bottom = bg_type_colour(23);
    for (u32 px = 8; px < 640; px += 48) {
        const vec3 d = ray(f32(px), 0.0f);
        const f32 t = std::clamp(0.5f + 0.5f * d.y, 0.0f, 1.0f);
        std::array<u8, 3> want;
        for (s32 k = 0; k < 3; ++k)
            want[k] = u8(std::lround(bottom[k] + (f32(top[k]) - f32(bottom[k])) * t));
        EXPECT_TRUE(bg_near_shaded(bg_split(rgb(img, px, 0)), want, BG_PATTERN_SHADE_MIN, 8))
            << "at " << px << ": " << std::hex << rgb(img, px, 0) << " want height " << t;
    }
}

} // namespace
