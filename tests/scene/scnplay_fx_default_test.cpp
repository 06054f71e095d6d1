// The default cut-scene effect: following its object, the first update
// that runs no recipe, the prop's model by set order, the one-shot recipes
// (descriptions as a table), the ring burst's geometry, and what freeing
// does to a kept effect.
#include "scnplay_fx_fixture.h"

#include "scene/scnplay_fx_recipes.h"

#include <cmath>

namespace {

using FxDefault = FxTest;

// Drives default effect records through their life: made on a prop, moved with it, updated until
// their recipe fires, then freed. The recipes checked here need two updates, because the first
// only measures the prop's motion and the second fires with it, so the tests place the prop
// between the two. What fires is read back from fx_made, where each entry holds the description
// the recipe filled in. Model sets are global and have to be assigned before the record is made,
// since that is when the model is looked up.
TEST_F(FxDefault, FollowsItsObjectAndRunsNoRecipeOnTheFirstUpdate) {
    scnplay_object* prop = object(0, "PROP", {1, 2, 3}, 1.0f);
    scnplay_fx_default_record* r = record(31, prop);
    EXPECT_EQ(r->effect_id, -1);
    EXPECT_EQ(r->pos.x, 1.0f);
    place(prop, {1.5f, 2, 3});
    EXPECT_EQ(update(r), 0u) << "the first update only measures";
    EXPECT_FLOAT_EQ(r->vel.x, 0.5f);
    place(prop, {1.75f, 2, 3});
    ASSERT_EQ(update(r), 1u);
    EXPECT_FLOAT_EQ(fx_made[0].vel.x, 0.25f) << "the motion of the firing update";
    EXPECT_FLOAT_EQ(fx_made[0].pos.x, 1.75f);
    // The previous values lag one update behind: 1.5 and 0.5 were the current position and
    // velocity before this update replaced them with 1.75 and 0.25.
    EXPECT_FLOAT_EQ(r->prev_pos.x, 1.5f);
    EXPECT_FLOAT_EQ(r->prev_vel.x, 0.5f);
    EXPECT_EQ(r->matrix[3][0], 1.75f);
}

TEST_F(FxDefault, PropModelsComeFromStageThenBackgroundThenCommonSets) {
    // The same name has a different centre height in each set, so both the model pointer and the
    // height tell which set answered. PROP is in all three and must come from the stage, while
    // BGONLY must come from the background.
    gma_model_set* stage = model_set({{"PROP", {0, 1, 0}}});
    gma_model_set* bg = model_set({{"PROP", {0, 2, 0}}, {"BGONLY", {0, 3, 0}}});
    gma_model_set* common = model_set({{"PROP", {0, 4, 0}}, {"BGONLY", {0, 5, 0}}, {"COMMON", {0, 6, 0}}});
    stage_gma = stage;
    bg_guest_bg_models = bg;
    common_gma = common;
    const struct {
        const char* name;
        gcmf_model* want;
    } cases[] = {{"PROP", model_of(stage, 0)},
                 {"BGONLY", model_of(bg, 1)},
                 {"COMMON", model_of(common, 2)},
                 {"NOWHERE", nullptr}};
    for (const auto& c : cases) {
        scnplay_fx_default_record* r = record(14, object(0, c.name, {1, 0, 0}, 1.0f));
        EXPECT_EQ(r->model, c.want) << c.name;
        // Types 13 and 14 follow the model's centre, or the origin without one.
        const f32 lift = c.want ? c.want->centre[1] : 0.0f;
        // The objects stand at y 0, so the record's height is the centre alone: 1 for PROP, 3 for
        // BGONLY, 6 for COMMON and 0 when no model is found.
        EXPECT_EQ(r->pos.y, lift) << c.name;
    }
    // A character or effect object has no prop model.
    EXPECT_EQ(record(14, object(12, "PROP", {0, 0, 0}, 1.0f))->model, nullptr);
    // Other types keep to the origin even with a model.
    EXPECT_EQ(record(20, object(0, "PROP", {0, 0, 0}, 1.0f))->pos.y, 0.0f);
}

TEST_F(FxDefault, OneShotRecipesFireOnceWithTheirDescriptions) {
    // The order of this list matters, because the expectations below pick models by index: 2 is
    // the pop, 5 the flash and 15 the piece.
    efcmdl_gma = model_set({{"e0", {}}, {"e1", {}}, {"pop", {}}, {"e3", {}}, {"e4", {}}, {"flash", {}},
                            {"e6", {}}, {"e7", {}}, {"e8", {}}, {"e9", {}}, {"e10", {}}, {"e11", {}},
                            {"e12", {}}, {"e13", {}}, {"e14", {}}, {"piece", {}}});
    const f32 s = 2.0f;
    const vec3 at = {1, 2, 3};
    struct row {
        s32 type;
        std::vector<s32> kinds;
        // True when the record must still hold the id of the effect it made, false when it must
        // hold a negative id.
        bool keeps;
    };
    const row rows[] = {
        {9, {42}, true},  {11, {43}, true},        {12, {45, 46, 46}, false}, {22, {64}, true},
        {31, {55}, true}, {32, {62}, false},       {34, {65}, false},         {37, {52, 52}, false},
    };
    for (const row& w : rows) {
        // Emptied for each row so that the kinds and fx_made[0] belong to this row's record alone.
        fx_made.clear();
        scnplay_object* prop = object(0, "PROP", at, s);
        scnplay_fx_default_record* r = record(w.type, prop);
        update(r);
        // This move of 0.1 between the measuring and the firing update is the motion the cases
        // below look for: type 11 passes on all of it, type 37 half, and the flash of type 12
        // none.
        place(prop, {1.1f, 2, 3});
        ASSERT_EQ(update(r), w.kinds.size()) << w.type;
        EXPECT_EQ(update(r, 5), 0u) << w.type << " fires once";
        EXPECT_EQ(kinds_of(fx_made), w.kinds) << w.type;
        EXPECT_EQ(r->effect_id >= 0, w.keeps) << w.type;
        const effect_entry& d = fx_made[0];
        SCOPED_TRACE(w.type);
        switch (w.type) {
        case 9:
            EXPECT_EQ(d.model.get(), prop);
            EXPECT_EQ(d.spin[1], 1310);
            EXPECT_EQ(d.scale[0], 5.0f);
            EXPECT_EQ(scnplay_fx_kw(&d, 11), 5.5f);
            EXPECT_EQ(d.color[0], 1.6f);
            EXPECT_EQ(d.pos.x, 0.0f) << "no position";
            break;
        case 11:
            EXPECT_EQ(d.model.get(), prop);
            EXPECT_EQ(d.scale[1], 5.0f);
            EXPECT_EQ(scnplay_fx_kw(&d, 11), 5.25f);
            EXPECT_LE(d.rot[0], 0);
            EXPECT_GE(d.rot[0], -32767);
            EXPECT_LE(std::abs(d.spin[0]), 655);
            EXPECT_LE(std::abs(d.spin[1]), 1311);
            EXPECT_NEAR(d.vel.x, 0.1f, 1e-6f);
            break;
        case 12:
            EXPECT_EQ(d.model.get(), model_of(efcmdl_gma, 5));
            EXPECT_EQ(d.scale[0], 5.0f * s);
            EXPECT_EQ(d.vel.x, 0.0f) << "the flash stays";
            for (size_t i = 1; i < 3; ++i) {
                EXPECT_EQ(fx_made[i].model.get(), model_of(efcmdl_gma, 15));
                EXPECT_GE(fx_made[i].scale[0], 2.0f * s);
                EXPECT_LE(fx_made[i].scale[0], 2.8f * s);
                EXPECT_NEAR(fx_made[i].color[1], 0.95f * fx_made[i].color[0], 1e-6f);
            }
            break;
        case 22:
            EXPECT_EQ(d.scale[0], 3.0f * s);
            EXPECT_EQ(d.rot[1], 0x4000);
            EXPECT_EQ(d.spin[1], 0x400);
            break;
        case 31:
            EXPECT_EQ(d.scale[1], 2.5f * s);
            EXPECT_EQ(d.model.get(), prop);
            EXPECT_NEAR(d.pos.x, 1.1f, 1e-6f);
            break;
        case 32:
        case 34:
            EXPECT_EQ(d.model.get(), model_of(efcmdl_gma, 2));
            EXPECT_EQ(d.scale[0], 5.0f * s);
            EXPECT_EQ(d.color[1], 1.0f);
            break;
        case 37:
            EXPECT_GE(d.spin[2], 1310);
            EXPECT_LE(fx_made[1].spin[2], -1310) << "opposite senses";
            EXPECT_EQ(d.scale[2], s);
            EXPECT_GE(d.life, 25);
            EXPECT_LE(d.life, 37);
            EXPECT_NEAR(d.vel.x, 0.05f, 1e-6f);
            EXPECT_EQ(scnplay_fx_kw(&d, 10), 1.0f);
            EXPECT_EQ(scnplay_fx_kw(&d, 12), 1.0f);
            break;
        }
    }
}

TEST_F(FxDefault, FreeingEndsAKeptEffectOnly) {
    scnplay_fx_default_record* glow = record(9, object(0, "PROP", {0, 0, 0}, 1.0f));
    scnplay_fx_default_record* pop = record(32, object(0, "PROP", {0, 0, 0}, 1.0f));
    update(glow, 2);
    update(pop, 2);
    // The id is copied out first because freeing the records takes glow with it, and the lookup
    // afterwards still needs the id.
    const s32 kept = glow->effect_id;
    ASSERT_GE(kept, 0);
    ASSERT_EQ(effect_walk_count(), 2);
    scnplay_fx_free_all();
    EXPECT_EQ(effect_walk_count(62), 1) << "the pop ends by itself";
    const effect_entry* e = effect_find(kept);
    // Either outcome counts as ended: the effect is already gone from the list, or it is still
    // there and marked as ending.
    EXPECT_TRUE(!e || *effect_status(e) == EFFECT_ENDING);
}

TEST_F(FxDefault, RingBurstSpacesEighteenParticlesEvenlyAboutTheMotion) {
    const f32 s = 2.0f;
    scnplay_object* prop = object(0, "PROP", {0, 0, 0}, s);
    scnplay_fx_default_record* r = record(10, prop);
    update(r);
    for (s32 n = 1; n <= 3; ++n) {
        const size_t from = fx_made.size();
        // Each step adds (0.3, 0.4, 0), so the velocity is 0.5 long and slanted. A ring built on a
        // fixed axis would fail the test across the motion.
        place(prop, {0.3f * f32(n), 0.4f * f32(n), 0});
        ASSERT_EQ(update(r), 18u) << "every update";
        // Centre and velocity are read after the update because the ring is built from the values
        // that update has just set.
        const vec3 c = r->pos;
        const vec3 v = r->vel;
        const f32 vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        std::vector<vec3> spokes;
        for (size_t i = from; i < fx_made.size(); ++i) {
            const effect_entry& d = fx_made[i];
            EXPECT_EQ(d.kind, 5);
            EXPECT_EQ(d.scale[1], s);
            const vec3 o = {d.pos.x - c.x, d.pos.y - c.y, d.pos.z - c.z};
            EXPECT_NEAR(std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z), 0.5f * s, 1e-3f);
            // The dot product over the speed is the part of the spoke that lies along the motion,
            // which must be zero for a ring standing across it.
            EXPECT_NEAR((o.x * v.x + o.y * v.y + o.z * v.z) / vl, 0.0f, 2e-3f) << "across the motion";
            // Flying outwards along its spoke, 0.1 s to 0.15 s a tick.
            const f32 speed = std::sqrt(d.vel.x * d.vel.x + d.vel.y * d.vel.y + d.vel.z * d.vel.z);
            EXPECT_GE(speed, 0.1f * s - 1e-4f);
            EXPECT_LE(speed, 0.15f * s + 1e-4f);
            // Dividing by both lengths, the radius 0.5 s and the speed, leaves the cosine between
            // spoke and flight, and 1 means straight outwards.
            EXPECT_NEAR((o.x * d.vel.x + o.y * d.vel.y + o.z * d.vel.z) / (0.5f * s * speed), 1.0f, 1e-3f);
            spokes.push_back(o);
        }
        // Neighbours 20 degrees apart all round.
        for (size_t i = 0; i < spokes.size(); ++i) {
            const vec3& a = spokes[i];
            const vec3& b = spokes[(i + 1) % spokes.size()];
            // Eighteen particles share 360 degrees, 20 each. The divisor is the radius squared, 1
            // for s = 2, so each cosine must be about 0.9397. The wrapped index also compares the
            // last spoke with the first.
            const f32 cosine = (a.x * b.x + a.y * b.y + a.z * b.z) / (0.25f * s * s);
            EXPECT_NEAR(cosine, std::cos(20.0f * 3.14159265f / 180.0f), 2e-3f) << i;
        }
        EXPECT_EQ(r->tick, 0) << "the ring never changes tick";
    }
}

} // namespace
