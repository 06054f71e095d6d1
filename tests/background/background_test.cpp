// The background framework and its object services: the view mask by game,
// name matching, animation time, texture scroll, the small sets' rules, the
// sky decision, the seed chain, and a seeded run of loads, frees and event
// starts that must leave the background heap as it found it.
#include "background/background.h"
#include "background/bg_guests_off.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/light.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

class BackgroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_mode = mode;
        saved_main = main_mode;
        saved_stage = stage_id;
        draw_pass_flags = 0;
        OSInit();
        OSSetArenaLo(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 4));
    }
    void TearDown() override {
        mode = saved_mode;
        main_mode = saved_main;
        stage_id = saved_stage;
        draw_pass_flags = 0;
        bg_type = -1;
        bg_state = {};
        OSFreeArena();
    }
    mode_record saved_mode;
    s32 saved_main;
    s16 saved_stage;
};

TEST_F(BackgroundTest, ViewMaskBySplitAndGame) {
    struct row {
        u32 pass;
        s32 main, players, layout, kind, stage;
        u32 mask;
    } rows[] = {
        {0x01, MD_GAME, 2, 0, 0, 1, 16},  {0x10, MD_GAME, 1, 0, 0, 1, 16},
        {0, MD_ADV, 4, 0, 0, 1, 1},       {0, MD_GAME, 1, 0, 0, 1, 1},
        {0, MD_GAME, 2, 0, 0, 1, 2},      {0, MD_GAME, 3, 0, 0, 1, 4},
        {0, MD_GAME, 3, 3, 0, 1, 8},      {0, MD_MINI, 4, 0, 0, 1, 8},
        {0, MD_GAME, 2, 0, 3, 1, 8},      {0, MD_GAME, 2, 0, 1, 921, 1},
        {0, MD_GAME, 2, 0, 1, 923, 1},    {0, MD_GAME, 2, 0, 1, 922, 2},
        {0, MD_GAME, 0, 0, 0, 1, 1},      {0, MD_GAME, 7, 0, 0, 1, 8},
    };
    for (const row& r : rows) {
        draw_pass_flags = r.pass;
        main_mode = r.main;
        mode.player_count = r.players;
        mode.split_layout = u8(r.layout);
        mode.game_kind = r.kind;
        stage_id = s16(r.stage);
        EXPECT_EQ(bg_view_mask(), r.mask) << r.players << " players, kind " << r.kind;
    }
}

// Memory the 32-bit address words can hold, cut from the arena.
u8* arena_block(u32 bytes) {
    auto* block = static_cast<u8*>(OSGetArenaLo());
    bytes = (bytes + 63) & ~63u;
    OSSetArenaLo(block + bytes);
    std::memset(block, 0, bytes);
    return block;
}

// A list of objects with a stand-in model (the finders only test it).
struct object_list {
    bg_object* objects = nullptr;
    s32 count = 0;
    explicit object_list(const std::vector<std::string>& names) {
        count = s32(names.size());
        u8* at = arena_block(0x4000);
        auto* model = reinterpret_cast<gcmf_model*>(at);
        objects = reinterpret_cast<bg_object*>(at + 256);
        char* text = reinterpret_cast<char*>(at + 256 + count * sizeof(bg_object));
        for (s32 i = 0; i < count; ++i) {
            std::strcpy(text, names[i].c_str());
            objects[i].name = text;
            text += names[i].size() + 1;
            objects[i].model = model;
            objects[i].scale[0] = objects[i].scale[1] = objects[i].scale[2] = 1.0f;
        }
    }
};

std::vector<std::pair<s32, s32>> found;
bg_object* found_base;
u8 stop_at = 255;
u8 record(s32 row, bg_object* o) {
    found.push_back({row, s32(o - found_base)});
    return found.size() < stop_at ? 1 : 0;
}

TEST_F(BackgroundTest, NameMatchingKinds) {
    object_list l({"WAT_SUB_SUKRYU", "A", "TREE_TOP", "ROCK", "XTOP"});
    l.objects[3].model = nullptr; // no model: never reported
    const bg_name_row table[] = {{0, "WAT_SUB_"}, {0, "WAT_SUB"}, {1, "A"},
                                 {2, "_TOP"},     {2, "LONGER_TOP"}, {7, "A"}, {2, "ROCK"},
                                 {0, nullptr}};
    found.clear();
    found_base = l.objects;
    stop_at = 255;
    bg_find_objects_by_name(l.objects, l.count, table, record);
    // One object on two rows in row order; a suffix row longer than the name
    // never matches; kind 7 matches nothing.
    std::vector<std::pair<s32, s32>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    EXPECT_EQ(found, want);
    // A zero answer stops the whole search at once.
    found.clear();
    stop_at = 2;
    bg_find_objects_by_name(l.objects, l.count, table, record);
    EXPECT_EQ(found.size(), 2u);
    stop_at = 255;
}

TEST_F(BackgroundTest, AnimationTime) {
    struct row {
        f32 s, e;
        u16 mode;
        f32 b, t;
    } rows[] = {
        {0, 10, 0, 3, 3},   {0, 10, 0, 13, 3},   {0, 10, 1, 13, 10}, {0, 10, 1, 4, 4},
        {2, 10, 0, 0, 4},   {2, 10, 0, 7, 3},    {2, 10, 1, 7, 10},  {5, 5, 0, 3, 5},
        {6, 2, 0, 3, 6},    {0, 10, 0, -3, 7},
    };
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(bg_anim_time(r.s, r.e, r.mode, r.b), r.t) << r.s << ".." << r.e << " at " << r.b;
}

// A curve with an address but no keys is no curve: it neither hides the
// object nor moves, turns, scales or fades it. A curve with keys does.
TEST_F(BackgroundTest, ACurveWithAnAddressButNoKeysLeavesTheObjectAsPlaced) {
    object_list l({"ROCK"});
    bg_object& o = l.objects[0];
    o.flags = 1;
    o.pos[0] = 3.0f, o.pos[1] = 4.0f, o.pos[2] = 5.0f;
    o.rot[1] = 100;
    o.fade = 0.25f;
    main_mode = MD_ADV; // view mask 1
    u8* at = arena_block(0x400);
    auto* anim = reinterpret_cast<bg_anim*>(at);
    *anim = {};
    auto* key = reinterpret_cast<keyframe_key*>(at + sizeof(bg_anim));
    *key = {0, 0.0f, 7.0f, 0.0f, 0.0f};
    anim->loop_end = 10.0f;
    for (keyframe_curve& c : anim->curves) c = {0, key};
    o.anim = anim;
    bg_animate_objects(l.objects, l.count);
    EXPECT_TRUE(o.flags & BG_OBJ_VISIBLE);
    EXPECT_EQ(o.pos[0], 3.0f);
    EXPECT_EQ(o.pos[2], 5.0f);
    EXPECT_EQ(o.scale[1], 1.0f);
    EXPECT_EQ(o.rot[1], 100);
    EXPECT_EQ(o.fade, 0.25f);
    // The same curves holding their key: the object takes it.
    anim->curves[7] = {1, key}; // position y
    anim->curves[2] = {1, key}; // scale z
    bg_animate_objects(l.objects, l.count);
    EXPECT_TRUE(o.flags & BG_OBJ_VISIBLE);
    EXPECT_EQ(o.pos[1], 7.0f);
    EXPECT_EQ(o.scale[2], 7.0f);
    EXPECT_EQ(o.pos[0], 3.0f);
}

TEST_F(BackgroundTest, TextureScrollKeepsWithinOne) {
    struct row {
        f32 su, sv, clock, u, v;
    } rows[] = {{0.5f, 0.25f, 60, 0.5f, -0.25f}, {1, 0, 60, 1, 0}, {1.5f, 0, 60, 0.5f, 0},
                {0, 3, 50, 0, -0.5f}, {-2, 0, 45, -0.5f, 0}};
    for (const row& r : rows) {
        bg_state.clock = r.clock;
        const f32 speed[2] = {r.su, r.sv};
        bg_tex_scroll(speed);
        EXPECT_NEAR(bg_tex_matrix[3][0], r.u, 1e-5f) << r.su << " at " << r.clock;
        EXPECT_NEAR(bg_tex_matrix[3][1], r.v, 1e-5f) << r.sv << " at " << r.clock;
    }
}

TEST_F(BackgroundTest, PulsingAmbientOfTheElectricWorld) {
    // sin = -1 at a quarter turn back (clock 135: 3 x 16384), +1 at 45.
    const vec3 low = bg_ele2_ambient(135.0f), high = bg_ele2_ambient(45.0f);
    EXPECT_NEAR(low.y * 255.0f, 153.0f, 0.05f);
    EXPECT_NEAR(low.z * 255.0f, 127.0f, 0.05f);
    EXPECT_NEAR(high.y * 255.0f, 89.0f, 0.05f);
    EXPECT_NEAR(high.z * 255.0f, 76.0f, 0.05f);
    EXPECT_EQ(low.x, 0.0f);
}

TEST_F(BackgroundTest, SkyDecisionByGameAndPlayers) {
    // No set holds a sky model here: the sky never turns on, whatever the
    // level says (and nothing stops the program).
    struct row {
        s32 kind, players, stage;
    } rows[] = {{0, 1, 338}, {1, 4, 70}, {-1, 4, 338}};
    for (const row& r : rows) {
        mode.game_kind = r.kind;
        mode.player_count = r.players;
        stage_id = s16(r.stage);
        EXPECT_EQ(bg_sky_sphere_init(), 0);
        EXPECT_EQ(bg_sky_active, 0);
    }
    EXPECT_STREQ(bg_sky_model_name(23), "ELE2_SKYBALL");
    EXPECT_EQ(bg_sky_model_name(34), nullptr);
    EXPECT_EQ(bg_sky_model_name(35), nullptr);
    EXPECT_EQ(bg_sky_sphere_level(338), 1);
    EXPECT_EQ(bg_sky_sphere_level(154), 2);
}

TEST_F(BackgroundTest, TablesGiveEveryUsedTypeHandlers) {
    for (s32 t = 1; t <= 41; ++t) {
        const bg_type_row& r = bg_type_table[t];
        EXPECT_TRUE(r.init && r.main && r.exit && r.draw && r.banana) << t;
    }
    for (s32 t : {0, 42, 43})
        EXPECT_EQ(bg_type_table[t].init, nullptr) << t;
    EXPECT_STREQ(bg_type_table[34].model_name, "bg_pot2");
    EXPECT_EQ(bg_type_table[26].work_size, 8000u);
    EXPECT_EQ(bg_type_table[7].clear_color[0], 216);
}

// A stage holding a list as its background objects.
stagedef* stage_with(const object_list& l) {
    auto* def = reinterpret_cast<stagedef*>(arena_block(sizeof(stagedef)));
    def->bg_objects.count = u32(l.count);
    def->bg_objects.items = l.objects;
    return def;
}

TEST_F(BackgroundTest, SmallSetsByNameHeightAndStage) {
    stagedef* saved = stage_def;
    // Type 12: a name that is the row's or a beginning of it takes the
    // first such row's light group.
    object_list bill({"BILL", "BILL_FLOOR", "BILL_PLANT01", "BILL_FLOOR_X", "BILL_BAR_COUNTER"});
    stage_def = stage_with(bill);
    bg_t12_init();
    const u32 groups[] = {1, 1, 7, 0, 4};
    for (s32 i = 0; i < bill.count; ++i)
        EXPECT_EQ(bill.objects[i].flags >> 28, groups[i]) << bill.objects[i].name.get();

    // Stage 140: the camera at -3 exactly sees what is at or above -3.
    object_list heights({"A", "B", "C"});
    heights.objects[0].pos[1] = -3.0f;
    heights.objects[1].pos[1] = -5.0f;
    heights.objects[2].pos[1] = 0.0f;
    stage_def = stage_with(heights);
    struct row {
        double eye;
        bool seen[3];
    } rows[] = {{-3.0, {true, false, true}}, {-3.5, {false, true, false}}, {10, {true, false, true}}};
    for (const row& r : rows) {
        bg_t31_height_cull(r.eye);
        for (s32 i = 0; i < 3; ++i)
            EXPECT_EQ((heights.objects[i].flags & BG_OBJ_VISIBLE) != 0, r.seen[i]) << r.eye << " " << i;
    }

    // Types 35 and 37: the ambient of the listed stages, the lights' own elsewhere.
    stage_def = nullptr;
    light_set_ambient(0.9f, 0.8f, 0.7f);
    stage_id = 403;
    bg_vil2_init();
    EXPECT_FLOAT_EQ(lights.global_ambient[0], 0.9f);
    stage_id = 411;
    bg_vil2_init();
    EXPECT_FLOAT_EQ(lights.global_ambient[0], 0.4f);
    EXPECT_FLOAT_EQ(lights.global_ambient[2], 0.4f);
    stage_def = saved;
}

// The seed chain: the same seed gives the same layout, the next init
// another, and the game's own sequence goes on from its own value.
TEST_F(BackgroundTest, SeedChain) {
    bg_type = 1;
    game_srand(7);
    bg_set_option(150);
    background_init();
    const s32 first = bg_state.frame_count;
    const u32 chained = bg_state.seed;
    const s32 after = game_rand();
    game_srand(7);
    const s32 expected_after = [] {
        u32 x = u32(game_rand());
        game_srand(x);
        return game_rand();
    }();
    EXPECT_EQ(after, expected_after);

    bg_set_option(150);
    background_init();
    EXPECT_EQ(bg_state.frame_count, first);
    background_init(); // a retry: the chained seed
    EXPECT_NE(bg_state.frame_count, first);
    game_srand(chained);
    EXPECT_EQ(game_rand(), bg_state.frame_count);
}

TEST_F(BackgroundTest, ClocksStandWhilePaused) {
    bg_type = 1;
    background_init();
    background_main();
    background_main();
    EXPECT_EQ(bg_state.clock, 2.0f);
    EXPECT_EQ(bg_state.anim_clock[0], 2.0f);
    EXPECT_EQ(bg_state.anim_clock[3], 2.0f);
    // The light groups of a negative pair.
    EXPECT_EQ(bg_state.light_group_fg, 0);
    EXPECT_EQ(bg_state.light_group_bg, 4);
    bg_type = 23;
    background_init();
    EXPECT_EQ(bg_state.light_group_fg, 6);
    EXPECT_EQ(bg_state.light_group_bg, 7);
    EXPECT_EQ(bg_clear_color_rgba(), 0x000000ffu);
}

// Loads of file-less types, frees, event starts and stops in a seeded
// order: one exit per init, a work area exactly while a sized type is
// loaded, and the heap's free bytes back at their start at the end.
s32 exits_seen;

TEST_F(BackgroundTest, RandomLoadsFreesAndEvents) {
    const bg_guests_off no_guests;
    constexpr u32 HEAP_SIZE = 0x10000;
    u8* lo = arena_block(HEAP_SIZE);
    const s32 saved_heap = BackgroundHeap;
    BackgroundHeap = OSCreateHeap(lo, lo + HEAP_SIZE);
    const s32 free_at_start = OSCheckHeap(BackgroundHeap);
    event_set_state(EVENT_BACKGROUND, STAT_NULL);
    std::mt19937 rng(57);
    const s32 types[] = {0, 1, 12, 30, 31, 44, -5};
    s32 inits = 0;
    exits_seen = 0;
    for (s32 step = 0; step < 300; ++step) {
        const u32 op = rng() % 4;
        const bool running = event_get_state(EVENT_BACKGROUND) != STAT_NULL;
        if (op == 0) {
            if (running) {
                event_dest(EVENT_BACKGROUND);
                ++exits_seen;
            }
            bg_load(types[rng() % 7]);
            if (running) {
                event_init(EVENT_BACKGROUND);
                ++inits;
            }
        } else if (op == 1) {
            if (running) ++exits_seen;
            bg_free();
        } else if (op == 2) {
            if (running) ++exits_seen;
            event_init(EVENT_BACKGROUND);
            ++inits;
        } else {
            if (running) {
                event_dest(EVENT_BACKGROUND);
                ++exits_seen;
            }
        }
        const bool sized = bg_type > 0 && bg_type_table[bg_type].work_size > 0;
        EXPECT_EQ(bg_state.work != nullptr, sized) << "step " << step << " type " << bg_type;
        EXPECT_TRUE(bg_type >= -1 && bg_type < BG_TYPE_COUNT);
        const bool now_running = event_get_state(EVENT_BACKGROUND) != STAT_NULL;
        EXPECT_EQ(inits - exits_seen, now_running ? 1 : 0) << "step " << step;
    }
    bg_free();
    EXPECT_EQ(OSCheckHeap(BackgroundHeap), free_at_start);
    BackgroundHeap = saved_heap;
}

} // namespace
