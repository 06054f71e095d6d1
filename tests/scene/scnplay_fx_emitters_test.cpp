// The joint emitters over hand-made characters: the tables by character
// kind, priming, dust only near a ground and only from motion, the hand
// sparks' motion windows, foot trails, and a zero scale that emits nothing.
#include "scnplay_fx_character.h"

#include "scene/scnplay_fx_emitters.h"

#include <cmath>

namespace {

using emitter_rec = scnplay_fx_emitter_record;

// Walks hand-made characters past joint emitters and counts the effects that come out. An emitter
// works from the distance its joint has moved since the last update, so walk shifts the character
// before each send and returns how many effects were made. A fresh record spends its first two
// updates priming, and most tests get those out of the way before they count. The background type
// is set before a record is made, since the ground point is checked straight after.
class FxEmitters : public FxCharacterTest {
  protected:
    // Moves the character by dx each update; returns what n updates made.
    size_t walk(emitter_rec* r, ape* a, f32 dx, s32 n) {
        const size_t before = fx_made.size();
        for (s32 i = 0; i < n; ++i) {
            a->position.x += dx;
            send(r, SCNPLAY_FX_UPDATE);
        }
        return fx_made.size() - before;
    }
};

TEST_F(FxEmitters, TablesByCharacterKindAndObject) {
    struct row {
        s32 type;
        s32 kind; // -1: a plain prop
        std::vector<s32> joints;
        std::vector<f32> sizes;
    } rows[] = {
        {15, 0, {12, 8, 19, 24, 3, 1, 5, 9}, {0.3f, 0.3f, 0.3f, 0.3f, 0.4f, 0.2f, 0.2f, 0.2f}},
        {50, 14, {5, 7, 9, 11}, {0.5f, 0.5f, 0.5f, 2.0f}},
        {15, -1, {-1}, {1.0f}},
        {25, 2, {12, 8}, {0, 0}},
        {16, 1, {3}, {0}},
        {18, 1, {19, 24}, {0, 0}},
        {19, -1, {-1}, {0}},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(testing::Message() << "type " << w.type << " kind " << w.kind);
        scnplay_object* o = w.kind < 0 ? object(0, "PROP", {0, 0, 0}, 1.0f)
                                       : character_object(character(w.kind, {0, 0, 0}, 1.0f));
        auto* r = make<emitter_rec>(w.type, o);
        // An ASSERT, because the loop below indexes the row's joints and sizes by the record's
        // count and would run past them if it were larger.
        ASSERT_EQ(r->count, s32(w.joints.size()));
        EXPECT_EQ(r->head.creator_hint, 8);
        for (s32 i = 0; i < r->count; ++i) {
            EXPECT_EQ(r->emitters[i].joint, w.joints[i]);
            EXPECT_FLOAT_EQ(r->emitters[i].size, w.sizes[i]);
            if (w.type == 15 || w.type == 50) {
                EXPECT_FLOAT_EQ(r->emitters[i].acc, 0.99f);
            } else {
                EXPECT_LT(r->emitters[i].acc, 1.0f);
            }
        }
        if (w.type == 16) {
            EXPECT_EQ(r->emitters[0].kind, 1);
        }
    }
    // The whale's second emitter sits off its joint.
    auto* whale = make<emitter_rec>(15, character_object(character(14, {0, 0, 0}, 1.0f)));
    EXPECT_FLOAT_EQ(whale->emitters[1].offset.x, -1.0f);
}

TEST_F(FxEmitters, WithoutTheirObjectTheyEnd) {
    for (s32 type : {15, 50, 25, 16}) {
        auto* r = make(type, nullptr);
        EXPECT_EQ(r->status, SCNPLAY_FX_ENDING) << type;
    }
    // Hand sparks need a character.
    EXPECT_EQ(make(25, object(0, "PROP", {0, 0, 0}, 1.0f))->status, SCNPLAY_FX_ENDING);
}

TEST_F(FxEmitters, DustOnlyFromMotionNearAGroundAndNotWhilePriming) {
    ape* a = character(0, {0, 0, 0}, 1.0f, {0, 0.05f, 0});
    bg_type = 40;
    auto* r = make<emitter_rec>(15, character_object(a));
    EXPECT_FLOAT_EQ(r->ground_point.y, 0.0f);
    EXPECT_EQ(walk(r, a, 0.3f, 2), 0u) << "the first two updates only prime";
    EXPECT_EQ(walk(r, a, 0.0f, 30), 0u) << "standing still raises no dust";
    const size_t n = walk(r, a, 0.3f, 1);
    EXPECT_GT(n, 8u);
    // The effects of the last walk are the final n entries, so the loop starts n from the end and
    // skips anything made earlier.
    for (size_t i = fx_made.size() - n; i < fx_made.size(); ++i) {
        const effect_entry& d = fx_made[i];
        EXPECT_EQ(d.kind, 49);
        EXPECT_FLOAT_EQ(d.pos.y, 0.0f) << "puffs lie on the ground";
        EXPECT_NEAR(d.vel.y, 0.0f, 1e-6f);
        EXPECT_GE(d.life, 25);
        EXPECT_LT(d.life, 75);
    }
    // Type 50 makes its own kind; elsewhere the ground is out of reach.
    auto* r50 = make<emitter_rec>(50, character_object(a));
    // Priming belongs to the record and not to the character, so this new record needs its own two
    // updates although the character has long been moving.
    walk(r50, a, 0.0f, 2);
    const size_t n50 = walk(r50, a, 0.3f, 1);
    ASSERT_GT(n50, 0u);
    EXPECT_EQ(fx_made[fx_made.size() - n50].kind, 67);
    bg_type = 12;
    auto* away = make<emitter_rec>(15, character_object(a));
    EXPECT_FLOAT_EQ(away->ground_point.y, 20000.0f);
    walk(away, a, 0.0f, 2);
    EXPECT_EQ(walk(away, a, 0.5f, 20), 0u);
}

TEST_F(FxEmitters, AZeroOrBrokenScaleEmitsNothing) {
    bg_type = 29;
    for (f32 s : {0.0f, NAN, INFINITY}) {
        ape* a = character(0, {0, 0, 0}, 1.0f, {0, 0.05f, 0});
        auto* dust = make<emitter_rec>(15, character_object(a));
        auto* trail = make<emitter_rec>(18, character_object(a));
        // Three updates at scale 1 carry both records past priming. Without them the zero counts
        // below could come from priming and not from the scale.
        walk(dust, a, 0.1f, 3);
        walk(trail, a, 0.1f, 3);
        a->scale = s;
        EXPECT_EQ(walk(dust, a, 0.3f, 3), 0u) << s;
        EXPECT_EQ(walk(trail, a, 0.3f, 3), 0u) << s;
    }
}

TEST_F(FxEmitters, HandSparksOnlyInsideTheirMotionWindows) {
    ape* a = character(0, {0, 0, 0}, 1.0f);
    auto* r = make<emitter_rec>(25, character_object(a));
    walk(r, a, 0.0f, 2);
    // The starting amounts are saved because motion outside a window must not only emit nothing
    // but also leave acc untouched, or it would burst out when a window opens.
    const f32 acc[2] = {r->emitters[0].acc, r->emitters[1].acc};
    EXPECT_EQ(walk(r, a, 0.2f, 5), 0u) << "no motion window plays";
    EXPECT_EQ(r->emitters[0].acc, acc[0]);
    EXPECT_EQ(r->emitters[1].acc, acc[1]);
    // Joint 12's window of part 3: frames 54-70.
    a->current_set = 33;
    // Set, motion, node and frame together select the window. Frame 60 lies inside 54 to 70, and
    // 71 further down is just past its end.
    a->current_motion = 100;
    a->current_node = 3;
    a->body->track[0].frame = 60.0f;
    const size_t n = walk(r, a, 0.2f, 1);
    // 75 x 0.2 = 15, with one either way because a fraction is carried in acc from update to
    // update.
    EXPECT_GE(n, 14u) << "75 per scale of path: 15 from 0.2";
    EXPECT_LE(n, 16u);
    EXPECT_EQ(r->emitters[1].acc, acc[1]) << "joint 8 has no window in part 3";
    for (size_t i = fx_made.size() - n; i < fx_made.size(); ++i) {
        EXPECT_EQ(fx_made[i].kind, 53);
        EXPECT_FLOAT_EQ(fx_made[i].scale[2], 1.0f);
    }
    a->body->track[0].frame = 71.0f;
    EXPECT_EQ(walk(r, a, 0.2f, 1), 0u);
}

TEST_F(FxEmitters, FootTrailsFollowTheFeet) {
    ape* a = character(0, {0, 0, 0}, 1.0f);
    auto* r = make<emitter_rec>(18, character_object(a));
    walk(r, a, 0.0f, 2);
    // Ten pieces per scale of path per foot.
    const size_t n = walk(r, a, 0.5f, 1);
    // Two feet at ten pieces per unit over 0.5 make 2 x 10 x 0.5 = 10. Each foot's carried
    // fraction can shift its share by one, hence 8 to 12.
    EXPECT_GE(n, 8u);
    EXPECT_LE(n, 12u);
    for (size_t i = fx_made.size() - n; i < fx_made.size(); ++i) {
        const effect_entry& d = fx_made[i];
        EXPECT_EQ(d.kind, 50);
        EXPECT_GE(d.pos.x, 0.0f);
        // Priming was done standing at x 0, so the path of this single step runs from 0 to 0.5.
        EXPECT_LE(d.pos.x, 0.5f) << "along the path just moved";
        EXPECT_NEAR(d.pos.y, 0.2f, 1e-5f) << "the feet's offset";
        EXPECT_GE(d.life, 100);
        EXPECT_LT(d.life, 200);
    }
    // The hand trail runs even while the character stands.
    auto* hand = make<emitter_rec>(16, character_object(a));
    EXPECT_GT(walk(hand, a, 0.0f, 10), 0u);
}

} // namespace
