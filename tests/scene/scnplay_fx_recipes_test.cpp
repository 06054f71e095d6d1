// The continuous, burst and debris recipes of the default cut-scene effect
// at a fixed seed: how many general effects of which kinds each update
// makes, and the fields that carry their shape; the mended divisions and
// endless loops.
#include "scnplay_fx_fixture.h"

#include "scene/scnplay_fx_recipes.h"
#include "stage/stcoli.h"
#include "world/camera_record.h"

#include <cmath>

namespace {

// Runs single recipes of the default effect one update at a time and checks how many pool effects
// of each kind appear in fx_made. A test sets up the models and the scene state, primes a record
// so that its next update fires the recipe, then updates it and reads counts, lives and sizes.
// Priming moves the global tick by one, so tests that depend on the tick set it afterwards. Random
// choices are checked by ranges, fixed rhythms by exact counts.
class FxRecipes : public FxTest {
  protected:
    // A prop whose first update has run: the next update fires the recipe.
    scnplay_fx_default_record* primed(s32 type, f32 scale, const char* name = "PROP") {
        // The prop stands at height 1, which the position checks below rely on.
        scnplay_fx_default_record* r = record(type, object(0, name, {0, 1, 0}, scale));
        update(r);
        return r;
    }
    static size_t count(const std::vector<effect_entry>& made, s32 kind, size_t from = 0) {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise; from skips effects made earlier.
        for (size_t i = from; i < made.size(); ++i) n += made[i].kind == kind;
        return n;
    }
    static bool finite(const effect_entry& d) {
        // The fields a division by a zero scale or a zero scene length would reach first:
        // position, velocity, size and the first colour channel.
        const f32 f[] = {d.pos.x, d.pos.y, d.pos.z, d.vel.x, d.vel.y, d.vel.z, d.scale[0], d.scale[1],
                         d.scale[2], d.color[0]};
        for (f32 v : f)
            if (!std::isfinite(v)) return false;
        return true;
    }
    void pieces_on_stage() {
        // The six GAWA pieces sit one unit from the origin along each axis. PROP has its centre
        // half a unit up, so an effect placed at that centre starts at 1.5 on a prop at height 1.
        // The set replaces whatever stage_gma held, and the tests load it before priming a record.
        stage_gma = model_set({{"BROKEN_GAWA_A", {1, 0, 0}},  {"BROKEN_GAWA_B", {-1, 0, 0}},
                               {"BROKEN_GAWA_C", {0, 0, 1}},  {"BROKEN_GAWA_D", {0, 0, -1}},
                               {"BROKEN_GAWA_E", {0, 1, 0}},  {"BROKEN_GAWA_F", {0, -1, 0}},
                               {"BROKEN_TEKKOTU_A", {0, 0, 0}}, {"BROKEN_TEKKOTU_B", {0, 0, 0}},
                               {"GUN_LIGHT01", {}}, {"GUN_LIGHT02", {}},
                               {"GUN_BIGLIGHT01", {}}, {"GUN_BIGLIGHT02", {}}, {"PROP", {0, 0.5f, 0}}});
    }
};

TEST_F(FxRecipes, SteamStartsAtFourPuffsAndSettles) {
    scnplay_fx_default_record* r = primed(38, 1.0f);
    ASSERT_EQ(update(r), 4u);
    // The level rises before the accumulator takes its share of it.
    EXPECT_FLOAT_EQ(r->level, 0.025f);
    // The accumulator starts at 0.5, takes 4 * (1 - 0.025) = 3.9 and gives out four whole puffs,
    // leaving 0.4. Were the share taken before the level rose, four puffs would still come but 0.5
    // would be left, so this check guards the order.
    EXPECT_NEAR(r->acc, 0.5f + 4.0f * 0.975f - 4.0f, 1e-5f);
    for (const effect_entry& d : fx_made) {
        EXPECT_EQ(d.kind, 61);
        EXPECT_GE(d.life, 32);
        EXPECT_LE(d.life, 42);
        EXPECT_GT(d.vel.y, 0.0f) << "steam rises";
        EXPECT_LE(std::fabs(d.pos.x), 0.5f);
    }
    // Settled, one puff every second update.
    update(r, 400);
    const size_t settled = update(r, 20);
    // Half a puff an update gives 10 in 20 updates; the fraction already in the accumulator may
    // add one more.
    EXPECT_GE(settled, 10u);
    EXPECT_LE(settled, 11u);
}

TEST_F(FxRecipes, PuffsLiveLongerAsTheLevelRises) {
    scnplay_fx_default_record* r = primed(20, 2.0f);
    ASSERT_EQ(update(r), 1u);
    // Kept by value, because later updates append to fx_made and may move its storage.
    const s32 first = fx_made[0].life;
    EXPECT_LE(first, 4);
    update(r, 60);
    EXPECT_GE(fx_made.back().life, 32);
    EXPECT_GT(fx_made.back().life, first);
    EXPECT_EQ(fx_made.back().kind, 59);
    // The size follows the prop's scale of 2.
    EXPECT_EQ(fx_made.back().scale[2], 2.0f);
}

TEST_F(FxRecipes, SmokeColumnAndItsPuffEvery56Ticks) {
    struct row {
        f32 scale;
        size_t column_min, column_max;
    } rows[] = {{0.0f, 0, 0}, {1.0f, 2, 40}};
    for (const row& w : rows) {
        fx_made.clear();
        scnplay_fx_default_record* r = primed(44, w.scale);
        // Set after priming, which has itself moved the tick. 57 is one past a multiple of 56, so
        // only the column can appear.
        game_tick_counter = 57; // not a puff tick
        const size_t column = update(r);
        EXPECT_GE(column, w.column_min) << w.scale;
        EXPECT_LE(column, w.column_max) << w.scale;
        if (column) {
            EXPECT_EQ(fx_made[0].life, 601) << "the first particle sits at the prop";
            EXPECT_FLOAT_EQ(fx_made[0].pos.y, 1.0f);
            // The column is built in one update, from the prop upwards: later particles sit higher
            // and have less life left.
            EXPECT_LT(fx_made.back().life, 601);
            EXPECT_GT(fx_made.back().pos.y, 1.0f);
        }
        game_tick_counter = 58;
        // These updates run at ticks 58 to 111, between two multiples of 56, and leave the counter
        // at 112 for the next one.
        EXPECT_EQ(update(r, 54), 0u) << w.scale;
        EXPECT_EQ(game_tick_counter, 112u);
        ASSERT_EQ(update(r), 1u) << "tick 112 is a multiple of 56";
        EXPECT_EQ(fx_made.back().life, 600);
        EXPECT_EQ(fx_made.back().kind, 60);
    }
    // A prop sinking as fast as the smoke lifts never ends the column by
    // its length: the pool's size does.
    fx_made.clear();
    scnplay_object* sinking = object(0, "PROP", {0, 0, 0}, 1.0f);
    // Made without primed, because the test needs the object in hand to move it between the first
    // update and the second.
    scnplay_fx_default_record* r = record(44, sinking);
    update(r);
    place(sinking, {0, -0.5f, 0});
    game_tick_counter = 57;
    const size_t n = update(r);
    EXPECT_LE(n, size_t(EFFECT_POOL_SIZE));
    for (const effect_entry& d : fx_made) EXPECT_TRUE(finite(d));
}

TEST_F(FxRecipes, GunFlashesAddTheLargeOneEveryFourthUpdate) {
    pieces_on_stage();
    for (s32 type : {45, 46}) {
        fx_made.clear();
        scnplay_fx_default_record* r = primed(type, 1.0f);
        std::vector<size_t> per;
        // Updated one at a time so that the rhythm shows, not only the total of ten.
        for (s32 i = 0; i < 8; ++i) per.push_back(update(r));
        EXPECT_EQ(per, (std::vector<size_t>{1, 1, 1, 2, 1, 1, 1, 2})) << type;
        EXPECT_EQ(count(fx_made, 58), fx_made.size());
        const char* large = type == 45 ? "GUN_BIGLIGHT01" : "GUN_LIGHT01";
        // Updates one to three made entries 0 to 2, so entries 3 and 4 are the two of the fourth
        // update.
        EXPECT_EQ(fx_made[3].model.get(), model_find_by_name(stage_gma, large)) << type;
        EXPECT_EQ(scnplay_fx_kw(&fx_made[4], 11), -0.5f);
        EXPECT_EQ(fx_made[4].scale[2], 10.0f);
    }
    // Without the light models nothing flashes.
    stage_gma = nullptr;
    // A new record is primed here with the set already gone, so it has had no chance to find the
    // models earlier.
    EXPECT_EQ(update(primed(46, 1.0f), 8), 0u);
}

TEST_F(FxRecipes, CharacterRecipesOnAPropMakeNothing) {
    // These types work on a character. The object is a plain prop of kind 0, and 40 updates leave
    // time for a delayed start to show.
    for (s32 type : {27, 28, 30}) EXPECT_EQ(update(primed(type, 1.0f), 40), 0u) << type;
}

TEST_F(FxRecipes, SparksBreakTheHullOnceInAKindTwoScene) {
    pieces_on_stage();
    efcmdl_gma = model_set({{"e0", {}}, {"e1", {}}, {"flash", {}}});
    for (s32 kind : {2, 0, 10}) {
        fx_made.clear();
        // Set before priming, so that init and every update see the same scene kind.
        scnplay_state.kind = kind;
        scnplay_fx_default_record* r = primed(13, 1.0f);
        EXPECT_FLOAT_EQ(r->pos.y, 1.5f) << "the model's centre";
        update(r);
        // Only scene kind 2 breaks the hull; the other two kinds still get the spark and the flash
        // counted below.
        const size_t pieces = kind == 2 ? 54 : 0;
        EXPECT_EQ(count(fx_made, 47), pieces) << kind;
        EXPECT_EQ(count(fx_made, 48), 1u) << kind;
        EXPECT_EQ(count(fx_made, 43), 1u) << kind;
        for (const effect_entry& d : fx_made) {
            // Word 18 being 1 picks out the pieces that must start upwards; the rest of kind 47 is
            // not held to that.
            if (d.kind == 47 && scnplay_fx_kw(&d, 18) == 1.0f) {
                EXPECT_GE(d.vel.y, 0.0f) << "flung upwards";
            }
            if (d.kind == 43) {
                // The limit is 37.5, or 3 in a scene of kind 10, where the size is cut to 0.08.
                EXPECT_LE(d.scale[1], 25.0f * (kind == 10 ? 0.08f : 1.0f) * 1.5f);
            }
        }
        update(r, 10);
        EXPECT_EQ(count(fx_made, 47), pieces) << "once";
        // One on the first update and one on each of the ten since, while the hull pieces stay at
        // their first count.
        EXPECT_EQ(count(fx_made, 43), 11u);
    }
    // A prop of zero scale breaks into pieces that do not spin.
    fx_made.clear();
    // The loop above ended on kind 10, in which no pieces would appear to be checked.
    scnplay_state.kind = 2;
    update(primed(13, 0.0f));
    for (const effect_entry& d : fx_made) {
        EXPECT_TRUE(finite(d));
        if (d.kind == 47 && scnplay_fx_kw(&d, 18) == 1.0f) {
            EXPECT_EQ(d.spin[0], 0);
        }
    }
}

TEST_F(FxRecipes, DebrisShowerWithAndWithoutTheProp) {
    pieces_on_stage();
    for (bool found : {true, false}) {
        fx_made.clear();
        // "LOST" is not in the set, so the model lookup fails. The four effects of kind 43 need
        // the model; the shower does not.
        scnplay_fx_default_record* r = primed(14, 1.0f, found ? "PROP" : "LOST");
        update(r);
        EXPECT_EQ(count(fx_made, 43), found ? 4u : 0u) << found;
        const size_t shower = count(fx_made, 47);
        EXPECT_GE(shower, 32u);
        EXPECT_LE(shower, 40u) << "the shower and perhaps the first single piece";
        const size_t before = count(fx_made, 47);
        update(r, 40);
        const size_t singles = count(fx_made, 47) - before;
        // Over 40 updates, a gap of four each time gives 10 pieces and a gap of one gives 40.
        EXPECT_GE(singles, 10u) << "one piece every one to four updates";
        EXPECT_LE(singles, 40u);
        for (const effect_entry& d : fx_made) EXPECT_TRUE(finite(d));
    }
}

TEST_F(FxRecipes, ExplosionBurstsEverySixTicksInKindTenElseFour) {
    efcmdl_gma = model_set({{"e0", {}}, {"e1", {}}, {"e2", {}}});
    camera_pool[0].view = {};
    // An unrotated view with a shift of -10 along z, so that the recipe works with a known camera
    // and not one left by another test.
    mtx_identity(&camera_pool[0].view);
    camera_pool[0].view[3][2] = -10.0f;
    for (s32 kind : {10, 3}) {
        fx_made.clear();
        scnplay_state.kind = kind;
        // Tick 100 of 200 is halfway through the scene, which the level of 0.5 checked below
        // reflects. It has to be set before the record is made.
        scnplay_state.tick = 100;
        scnplay_state.length = 200;
        scnplay_fx_default_record* r = primed(29, 2.0f);
        game_tick_counter = 1;
        // 24 is a multiple of both periods, so the counts come out whole: 24 / 6 = 4 bursts in
        // kind 10 and 24 / 4 = 6 otherwise.
        update(r, 24);
        EXPECT_EQ(count(fx_made, 48), 1u);
        const size_t bursts = kind == 10 ? 4 : 6;
        EXPECT_EQ(count(fx_made, 45), bursts) << kind;
        EXPECT_EQ(count(fx_made, 46), bursts) << kind;
        EXPECT_EQ(count(fx_made, 43), bursts) << kind;
        EXPECT_FLOAT_EQ(r->level, 0.5f);
        const effect_entry& flash = fx_made[1];
        EXPECT_EQ(flash.scale[0], kind == 10 ? 0.15f : 1.0f) << kind;
    }
    // A scene of length 0, or a start at its very end: sizes stay finite.
    for (u16 tick : {0, 50}) {
        fx_made.clear();
        scnplay_state.length = tick;
        scnplay_state.tick = tick;
        update(primed(29, 1.0f), 8);
        // Makes sure the loop below has effects to check and does not pass on an empty list.
        EXPECT_GT(fx_made.size(), 1u);
        for (const effect_entry& d : fx_made) EXPECT_TRUE(finite(d)) << tick;
    }
}

TEST_F(FxRecipes, ImpactRingsComeOnTheFortiethUpdate) {
    scnplay_fx_default_record* r = primed(40, 1.0f);
    ASSERT_EQ(update(r), 2u) << "the opening pair";
    EXPECT_EQ(kinds_of(fx_made), (std::vector<s32>{52, 52}));
    EXPECT_GT(fx_made[0].spin[2], 0);
    EXPECT_LT(fx_made[1].spin[2], 0) << "the pair spins in opposite senses";
    EXPECT_EQ(fx_made[0].scale[2], 0.5f);
    // With the opening update this makes 39, so the next one is the 40th; the priming update is
    // not counted.
    EXPECT_EQ(update(r, 38), 0u);
    ASSERT_EQ(update(r), 96u) << "two rings of 48 on the 40th update";
    EXPECT_EQ(count(fx_made, 57), 96u);
    // Without a stage below, no dust follows.
    EXPECT_EQ(update(r, 60), 0u);
    for (const effect_entry& d : fx_made) EXPECT_TRUE(finite(d));
}

} // namespace
