/*
 * Registers the party game's effect kinds, loads and frees their textures and models, and offers
 * spawners that turn a game event into pool entries. A spawner fills a zeroed descriptor on the
 * stack and hands it to effect_create; from then on the kind's own init, main and draw handlers
 * run the entry. Loading must come before any spawn that looks up a model in bt_effect_gma. Two
 * things carry over between calls: the last end points of each trail and the toggle that lets
 * through every second shower.
 */
#include "party/bt_effect.h"
#include "party/bt_howto.h"

#include "effect/effect_kinds.h"
#include "core/disc/GCDVDEmu.h"
#include "core/math/math_vec.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/qeload.h"
#include "render/qeload_format.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

bt_trail bt_trail_table[BT_TRAILS];
s32 bt_spawn50_toggle;
tpl_set* bt_effect_tpl;
gma_model_set* bt_effect_gma;
const s32 bt_effect_pairs[3][2] = {{32, 8}, {35, 36}, {33, 34}};

namespace {

// The game record names the module's set while its game runs.
gma_model_set* bt_effect_record_models() {
    // Null while no game record is set, in which case variant 0 of bt_effect_spawn_45 makes
    // nothing.
    return bt_game_record ? bt_game_record->models : nullptr;
}

// In registration order.
const struct {
    s16 kind;
    effect_ops ops;
} bt_effect_kinds[] = {
#define BT_EFFECT_ROW(n) {n, {bt_effect##n##_init, bt_effect##n##_main, bt_effect##n##_draw, nullptr}}
    BT_EFFECT_ROW(39), BT_EFFECT_ROW(40), BT_EFFECT_ROW(41), BT_EFFECT_ROW(42), BT_EFFECT_ROW(43),
    BT_EFFECT_ROW(44), BT_EFFECT_ROW(45), BT_EFFECT_ROW(46), BT_EFFECT_ROW(47), BT_EFFECT_ROW(48),
    BT_EFFECT_ROW(49), BT_EFFECT_ROW(51), BT_EFFECT_ROW(52), BT_EFFECT_ROW(50),
#undef BT_EFFECT_ROW
};

f32 rnd() {
    return effect_rand01();
}

// Converts a step per sixtieth of a second into one per tick: at 120 ticks a second it is 0.5, so
// the distance covered in a second stays the same.
f32 k_factor() {
    return 60.0f / tick_rate_f;
}

// Fields that a spawner does not set reach effect_create as zero.
effect_entry described(s16 kind, const vec3* pos) {
    effect_entry d;
    std::memset(&d, 0, sizeof d);
    d.kind = kind;
    d.pos = *pos;
    return d;
}

f32 length_of(const vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A random vector of the given spreads times s, flattened onto the plane of
// n, in units per tick.
vec3 spread(f32 a, f32 b, f32 c, f32 s, const vec3& n) {
    vec3 v = {(a * rnd() - a / 2) * s, (b * rnd() - b / 2) * s, (c * rnd() - c / 2) * s};
    // Takes away the part of v along n. This leaves a vector in the plane only when n has unit
    // length.
    const f32 d = v.x * n.x + v.y * n.y + v.z * n.z;
    const f32 k = k_factor();
    return {(v.x - d * n.x) * k, (v.y - d * n.y) * k, (v.z - d * n.z) * k};
}

} // namespace

gma_model_set* (*bt_effect_module_models)() = bt_effect_record_models;

// Converts sixtieths of a second to ticks, rounding down: 20 becomes 40 at 120 ticks a second, but
// 1 becomes 0 at 30.
s32 bt_ticks(s32 n) {
    return n * tick_rate / 60;
}

// Gives null for a set that is not loaded or an index outside it. The set keeps ownership, so the
// pointer is good only until bt_effect_free.
gcmf_model* bt_effect_model(s32 n) {
    const gma_model_set* set = bt_effect_gma;
    if (!set || n < 0 || u32(n) >= set->count || !set->entries) return nullptr;
    return set->entries.get()[n].model.get();
}

void bt_effect_kinds_register() {
    // The ops live in a constant table that lasts for the whole program, so their addresses stay
    // valid after this returns.
    for (const auto& k : bt_effect_kinds)
        effect_kind_set(k.kind, &k.ops);
}

void bt_effect_load() {
    bt_effect_kinds_register();
    DVDEmuChangeDir("/tennis");
    bt_effect_tpl = qeLoadTexture("bt_effect.tpl");
    // The models are loaded against the texture set, so the textures have to come first.
    bt_effect_gma = qeLoadModel("bt_effect.gma", bt_effect_tpl);
    DVDEmuChangeDir("/");
}

// Frees in the reverse order of loading. Clearing the pointers makes a second call harmless and
// lets bt_effect_model answer null afterwards.
void bt_effect_free() {
    if (bt_effect_gma) qeFreeModel(bt_effect_gma);
    if (bt_effect_tpl) qeFreeTexture(bt_effect_tpl);
    bt_effect_gma = nullptr;
    bt_effect_tpl = nullptr;
}

void bt_effect_draw() {
    const s32 n = effect_high_water();
    for (s32 i = 0; i < n; ++i) {
        effect_entry* e = &effect_pool[i];
        // Passes over free slots and kinds outside this party range. The draw entry below is
        // called without a null test, so the kinds in the range must be registered by then.
        if (*effect_status(e) == EFFECT_FREE || e->kind < BT_EFFECT_FIRST || e->kind > BT_EFFECT_LAST)
            continue;
        effect_kind_tables.draw[e->kind](e);
    }
}

s32 bt_effect_spawn_39(const vec3* pos, const vec3* vel) {
    effect_entry d = described(BT_EFFECT_PIECE, pos);
    // Scatters each axis by up to 0.175 of the speed: a speed of 2 gives a = 0.7 and so at most
    // 0.35 either way.
    const f32 a = 0.35f * length_of(*vel);
    d.vel = {vel->x + a * (rnd() - 0.5f), vel->y + a * (rnd() - 0.5f), vel->z + a * (rnd() - 0.5f)};
    d.scale[0] = 0.4f * (1 + rnd());
    return effect_create(&d);
}

void bt_effect_spawn_40(const vec3* pos) {
    const f32 k = k_factor();
    for (s32 i = 0; i < 4; ++i) {
        effect_entry d = described(BT_EFFECT_DUST, pos);
        // Each of the four starts up to 0.25 from the point on each axis and drifts on its own.
        d.pos = {pos->x + 0.5f * (rnd() - 0.5f), pos->y + 0.5f * (rnd() - 0.5f), pos->z + 0.5f * (rnd() - 0.5f)};
        d.vel = {(0.02f * rnd() - 0.01f) * k, (0.02f * rnd() - 0.01f) * k, (0.02f * rnd() - 0.01f) * k};
        effect_create(&d);
    }
}

s32 bt_effect_spawn_41(const vec3* pos, const vec3* vel, const vec3* normal) {
    effect_entry d = described(BT_EFFECT_SPARK, pos);
    const f32 s = 2 * length_of(*vel);
    const f32 k = k_factor();
    // Mixes a random push leaning along the normal with 0.4 of the incoming velocity. With speed 1
    // and a normal of y = 1, the push in y runs from 0 to 0.4 before the tick factor.
    d.vel = {(s * (normal->x + (2 * rnd() - 1)) / 10 + 0.4f * vel->x) * k,
             (s * (normal->y + (2 * rnd() - 1)) / 10 + 0.4f * vel->y) * k,
             (s * (normal->z + (2 * rnd() - 1)) / 10 + 0.4f * vel->z) * k};
    d.surf_normal = *normal;
    return effect_create(&d);
}

void bt_effect_spawn_42(s32 row, const vec3* pos, const vec3* vel) {
    // Row 2 makes two entries and any other row four. They are created from equal descriptors,
    // with the row carried in state.
    const s32 count = row == 2 ? 2 : 4;
    for (s32 i = 0; i < count; ++i) {
        effect_entry d = described(BT_EFFECT_SPLASH, pos);
        d.state = s16(row);
        d.vel = *vel;
        effect_create(&d);
    }
}

// Spans a trail piece from the ends stored by the last call to the ends given now. With store_only
// set it just records the ends, which gives a new trail its starting place without drawing a piece
// from the old one.
void bt_effect_spawn_44(s32 trail, const vec3* end_a, const vec3* end_b, const u8 colour[4], u8 end_alpha,
                        s32 duration, s32 store_only) {
    if (trail < 0 || trail >= BT_TRAILS) return;
    bt_trail& t = bt_trail_table[trail];
    if (!store_only) {
        effect_entry d = described(BT_EFFECT_TRAIL, end_a);
        // A life of 0 would never end, and the draw divides by it.
        const s32 life = bt_ticks(duration) < 1 ? 1 : bt_ticks(duration);
        d.timer = life;
        d.life = life;
        // The rotation fields carry the start and end alpha here, and vel below carries the second
        // end point rather than a speed.
        d.rot[0] = colour[3];
        d.rot[1] = end_alpha;
        d.color[0] = colour[0];
        d.color[1] = colour[1];
        d.color[2] = colour[2];
        d.vel = *end_b;
        // The stored ends must be read before they are overwritten at the bottom of the function,
        // or the piece would have no length.
        bt_effect_data_of(&d).prev_end_a = t.a;
        bt_effect_data_of(&d).prev_end_b = t.b;
        effect_create(&d);
    }
    t.a = *end_a;
    t.b = *end_b;
}

void bt_effect_spawn_45(const vec3* a, const vec3* b, s32 variant) {
    if (variant == 0) {
        const gma_model_set* set = bt_effect_module_models();
        if (!set || !set->count || !set->entries || !set->entries.get()[0].model) return;
        effect_entry d = described(BT_EFFECT_FLASH, a);
        d.model = set->entries.get()[0].model.get();
        d.scale[0] = 1;
        d.life = bt_ticks(6);
        // Keeps the full starting life beside the life field itself.
        d.scale[2] = f32(d.life);
        effect_create(&d);
        return;
    }
    if (variant < 1 || variant > 4) return;
    static const s32 models[4] = {2, 1, 0, 3};
    static const f32 offsets[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
    for (s32 i = 0; i < 4; ++i) {
        // Places the four flashes at 0, 1/4, 1/2 and 3/4 of the way from a to b, so none stands on
        // b. Their state falls from 16 to 13 along the way.
        const vec3 p = {a->x + (b->x - a->x) * f32(i) / 4, a->y + (b->y - a->y) * f32(i) / 4,
                        a->z + (b->z - a->z) * f32(i) / 4};
        effect_entry d = described(BT_EFFECT_FLASH, &p);
        d.model = bt_effect_model(models[variant - 1]);
        d.life = bt_ticks(4);
        d.state = s16(16 - i);
        d.scale[0] = offsets[variant - 1][0];
        d.scale[1] = offsets[variant - 1][1];
        effect_create(&d);
    }
}

s32 bt_effect_spawn_47(const vec3* pos, const vec3* vel) {
    effect_entry d = described(BT_EFFECT_PUFF, pos);
    const f32 a = length_of(*vel) / 2 * k_factor();
    d.vel = {vel->x + a * (rnd() - 0.5f), vel->y + a * (rnd() - 0.5f), vel->z + a * (rnd() - 0.5f)};
    d.scale[0] = 1.5f;
    // The mask keeps the random value from being negative, so the remainder is 0 to 16 and the
    // life 16 to 32 sixtieths of a second.
    d.life = bt_ticks(16 + (game_rand() & 0x7fff) % 17);
    return effect_create(&d);
}

void bt_effect_spawn_49(s32 mode, const vec3* pos, const vec3* normal, f32 scale) {
    const vec3& n = *normal;
    const f32 k = k_factor();
    // Fills in what the modes share. Callers that pass a life of 0 and need another set it
    // afterwards.
    auto one = [&](s16 kind, s32 life) {
        effect_entry d = described(kind, pos);
        d.scale[0] = scale;
        d.life = life;
        return d;
    };
    switch (mode) {
    case 2: {
        effect_entry d = one(BT_EFFECT_RING, bt_ticks(20));
        effect_create(&d);
        return;
    }
    case 3:
        for (s32 life : {20, 28}) {
            effect_entry d = one(BT_EFFECT_RING, bt_ticks(life));
            effect_create(&d);
        }
        return;
    case 0:
        for (s32 i = 0; i < 24; ++i) {
            effect_entry d = one(BT_EFFECT_PUFF, 0);
            d.vel = spread(0.06f, 0.06f, 0.06f, scale, n);
            d.life = bt_ticks(32 + (game_rand() & 0x7fff) % 8);
            effect_create(&d);
        }
        return;
    case 4: {
        for (s32 life : {20, 24, 28}) {
            effect_entry d = one(BT_EFFECT_BURST, bt_ticks(life));
            effect_create(&d);
        }
        effect_entry d = one(BT_EFFECT_GLOW, 0);
        // The glow moves straight out along the normal, at 0.3 per sixtieth of a second for a unit
        // normal.
        d.vel = {n.x * 0.3f * k, n.y * 0.3f * k, n.z * 0.3f * k};
        effect_create(&d);
        return;
    }
    case 1: {
        const s32 m = s32(24 * scale);
        // Serves as the modulus for the life below, so it must be at least 1. Scale 1 gives 24
        // streaks with q from 0 to 16; scale 0.05 gives m = 1 but a divisor of 0, and the call
        // returns.
        const s32 divisor = s32(17 * scale);
        // A burst too small to give a life range makes nothing.
        if (m <= 0 || divisor < 1) return;
        for (s32 i = 0; i < m; ++i) {
            effect_entry d = one(BT_EFFECT_STREAK, 0);
            d.color[0] = 1.0f;
            d.color[1] = 0.9f;
            d.color[2] = 0.5f;
            vec3 v = {scale * (0.06f * rnd() - 0.03f), scale * (0.005f * scale + 0.06f * rnd() - 0.03f),
                      scale * (0.06f * rnd() - 0.03f)};
            const f32 dn = v.x * n.x + v.y * n.y + v.z * n.z;
            d.vel = {(v.x - dn * n.x) * k, (v.y - dn * n.y) * k, (v.z - dn * n.z) * k};
            const s32 q = (game_rand() & 0x7fff) % divisor;
            d.life = bt_ticks(16 + q);
            // The size grows with the same q as the life, so longer-lived streaks are also larger:
            // q = 16 gives 0.0128.
            d.scale[0] = 0.0008f * f32(q);
            effect_create(&d);
        }
        return;
    }
    default:
        break;
    }
    // Only these modes have a model pair to show.
    const bool crosses = (mode >= 16 && mode <= 18) || (mode >= 24 && mode <= 26);
    if (!crosses) return;
    for (s32 life : {16, 18, 20, 22}) {
        effect_entry d = one(BT_EFFECT_CROSS, bt_ticks(life));
        // Modes 16 to 18 give states 0, 2 and 4; modes 24 to 26 give 16, 18 and 20.
        d.state = s16((mode - 16) * 2);
        effect_create(&d);
    }
}

void bt_effect_spawn_50(const vec3* pos) {
    if (bt_spawn50_toggle == 0) {
        effect_entry d = described(BT_EFFECT_SHOWER, pos);
        effect_create(&d);
    }
    // Flips on every call, so a shower is made on one call and skipped on the next, starting with
    // the first.
    bt_spawn50_toggle ^= 1;
}
