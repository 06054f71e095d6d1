// Pushable blocks and the bumper's voice.
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "game/hooks_ball.h"
#include "core/os/frame_clock.h"
#include "platform/ee/ee_memory.h"
#include "platform/gs/dma/gs_path.h"
#include "render/gs_packet.h"
#include "render/world_draw.h"
#include "sound/sound_request.h"
#include "stage/stage_coli.h"
#include "stage/stobj_stage_fixture.h"
#include "support/gx_test_state.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Adds two helpers to the shared stage fixture: one puts a block in the object pool, the other
// builds a ball contact pressed into that block. The collision tests feed the contact to the
// collide call directly, so no stage or ball movement is needed.
class block_test : public test_support::stobj_stage_test {
  protected:
    // Creation returns a serial rather than a pointer, so the pool is searched for it; the status
    // check skips a dead slot that still holds an old serial. The object keeps the colour's
    // address, so the colour must outlive the block.
    stobj* block(vec3 pos, stobj_block_colour* colour) {
        stobj t{};
        t.type = STOBJ_BLOCK;
        t.position = pos;
        t.scale = {1, 1, 1};
        t.source = colour;
        s32 serial = stobj_create(&t);
        for (stobj& o : stobj_pool)
            if (o.serial == serial && pool_table[POOL_STOBJ].status[o.slot]) return &o;
        return nullptr;
    }
    // A ball against the block's front face (its +z side), pressing in.
    static ball_contact pressing(const stobj* b, f32 depth) {
        ball_contact rec{};
        rec.radius = 0.5f;
        // With radius 0.5, the 1.2 puts the face 0.7 from the centre, and depth is how far the
        // ball overlaps it: 0.4 sets the ball's centre 0.8 out.
        rec.pos = {b->centre.x, b->centre.y, b->centre.z + 1.2f - depth};
        rec.prev_pos = rec.pos;
        rec.vel = {0, 0, -0.1f};
        return rec;
    }
};

TEST_F(block_test, only_the_first_block_pushed_beyond_one_is_chosen) {
    stobj_init();
    stobj_block_colour ca = {0.2f, 0.3f, 0.4f}, cb = {0.1f, 0.1f, 0.1f};
    stobj* a = block({0, 0, 0}, &ca);
    stobj* b = block({5, 0, 0}, &cb);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(stobj_chosen_block, nullptr);

    // A shallow push moves it, but not beyond 1.0: nothing chosen.
    ball_contact rec = pressing(a, 0.4f);
    stobj_block_collide(a, &rec);
    EXPECT_NEAR(a->position.z, -0.4f, 1e-5f);
    EXPECT_NEAR(rec.vel.z, -0.1f + 0.02f, 1e-6f);
    EXPECT_EQ(stobj_chosen_block, nullptr);
    EXPECT_TRUE(sounds().empty());

    // Deeper: chosen, lit, the ball thrown back and up.
    rec = pressing(a, 0.8f);
    // Neither push passes 1.0 alone, but 0.4 and then 0.8 add up to 1.2, which crosses the limit.
    stobj_block_collide(a, &rec);
    EXPECT_EQ(stobj_chosen_block, a);
    // Lighting adds 1 to the channels in the caller's own struct: red goes from 0.2 to 1.2, blue
    // from 0.4 to 1.4.
    EXPECT_FLOAT_EQ(ca.r, 1.2f);
    EXPECT_FLOAT_EQ(ca.b, 1.4f);
    EXPECT_EQ(a->state, 1);
    EXPECT_FALSE(a->flags & STOBJ_FLAG_COLLIDE);
    EXPECT_FLOAT_EQ(rec.vel.z, 0.25f);
    EXPECT_FLOAT_EQ(rec.vel.y, 0.125f);
    EXPECT_EQ(sounds(), (std::vector<s32>{51}));

    // The second block is pushed just as far but never chosen.
    rec = pressing(b, 0.8f);
    // Two pushes are needed because one of 0.8 stays short of 1.0. The colour and state checks
    // below show that passing the limit has no further effect once a block is chosen.
    stobj_block_collide(b, &rec);
    rec = pressing(b, 0.8f);
    stobj_block_collide(b, &rec);
    EXPECT_LT(b->position.z, -1.0f);
    EXPECT_EQ(stobj_chosen_block, a);
    EXPECT_FLOAT_EQ(cb.r, 0.1f);
    EXPECT_EQ(b->state, 0);

    // The chosen block takes part again once its 8 ticks are over, and both
    // spring back home.
    for (s32 t = 0; t < 9; t++) {
        // Checked before the tick, so the last pass sees the flag still clear after 8 ticks; the
        // ninth tick sets it.
        EXPECT_FALSE(a->flags & STOBJ_FLAG_COLLIDE) << t;
        stobj_main();
    }
    EXPECT_TRUE(a->flags & STOBJ_FLAG_COLLIDE);
    EXPECT_EQ(a->state, 2);
    for (s32 t = 0; t < 200; t++)
        stobj_main();
    EXPECT_NEAR(a->position.z, 0.0f, 0.01f);
    EXPECT_NEAR(b->position.z, 0.0f, 0.01f);
    // Springing home does not give up the choice.
    EXPECT_EQ(stobj_chosen_block, a);
}

TEST_F(block_test, a_bumper_hit_gives_the_ape_a_cry_of_the_frame) {
    stobj_init();
    stobj t{};
    t.type = STOBJ_BUMPER;
    t.scale = {1, 1, 1};
    stobj_create(&t);
    stobj* bumper = find_type(STOBJ_BUMPER);
    ASSERT_NE(bumper, nullptr);
    // The cries reach the sound requests as the game installs the voices:
    // the character's kind as the variant, the ball's player as the slot.
    static std::vector<s32> variants;
    // Static because a lambda used as a plain function pointer cannot capture a local, so entries
    // from an earlier run must be dropped.
    variants.clear();
    auto* const kept_voice = ape_voice_hook;
    ape_voice_hook = hooks_ball_ape_voice;
    sound_trace_request_hook = [](u32 label, s32 variant, s32) {
        if (label >= 90 && label <= 97) variants.push_back(variant);
    };
    sound_req_log_clear();
    auto rider = std::make_unique<ape>();
    rider->kind = 3;
    // The hit call receives no ball, so the player and the ape come from this global.
    nowball = ball_at(2, {2, 0, 0}, {1, 0, 0}, {-0.2f, 0, 0});
    nowball->ape_ptr = rider.get();
    // The expected labels follow 90 plus the frame modulo 8: frame 8 gives 90 and frame 13 gives
    // 95.
    for (u32 f : {8u, 13u}) {
        frame_counter = f;
        ball_contact rec{};
        rec.pos = {1, 0, 0};
        rec.prev_pos = {2, 0, 0};
        rec.radius = 0.5f;
        stobj_bumper_hit(bumper, &rec);
    }
    // The ape dies with this test while the ball record stays, so the pointer is cleared first.
    nowball->ape_ptr = nullptr;
    ape_voice_hook = kept_voice;
    sound_trace_request_hook = nullptr;
    std::vector<u32> cries;
    for (s32 i = 0; i < sound_req_record.count; ++i) {
        const sound_req_entry* e = sound_req_log_at(i);
        const u32 label = sound_req_label(e->word);
        // Other sounds of the hit may be in the log too, so labels outside the cries are passed
        // over.
        if (label < 90 || label > 97) continue;
        cries.push_back(label);
        EXPECT_EQ(e->player, 2);
    }
    sound_req_log_clear();
    EXPECT_EQ(cries, (std::vector<u32>{90, 95}));
    EXPECT_EQ(variants, (std::vector<s32>{3, 3}));
}

} // namespace

namespace {

TEST_F(block_test, the_object_pass_draws_every_type_and_leaves_the_view_as_it_was) {
    StageBuilder b;
    b.groups.resize(2);
    b.groups[0].goals.push_back({{0, 0, 0}, {0, 0, 0}, 0, 0});
    b.groups[1].switches.push_back({{1, 0, 1}, {0, 0, 0}, 0, 7, 0});
    b.groups[1].bumpers.push_back({{2, 0, 2}, {0, 0, 0}, 0, {1, 1, 1}});
    b.groups[1].bars.push_back({{3, 0, 3}, {0, 0, 0}, 0, {1, 1, 1}});
    b.groups[0].wormholes.push_back({1, {0, 0, 0}, {0, 0, 0}, 0});
    load(b);
    stobj_init();
    stobj_block_colour colour = {0.5f, 0.5f, 0.5f};
    // The stage groups above hold no block, so one is added by hand once the objects are set up.
    ASSERT_NE(block({5, 0, 0}, &colour), nullptr);
    // Something to draw into: the tape's rope goes to the packet.
    gs_path_reset();
    gx_test_state_640x448();
    constexpr u32 FIFO_SIZE = 0x10000;
    u8* fifo = static_cast<u8*>(ee_memory_take(FIFO_SIZE));
    ASSERT_NE(fifo, nullptr);
    gs_packet_buf buf{};
    GsPacketInit(&buf, fifo, FIFO_SIZE);
    GsPacketReset(&buf, fifo, fifo);
    GsPacketBegin(&buf);
    // An offset view, unlike the identity, would reveal a pass that left a reset matrix behind.
    mtx_a_from_translate(0, -2, -10);
    mtx_a_to_mtx_b();
    mtx view;
    mtx_a_from_mtx_b();
    mtx_a_to_mtx(&view);
    // All layers on, then all off: the view must come back even when the mask holds drawing back.
    for (u32 mask : {0xffffffffu, 0u}) {
        draw_layer_mask = mask;
        stobj_draw_all();
        mtx after;
        // Matrix A is scratch, so it is reloaded from B; what is compared is the view kept in B.
        mtx_a_from_mtx_b();
        mtx_a_to_mtx(&after);
        for (s32 r = 0; r < 4; r++)
            for (s32 c = 0; c < 4; c++)
                EXPECT_FLOAT_EQ(after[r][c], view[r][c]);
    }
    draw_layer_mask = 0xffffffff;
    // Cleared before the release so that the global does not keep pointing at this test's packet.
    gs_packet_current = nullptr;
    ee_memory_release(fifo);
}

} // namespace
