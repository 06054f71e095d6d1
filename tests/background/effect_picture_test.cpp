// Effects drawn through the whole path and read back from the picture at
// places worked out from their rules: a spark as a line between its head
// and the point one and a half steps back (nothing on its first frame), an
// impact ring seen face-on over the surface it struck and at half
// brightness from 20 away, and the flying banana inside the banana
// counter's screen area on its last frame. And a seeded run of random
// effects of every resident kind over a floor, ticked and drawn in two
// views until every one has ended, leaving the heaps as it found them.
#include "effect/effect.h"
#include "ball/ape.h"
#include "core/os/game_rand.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_effect_models.h"
#include "render/model_fixture.h"
#include "stage/stage_coli.h"
#include "stage/stage_load.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "support/effect_walk.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>

namespace {

constexpr f32 TAN_HALF_FOV = 0.41421356f; // the fixture's 45-degree view

u32 channel(u32 c, u32 i) {
    return (c >> (8 * i)) & 255;
}

class EffectPicture : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        model_fixture::files["efcmdl.gma"] = gma_make_effect_models();
        model_fixture::files["efcmdl.tpl"] = gma_make_effect_textures();
        model_fixture::files["back.gma"] =
            gma_build({gma_square_model("back", 4.0f, {40, 40, 40}, 255, false)});
        efcmdl_gma = load("efcmdl.gma", "efcmdl.tpl");
        backdrop = load("back.gma", "")->entries[0].model;
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        mode = {};
        effect_view_camera(TAN_HALF_FOV);
        for (world& w : world_records)
            w.gravity = {0, -1, 0};
    }
    void TearDown() override {
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        efcmdl_gma = nullptr;
        camera_current = nullptr;
        ModelTest::TearDown();
    }
    // One frame of the effects from the camera at the origin, over a grey
    // backdrop square at depth `back` when given.
    gs_image draw(f32 back = 0.0f) {
        begin_frame();
        mtx_a_identity();
        mtx_a_to_mtx_b();
        if (back != 0.0f) {
            mtx_a_from_translate(0, 0, back);
            mtx_a_scale_uniform(-back / 4.0f);
            load_matrix();
            model_draw(backdrop);
        }
        effect_draw();
        end_frame();
        GsDrawSyncWait();
        return drawn_frame();
    }
    gcmf_model* backdrop = nullptr;
};

TEST_F(EffectPicture, SparkIsALineBackAlongItsMotion) {
    effect_entry d = {};
    d.kind = EFFECT_SPARK;
    effect_entry* e = effect_find(effect_create(&d));
    e->prev_pos = {-0.5f, 0, -5};
    e->pos = {0.5f, 0, -5}; // tail at -1.0: one and a half steps back from the head
    gs_image first = draw();
    EXPECT_EQ(view_rgb(first, 0, 0, -5), 0u);
    gs_image img = draw();
    u32 head = view_rgb(img, 0.5f, 0, -5);
    EXPECT_NEAR(channel(head, 0), 229, 8);
    EXPECT_NEAR(channel(head, 1), 204, 8);
    EXPECT_NEAR(channel(head, 2), 102, 8);
    EXPECT_NE(view_rgb(img, -0.25f, 0, -5), 0u); // along the line
    EXPECT_NE(view_rgb(img, -0.95f, 0, -5), 0u);
    EXPECT_EQ(view_rgb(img, -1.2f, 0, -5), 0u); // past the tail
    EXPECT_EQ(view_rgb(img, 0.7f, 0, -5), 0u);  // past the head
    EXPECT_EQ(view_rgb(img, 0, 0.3f, -5), 0u);
}

TEST_F(EffectPicture, ImpactRingFaceOnAndFadingWithDistance) {
    auto ring_at = [&](f32 z) {
        effect_init();
        effect_entry d = {};
        d.kind = EFFECT_IMPACT_RING;
        d.pos = {0, 0, z};
        effect_work_of(&d).a = {0, 0, 1}; // facing the eye
        effect_work_of(&d).last = 0.1f;
        effect_create(&d);
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main(); // size 0.325 of full size 1.0
        return draw(z);
    };
    // The ring is pushed 2 x 0.325 away from the eye and scaled by that
    // ratio; model rings run from 0.8 to 1.0 of their radius, the glow is
    // the same ring at 0.6.
    const f32 z = -5.0f, q = (5.0f + 0.65f) / 5.0f, s = 2.0f * 0.325f * q;
    gs_image img = ring_at(z);
    const f32 zr = -(5.0f + 0.65f);
    u32 ring = view_rgb(img, 0.9f * s, 0, zr);
    u32 glow = view_rgb(img, 0, 0.54f * s, zr);
    u32 back = view_rgb(img, 0, 0, zr);
    u32 between = view_rgb(img, 0.7f * s, 0, zr);
    EXPECT_GT(channel(ring, 0), channel(back, 0) + 100);
    EXPECT_GT(channel(glow, 0), channel(back, 0) + 100);
    EXPECT_EQ(between, back);
    EXPECT_EQ(channel(ring, 0), channel(ring, 2)); // white

    // From 20 away: brightness 0.125 x (24 - 20) = 0.5. The ring blends over
    // the grey g with its own alpha a: a (255 - g) near, a (127.5 - g) here.
    const f32 zf = -20.0f, qf = (20.0f + 0.65f) / 20.0f, sf = 2.0f * 0.325f * qf;
    gs_image far = ring_at(zf);
    f32 dim = f32(channel(view_rgb(far, 0.9f * sf, 0, -(20.0f + 0.65f)), 0));
    f32 grey = f32(channel(view_rgb(far, 0, 0, -(20.0f + 0.65f)), 0));
    f32 full = f32(channel(ring, 0)) - f32(channel(back, 0));
    EXPECT_NEAR(dim - grey, full * (127.5f - grey) / (255.0f - grey), 4.0f);

    // Turned away from the eye: nothing.
    effect_init();
    effect_entry d = {};
    d.kind = EFFECT_IMPACT_RING;
    d.pos = {0, 0, z};
    effect_work_of(&d).a = {0, 0, -1};
    effect_work_of(&d).last = 0.1f;
    effect_create(&d);
    effect_main();
    gs_image away = draw(z);
    EXPECT_EQ(view_rgb(away, 0.9f * s, 0, zr), back);
}

TEST_F(EffectPicture, FlyingBananaEndsInTheCounterArea) {
    effect_entry d = {};
    d.kind = EFFECT_BANANA_FLY;
    d.pos = {0, 0, -6};
    d.model = efcmdl_gma->entries.get()[43].model.get();
    d.scale[0] = d.scale[1] = d.scale[2] = 0.3f;
    s32 s = effect_create(&d);
    effect_entry* e = effect_find(s);
    ASSERT_NE(e, nullptr);
    while (e->life > 1) {
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main();
    }
    gs_image img = draw();
    // The counter: 127/120 and 101/120 of twice the half-field tangent at
    // depth 2, the upper right of the screen.
    const f32 t2 = 2.0f * TAN_HALF_FOV;
    auto p = view_pixel(127.0f / 120.0f * t2, 101.0f / 120.0f * t2, -2.0f);
    EXPECT_GT(p[0], 500u);
    EXPECT_LT(p[1], 60u);
    EXPECT_NE(rgb(img, p[0], p[1]), 0u);
    EXPECT_EQ(rgb(img, 320, 224), 0u);
    EXPECT_EQ(rgb(img, p[0] - 60, p[1] + 60), 0u);
}

// A floor of tilted quads under the effects, as the stage loader leaves it;
// returns the block to free.
u8* floor_load(coli_group_state* group) {
    StageBuilder b;
    b.groups.resize(1);
    for (int x = 0; x < 8; ++x)
        for (int zz = 0; zz < 8; ++zz)
            b.add_slope(0, f32(x - 4), f32(zz - 10), f32(x - 3), f32(zz - 9), f32((x + zz) % 3) * 0.1f,
                        f32((x * 2 + zz) % 3) * 0.1f);
    std::vector<u8> image = b.image();
    auto* block = static_cast<u8*>(OSAllocFromHeap(0, u32(image.size())));
    std::memcpy(block, image.data(), image.size());
    stage_def = stcoli_relocate(block, u32(image.size()), "STAGE001.lz");
    *group = coli_group_state{};
    mtx_identity(&group->current);
    mtx_identity(&group->previous);
    coli_group_states = group;
    return block;
}

// One seeded run: random effects of every resident kind, ticked and drawn
// in two views until all have ended.
void resident_kinds_run(void (*frame)(s32 cam)) {
    camera& c1 = camera_pool[1];
    c1 = camera_pool[0];
    mtx_a_from_translate(0, -2, 0);
    mtx_a_to_mtx(&c1.view);
    c1.previous_view = c1.view;
    static ape character{};
    character.serial = 3;
    character.scale = 1.0f;
    character.facing = {0, 0, 0, 1};
    character.position = {0, 0, -6};
    ape_slots[2] = &character;
    static vec3 centre = {0, 0.3f, -6};
    for (s32 p = 0; p < BALL_SLOTS; ++p)
        ball_pool[p].position = {f32(p) - 2, 0.5f, -6};

    std::mt19937 rng(58);
    game_srand(58);
    auto r01 = [&] { return f32(rng() % 1000) / 1000.0f; };
    const s16 kinds[] = {0, 1, 2, 3, 4, 5, 10, 15, 16, 18, 20, 23};
    gcmf_model* letter = efcmdl_gma->entries.get()[43].model.get();
    for (s32 tick = 0; tick < 600; ++tick) {
        if (tick < 200) {
            for (s32 n = 0; n < 3; ++n) {
                effect_entry d = {};
                d.kind = kinds[rng() % std::size(kinds)];
                d.player = s16(rng() % 2);
                d.pos = {6 * r01() - 3, 2 * r01(), -4 - 4 * r01()};
                d.vel = {0.1f * r01() - 0.05f, 0.1f * r01(), 0.1f * r01() - 0.05f};
                d.rot[1] = s16(rng());
                d.timer = s32(rng() % 10);
                effect_work_of(&d).a = {0, 1, 0};
                effect_work_of(&d).last = 0.2f * r01();
                if (d.kind == EFFECT_BANANA_FLY || d.kind == EFFECT_BANANA_PICKUP ||
                    d.kind == EFFECT_RING_LETTER || d.kind == EFFECT_LETTER_POP) {
                    d.model = letter;
                    d.scale[0] = d.scale[1] = d.scale[2] = 0.3f;
                }
                if (d.kind == EFFECT_POP_BIT) d.model = &centre;
                if (d.kind == EFFECT_PRAISE_STARS) {
                    d.player = 2;
                    d.timer = 3;
                }
                effect_create(&d);
            }
        }
        if (tick == 300) {
            // The endless ones end by kind; the line-up leaves.
            effect_kill_kind(EFFECT_RING_LETTER);
            ape_slots[2] = nullptr;
        }
        pool_sweep(POOL_EFFECT, EVENT_EFFECT);
        effect_main();
        if (tick % 8 == 0) {
            for (s32 cam : {0, 1}) {
                camera_current_id = cam;
                camera_current = &camera_pool[cam];
                camera_current->flags = tick == 96 ? CAMERA_FLAG_RESET : 0;
                frame(cam);
            }
        }
    }
    pool_sweep(POOL_EFFECT, EVENT_EFFECT);
    EXPECT_EQ(effect_walk_count(), 0);
    EXPECT_EQ(pool_table[POOL_EFFECT].high_water, 0);
}

TEST_F(EffectPicture, EveryResidentKindRunsToItsEndOnAFloor) {
    static std::remove_pointer_t<decltype(this)>* self;
    self = this;
    auto frame = [](s32) {
        self->begin_frame();
        mtx_a_from_mtx(&camera_current->view);
        mtx_a_to_mtx_b();
        effect_draw();
        self->end_frame();
        GsDrawSyncWait();
    };
    coli_group_state group;
    u8* block = floor_load(&group);
    s32 heap0 = OSCheckHeap(0), heap1 = OSCheckHeap(1);
    resident_kinds_run(frame);
    EXPECT_EQ(OSCheckHeap(0), heap0);
    EXPECT_EQ(OSCheckHeap(1), heap1);
    coli_group_states = nullptr;
    stage_def = nullptr;
    OSFreeToHeap(0, block);
}

} // namespace
