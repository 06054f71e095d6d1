// The commend line-up: who stands where, the banner's message, the timed
// cues and sparkles, the queries the camera and effects use, and the draw
// with the demo disc's commend models.
#include "background/background.h"
#include "ball/ape_fixture.h"
#include "ball/ball_draw.h"
#include "ball/camera.h"
#include "ball/commend.h"
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "gma/gma_ball_models.h"
#include "mkdisc/mkdisc_commend.h"
#include "render/common_sets.h"
#include "sound/sound_request.h"

#include "support/effect_walk.h"
#include "support/material_hook_spy.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

namespace {

constexpr s8 ABSENT = -1;
constexpr s8 COM = 0x40;

class Commend : public ApeTest {
  protected:
    void edit_disc(mkdisc_desc& d) override {
        mkdisc_pack init{"init", {}};
        mkdisc_add_commend_files(&init);
        d.packs.push_back(std::move(init));
    }
    void SetUp() override {
        ApeTest::SetUp();
        mode.game_kind = 1;
        commend_init();
        camera_pool[0].timer = 0;
        sound_req_log_clear();
        effect_walk_reset();
    }
    void TearDown() override {
        commend_dest(0);
        camera_pool[0].timer = 0;
        common_gma = nullptr;
        ApeTest::TearDown();
    }
    void start(std::array<s8, 8> characters, std::array<s8, 8> ranks) {
        chars = characters;
        rk = ranks;
        commend_start(chars.data(), rk.data());
    }
    s32 live_apes() {
        s32 n = 0;
        for (ape* a : ape_slots)
            n += a != nullptr;
        return n;
    }
    std::array<s8, 8> chars{}, rk{};
};

TEST_F(Commend, OnePresentPlayerStandsAloneAndRanksIn) {
    start({0, ABSENT, ABSENT, ABSENT, ABSENT, ABSENT, ABSENT, ABSENT}, {2});
    const commend_lineup& s = *commend_state();
    EXPECT_TRUE(commend_active());
    EXPECT_TRUE(s.flags & COMMEND_ALONE);
    EXPECT_EQ(s.message, 10);
    EXPECT_EQ(s.character_count, 1);
    ASSERT_NE(s.apes[0], nullptr);
    EXPECT_EQ(s.apes[0]->counter & 0xFF, 0u); // pedestal byte 0 though ranked 2
    EXPECT_FLOAT_EQ(commend_slot_pos(0).y, 1.0f);
    EXPECT_NE(s.models, nullptr);
    // The music change goes to the sound layer.
    ASSERT_GE(sound_req_record.count, 1);
    const sound_req_entry* e = sound_req_log_at(sound_req_record.count - 1);
    EXPECT_EQ(e->kind, SOUND_REQ_BGM);
    EXPECT_EQ(e->word, 49u);
    EXPECT_EQ(e->volume, 100);
}

TEST_F(Commend, LineUpsByRankAndMessage) {
    struct row {
        std::array<s8, 8> characters, ranks;
        u32 flags;
        s32 message;
        std::array<s8, 4> players; // by slot
    } rows[] = {
        // Four humans all first: congratulations, nobody exchanges.
        {{0, 1, 4, 0, -1, -1, -1, -1}, {0, 0, 0, 0}, COMMEND_ALL_FIRST, 0, {0, 1, 2, 3}},
        // Three ranked 0, 1, 2: the winner moves to the middle (slot 1).
        {{0, 1, 4, -1, -1, -1, -1, -1}, {0, 1, 2}, 0, 5, {1, 0, 2, -1}},
        // Player 2 wins among humans: "3P WINS".
        {{0, 1, 4, 0, -1, -1, -1, -1}, {3, 1, 0, 2}, 0, 7, {1, 2, 3, 0}},
        // One human last of four: you lose.
        {{0, 1 | COM, 4 | COM, 0 | COM, -1, -1, -1, -1}, {3, 0, 1, 2}, 0, 2, {2, 1, 3, 0}},
        // One human first: you win.
        {{0, 1 | COM, 4 | COM, 0 | COM, -1, -1, -1, -1}, {0, 1, 2, 3}, 0, 12, {1, 0, 2, 3}},
        // One human second: the computer wins.
        {{0, 1 | COM, 4 | COM, -1, -1, -1, -1, -1}, {1, 0, 2}, 0, 4, {0, 1, 2, -1}},
        // Everybody last.
        {{0, 1, 4, 0, -1, -1, -1, -1}, {3, 3, 3, 3}, COMMEND_ALL_LAST, 3, {0, 1, 2, 3}},
        // All computers.
        {{0 | COM, 1 | COM, -1, -1, -1, -1, -1, -1}, {0, 1}, 0, 0, {0, 1, -1, -1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "message " << r.message);
        start(r.characters, r.ranks);
        const commend_lineup& s = *commend_state();
        EXPECT_EQ(s.flags & (COMMEND_ALL_FIRST | COMMEND_ALL_LAST | COMMEND_ALONE), r.flags);
        EXPECT_EQ(s.message, r.message);
        for (s32 i = 0; i < 4 && r.players[i] >= 0; ++i) {
            EXPECT_EQ(s.player[i], r.players[i]) << "slot " << i;
            ASSERT_NE(s.apes[i], nullptr);
            EXPECT_EQ((s.apes[i]->counter >> 8) & 0xFF, u32(r.players[i]));
            EXPECT_EQ((s.apes[i]->counter >> 16) & 0xFF, u32(i));
        }
        // The computer bits were taken out of the caller's array.
        for (s8 c : chars)
            EXPECT_FALSE(c >= 0 && (c & COM));
    }
}

TEST_F(Commend, TwoPlayersTheSecondStandsLowest) {
    start({0, 1, -1, -1, -1, -1, -1, -1}, {0, 1});
    EXPECT_EQ(rk[1], 3);
    EXPECT_EQ(commend_state()->pedestal[1], 3);
    EXPECT_FLOAT_EQ(commend_slot_pos(1).y, 0.0f);
    EXPECT_FLOAT_EQ(commend_slot_pos(0).x, 0.0f); // 0.5 (2 - 1) - 0 - 0.5
    EXPECT_FLOAT_EQ(commend_slot_pos(1).x, -1.0f);
}

TEST_F(Commend, ASecondStartEndsTheFirst) {
    s32 before = live_apes();
    start({0, 1, 4, 0, -1, -1, -1, -1}, {0, 1, 2, 3});
    EXPECT_EQ(live_apes(), before + 4);
    start({0, 1, -1, -1, -1, -1, -1, -1}, {0, 1});
    EXPECT_EQ(live_apes(), before + 2);
    commend_end();
    EXPECT_EQ(live_apes(), before);
    EXPECT_FALSE(commend_active());
    commend_end(); // again: nothing
}

TEST_F(Commend, CuesPlayOnceTheCameraHasPassed) {
    start({0, 1, 4, 0, -1, -1, -1, -1}, {0, 1, 2, 3}); // 1P wins: 489, 490, 495
    ASSERT_EQ(commend_state()->message, 5);
    sound_req_log_clear();
    camera_pool[0].timer = 272 * 4 - 1;
    commend_main();
    EXPECT_FALSE(commend_passed());
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 489), 0);
    camera_pool[0].timer = 272 * 4;
    for (s32 t = 0; t < 700; ++t)
        commend_main();
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 489), 1);
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 490), 1);
    EXPECT_EQ(sound_req_log_count(SOUND_REQ_ID, 495), 1);
    EXPECT_EQ(commend_state()->cue_clock, 600);
}

TEST_F(Commend, SparklesOverTheWinnersOnlyWhileEffectsRun) {
    start({0, 1, 4, -1, -1, -1, -1, -1}, {0, 1, 2});
    u8 keep = event_table[EVENT_EFFECT].state;
    event_table[EVENT_EFFECT].state = STAT_NULL;
    commend_main();
    EXPECT_EQ(effect_walk_count(EFFECT_COMMEND_CONFETTI), 0);
    event_table[EVENT_EFFECT].state = STAT_NORMAL;
    for (s32 i = 0; i < 50; ++i)
        commend_main();
    EXPECT_EQ(effect_walk_count(EFFECT_COMMEND_CONFETTI), 50);
    // Around the winner's slot (slot 1 after the exchange), 3.8 up, within
    // the radius 0.4.
    vec3 p = commend_slot_pos(1);
    for (const effect_entry* e : effect_walk()) {
        f32 dx = e->pos.x - p.x, dy = e->pos.y - 3.8f, dz = e->pos.z - p.z;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 0.4f + 1e-4f);
        EXPECT_GE(e->scale[0], 0.4f);
        EXPECT_LT(e->scale[0], 0.7f);
    }
    commend_side_set(0);
    effect_walk_reset();
    commend_main();
    EXPECT_EQ(effect_walk_count(EFFECT_COMMEND_CONFETTI), 0);
    event_table[EVENT_EFFECT].state = keep;
}

TEST_F(Commend, PassedMaskFollowsTheCameraAlongTheRow) {
    start({0, 1, 4, -1, -1, -1, -1, -1}, {0, 1, 2}); // slots: players 1, 0, 2
    struct row {
        s16 timer;
        u32 mask;
    } rows[] = {{0, 1u << 0}, {271, 1u << 0}, {272, 1u << 1}, {544, 1u << 2}, {816, 0x7}};
    for (const row& r : rows) {
        camera_pool[0].timer = r.timer;
        EXPECT_EQ(commend_passed_mask(), r.mask) << r.timer;
    }
}

TEST_F(Commend, BoundsAndFloor) {
    start({0, 1, 4, 0, -1, -1, -1, -1}, {0, 1, 2, 3});
    vec3 b;
    commend_bounds(&b);
    EXPECT_FLOAT_EQ(b.x, -0.5f);
    EXPECT_FLOAT_EQ(b.y, 0.5f); // between 0 and the winner's 1.0
    EXPECT_FLOAT_EQ(b.z, 0.0f);
    stage_probe_result r;
    vec3 v = {1, 1, 1};
    const vec3 winner = commend_slot_pos(1);
    EXPECT_EQ(commend_floor_query(&winner, &r, &v), 1u);
    EXPECT_FLOAT_EQ(r.point.y, 1.0f);
    EXPECT_EQ(v.x, 0.0f);
    // With two slots (x 0 and -1) the stage square shows at its ends.
    start({0, 1, -1, -1, -1, -1, -1, -1}, {0, 1});
    const vec3 stage = {-2.4f, 5, 0.4f};
    EXPECT_EQ(commend_floor_query(&stage, &r, nullptr), 1u);
    EXPECT_FLOAT_EQ(r.point.y, -0.05f);
    const vec3 off = {3, 0, 3};
    EXPECT_EQ(commend_floor_query(&off, &r, nullptr), 0u);
}

// Game kind 3 with eight characters: the fan layout. Its players 4-7 have
// no plates (plates exist for players 0-3): they are left out, never read
// past the tables.
TEST_F(Commend, FanLayoutDrawsWithoutPlatesForPlayersFourToSeven) {
    qeSetFileHooks(&model_fixture::memory_hooks);
    model_fixture::files["common.gma"] = gma_make_demo_common_with_balls();
    common_gma = qeLoadModel("common.gma", nullptr);
    qeSetDefaultFileHooks();
    mode.game_kind = 3;
    start({0, 1, 4, 0, 1 | COM, 4 | COM, 0 | COM, 1 | COM}, {7, 6, 5, 4, 3, 2, 1, 0});
    const commend_lineup& s = *commend_state();
    EXPECT_TRUE(s.flags & COMMEND_FAN);
    EXPECT_EQ(commend_count(), 4);
    EXPECT_EQ(s.character_count, 8);
    for (s32 i = 0; i < 8; ++i)
        EXPECT_LE(s.pedestal[i], 3); // ranks past 3 stand on pedestal 3
    EXPECT_FLOAT_EQ(commend_slot_pos(4).z, 0.3f);
    camera_pool[0].timer = 272 * 4;
    begin_frame();
    mtx_a_identity();
    mtx_a_translate(0.5f, -1.0f, -6.0f);
    mtx_a_to_mtx_b();
    commend_draw();
    end_frame();
    gs_image img = drawn_frame();
    s32 lit = 0;
    for (u32 y = 0; y < 448; y += 4)
        for (u32 x = 0; x < 640; x += 4)
            lit += rgb(img, x, y) != 0;
    EXPECT_GT(lit, 500);
}

// The test screen's first line-up (player 0 against three computers, ranked
// in player order), seen from in front and level with the middle pedestal's
// knees. Where each pedestal and plate lands is worked out from the line-up's
// layout rather than read off the picture: the winner in the middle slot
// (x 0, top 1.0), second place at x 1 (0.65), third at -1 (0.4), fourth at -2
// (on the floor); a plate 0.3 along +x from each slot (to the viewer's left),
// 0.125 below its top and 0.4 toward the viewer, red for the human player 0,
// the computers' plates tinted with their players' colours. The demo plate
// stands from 0.05 below the slot's top to 0.2 above it, so the one on the
// floor shows whole over the stage square. Lit from behind, as some themes
// light the row, the pedestals' fronts still show their colours.
TEST_F(Commend, TheLineUpFromInFront) {
    qeSetFileHooks(&model_fixture::memory_hooks);
    model_fixture::files["common.gma"] = gma_make_demo_common_with_balls();
    common_gma = qeLoadModel("common.gma", nullptr);
    qeSetDefaultFileHooks();
    start({0, 1 | COM, 2 | COM, 3 | COM, ABSENT, ABSENT, ABSENT, ABSENT}, {0, 1, 2, 3});
    ASSERT_EQ(commend_state()->message, 12); // "YOU WIN", over "CONGRATULATIONS!"
    camera_pool[0].timer = 272 * 4;          // the camera has passed: the banner shows
    game_tick_counter = 0;                   // the letters face the viewer
    for (s32 t = 0; t < 5; ++t)
        commend_main();

    const vec3 eye = {-0.5f, 0.9f, -4.0f}; // looking along +z
    const auto draw = [&](bool from_behind) {
        begin_frame();
        if (from_behind) {
            // The light shines toward the viewer; the themes' usual ambient.
            gx->lights.dir[0][2] = -1.0f;
            gx->lights.dir_mtx[2][0] = -1.0f;
            qedisp_set_ambient_scale(0.6f, 0.6f, 0.6f);
        }
        mtx_a_identity();
        mtx_a_rotate_y(s16(0x8000));
        mtx_a_translate(-eye.x, -eye.y, -eye.z);
        mtx_a_to_mtx_b();
        commend_draw();
        end_frame();
        return drawn_frame();
    };
    gs_image img = draw(false);

    const f32 focal = 224.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    auto pixel = [&](u32 x, u32 y) {
        const u8* c = &img.rgba[(y * 640 + x) * 4];
        return std::array<s32, 3>{c[0], c[1], c[2]};
    };
    auto column = [&](vec3 p) {
        return u32(std::lround(320.0f - focal * (p.x - eye.x) / (p.z - eye.z)));
    };
    auto row = [&](vec3 p) {
        return u32(std::lround(224.0f - focal * (p.y - eye.y) / (p.z - eye.z)));
    };
    auto at = [&](vec3 p) { return pixel(column(p), row(p)); };
    enum hue { RED, BLUE, YELLOW, GREEN };
    auto is = [](std::array<s32, 3> c, hue h) {
        switch (h) {
        case RED:
            return c[0] > 120 && c[1] < 60 && c[2] < 60;
        case BLUE:
            return c[2] > 120 && c[0] < 60 && c[2] > c[1] + 60;
        case YELLOW:
            return c[0] > 120 && c[1] > 100 && c[2] < 60;
        case GREEN:
            return c[1] > 100 && c[0] < 60 && c[2] < 60;
        }
        return false;
    };
    struct slot {
        f32 x, top;
        hue plate;
    } slots[] = {{1, 0.65f, BLUE}, {0, 1.0f, RED}, {-1, 0.4f, YELLOW}, {-2, 0, GREEN}};
    for (const slot& s : slots) {
        SCOPED_TRACE(s.x);
        // The plate's middle, and its bottom and top rows, on the floor too.
        EXPECT_TRUE(is(at({s.x + 0.3f, s.top + 0.075f, -0.4f}), s.plate));
        EXPECT_TRUE(is(at({s.x + 0.3f, s.top - 0.04f, -0.4f}), s.plate));
        EXPECT_TRUE(is(at({s.x + 0.3f, s.top + 0.19f, -0.4f}), s.plate));
        // The pedestal's front face just under its top is lit; clear air
        // over it (left of the ape, right of the plate's side).
        if (s.top > 0) {
            auto face = at({s.x - 0.25f, s.top - 0.06f, -0.35f});
            EXPECT_GT(face[0] + face[1] + face[2], 90);
        }
        auto air = at({s.x - 0.25f, s.top + 0.12f, -0.4f});
        EXPECT_EQ(air[0] + air[1] + air[2], 0);
    }
    check_half_frame_golden(img, "commend_lineup");

    // From behind the fronts take only the ambient light: the colour of
    // gold, silver and bronze, not black.
    img = draw(true);
    for (const slot& s : slots) {
        if (s.top <= 0) continue;
        SCOPED_TRACE(s.x);
        auto face = at({s.x - 0.25f, s.top - 0.06f, -0.35f});
        EXPECT_GT(face[0] + face[1] + face[2], 75);
    }
}

// A theme's stage hook is stored while the line-up's stage pieces (the
// pedestals, their bases and the crowns) are drawn, and for nothing after
// them: the props, the banner's letters and the shadows.
TEST_F(Commend, TheThemesStageHookIsHeldForTheStagePiecesOnly) {
    namespace spy = material_hook_spy;
    qeSetFileHooks(&model_fixture::memory_hooks);
    model_fixture::files["common.gma"] = gma_make_demo_common_with_balls();
    common_gma = qeLoadModel("common.gma", nullptr);
    qeSetDefaultFileHooks();
    start({0, 1 | COM, 2 | COM, 3 | COM, ABSENT, ABSENT, ABSENT, ABSENT}, {0, 1, 2, 3});
    camera_pool[0].timer = 272 * 4;
    for (s32 t = 0; t < 5; ++t)
        commend_main();
    // Entries of the line-up's set: the stage pieces drawn opaque at once;
    // the big stage square (8) is translucent and drawn from the queue.
    const gma_model_set* set = commend_state()->models;
    ASSERT_NE(set, nullptr);
    std::map<const gcmf_mesh*, u32> entry_of;
    for (u32 i = 0; i < set->count; ++i)
        if (const gcmf_model* m = set->entries[i].model.get())
            for (const gcmf_mesh* mesh : spy::meshes_of(m))
                entry_of[mesh] = i;
    auto is_piece = [](u32 e) {
        for (u32 p : {0u, 2u, 3u, 4u, 10u, 11u, 12u, 14u})
            if (e == p) return true;
        return false;
    };
    bg_state.stage_mesh_hook = spy::marker_a;
    begin_frame();
    mtx_a_identity();
    mtx_a_rotate_y(s16(0x8000));
    mtx_a_translate(0.5f, -0.9f, 4.0f);
    mtx_a_to_mtx_b();
    spy::start();
    commend_draw();
    end_frame();
    spy::stop();
    bg_state.stage_mesh_hook = nullptr;
    EXPECT_EQ(model_disp.material_hook, nullptr);
    s32 pieces = 0, others = 0;
    for (const auto& [mesh, hook] : spy::seen) {
        const auto it = entry_of.find(mesh);
        if (it != entry_of.end() && it->second == 8) continue;
        const bool piece = it != entry_of.end() && is_piece(it->second);
        (piece ? pieces : others) += 1;
        EXPECT_EQ(hook, piece ? spy::marker_a : nullptr)
            << "entry " << (it == entry_of.end() ? -1 : s32(it->second));
    }
    EXPECT_GT(pieces, 0);
    EXPECT_GT(others, 0);
}

TEST_F(Commend, GlyphTable) {
    EXPECT_EQ(commend_glyph_model('A'), 16u);
    EXPECT_EQ(commend_glyph_model('0'), 52u);
    EXPECT_EQ(commend_glyph_model('.'), 56u);
    EXPECT_EQ(commend_glyph_model(0xA1), 21u); // the inverted mark uses "!"
    EXPECT_EQ(commend_glyph_model(0xDC), 55u);
    EXPECT_EQ(commend_glyph_model('a'), 52u);
}

} // namespace
