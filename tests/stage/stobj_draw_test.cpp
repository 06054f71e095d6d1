// The stage objects and bananas drawn through the whole path, read back from
// the picture: the goal clock's digits where and in the set the clock puts
// them, the tape's rope and its cut, the bumper halo's additive blend, and
// the banana's level of detail by projected size. The common set's clock
// digits are seven-segment glyphs and its banana levels have one colour each.
#include "background/background.h"
#include "ball/camera.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "gma/gma_stage_object_models.h"
#include "render/light.h"
#include "stage/demo_stage_fixture.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stobj.h"
#include "stage/stobj_types.h"
#include "support/stage_heap_load.h"
#include "world/ball_record.h"
#include "render/world_draw.h"

#include <array>
#include <cmath>
#include <string>

namespace {

constexpr f32 TAN_HALF_FOV = 0.41421356f; // the fixture's 45-degree view

class StobjDrawTest : public DemoStageTest {
  protected:
    std::vector<u8> common_models() override { return gma_make_demo_common_with_stage_objects(); }

    void SetUp() override {
        DemoStageTest::SetUp();
        pool_init_all();
        tick_rate = 60;
        tick_rate_f = 60.0f;
        info = info_record{};
        stage_id = 1;
        for (ball& b : ball_pool)
            b = ball{};
        nowball = nullptr;
        camera_current = nullptr;
        camera_effective_tan = TAN_HALF_FOV;
        view_near_plane = 0.1f;
        goal_tape_hide = 0;
        stobj_type_table_reset();
        item_kind_table_reset();
        event_set_state(EVENT_STOBJ, STAT_NORMAL);
        event_set_state(EVENT_ITEM, STAT_NORMAL);
    }
    void TearDown() override {
        item_exit(0);
        stobj_dest(0);
        event_set_state(EVENT_STOBJ, STAT_NULL);
        event_set_state(EVENT_ITEM, STAT_NULL);
        stobj_bg_type_hook = nullptr;
        stobj_minimap_scale_hook = nullptr;
        draw_pass_flags = 0;
        if (coli_group_states) OSFreeToHeap(0, coli_group_states);
        coli_group_states = nullptr;
        stage_def = nullptr;
        goal_tape_hide = 0;
        tick_rate = 60;
        tick_rate_f = 60.0f;
        DemoStageTest::TearDown();
    }

    void load(const StageBuilder& b) {
        ASSERT_NE(test_support::stage_heap_load(b, &heap_made_), nullptr);
        u32 n = stage_def->group_count;
        coli_group_states =
            static_cast<coli_group_state*>(OSAllocFromHeap(0, n * u32(sizeof(coli_group_state))));
        std::memset(static_cast<void*>(coli_group_states), 0, n * sizeof(coli_group_state));
        stage_group_state_init();
        stobj_init();
        item_init();
    }

    // The objects and items drawn from the fixture's camera (the view is the
    // identity) on a cleared frame of that colour (0xAABBGGRR).
    gs_image draw(u32 clear = 0xff000000) {
        begin_frame();
        GXSetCopyClear(clear, 0xffffff);
        GsDrawSyncBegin();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        stobj_draw_all();
        item_draw_view(nullptr);
        end_frame();
        return drawn_frame();
    }

    static u32 channel(u32 c, u32 i) { return (c >> (8 * i)) & 255; }

    // The digit a glyph of the clock shows at x along the tape (goal at g),
    // read from its seven segments; -1 when the lit segments make no digit
    // or are drawn in the other set's colour.
    static s32 read_digit(const gs_image& img, const vec3& g, f32 x, const gma_digit_glyph& glyph,
                          bool large) {
        u32 lit = 0;
        for (u32 s = 0; s < 7; ++s) {
            auto c = gma_digit_segment_centre(glyph, s);
            u32 px = view_rgb(img, g.x + x + c[0], g.y + c[1], g.z);
            if (px == 0) continue;
            bool white = channel(px, 2) > 100;
            if (white != large) return -1;
            lit |= 1u << s;
        }
        for (s32 d = 0; d < 10; ++d)
            if (GMA_DIGIT_SEGMENTS[u32(d)] == lit) return d;
        return -1;
    }
    std::string read_clock(const gs_image& img, const vec3& g) {
        s32 hundreds = read_digit(img, g, -1.3332f, GMA_LARGE_DIGIT, true);
        s32 tens = read_digit(img, g, -0.6666f, GMA_LARGE_DIGIT, true);
        s32 units = read_digit(img, g, 0.0f, GMA_LARGE_DIGIT, true);
        s32 tenths = read_digit(img, g, -0.45f, GMA_SMALL_DIGIT, false);
        s32 hundredths = read_digit(img, g, 0.0f, GMA_SMALL_DIGIT, false);
        auto ch = [](s32 d) { return d < 0 ? '?' : char('0' + d); };
        return std::string{ch(hundreds), ch(tens), ch(units), '.', ch(tenths), ch(hundredths)};
    }

    bool heap_made_ = false;
};

// One goal facing the camera 6 ahead, its tape at eye height - 1.
constexpr vec3 GOAL = {0.0f, -1.5f, -6.0f};
StageBuilder one_goal() {
    StageBuilder b;
    b.groups.resize(1);
    b.groups[0].goals.push_back({{GOAL.x, GOAL.y, GOAL.z}, {0, 0, 0}, 0, 0});
    return b;
}

TEST_F(StobjDrawTest, GoalClockShowsTheFloorTimeInLargeSecondsAndSmallFractions) {
    load(one_goal());
    struct row {
        s32 rate;
        s16 timer;
        const char* shown;
    } rows[] = {
        {50, 1617, "032.34"},
        {60, 2999, "049.98"},
        {60, -5, "000.00"}, // below 0: all zeros
    };
    for (const row& r : rows) {
        tick_rate = r.rate;
        tick_rate_f = f32(r.rate);
        info.timer = r.timer;
        EXPECT_EQ(read_clock(draw(), GOAL), r.shown) << r.timer;
    }
    goal_tape_hide = 1;
    EXPECT_EQ(read_clock(draw(), GOAL), "???.??");
}

TEST_F(StobjDrawTest, RopeSpansTheGoalAndShowsItsCut) {
    load(one_goal());
    ASSERT_NE(goal_tapes[0].object, nullptr);
    const goal_tape& tape = goal_tapes[0];
    // Each link's middle, in view space (the tape frame is only moved).
    auto middle = [&](s32 i) {
        vec3 a = tape.points[i].pos, b = tape.points[i + 1].pos;
        return vec3{GOAL.x + 0.5f * (a.x + b.x), GOAL.y + 0.5f * (a.y + b.y), GOAL.z};
    };
    gs_image whole = draw();
    for (s32 i = 0; i + 1 < GOAL_TAPE_POINTS; ++i) {
        vec3 m = middle(i);
        u32 c = view_rgb(whole, m.x, m.y, m.z);
        EXPECT_NE(c, 0u) << "link " << i;
        // Grey: lit without a colour of its own.
        EXPECT_EQ(channel(c, 0), channel(c, 1)) << "link " << i;
        EXPECT_EQ(channel(c, 1), channel(c, 2)) << "link " << i;
    }
    // Above and below the ribbon's 0.25 height nothing is drawn.
    vec3 m = middle(3);
    EXPECT_EQ(view_rgb(whole, m.x, m.y + 0.2f, m.z), 0u);
    EXPECT_EQ(view_rgb(whole, m.x, m.y - 0.2f, m.z), 0u);

    // A ball through the middle cuts the link nearest it: only that gap.
    ball_contact rec{};
    rec.prev_pos = {0.0f, 0.5f, 0.3f};
    rec.pos = {0.0f, 0.5f, -0.3f};
    rec.radius = 0.5f;
    goal_tape_break(0, &rec);
    s32 cut = -1;
    for (s32 i = 0; i + 1 < GOAL_TAPE_POINTS; ++i)
        if (!(tape.points[i].flags & ROPE_LINK_NEXT)) cut = i;
    ASSERT_GE(cut, 0);
    gs_image broken = draw();
    for (s32 i = 0; i + 1 < GOAL_TAPE_POINTS; ++i) {
        vec3 mi = middle(i);
        if (i == cut) {
            EXPECT_EQ(view_rgb(broken, mi.x, mi.y, mi.z), 0u) << "cut link " << i;
        } else {
            EXPECT_NE(view_rgb(broken, mi.x, mi.y, mi.z), 0u) << "link " << i;
        }
    }
}

// A bumper turned so that its flat halo faces the camera: the halo adds to
// what lies behind it rather than covering it.
TEST_F(StobjDrawTest, BumperHaloAddsToThePictureBehindIt) {
    StageBuilder b;
    b.groups.resize(1);
    const vec3 p = {0.0f, -0.05f, -6.0f};
    b.groups[0].bumpers.push_back({{p.x, p.y, p.z}, {0x4000, 0, 0}, 0, {1, 1, 1}});
    load(b);
    stobj* bumper = nullptr;
    for (stobj& o : stobj_pool)
        if (pool_table[POOL_STOBJ].status[o.slot] && o.type == STOBJ_BUMPER) bumper = &o;
    ASSERT_NE(bumper, nullptr);
    // Resting: no halo; just hit (draw scale 1.5): halo of half-size 1.5.
    const f32 hx = 1.2f, hy = p.y + 0.05f;
    EXPECT_EQ(view_rgb(draw(), hx, hy, p.z), 0u);
    bumper->draw_scale = {1.5f, 1.0f, 1.5f};
    const u32 grey = 0x40;
    gs_image on_black = draw();
    gs_image on_grey = draw(0xff000000 | grey << 16 | grey << 8 | grey);
    u32 alone = view_rgb(on_black, hx, hy, p.z);
    u32 added = view_rgb(on_grey, hx, hy, p.z);
    ASSERT_NE(alone, 0u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_GT(channel(alone, i), 0x20u) << i;
        EXPECT_NEAR(f32(channel(added, i)), f32(channel(alone, i) + grey), 2.0f) << i;
    }
    // Outside the halo the clear colour stays.
    EXPECT_EQ(view_rgb(on_grey, 2.0f, hy, p.z), grey << 16 | grey << 8 | grey);
    // Nothing of the halo's blend outlives it: the bumper itself, drawn
    // after it in the next frame, covers what is behind.
    u32 body = view_rgb(on_grey, 0.0f, hy, p.z);
    EXPECT_EQ(body, view_rgb(on_black, 0.0f, hy, p.z));
}

// A single banana's levels by projected size (480 x radius / (depth x
// tan)): above 150 the first, 100-150 the second, 50-100 the third, below
// 50 the last; each level has its own colour in the common set.
TEST_F(StobjDrawTest, BananaLevelOfDetailFollowsItsProjectedSize) {
    struct row {
        f32 depth;
        u32 level; // index in the single banana's colour rows (model - 75)
    } rows[] = {{3.0f, 2}, {4.0f, 1}, {6.0f, 3}, {12.0f, 0}};
    StageBuilder b;
    b.groups.resize(1);
    for (const row& r : rows)
        b.groups[0].bananas.push_back({{0.0f, 0.0f, -r.depth}, 0, 0});
    load(b);
    for (size_t i = 0; i < std::size(rows); ++i) {
        // One banana at a time: the others are taken.
        for (item_entry& it : item_pool)
            if (pool_table[POOL_ITEM].status[it.slot]) {
                const auto* s = static_cast<const stage_banana*>(it.source);
                bool shown = s && s->pos[2] == -rows[i].depth;
                it.flags = shown ? it.flags & ~ITEM_FLAG_TAKEN : it.flags | ITEM_FLAG_TAKEN;
            }
        const auto& want = GMA_BANANA_RGB[rows[i].level];
        u32 c = view_rgb(draw(), 0.0f, 0.0f, -rows[i].depth);
        for (u32 k = 0; k < 3; ++k)
            EXPECT_EQ(channel(c, k) > 100, want[k] > 100) << rows[i].depth << " channel " << k;
    }
    // Taken: not drawn.
    for (item_entry& it : item_pool)
        it.flags |= ITEM_FLAG_TAKEN;
    EXPECT_EQ(view_rgb(draw(), 0.0f, 0.0f, -3.0f), 0u);
}

} // namespace

namespace {

// On background 17 a bumper wears a halo that faces the view, pulled toward
// the eye by its own radius with its size shrunk alike (so it keeps its size
// on screen), drawn depth-sorted and additively; with the background's flag
// 0x400 it grows with the minimap's scale.
TEST_F(StobjDrawTest, Background17HaloFacesTheViewAddsAndFollowsTheMinimapScale) {
    stobj_bg_type_hook = [] { return s32(17); };
    static f32 minimap_scale = 2.0f;
    stobj_minimap_scale_hook = [] { return minimap_scale; };
    StageBuilder b;
    b.groups.resize(1);
    const vec3 p = {0.0f, 0.0f, -6.0f};
    b.groups[0].bumpers.push_back({{p.x, p.y, p.z}, {0x1234, 0x2345, 0}, 0, {1, 1, 1}});
    load(b);
    stobj* bumper = nullptr;
    for (stobj& o : stobj_pool)
        if (pool_table[POOL_STOBJ].status[o.slot] && o.type == STOBJ_BUMPER_BG) bumper = &o;
    ASSERT_NE(bumper, nullptr);
    frame_counter = bumper->slot & 1; // no flicker this frame

    // Size m = 2 x (bumper radius 0.5 / halo radius 0.707) = 1.414: a square
    // of half-size 0.707 at the bumper's depth; the ball of radius 0.5 inside.
    const u32 grey = 0x40;
    const u32 grey_rgb = grey << 16 | grey << 8 | grey;
    gs_image on_black = draw();
    gs_image on_grey = draw(0xff000000 | grey_rgb);
    u32 alone = view_rgb(on_black, 0.6f, 0.0f, p.z);
    ASSERT_NE(alone, 0u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_NEAR(f32(channel(view_rgb(on_grey, 0.6f, 0.0f, p.z), i)), f32(channel(alone, i) + grey),
                    2.0f)
            << i;
    EXPECT_EQ(view_rgb(on_grey, 0.78f, 0.0f, p.z), grey_rgb); // no bigger on screen for the pull
    // In front of the ball: the halo is added over the ball's own colour.
    u32 over_ball = view_rgb(on_black, 0.0f, 0.0f, p.z);
    EXPECT_GT(channel(over_ball, 2), channel(alone, 2));

    // Flag 0x400 with the minimap at scale 2: 1 + 0.8 (2 - 1) = 1.8 times.
    draw_pass_flags = DRAW_PASS_IN_MINIMAP;
    gs_image grown = draw();
    EXPECT_NE(view_rgb(grown, 1.2f, 0.0f, p.z), 0u);
    EXPECT_EQ(view_rgb(grown, 1.35f, 0.0f, p.z), 0u);
    EXPECT_EQ(view_rgb(on_black, 1.2f, 0.0f, p.z), 0u);
}

} // namespace

namespace {

// The goal bag fades as it nears the eye: alpha = -(depth + near + radius),
// nothing at 0, translucent below 1. The bag hangs 2.8 above its goal.
TEST_F(StobjDrawTest, GoalBagFadesNearTheEye) {
    struct row {
        f32 depth;
        f32 alpha;
    } rows[] = {{3.0f, 1.0f}, {0.9f, 0.3f}, {0.4f, 0.0f}};
    u32 full = 0;
    for (const row& r : rows) {
        stobj_dest(0);
        item_exit(0);
        StageBuilder b;
        b.groups.resize(1);
        b.groups[0].goals.push_back({{0.0f, -2.8f, -r.depth}, {0, 0, 0}, 0, 0});
        load(b);
        ASSERT_NE(goal_bags[0].object, nullptr);
        stobj* bag = goal_bags[0].object;
        ASSERT_NEAR(bag->position.z, -r.depth, 1e-5f);
        ASSERT_NEAR(bag->position.y, 0.0f, 1e-5f);
        bag->rot[0] = bag->rot[1] = bag->rot[2] = 0;
        u32 c = view_rgb(draw(), 0.0f, 0.0f, -r.depth);
        u32 red = channel(c, 0);
        if (r.alpha == 1.0f) {
            full = red;
            EXPECT_GT(full, 50u);
        } else if (r.alpha == 0.0f) {
            EXPECT_EQ(c, 0u);
        } else {
            EXPECT_NEAR(f32(red), r.alpha * f32(full), 0.05f * f32(full)) << r.depth;
        }
    }
}

} // namespace
