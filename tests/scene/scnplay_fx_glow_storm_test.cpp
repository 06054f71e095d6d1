// Floor glows under hand-made characters over a one-floor stage, the orbit
// trail, storm smoke by its clock and the ship shadow's request.
#include "scnplay_fx_character.h"

#include "render/light.h"
#include "render/shadow_req.h"
#include "render/world_draw.h"
#include "scene/scnplay_fx_glow.h"
#include "scene/scnplay_fx_storm.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Catches what the glow, orbit, storm and shadow effects send out and compares it with values
// worked out by hand. Two watchers stand in for the glow sink and the shadow hook and keep a copy
// of each request, while pool effects land in fx_made through the base fixture. A test sets the
// floor, lights and characters first, then makes a record and sends it draw or update messages.
// The lists are cleared between cases, since the watchers only append.
std::vector<draw_req> glows_seen;
s32 watch_glow(draw_req* q) {
    glows_seen.push_back(*q);
    return 1;
}
std::vector<shadow_req> shadows_seen;
s32 watch_shadow(const shadow_req* q) {
    shadows_seen.push_back(*q);
    return 1;
}

class FxGlowStorm : public FxCharacterTest {
  protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the hooks and lights are
        // changed and put back while its heap is up.
        FxCharacterTest::SetUp();
        saved_lights = lights;
        // Black ambient and no lights: a test that sets no ambient expects glow colours with no
        // ambient share taken off.
        lights = {};
        glows_seen.clear();
        shadows_seen.clear();
        scnplay_fx_glow_sink = watch_glow;
        shadow_hook = watch_shadow;
    }
    void TearDown() override {
        // The hooks go back to their named defaults, not to saved values.
        scnplay_fx_glow_sink = draw_req_add;
        shadow_hook = ret_true_hook;
        lights = saved_lights;
        FxCharacterTest::TearDown();
    }
    light_state saved_lights{};
};

TEST_F(FxGlowStorm, JointGlowsFromTheirTableByCharacterKind) {
    floor_at(0.0f);
    light_set_ambient(0.2f, 0.6f, 1.0f);
    for (s32 kind : {0, 3}) {
        glows_seen.clear();
        // Every joint on the floor: the probe's lift of 0.2 makes it 0.2 /
        // (2 s) short of full strength.
        ape* a = character(kind, {1, 0.2f, -1}, 2.0f, {0, -0.1f, 0});
        // At scale 2 the range is 4, so h is 0.95. The size factor below is then 1 + 2 * 0.05 =
        // 1.1, times the row's size and the scale.
        const f32 h = 1.0f - 0.2f / 4.0f;
        auto* r = make(0, character_object(a));
        send(r, SCNPLAY_FX_DRAW);
        const scnplay_fx_glow_row* table = kind == 3 ? scnplay_fx_glow_large : scnplay_fx_glow_default;
        ASSERT_EQ(glows_seen.size(), 5u) << kind;
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " row " << i);
            const draw_req& q = glows_seen[i];
            EXPECT_NEAR(q.position.x, 1.0f, 1e-5f);
            EXPECT_NEAR(q.position.y, 0.0f, 1e-5f);
            EXPECT_NEAR(q.scale.x, (1.0f + 2.0f * (1.0f - h)) * table[i].size * 2.0f, 1e-4f);
            // Each channel is dimmed by one minus its ambient: red 0.2 leaves 0.8, green 0.6
            // leaves 0.4, blue 1 leaves nothing. Red becomes 0.75 * 0.8 * 0.95 = 0.57 of the
            // table's value. The tolerance of 1 covers the conversion to a whole number.
            EXPECT_NEAR(q.red, f32(table[i].r) * 0.75f * 0.8f * h, 1.0f);
            EXPECT_NEAR(q.green, f32(table[i].g) * 0.75f * 0.4f * h, 1.0f);
            EXPECT_EQ(q.blue, 0) << "full blue ambient: no blue glow";
            EXPECT_EQ(q.fade_end, 0.025f);
        }
    }
}

TEST_F(FxGlowStorm, TheFirstJointTooHighEndsThePass) {
    floor_at(0.0f);
    ape* a = character(0, {0, 0, 0}, 1.0f, {0, 0, 0});
    // Row 2 (joint 12) more than two scales up: rows 3 and 4 are not drawn
    // though they are low.
    set_joint(a, 12, {0, 2.5f, 0});
    auto* r = make(0, character_object(a));
    send(r, SCNPLAY_FX_DRAW);
    // Rows 0 and 1 were drawn before the high joint stopped the pass.
    ASSERT_EQ(glows_seen.size(), 2u);
    // Half a scale up the glow is half as bright and twice as large.
    set_joint(a, 12, {0, 0.8f, 0});
    glows_seen.clear();
    send(r, SCNPLAY_FX_DRAW);
    ASSERT_EQ(glows_seen.size(), 5u);
    const f32 k = 0.75f;
    EXPECT_NEAR(glows_seen[2].red, 116 * k * 0.5f, 1.0f);
    EXPECT_NEAR(glows_seen[2].scale.x, 2.0f * 0.1f, 1e-5f);
    // No floor under it, no glow; a zero scale draws nothing.
    stage_def = nullptr;
    glows_seen.clear();
    send(r, SCNPLAY_FX_DRAW);
    EXPECT_TRUE(glows_seen.empty());
    // The floor comes back first, so that the zero scale alone accounts for the empty result.
    floor_at(0.0f);
    a->scale = 0.0f;
    send(r, SCNPLAY_FX_DRAW);
    EXPECT_TRUE(glows_seen.empty());
}

TEST_F(FxGlowStorm, BodyGlowBySize) {
    floor_at(0.0f);
    ape* a = character(0, {0, 0, 0}, 1.0f, {0, 1.0f, 0});
    for (s32 type : {1, 48}) {
        glows_seen.clear();
        send(make(type, character_object(a)), SCNPLAY_FX_DRAW);
        ASSERT_EQ(glows_seen.size(), 1u);
        // The body glow is measured over five scales and without the joint glows' lift: at height
        // 1, h is 0.8 and the size factor 1.4. That gives a size of 0.035 for type 1 and 0.98 for
        // type 48, and a red of 153.
        const f32 h = 1.0f - 1.0f / 5.0f;
        EXPECT_NEAR(glows_seen[0].scale.y, (1.0f + 2.0f * (1.0f - h)) * (type == 48 ? 0.7f : 0.025f), 1e-5f);
        EXPECT_NEAR(glows_seen[0].red, 255.0f * 0.75f * h, 1.0f);
    }
}

TEST_F(FxGlowStorm, OrbitTrailColoursAndStillness) {
    struct row {
        // Link 9 stands for a number without a colour of its own: it gets the same green as link
        // 4.
        u16 link;
        f32 r, g, b;
    } rows[] = {{1, 1, 0, 0}, {2, 1, 0.9f, 0}, {3, 0, 0.3f, 1}, {4, 0, 0.8f, 0}, {9, 0, 0.8f, 0}};
    for (const row& w : rows) {
        f32 c[3];
        scnplay_fx_link_colour(w.link, c);
        EXPECT_EQ(c[0], w.r);
        EXPECT_EQ(c[1], w.g);
        EXPECT_EQ(c[2], w.b);
    }
    ape* a = character(0, {0, 0, 0}, 1.0f);
    // Link 3 is the blue one, which the check on color[2] below relies on.
    auto* r = make<scnplay_fx_orbit_record>(2, character_object(a, 3));
    EXPECT_EQ(send(r, SCNPLAY_FX_UPDATE, 2), 0u) << "nothing while the point jumps onto the orbit";
    const size_t n = send(r, SCNPLAY_FX_UPDATE, 60);
    EXPECT_GT(n, 0u) << "a standing character's orbit keeps emitting";
    EXPECT_LE(n, 3u * 60u);
    // Starts at the first effect of the last send, so only those 60 updates are looked at. The
    // character stands at the origin, so the length of pos is the orbit's radius, near 0.6.
    for (size_t i = fx_made.size() - n; i < fx_made.size(); ++i) {
        const effect_entry& d = fx_made[i];
        EXPECT_EQ(d.kind, 41);
        EXPECT_EQ(d.color[2], 1.0f);
        EXPECT_NEAR(std::sqrt(d.pos.x * d.pos.x + d.pos.y * d.pos.y + d.pos.z * d.pos.z), 0.6f, 0.1f);
    }
    auto* still = make<scnplay_fx_orbit_record>(3, character_object(a));
    // Zeroed after make, because init has run by then and would otherwise set the speeds.
    for (s16& v : still->rot_speed) v = 0;
    EXPECT_EQ(send(still, SCNPLAY_FX_UPDATE, 30), 0u);
    // The record that was emitting a moment ago falls silent once its character has no size.
    a->scale = 0.0f;
    EXPECT_EQ(send(r, SCNPLAY_FX_UPDATE, 10), 0u);
    // Without an object it ends at init.
    auto* none = make(2, nullptr);
    EXPECT_EQ(none->status, SCNPLAY_FX_ENDING);
}

TEST_F(FxGlowStorm, StormSmokeByItsClock) {
    floor_at(0.0f);
    stage_gma = model_set({{"STORM_SMOKE", {}}});
    character(0, {1, 0.5f, 0}, 1.0f, {}, 0);
    character(0, {-1, 0.5f, 0}, 1.0f, {}, 7);
    auto* r = make<scnplay_fx_storm_record>(5, object(0, "PROP", {0, 0, 0}, 1.0f));
    // One ground smoke for each of the two characters. The prop only carries the record; the smoke
    // is placed by the characters.
    ASSERT_EQ(send(r, SCNPLAY_FX_UPDATE), 2u);
    for (const effect_entry& d : fx_made) {
        EXPECT_EQ(d.kind, 40);
        EXPECT_EQ(d.life, 15);
        EXPECT_LT(d.scale[1], 0.005f);
        EXPECT_FLOAT_EQ(d.pos.y, 0.0f) << "on the floor under the character";
    }
    // One update has run already, so 88 more bring the clock to 89, the last value before the two
    // steps tested singly below.
    send(r, SCNPLAY_FX_UPDATE, 88);
    EXPECT_EQ(r->clock, 89);
    fx_made.clear();
    EXPECT_EQ(send(r, SCNPLAY_FX_UPDATE), 2u) << "clock 90: ground smoke only";
    EXPECT_EQ(kinds_of(fx_made), (std::vector<s32>{40, 40}));
    fx_made.clear();
    EXPECT_EQ(send(r, SCNPLAY_FX_UPDATE), 4u) << "clock 91: both";
    // The blown puffs of both characters come before the ground smoke, so entry 0 is a kind 39
    // with its longer life.
    EXPECT_EQ(kinds_of(fx_made), (std::vector<s32>{39, 39, 40, 40}));
    EXPECT_EQ(fx_made[0].life, 250);
    // The loop variable is a reference, so this empties the slots themselves and not copies.
    for (ape*& a : ape_slots) a = nullptr;
    EXPECT_EQ(send(r, SCNPLAY_FX_UPDATE, 5), 0u) << "no characters, nothing";
    auto* wind = make(6, object(0, "PROP", {0, 0, 0}, 1.0f));
    EXPECT_EQ(send(wind, SCNPLAY_FX_UPDATE, 5), 0u);
}

// The scene's whole cast is made with it; the members no visible object
// shows wait at the origin and raise no smoke. Only the shown one smokes.
TEST_F(FxGlowStorm, StormSmokeOnlyAtTheCastTheSceneShows) {
    floor_at(0.0f);
    stage_gma = model_set({{"STORM_SMOKE", {}}});
    // The scene state and the cast are globals, and the test points them at blocks in its own
    // heap, so both are saved here.
    const scnplay_state_record saved_state = scnplay_state;
    ape* saved_cast[SCNPLAY_CAST_KINDS];
    std::copy(std::begin(scnplay_cast), std::end(scnplay_cast), saved_cast);
    ape* shown = character(0, {1.5f, 0.5f, -1}, 1.0f, {}, 0);
    ape* hidden = character(1, {0, 0, 0}, 1.0f, {}, 1);
    // In the cast but with no object at all, unlike hidden, whose object has merely lost its
    // visible flag.
    ape* waiting = character(2, {0, 0, 0}, 1.0f, {}, 2);
    scnplay_cast[0] = shown;
    scnplay_cast[1] = hidden;
    scnplay_cast[2] = waiting;
    // The scene state holds one array of objects and a count, so the two separately made objects
    // are copied into adjacent places.
    auto* objects = static_cast<scnplay_object*>(alloc(2 * sizeof(scnplay_object)));
    objects[0] = *character_object(shown);
    objects[0].flags = SCN_OBJ_VISIBLE | SCN_OBJ_SEEN;
    objects[1] = *character_object(hidden);
    objects[1].flags = SCN_OBJ_SEEN; // shown once, hidden now
    scnplay_state.objects = objects;
    scnplay_state.object_count = 2;
    auto* r = make<scnplay_fx_storm_record>(5, object(0, "PROP", {0, 0, 0}, 1.0f));
    send(r, SCNPLAY_FX_UPDATE, 95);
    // Put back before the first ASSERT, which would leave the test on failure with the globals
    // still pointing into a heap about to go.
    std::copy(std::begin(saved_cast), std::end(saved_cast), scnplay_cast);
    scnplay_state = saved_state;
    // Ground smoke on all 95 updates, and a puff on clocks 91 to 95, makes 100. A second smoking
    // character would double it.
    ASSERT_EQ(fx_made.size(), 95u + 5u) << "one ground smoke a tick, a blown puff from clock 91";
    for (const effect_entry& d : fx_made) {
        const f32 reach = d.kind == 39 ? 0.25f : 0.0f;
        // Distance on the floor plane from the shown character at x 1.5, z -1. Smoke raised at the
        // origin would be about 1.8 away and fail.
        EXPECT_LE(std::hypot(d.pos.x - 1.5f, d.pos.z + 1.0f), reach + 1e-5f) << "kind " << d.kind;
    }
}

TEST_F(FxGlowStorm, ShadowLightAndRequest) {
    auto light = [](s32 id, f32 c, s16 ax, s16 ay) {
        light_slot s{};
        s.used = 1;
        s.kind = 1;
        s.id = s16(id);
        s.colour[0] = s.colour[1] = s.colour[2] = c;
        s.angle_x = ax;
        s.angle_y = ay;
        light_add(&s);
    };
    s16 ax = 1, ay = 1;
    // Slot 0 was cleared in SetUp and gets angles but no kind, so it can serve only as the
    // fallback. The starting 1s show that both outputs are written.
    lights.slots[0].angle_x = 111;
    lights.slots[0].angle_y = 222;
    scnplay_fx_shadow_light(&ax, &ay);
    EXPECT_EQ(ax, 111) << "slot 0's angles without a kind-1 light";
    EXPECT_EQ(ay, 222);
    light(0, 0.5f, 10, 20);
    light(1, 0.9f, 30, 40);
    light(2, 0.9f, 50, 60);
    // At 2.0 it would win with angles 70 and 80 if the search went on past the gap in the ids.
    light(4, 2.0f, 70, 80); // after the missing id 3: not looked at
    scnplay_fx_shadow_light(&ax, &ay);
    EXPECT_EQ(ax, 30) << "the brightest, the first of a tie";
    EXPECT_EQ(ay, 40);

    // A record whose shadow model had no texture sends nothing.
    scnplay_object* ship = object(0, "SHIP", {0, 3, 0}, 1.0f);
    auto* r = make<scnplay_fx_shadow_record>(4, ship);
    send(r, SCNPLAY_FX_DRAW);
    EXPECT_TRUE(shadows_seen.empty());
    r->has_texture = 1;
    stage_gma = model_set({{"SHIP", {0, 1, 0}}});
    // The target is the ship's y of 3 plus the model centre's 1, and the expected size of 2.4 is
    // 1.2 times this radius.
    model_of(stage_gma, 0)->radius = 2.0f;
    send(r, SCNPLAY_FX_DRAW);
    // Cleared before an ASSERT can leave the test, so that the record does not claim a texture
    // nobody made when TearDown frees it.
    r->has_texture = 0;
    ASSERT_EQ(shadows_seen.size(), 1u);
    const shadow_req& q = shadows_seen[0];
    // Every field is compared as a float so that one loop and one tolerance serve them all; the
    // whole numbers here are small enough to be exact.
    struct field {
        const char* name;
        f32 got, want;
    } fields[] = {
        {"target y", q.target.y, 4.0f},      {"reach", q.reach, 200.0f}, {"size", q.size, 2.4f},
        {"steps", f32(q.steps), 4.0f},       {"mask", f32(q.mask), 65535.0f},
        {"near fade", q.near_fade, 0.0f},    {"strength", q.strength, 0.05f},
        {"red", f32(q.red), 106.0f},         {"green", f32(q.green), 104.0f},
        {"blue", f32(q.blue), 96.0f},        {"flags", f32(q.flag_a + q.flag_b + q.flag_c), 3.0f},
        {"source distance", std::sqrt((q.source.x - q.target.x) * (q.source.x - q.target.x) +
                                      (q.source.y - q.target.y) * (q.source.y - q.target.y) +
                                      (q.source.z - q.target.z) * (q.source.z - q.target.z)),
         15.0f},
        {"direction length", std::sqrt(q.direction.x * q.direction.x + q.direction.y * q.direction.y +
                                       q.direction.z * q.direction.z),
         1.0f},
    };
    for (const field& f : fields) EXPECT_NEAR(f.got, f.want, 1e-4f) << f.name;
    EXPECT_EQ(q.owner, r);
    // Without an object it ends at init with 0.
    auto* fx = static_cast<scnplay_fx_entry*>(alloc(scnplay_fx_record_size(4)));
    fx->type = 4;
    EXPECT_EQ(scnplay_fx_send(fx, SCNPLAY_FX_INIT), 0);
    EXPECT_EQ(fx->status, SCNPLAY_FX_ENDING);
}

} // namespace
