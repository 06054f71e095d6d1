// The core breakup's timeline, its pieces' delays and the bounds of its
// spark ring and glows; the props' and screen effects' numbers.
#include "scnplay_fx_character.h"

#include "background/background.h"
#include "scene/scnplay_fx_core.h"
#include "scene/scnplay_fx_props.h"

#include <cmath>

namespace {

using core_rec = scnplay_fx_core_record;

// Makes core breakup, beam, screen, shake, lens flare and gun records and steps them update by
// update, checking their fields against expected numbers. Control runs through make, which builds
// and initialises a record, and send, which delivers one message as often as asked. What a record
// reads while being made, such as models, the scene's kind or the current heap, has to be in place
// before make. The tests that change the scene's kind or the heap put it back themselves.
class FxCoreProps : public FxCharacterTest {
  protected:
    // The 26 pieces: A on the vertical axis above the centre, B at
    // horizontal distance 2, C at the very centre, the rest missing.
    void pieces() {
        // Only three names exist in this set, so the lookups for the other 23 pieces must fail.
        // Against the core's centre at y 101.5, A lies 3.5 higher at horizontal distance 0, and B
        // lies level with it, 2 to the side.
        stage_gma = model_set({{"CORE_BROKEN_A", {0, 105, 0}},
                               {"CORE_BROKEN_B", {2, 101.5f, 0}},
                               {"CORE_BROKEN_C", {0, 101.5f, 0}}});
    }
};

TEST_F(FxCoreProps, CoreBreakupTimelineAndPieces) {
    pieces();
    auto* r = make<core_rec>(33, object(0, "CORE", {0, 0, 0}, 1.0f));
    EXPECT_EQ(r->piece_count, 26);
    EXPECT_EQ(r->pieces[2].dir.y, -1.0f) << "a piece at the centre leaves downward";
    for (s32 i = 3; i < 26; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r->pieces[i].model, nullptr);
        EXPECT_EQ(r->pieces[i].pos.y, 0.0f);
        // A missing piece stays at height 0, which seen from the centre is (0, -101.5, 0) and
        // normalises to -1 in y.
        EXPECT_FLOAT_EQ(r->pieces[i].dir.y, -1.0f) << "a missing piece faces down from the centre";
    }
    s32 update = 0, sparks_at = 0;
    while (!r->pieces[0].active && update < 200) {
        send(r, SCNPLAY_FX_UPDATE);
        ++update;
        // Zero stands for not seen yet, since update is at least 1 here, so only the first
        // sighting is recorded.
        if (!sparks_at && r->sparks[63].active) sparks_at = update;
    }
    EXPECT_EQ(sparks_at, 92) << "91 updates of the first pause, then the sparks";
    EXPECT_EQ(update, 99) << "the pieces are released on the 99th update at 50 a second";
    const vec3 a0 = r->pieces[0].pos, b0 = r->pieces[1].pos;
    send(r, SCNPLAY_FX_UPDATE);
    EXPECT_NE(r->pieces[0].pos.y, a0.y) << "on the axis: leaves on the tick after the release";
    EXPECT_EQ(r->pieces[0].state, CORE_PIECE_FLYING);
    // Starts at 1 because one update has already been sent since the release. B waits half a
    // second per unit of distance, 2 x 0.5 x 50 = 50 ticks, and flies on the 51st.
    s32 left = 1;
    while (r->pieces[1].state != CORE_PIECE_FLYING && left < 100) {
        EXPECT_EQ(r->pieces[1].pos.x, b0.x);
        send(r, SCNPLAY_FX_UPDATE);
        ++left;
    }
    EXPECT_EQ(left, 51) << "at distance 2: 51 ticks after the release";
    EXPECT_GT(r->pieces[1].pos.x, b0.x) << "outward";
}

TEST_F(FxCoreProps, CoreSparksAndGlowsStayInTheirRings) {
    auto* r = make<core_rec>(33, object(0, "CORE", {0, 0, 0}, 1.0f));
    s32 most_glows = 0;
    for (s32 t = 0; t < 1500; ++t) {
        send(r, SCNPLAY_FX_UPDATE);
        ASSERT_GE(r->spark_next, 0);
        ASSERT_LT(r->spark_next, SCNPLAY_FX_CORE_SPARKS);
        ASSERT_GE(r->glow_next, 0);
        ASSERT_LT(r->glow_next, SCNPLAY_FX_CORE_GLOWS);
        s32 live = 0;
        for (const scnplay_fx_core_glow& g : r->glows) {
            live += g.life > 0;
            ASSERT_TRUE(std::isfinite(g.intensity));
            if (g.life > 0) {
                const f32 d = std::sqrt(g.pos.x * g.pos.x + (g.pos.y - 101.5f) * (g.pos.y - 101.5f) +
                                        g.pos.z * g.pos.z);
                ASSERT_NEAR(d, 4.5f, 1e-3f) << "glows lie on the core";
            }
        }
        // Keeping the highest count lets the check after the loop prove that the distance test
        // above ran on at least one glow.
        most_glows = std::max(most_glows, live);
    }
    s32 sparks = 0;
    for (const scnplay_fx_core_spark& k : r->sparks) sparks += k.active;
    EXPECT_GT(sparks, 3) << "the sparks fork";
    EXPECT_GT(most_glows, 0);
}

TEST_F(FxCoreProps, BeamIntensityAndScreenFall) {
    auto* beam = make<scnplay_fx_beam_record>(24, object(0, "PROP", {0, 0, 0}, 1.0f));
    for (s32 n = 1; n <= 10; ++n) {
        send(beam, SCNPLAY_FX_UPDATE);
        EXPECT_NEAR(beam->intensity, 1.0f - std::pow(0.8f, f32(n)), 1e-5f) << n;
    }
    EXPECT_EQ(beam->tick, 10);
    auto* fall = make<scnplay_fx_screen_record>(39, object(0, "PROP", {0, 0, 0}, 1.0f));
    ASSERT_NE(fall->buffer, nullptr);
    EXPECT_EQ(fall->p, -1.0f);
    s32 bounces = 0;
    for (s32 t = 0; t < 2000; ++t) {
        // Repeats the record's own velocity step, pull first and then damping, to learn the impact
        // speed. It has to come before send, which replaces v with the rebound.
        const f32 v_before = (fall->v - 0.00025f) * 0.99f;
        send(fall, SCNPLAY_FX_UPDATE);
        ASSERT_GE(fall->p, -1.2f);
        // A landing shows as p exactly on its lower limit with a downward velocity. The rebound
        // keeps 0.4 to 0.5 of the speed, so -0.01 comes back as 0.004 to 0.005.
        if (fall->p == -1.2f && v_before < 0.0f) {
            ++bounces;
            EXPECT_GE(fall->v, -v_before * 0.4f - 1e-9f);
            EXPECT_LE(fall->v, -v_before * 0.5f + 1e-9f);
        }
    }
    EXPECT_GT(bounces, 1);
    EXPECT_NEAR(fall->a, 64.0f, 1e-3f);
    EXPECT_NEAR(fall->b, 48.0f, 1e-3f);
    EXPECT_NEAR(fall->c, 16.0f, 1e-3f);
}

TEST_F(FxCoreProps, ShakesOverAFixedSeed) {
    auto* slow = make<scnplay_fx_shake_record>(49, object(0, "PROP", {0, 0, 0}, 1.0f));
    auto* rough = make<scnplay_fx_shake_record>(42, object(0, "PROP", {0, 0, 0}, 1.0f));
    for (auto* r : {slow, rough}) {
        EXPECT_GE(r->intensity, 1.0f);
        EXPECT_LT(r->intensity, 2.0f);
        EXPECT_GE(r->random[0], 2.0f);
        EXPECT_LT(r->random[1], 4.0f);
    }
    for (s32 t = 1; t <= 40; ++t) {
        const f32 i0 = slow->intensity, j0 = rough->intensity;
        const f32 angle0 = slow->angle[0];
        send(slow, SCNPLAY_FX_UPDATE);
        send(rough, SCNPLAY_FX_UPDATE);
        EXPECT_FLOAT_EQ(slow->intensity, i0 * 0.95f);
        // The offsets and the angle use the intensity after its decay: from 1.0 it drops to 0.95,
        // k is 0.99 and p.y becomes 0.0495.
        const f32 k = 0.8f + 0.2f * slow->intensity;
        EXPECT_FLOAT_EQ(slow->p.y, 0.05f * k);
        EXPECT_FLOAT_EQ(slow->q.y, -0.1f * k);
        EXPECT_FLOAT_EQ(slow->angle[0], angle0 + 0.01f + 0.4f * slow->intensity);
        const f32 j = rough->intensity;
        EXPECT_FLOAT_EQ(j, j0 * 0.95f);
        EXPECT_EQ(rough->p.x, 0.0f);
        // The sign is left open and only the size is bounded. With j at 0.95 the amplitude is
        // 0.096, so p.y lies between 0.0192 and 0.1152 in size.
        EXPECT_LE(std::fabs(rough->p.y), 0.1f * (0.2f + 0.8f * j) * 1.2f + 1e-6f);
        EXPECT_GE(std::fabs(rough->p.y), 0.1f * (0.2f + 0.8f * j) * 0.2f - 1e-6f);
        EXPECT_LE(std::fabs(rough->q.y), 0.05f * (0.5f + 0.5f * j) * 1.2f + 1e-6f);
    }
}

TEST_F(FxCoreProps, ScreenEffectWithoutMemoryEndsAndFreesNothing) {
    // A heap too small for the picture.
    void* block = alloc(4096);
    const s32 small = OSCreateHeap(block, static_cast<u8*>(block) + 4096);
    ASSERT_GE(small, 0);
    // The previous heap's handle is kept for the restore at the end. The checks in the loop are
    // EXPECTs, so a failed one still reaches that restore.
    const s32 was = OSSetCurrentHeap(small);
    for (s32 type : {39, 41, 42, 49}) {
        auto* r = make<scnplay_fx_screen_record>(type, object(0, "PROP", {0, 0, 0}, 1.0f));
        EXPECT_EQ(r->head.status, SCNPLAY_FX_ENDING) << type;
        send(r, SCNPLAY_FX_FREE);
    }
    OSSetCurrentHeap(was);
}

TEST_F(FxCoreProps, LensFlareIsOffAfterItsFreeWhateverItsState) {
    for (bool ended : {false, true}) {
        bg_state.flags &= ~u32(BG_FLAG_LENS_FLARE);
        auto* r = make(47, object(0, "PROP", {0, 3, 0}, 1.0f));
        EXPECT_TRUE(bg_state.flags & BG_FLAG_LENS_FLARE);
        send(r, SCNPLAY_FX_UPDATE, 3);
        if (ended) send(r, SCNPLAY_FX_END);
        send(r, SCNPLAY_FX_FREE);
        EXPECT_FALSE(bg_state.flags & BG_FLAG_LENS_FLARE) << ended;
    }
}

TEST_F(FxCoreProps, GunInTheHand) {
    ape* a = character(0, {1, 0, 0}, 2.0f, {0, 0.5f, 0});
    for (s32 kind : {0, 5}) {
        scnplay_state.kind = kind;
        auto* r = make<scnplay_fx_gun_record>(23, character_object(a));
        EXPECT_EQ(r->head.creator_hint, 4);
        EXPECT_EQ(r->angle[0], kind == 5 ? 0 : 10752) << kind;
        EXPECT_FLOAT_EQ(r->size.x, 0.3f);
        if (kind == 5) {
            // Unturned: the muzzle is the joint's point plus the scaled
            // muzzle offset (0.1 x character scale 2).
            EXPECT_NEAR(r->muzzle.x, 1.0f + 0.2f * 2.06f, 1e-5f);
            // The joint's height 0.5 times the character's scale 2 gives 1.0, and the offset adds
            // 0.2 x 0.47, which makes 1.094.
            EXPECT_NEAR(r->muzzle.y, 1.0f + 0.2f * 0.47f, 1e-5f);
            EXPECT_NEAR(r->dir.x, 1.0f, 1e-6f);
            EXPECT_NEAR(r->beam_point.x, 1.0f + 0.2f * (2.06f + 2.2f), 1e-5f);
        }
        // One step of 0.5 before a single update must show up whole as the muzzle's velocity. The
        // step is undone afterwards so that both kinds start from x 1.
        a->position.x += 0.5f;
        send(r, SCNPLAY_FX_UPDATE);
        EXPECT_NEAR(r->muzzle_vel.x, 0.5f, 1e-5f);
        a->position.x -= 0.5f;
    }
    scnplay_state.kind = 0;
}

} // namespace
