// The ape registry and the kind asset cache: slots, serials, reference
// counts shared by apes of one kind, and what is released when.
#include "ball/ape_fixture.h"
#include "background/background.h"
#include "core/os/game_rand.h"

namespace {

using ApeRegistry = ApeTest;

TEST_F(ApeRegistry, SlotsAreTakenLowestFirstAndFreedSlotsAreReused) {
    EXPECT_EQ(ape_slot_get(0), nullptr);
    EXPECT_EQ(ape_slot_get(-1), nullptr);
    EXPECT_EQ(ape_slot_get(64), nullptr);
    ape* a = ape_create(0, 1, 1);
    ape* b = ape_create(0, 1, 1);
    ape* c = ape_create(1, 2, 1);
    EXPECT_EQ(ape_slot_get(0), a);
    EXPECT_EQ(ape_slot_get(1), b);
    EXPECT_EQ(ape_slot_get(2), c);
    EXPECT_EQ(a->serial, 0);
    EXPECT_EQ(c->serial, 2);
    EXPECT_EQ(ape_slot_get(3), nullptr);

    ape_free(b);
    EXPECT_EQ(ape_slot_get(1), nullptr);
    ape* d = ape_create(0, 1, 1);
    EXPECT_EQ(d->slot, 1);
    EXPECT_EQ(d->serial, 3); // serials keep running

    ape_free_all();
    for (s32 i = 0; i < APE_SLOTS; ++i)
        EXPECT_EQ(ape_slot_get(i), nullptr) << i;
    ape_free(nullptr); // ignored
}

TEST_F(ApeRegistry, ANewApeHasTheDefaultsOfItsRecord) {
    ape* a = ape_create(0, 0, 1);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(a->lod, 0);
    EXPECT_EQ(a->skin, 1);
    EXPECT_EQ(a->current_motion, -1);
    EXPECT_EQ(a->current_node, -1);
    EXPECT_EQ(a->current_set, 1);
    EXPECT_EQ(a->request_blend, -1.0f);
    EXPECT_EQ(a->request_frame, -1.0f);
    EXPECT_EQ(a->scale, 1.0f);
    EXPECT_EQ(a->facing.w, 1.0f);
    EXPECT_EQ(a->look_dir.z, -1.0f);
    EXPECT_EQ(a->game_state, 1u);
    EXPECT_EQ(a->hand_r_clip, APE_CLIP_NONE);
    EXPECT_EQ(a->face_target, APE_CLIP_NONE);
    EXPECT_EQ(a->cache[0].next_target, 0xffff);
    // The hand resolver found the kind's fist and open hand.
    EXPECT_EQ(a->default_hand_clip, 0);
    EXPECT_EQ(a->open_hand_clip, 2);
    // Parts bound from the model set.
    ASSERT_NE(a->parts, nullptr);
    ASSERT_NE(a->models, nullptr);
    for (u32 i = 0; i < a->parts->count; ++i)
        EXPECT_NE(a->part_models[i], nullptr) << a->parts->entries[i].name;
    EXPECT_NE(a->eye_models[7], nullptr);
    EXPECT_EQ(a->tail, nullptr);
    ape* m = ape_create(4, 1, 1);
    EXPECT_NE(m->tail, nullptr);
    EXPECT_EQ(m->default_tail_clip, 0);
}

// Model names are found by containment, an exact-length match first.
TEST_F(ApeRegistry, ModelsAreFoundByNameExactLengthFirst) {
    ape* a = ape_create(0, 2, 1);
    const gma_model_set* set = a->models;
    EXPECT_EQ(ape_model_find(set, "EYE"), a->eye_models[0]);
    EXPECT_EQ(ape_model_find(set, "EYE_SMILE"), ape_model_find(set, "EYE_SMILE"));
    EXPECT_NE(ape_model_find(set, "EYE_SMILE"), ape_model_find(set, "EYE_SMILE00"));
    EXPECT_NE(ape_model_find(set, "SMILE0"), nullptr); // contained in EYE_SMILE00
    EXPECT_EQ(ape_model_find(set, "NOSUCHPART"), nullptr);
    EXPECT_EQ(a->face_models[9], nullptr);
    EXPECT_NE(a->face_models[1], a->face_models[0]);
}

TEST_F(ApeRegistry, TwoApesOfAKindShareItsAssetsUntilTheLastGoes) {
    ape* a = ape_create(0, 1, 1);
    gma_model_set* models = ape_cache[0].models[1];
    motion_table* body = ape_cache[0].body_clips;
    ASSERT_NE(models, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(ape_refs[0][1][1], 1);
    ape* b = ape_create(0, 1, 1);
    EXPECT_EQ(ape_refs[0][1][1], 2);
    EXPECT_EQ(ape_cache[0].models[1], models); // loaded once
    EXPECT_EQ(b->models, models);
    // A second level of the kind holds the clip tables too.
    ape* low = ape_create(0, 2, 1);
    EXPECT_EQ(ape_refs[0][2][1], 1);

    ape_free(a);
    EXPECT_EQ(ape_refs[0][1][1], 1);
    EXPECT_EQ(ape_cache[0].models[1], models);
    ape_free(b);
    EXPECT_EQ(ape_refs[0][1][1], 0);
    EXPECT_EQ(ape_cache[0].models[1], nullptr);
    EXPECT_EQ(ape_cache[0].body_clips, body); // level 2 still holds the kind
    ape_free(low);
    EXPECT_EQ(ape_cache[0].models[2], nullptr);
    EXPECT_EQ(ape_cache[0].body_clips, nullptr);
    EXPECT_EQ(ape_cache[0].common_list, nullptr);
    EXPECT_EQ(ape_cache[0].set_list, nullptr);
}

TEST_F(ApeRegistry, AcquisitionsCountLikeApesAndAreReleasedUnderTheirOwnVariant) {
    ape_asset_acquire(1, 1, 0, 1);
    EXPECT_EQ(ape_refs[1][1][1], 1);
    ASSERT_NE(ape_cache[1].models[1], nullptr);
    ape* a = ape_create(1, 1, 1);
    EXPECT_EQ(ape_refs[1][1][1], 2);
    // A second acquisition while loaded still counts.
    ape_asset_acquire(1, 1, 0, 1);
    EXPECT_EQ(ape_refs[1][1][1], 3);
    // Callers name variant 0; the references were taken under variant 1.
    ape_asset_release(1, 1, 0);
    ape_asset_release(1, 1, 0);
    EXPECT_EQ(ape_refs[1][1][1], 1);
    EXPECT_NE(ape_cache[1].models[1], nullptr); // the ape still holds them
    EXPECT_EQ(a->models, ape_cache[1].models[1]);
    ape_asset_release(1, 1, 0); // no reference of its own left: nothing
    ape_free(a);
    EXPECT_EQ(ape_refs[1][1][1], 0);
    EXPECT_EQ(ape_cache[1].models[1], nullptr);
    EXPECT_EQ(ape_cache[1].body_clips, nullptr);
}

TEST_F(ApeRegistry, TheFirstSetLoadedServesEveryApeOfTheKind) {
    ape* race = ape_create(0, 1, 12);
    ape* golf = ape_create(0, 1, 15);
    EXPECT_EQ(race->body_clips, golf->body_clips);
    EXPECT_EQ(std::memcmp(race->set_list, golf->set_list, ape_cache[0].set_size), 0);
    EXPECT_NE(race->set_list, golf->set_list); // each ape its own copy
}

TEST_F(ApeRegistry, TheGameKindChoosesTheMotionSet) {
    struct row {
        s32 game_kind;
        s32 set;
    };
    const row rows[] = {
        {GAME_KIND_CHALLENGE, 1}, {GAME_KIND_RACE, 12},      {GAME_KIND_FIGHT, 1},
        {GAME_KIND_TARGET, 14},   {GAME_KIND_BILLIARDS, 17}, {GAME_KIND_BOWLING, 16},
        {GAME_KIND_GOLF, 15},     {GAME_KIND_SHOT, 23},      {GAME_KIND_BOAT, 18},
        {GAME_KIND_SOCCER, 21},   {GAME_KIND_DOGFIGHT, 19},  {GAME_KIND_BASEBALL, 22},
        {GAME_KIND_TENNIS, 20},   {GAME_KIND_STORY, 1}};
    for (const row& r : rows) {
        mode.game_kind = r.game_kind;
        EXPECT_EQ(ape_game_motion_set(), r.set) << r.game_kind;
    }
    mode.game_kind = GAME_KIND_GOLF;
    bg_type = 30;
    EXPECT_EQ(ape_game_motion_set(), 17);
    bg_type = 0;
    ape* a = ape_create_for_game(0, 1, 1);
    EXPECT_EQ(a->current_set, 15);
}

TEST_F(ApeRegistry, FreeModeKeepsTheRecordButReleasesItsAssets) {
    ape* a = ape_create(0, 1, 1);
    ape_free_mode = 1;
    ape_free(a);
    EXPECT_EQ(ape_slot_get(0), nullptr);
    EXPECT_EQ(ape_refs[0][1][1], 0);
    EXPECT_EQ(ape_cache[0].models[1], nullptr);
    EXPECT_EQ(a->kind, 0); // still readable: not freed
    ape_free_mode = 0;
}

TEST_F(ApeRegistry, TheSixtyFifthApeStops) {
    for (s32 i = 0; i < APE_SLOTS; ++i)
        ape_create(0, 2, 1);
    EXPECT_EXIT(ape_create(0, 2, 1), testing::ExitedWithCode(1), "ape registration over");
}

// A seeded run of creations and frees checked after each step: the slots
// hold exactly the live apes, each where it says, and each (kind, level)
// count equals the live apes of it; a level's models are loaded exactly
// while counted.
TEST_F(ApeRegistry, RandomCreationsAndFreesKeepSlotsAndCountsConsistent) {
    game_srand(31);
    const s32 free_before = OSCheckHeap(chara);
    std::vector<ape*> live;
    for (s32 step = 0; step < 300; ++step) {
        bool create = live.empty() || (live.size() < 20 && (game_rand() & 1));
        if (create) {
            s32 kinds[] = {0, 1, 4};
            s32 kind = kinds[game_rand() % 3], lod = game_rand() % 4;
            live.push_back(ape_create(kind, lod, 1));
        } else {
            size_t i = size_t(game_rand()) % live.size();
            ape_free(live[i]);
            live.erase(live.begin() + s32(i));
        }
        s32 counts[APE_KINDS][APE_LODS] = {};
        for (ape* a : live) {
            ASSERT_EQ(ape_slot_get(a->slot), a) << step;
            ++counts[a->kind][a->lod];
        }
        s32 used = 0;
        for (s32 s = 0; s < APE_SLOTS; ++s)
            used += ape_slot_get(s) != nullptr;
        ASSERT_EQ(used, s32(live.size())) << step;
        for (s32 k : {0, 1, 4}) {
            for (s32 l = 0; l < APE_LODS; ++l) {
                ASSERT_EQ(ape_refs[k][l][1], counts[k][l]) << step;
                ASSERT_EQ(ape_cache[k].models[l] != nullptr, counts[k][l] > 0) << step;
            }
        }
        for (ape* a : live)
            ape_update(a);
    }
    ape_free_all();
    EXPECT_EQ(OSCheckHeap(chara), free_before); // nothing leaked, the heap whole
}

} // namespace
