/*
 * Checks three layers of the lighting code: single lights loaded into gx->lights, the slot table
 * filled by light_reset and light_add, and the light groups built from those slots. The fixture
 * hands each test an empty slot table and one hook, which reports the background type. Tests that
 * use groups or derived directions add their slots first and then call light_update. Results are
 * read back from the global gx, lights and nl_state, so several tests overwrite a value there
 * beforehand to tell a fresh write from an old one.
 */
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "render/gx_light.h"
#include "render/light.h"
#include "render/nl_state.h"
#include "support/gx_test_state.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

// The installed hook reads this when it is called, so a test has to assign it before light_reset
// for the background row to be picked.
s32 test_bg_type = -1;

class LightTest : public testing::Test {
  protected:
    void SetUp() override {
        gx_test_state_640x448();
        gx_light_forget_last();
        mtx_lib_init();
        saved_hooks = light_hooks_installed;
        // The hook table is global: clearing it leaves bg_type as the one hook set during a test,
        // and TearDown puts the saved table back.
        light_hooks_installed = {};
        light_hooks_installed.bg_type = [] { return test_bg_type; };
        test_bg_type = -1;
        light_init();
        // Slots and slot_count are cleared together, so the count never covers stale entries,
        // whatever light_init left behind.
        for (light_slot& s : lights.slots)
            s = {};
        lights.slot_count = 0;
    }
    void TearDown() override { light_hooks_installed = saved_hooks; }

    // Builds a grey light, with r in all three channels. Angles are 16-bit fractions of a turn,
    // 16384 being a quarter. Everything not set here stays zero, including intensity and
    // attenuation.
    static light_slot infinite(light_kind kind, s16 id, f32 r, s16 ax, s16 ay) {
        light_slot s{};
        s.kind = kind;
        s.id = id;
        s.type = LIGHT_INFINITE;
        s.colour[0] = r;
        s.colour[1] = r;
        s.colour[2] = r;
        s.angle_x = ax;
        s.angle_y = ay;
        return s;
    }
    // No test uses -1 as an ambient, so a red channel that is still -1 means nothing was sent
    // since the mark.
    static void mark_ambient() { nl_set_ambient(-1.0f, -1.0f, -1.0f); }
    static bool ambient_sent() { return nl_state.ambient[0] != -1.0f; }

    light_hooks saved_hooks{};
};

TEST_F(LightTest, LoadingTheSameDirectionTwiceSkipsTheSecondSlot) {
    gx_light_obj a{};
    a.pos[2] = 4.0f; // normalised to (0, 0, 1)
    a.colour[0] = 10;
    // The second argument is a bit, not an index: 1, 2, 4 and 8 fill entries 0, 1, 2 and 3.
    GXLoadLightObjImm(&a, 1);
    EXPECT_EQ(gx->lights.dir[0][2], 1.0f);
    EXPECT_EQ(gx->lights.rgba[0][0], 10);
    EXPECT_EQ(gx->lights.dir_mtx[2][0], 1.0f);
    EXPECT_EQ(gx->lights.dir_mtx[2][3], 1.0f); // column 3 repeats slot 0

    gx_light_obj b = a;
    b.pos[2] = 9.0f; // the same direction
    b.colour[0] = 99;
    gx->dirty = 0;
    // (0, 0, 9) normalises to the (0, 0, 1) just loaded, so the whole load is dropped, colour
    // included: entry 1 keeps red 0 instead of 99.
    GXLoadLightObjImm(&b, 2);
    EXPECT_EQ(gx->lights.rgba[1][0], 0);
    EXPECT_EQ(gx->dirty, 0u);

    b.pos[0] = 1.0f;
    GXLoadLightObjImm(&b, 4);
    EXPECT_EQ(gx->lights.rgba[2][0], 99);
    // The matrix is indexed by component, then slot. (1, 0, 9) has length sqrt(82), so slot 2 gets
    // x = 1 / sqrt(82) in row 0, column 2.
    EXPECT_FLOAT_EQ(gx->lights.dir_mtx[0][2], 1.0f / std::sqrt(82.0f));
    EXPECT_NE(gx->dirty & GX_DIRTY_MATRICES, 0u);
}

TEST_F(LightTest, AZeroVectorStaysZero) {
    gx_light_obj z{};
    z.colour[1] = 7;
    GXLoadLightObjImm(&z, 8);
    // Dividing by the zero length would give NaN, which fails this comparison. The colour is still
    // loaded.
    for (f32 c : gx->lights.dir[3])
        EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(gx->lights.rgba[3][1], 7);
}

TEST_F(LightTest, TableRowsGetIntensityOneAndKeepZeroAttenuation) {
    light_reset(150);
    light_slot* s = light_find(LIGHT_AUTO, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, LIGHT_POINT);
    EXPECT_EQ(s->intensity, 1.0f);
    EXPECT_EQ(s->atten[0], 0.0f);

    // The helper leaves intensity at 0, so the 1 found below was filled in by light_add.
    light_slot zero = infinite(LIGHT_TEST, 5, 1.0f, 0, 0);
    ASSERT_EQ(light_add(&zero), 1);
    EXPECT_EQ(light_find(LIGHT_TEST, 5)->intensity, 1.0f);
    EXPECT_EQ(light_find(LIGHT_TEST, 5)->atten[1], 0.0f);
}

TEST_F(LightTest, StageSetupAddsTheMainLightOfTheBackgroundRow) {
    test_bg_type = 17;
    light_reset(1);
    light_slot* main = light_find(LIGHT_STAGE, 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->type, LIGHT_INFINITE);
    EXPECT_FLOAT_EQ(main->colour[0], 0.55f);
    // As fractions of a 65536 turn, 12288 is 67.5 degrees.
    EXPECT_EQ(u16(main->angle_x), 12288);
    EXPECT_EQ(u16(main->angle_y), 21760);
    EXPECT_FLOAT_EQ(lights.global_ambient[2], 0.35f);
    // Background 17 has a default light of its own.
    EXPECT_NE(light_find(LIGHT_BG, 1), nullptr);

    // Stage 200 has its own row.
    test_bg_type = 0;
    light_reset(200);
    EXPECT_EQ(u16(light_find(LIGHT_STAGE, 0)->angle_x), 7680);
}

TEST_F(LightTest, InfiniteDirectionFollowsTheAngles) {
    light_slot s = infinite(LIGHT_STAGE, 3, 1.0f, 0, 16384); // a quarter turn about y
    light_add(&s);
    light_update();
    const light_slot* p = light_find(LIGHT_STAGE, 3);
    // (0, 0, -1) turned a quarter turn about y, times 10000.
    EXPECT_NEAR(p->dir[0], -10000.0f, 1.0f);
    EXPECT_NEAR(p->dir[2], 0.0f, 1.0f);
}

TEST_F(LightTest, GroupsShareKeysAndOnlyResendTheAmbientWhenTheyMust) {
    light_slot s = infinite(LIGHT_STAGE, 1, 0.5f, 0, 0);
    light_add(&s);
    light_slot bg = infinite(LIGHT_BG, 1, 0.25f, 8192, 0);
    light_add(&bg);
    light_set_ambient(0.3f, 0.3f, 0.3f);
    light_update(); // loads group 0
    light_group_set_ambient(LIGHT_GROUP_DEF_GMAT, 0.7f, 0.7f, 0.7f);

    // Group 4 after group 0 (same key): lights rebuilt, ambient kept.
    gx->lights.rgba[0][0] = 0;
    // Without forgetting the last direction, the reload could be skipped as a repeat and the red
    // zeroed above would stay 0.
    gx_light_forget_last();
    mark_ambient();
    light_group_load(LIGHT_GROUP_DEF_GMAT);
    EXPECT_FALSE(ambient_sent());
    // Colours are scaled by 255 and truncated: 0.5 gives 127.5 and so 127, and the background
    // light's 0.25 gives 63.
    EXPECT_EQ(gx->lights.rgba[0][0], 127);
    EXPECT_EQ(light_group_current(), LIGHT_GROUP_DEF_GMAT);

    // Group 0 after group 4: flag 2 sends its ambient again.
    mark_ambient();
    light_group_load(LIGHT_GROUP_DEFAULT);
    EXPECT_TRUE(ambient_sent());
    EXPECT_FLOAT_EQ(nl_state.ambient[0], 0.3f);

    // Group 4 after group 6 (another key): its ambient goes out.
    light_group_load(LIGHT_GROUP_BG);
    EXPECT_EQ(gx->lights.rgba[0][0], 63);
    mark_ambient();
    light_group_load(LIGHT_GROUP_DEF_GMAT);
    EXPECT_FLOAT_EQ(nl_state.ambient[0], 0.7f);

    // light_group_set re-uploads the group's built objects, never the ambient.
    light_group_load(LIGHT_GROUP_BG);
    gx_light_forget_last();
    mark_ambient();
    light_group_set(LIGHT_GROUP_DEFAULT);
    EXPECT_FALSE(ambient_sent());
    EXPECT_EQ(gx->lights.rgba[0][0], 127);
}

TEST_F(LightTest, TheFourthPushIsRefusedAndPopsRebuildWithTheirMatrices) {
    light_slot s = infinite(LIGHT_STAGE, 1, 1.0f, 0, 0);
    light_add(&s);
    light_update();
    const s32 order[] = {LIGHT_GROUP_DEFAULT, LIGHT_GROUP_SINGLE, LIGHT_GROUP_DEF_GMAT};
    for (s32 i = 0; i < 3; ++i) {
        // Each group gets its own x translation, 1, 2 or 3, so a pop that rebuilds under the wrong
        // matrix shows up in the light's position.
        mtx_a_from_translate(f32(i + 1), 0.0f, 0.0f);
        light_group_load(order[i]);
        PushLightGroup();
    }
    light_group_load(LIGHT_GROUP_BG);
    PushLightGroup(); // refused
    EXPECT_EQ(lights.stack_depth, 3);

    // With A at identity, the translations seen after each pop can only come from the stack.
    mtx_a_identity();
    for (s32 i = 2; i >= 0; --i) {
        PopLightGroup();
        EXPECT_EQ(light_group_current(), order[i]);
        // Rebuilt under its own saved matrix: the infinite light's position
        // carries that matrix's translation.
        EXPECT_FLOAT_EQ(lights.groups[order[i]].objs[0].pos[0], f32(i + 1));
        EXPECT_EQ(mtx_a[3][0], 0.0f); // A restored
    }
    PopLightGroup(); // empty: nothing
    EXPECT_EQ(light_group_current(), LIGHT_GROUP_DEFAULT);
}

TEST_F(LightTest, BackgroundGroupListsNameTheirSlots) {
    test_bg_type = 12;
    light_reset(180);
    light_update();
    const light_group& g12 = lights.groups[12];
    for (s32 i = 0; i < 4; ++i) {
        ASSERT_GE(g12.slot_ids[i], 0);
        EXPECT_EQ(lights.slots[g12.slot_ids[i]].kind, LIGHT_BG_PILLAR);
        EXPECT_EQ(lights.slots[g12.slot_ids[i]].id, i + 1);
    }
    EXPECT_EQ(g12.slot_ids[4], -1);
    EXPECT_EQ(lights.groups[20].slot_ids[0], -1); // the lists end at group 19
    // Pillar spots keep their stored directions.
    EXPECT_FLOAT_EQ(light_find(LIGHT_BG_PILLAR, 2)->dir[0], -0.40147f);
    // Group 0 takes STAGE, TEST and AUTO lights only.
    for (s16 id : lights.groups[0].slot_ids) {
        // Unused list entries are -1 and must be skipped before indexing the slots.
        if (id < 0) continue;
        EXPECT_NE(lights.slots[id].kind, LIGHT_BG_WALL);
    }
}

TEST_F(LightTest, RandomAddsKeepOneSlotPerKindAndId) {
    game_srand(20);
    for (s32 round = 0; round < 20; ++round) {
        light_reset(0);
        // light_reset(0) itself adds the stage light with id 0, so the expected set starts with
        // it.
        std::set<std::pair<s32, s32>> added{{LIGHT_STAGE, 0}};
        for (s32 step = 0; step < 80; ++step) {
            // 9 kinds times 6 ids make 54 pairs, so 80 steps are bound to repeat some.
            light_slot s = infinite(light_kind(game_rand() % 9), s16(game_rand() % 6), 1.0f, 0, 0);
            s32 ok = light_add(&s);
            if (ok) added.insert({s.kind, s.id});
            // A refusal is accepted only for a pair not yet held; adding a held pair again must
            // succeed.
            EXPECT_EQ(ok != 0, added.count({s.kind, s.id}) != 0);
            // Every used slot is found, and no (kind, id) is held twice.
            std::set<std::pair<s32, s32>> seen;
            s32 used = 0;
            // Scans the whole array rather than stopping at slot_count, to catch a used slot
            // beyond the count.
            for (s32 i = 0; i < LIGHT_SLOT_COUNT; ++i) {
                const light_slot& l = lights.slots[i];
                if (!l.used) continue;
                ++used;
                ASSERT_LT(i, lights.slot_count);
                ASSERT_TRUE(seen.insert({l.kind, l.id}).second) << "step " << step;
                ASSERT_EQ(light_find(l.kind, l.id), &l);
            }
            ASSERT_EQ(seen, added);
            ASSERT_LE(used, LIGHT_SLOT_COUNT);
        }
    }
}

} // namespace
