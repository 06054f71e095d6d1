// The joint emitters: each tick every emitter follows its joint, and the
// path it moved since the last tick is filled with dust, sparks or trail
// pieces at a rate that grows with its speed. The rate divides by the
// character's scale: a zero or broken scale emits nothing (the loops would
// never end).
#include "scene/scnplay_fx_emitters.h"

#include "background/background.h"
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_recipes.h"
#include "scene/scnplay_fx_vec.h"
#include "stage/stage_load.h"

#include <algorithm>
#include <cmath>

// The row with joint -1 ends the scan, so new rows go above it. Only joints 12 and 8 can match, as
// those are the ones SPARK_HANDS emits from.
const scnplay_fx_spark_window scnplay_fx_spark_windows[] = {
    {12, 33, 100, 3, 54, 70}, {8, 33, 100, 5, 20, 40},  {12, 33, 100, 6, 20, 40},
    {8, 33, 100, 7, 20, 40},  {12, 33, 100, 9, 20, 40}, {8, 33, 100, 10, 20, 40},
    {-1, 0, 0, 0, 0, 0},
};

namespace {

constexpr s32 EMIT_CAST_WHALE = 14;
constexpr s32 EMIT_DUST_MODEL = 21;
constexpr s32 EMIT_TRAIL_MODEL = 33;
constexpr f32 EMIT_GROUND_AWAY = 20000.0f;

// Joint -1 means the object's own origin. Kind 1 selects the hand trail, which emits by time
// instead of distance. Only the dust reads size, so the spark and trail rows leave it 0.
struct emitter_row {
    s16 kind;
    s16 joint;
    vec3 offset;
    f32 size;
};

constexpr emitter_row DUST_CHARACTER[] = {
    {0, 12, {0, 0.2f, 0}, 0.3f}, {0, 8, {0, 0.2f, 0}, 0.3f}, {0, 19, {0, 0.2f, 0}, 0.3f},
    {0, 24, {0, 0.2f, 0}, 0.3f}, {0, 3, {0, 0, 0}, 0.4f},    {0, 1, {0, 0, 0}, 0.2f},
    {0, 5, {0, 0, 0}, 0.2f},     {0, 9, {0, 0, 0}, 0.2f},
};
constexpr emitter_row DUST_WHALE[] = {
    {0, 5, {0, 0, 0}, 0.5f}, {0, 7, {-1, 0, 0}, 0.5f}, {0, 9, {0, 0, 0}, 0.5f}, {0, 11, {0, 0, 0}, 2.0f}};
constexpr emitter_row DUST_OBJECT[] = {{0, -1, {0, 0, 0}, 1.0f}};
constexpr emitter_row SPARK_HANDS[] = {{0, 12, {0.1f, 0, 0}, 0}, {0, 8, {0.1f, 0, 0}, 0}};
constexpr emitter_row TRAIL_HAND[] = {{1, 3, {0.22f, 0.07f, 0}, 0}};
constexpr emitter_row TRAIL_FEET[] = {{0, 19, {0, 0.2f, 0}, 0}, {0, 24, {0, 0.2f, 0}, 0}};
constexpr emitter_row TRAIL_OBJECT[] = {{0, -1, {0, 0, 0}, 0}};

template <size_t N>
void emitters_from(scnplay_fx_emitter_record* r, const emitter_row (&rows)[N], bool random_start) {
    // The emitters array must have room for the longest table, the 8 rows of DUST_CHARACTER.
    r->count = s32(N);
    for (size_t i = 0; i < N; ++i) {
        scnplay_fx_emitter& e = r->emitters[i];
        e.kind = rows[i].kind;
        e.joint = rows[i].joint;
        e.offset = rows[i].offset;
        e.size = rows[i].size;
        // A piece is emitted once acc passes 1, so 0.99 makes the first one appear with almost the
        // first movement. A random start keeps several emitters from firing in step.
        e.acc = random_start ? scnplay_fx_rnd() : 0.99f;
    }
}

// Dust settles on the ground of the backgrounds that have one; elsewhere
// the plane lies far above, out of every puff's reach.
void ground_plane(scnplay_fx_emitter_record* r) {
    const bool grounded = bg_type == 40 || bg_type == 29 || bg_type == 11;
    const bool low = stage_loaded_id == 401 || stage_loaded_id == 397;
    // The lower level counts only on a grounded background.
    r->ground_point = {0.0f, grounded ? (low ? -10.0f : 0.0f) : EMIT_GROUND_AWAY, 0.0f};
    r->ground_normal = {0.0f, 1.0f, 0.0f};
}

void end_effect(scnplay_fx_entry* fx) {
    fx->status = SCNPLAY_FX_ENDING;
}

// Every emitter follows its joint; false before the third update, while the
// emitters are only primed.
bool follow(scnplay_fx_emitter_record* r, f32* scale) {
    const scnplay_object* o = r->head.object;
    ape* a = scnplay_fx_object_character(o);
    *scale = scnplay_fx_object_scale(o);
    // While priming, prev_pos is set to the current point and vel comes out 0. The first emitting
    // update thus starts from a real position and from rest, not from whatever the record held.
    const bool primed = r->tick >= 2;
    for (s32 i = 0; i < r->count; ++i) {
        scnplay_fx_emitter& e = r->emitters[i];
        // A character's emitter with a joint uses the body transform and then the joint's matrix;
        // if the joint has none, it stays on the body. Everything else uses the object's world
        // matrix, and without an object the emitter sits at its offset from the origin.
        if (a && e.joint >= 0) {
            scnplay_fx_character_transform(a);
            if (const mtx* j = ape_get_joint_matrix(a, e.joint)) mtx_a_mul_right(j);
        } else if (o) {
            mtx_a_from_mtx(&o->world);
        } else {
            mtx_a_identity();
        }
        vec3 p;
        mtx_a_tf_point(&e.offset, &p);
        e.prev_pos = primed ? e.pos : p;
        e.pos = p;
        // Must come before vel is overwritten; along() blends from this value to the new one.
        e.prev_vel = e.vel;
        e.vel = vec3_sub(e.pos, e.prev_pos);
    }
    return primed;
}

void count_tick(scnplay_fx_emitter_record* r) {
    // Stops at the maximum so that tick cannot wrap round and prime the emitters again.
    if (r->tick < SCNPLAY_FX_EMITTER_TICK_MAX) ++r->tick;
}

// Where along the last move the next piece goes: t runs from 1 (the
// emitter's position) back toward its previous position.
struct emit_point {
    vec3 pos;
    vec3 vel;
};
emit_point along(const scnplay_fx_emitter& e, f32 t) {
    return {vec3_lerp(e.prev_pos, e.pos, t), vec3_lerp(e.prev_vel, e.vel, t)};
}

void emit_dust(scnplay_fx_emitter_record* r, scnplay_fx_emitter& e, f32 s) {
    const f32 z = s * e.size;
    if (!fxv_usable_scale(z)) return;
    // One and a half puffs for each z of distance: with z 0.4, a move of 0.4 adds 1.5.
    e.acc += 1.5f * vec3_len(e.vel) / z;
    // An infinite acc would never count down to 1, and NaN would stay in it for good, so the debt
    // is dropped.
    if (!std::isfinite(e.acc)) {
        e.acc = 0.0f;
        return;
    }
    const f32 n = e.acc;
    const f32 ratef = scnplay_fx_ratef();
    const f32 rate = f32(tick_rate);
    const vec3& normal = r->ground_normal;
    // Spreads the pieces along the move and keeps the remainder. With acc 2.5 they go at t = 1 and
    // t = 0.6, and 0.5 waits for the next tick.
    while (e.acc > 1.0f) {
        const emit_point at = along(e, e.acc / n);
        const f32 d = vec3_dot(vec3_sub(at.pos, r->ground_point), normal);
        // 1 on the ground, falling to 0 at a distance of 3z: with z 0.4, a point 0.6 above gives 1
        // - 0.6 / 1.2 = 0.5. Farther out no puff is made, though acc still goes down by 1 so the
        // loop ends.
        const f32 w = 1.0f - std::fabs(d) / (3.0f * z);
        if (w >= 0.0f) {
            effect_entry desc;
            scnplay_fx_desc_clear(&desc);
            // Type 50 differs from type 15 in this kind alone.
            desc.kind = s16(r->head.type == 50 ? 67 : 49);
            // Drops the point straight onto the plane, which needs the normal to be of unit
            // length. The velocity below loses its part along the normal too, so the puff slides
            // over the ground at half speed.
            desc.pos = vec3_sub(at.pos, vec3_scale(normal, d));
            desc.vel = vec3_scale(vec3_sub(at.vel, vec3_scale(normal, vec3_dot(at.vel, normal))), 0.5f);
            desc.life = scnplay_fx_count(ratef * (0.5f + scnplay_fx_rnd()));
            scnplay_fx_model_set(&desc, scnplay_fx_effect_model(EMIT_DUST_MODEL));
            const f32 k10 = z * (0.35f + 0.7f * scnplay_fx_rnd());
            const f32 k11 =
                (0.1f * z + w * (0.5f * vec3_len(at.vel) + 2.0f * std::fabs(d))) * (0.15f + 0.35f * scnplay_fx_rnd());
            scnplay_fx_kw_set(&desc, 10, k10);
            scnplay_fx_kw_set(&desc, 11, k11);
            scnplay_fx_kw_set(&desc, 13, 0.025f * k10);
            scnplay_fx_kw_set(&desc, 14, k11 * (1.0f + 0.5f * scnplay_fx_rnd()));
            // A value per tick squared, so it scales with (60 / rate) squared: at 30 ticks a
            // second it is -0.08, at 120 it is -0.005.
            scnplay_fx_kw_set(&desc, 15, tick_rate == 60 ? -0.02f : -0.02f * 3600.0f / (rate * rate));
            desc.rot[2] = scnplay_fx_rangle();
            // Smaller and faster puffs turn quicker, either way round. The quotient grows as z
            // shrinks, which is why the result goes through the clamped conversion.
            desc.spin[2] =
                scnplay_fx_angle(6144.0f * ((1.0f + vec3_len(desc.vel)) / z) * (scnplay_fx_rnd() - 0.5f));
            scnplay_fx_create(&desc);
        }
        e.acc -= 1.0f;
    }
}

bool in_spark_window(ape* a, s32 joint) {
    const f32 frame = ape_motion_frame(a);
    for (const scnplay_fx_spark_window* w = scnplay_fx_spark_windows; w->joint >= 0; ++w) {
        if (w->joint != joint || a->current_set != w->motion_set || a->current_motion != w->motion ||
            a->current_node != w->part)
            continue;
        // Both ends of the window count. A frame outside goes on to the next row, so one motion
        // may have several windows.
        if (frame >= w->from && frame <= w->to) return true;
    }
    return false;
}

void emit_sparks(ape* a, scnplay_fx_emitter& e, f32 s) {
    // Outside a window acc is left as it is, so no sparks are saved up for the next one.
    if (!fxv_usable_scale(s) || !in_spark_window(a, e.joint)) return;
    // The move measured in character scales, so a large and a small character spark alike. It sets
    // number, life and size together: k 0.04 adds 3 sparks and, at 60 ticks a second, gives lives
    // of 15 to about 39 ticks.
    const f32 k = vec3_len(e.vel) / s;
    e.acc += 75.0f * k;
    if (!std::isfinite(e.acc)) {
        e.acc = 0.0f;
        return;
    }
    const f32 n = e.acc;
    const f32 ratef = scnplay_fx_ratef();
    while (e.acc > 1.0f) {
        const emit_point at = along(e, e.acc / n);
        effect_entry desc;
        scnplay_fx_desc_clear(&desc);
        desc.kind = 53;
        vec3 jitter;
        jitter.x = 0.1f * s * (scnplay_fx_rnd() - 0.5f);
        jitter.y = 0.1f * s * (scnplay_fx_rnd() - 0.5f);
        jitter.z = 0.1f * s * (scnplay_fx_rnd() - 0.5f);
        desc.pos = vec3_add(at.pos, jitter);
        // The same jitter that shifts the spark also pushes it, so sparks drift away from the path
        // on the side where they start.
        desc.vel = vec3_add(at.vel, vec3_scale(jitter, 0.1f));
        desc.life = scnplay_fx_count(ratef * (0.25f + 10.0f * k * scnplay_fx_rnd()));
        desc.scale[0] = 0.0f;
        desc.scale[1] = s * (0.005f + 0.25f * k * scnplay_fx_rnd());
        desc.scale[2] = s;
        scnplay_fx_create(&desc);
        e.acc -= 1.0f;
    }
}

// How strongly the hand trails: the character's face mix (0-100), turned
// round unless the character is cut in.
f32 hand_strength(const ape* a) {
    if (!a) return 1.0f;
    // A negative mix counts as 0. A mix of 30 gives 0.3 for a character that is cut in and 0.7
    // otherwise.
    const f32 q = std::max(0.0f, 0.01f * a->face_mix100);
    return (a->flags & APE_FLAG_CUT_IN) ? q : 1.0f - q;
}

void trail_piece(const scnplay_fx_emitter_record* r, effect_entry* desc) {
    scnplay_fx_desc_clear(desc);
    desc->kind = 50;
    scnplay_fx_model_set(desc, scnplay_fx_effect_model(EMIT_TRAIL_MODEL));
    for (s32 i = 0; i < 6; ++i) scnplay_fx_kw_set(desc, i, r->params[i]);
}

void emit_trail(scnplay_fx_emitter_record* r, scnplay_fx_emitter& e, f32 s) {
    const f32 ratef = scnplay_fx_ratef();
    f32 q = 0.0f;
    if (e.kind == 1) {
        q = hand_strength(scnplay_fx_object_character(r->head.object));
        // Runs on time, so a hand at rest trails as well. Strength 1 adds 2 pieces a tick; near
        // 0.5 and below, the floor of 1 / ratef keeps it at one piece a second. No division by
        // scale here, hence no scale test.
        e.acc += std::max(4.0f * (q - 0.5f), 1.0f / ratef);
    } else {
        if (!fxv_usable_scale(s)) return;
        // Ten pieces for each character scale of distance moved.
        e.acc += 10.0f * vec3_len(e.vel) / s;
    }
    if (!std::isfinite(e.acc)) {
        e.acc = 0.0f;
        return;
    }
    const f32 n = e.acc;
    // The way the path turns. A steady walk does not turn: what rounding
    // leaves of its speed's change is no direction, and taken as one it
    // would throw its pieces ahead of the feet at 1.1 times their speed.
    vec3 bend = vec3_sub(e.vel, e.prev_vel);
    const f32 bend_len = vec3_len(bend);
    const f32 steady = 1e-4f * std::max(vec3_len(e.vel), vec3_len(e.prev_vel));
    // The strict comparison also keeps a zero length out of the division. With no bend the whole
    // velocity counts as across and is scaled by 0.8.
    bend = bend_len > steady ? vec3_scale(bend, 1.0f / bend_len) : vec3{0, 0, 0};
    while (e.acc > 1.0f) {
        const emit_point at = along(e, e.acc / n);
        effect_entry desc;
        trail_piece(r, &desc);
        desc.pos = at.pos;
        desc.life = scnplay_fx_count(ratef * (2.0f + 2.0f * scnplay_fx_rnd()));
        if (e.kind == 1) {
            desc.vel = vec3_scale(at.vel, 0.8f);
            desc.scale[1] = s * (0.02f + 0.05f * q * scnplay_fx_rnd());
        } else {
            // Along the turn the piece keeps more than its speed; across it
            // less, so the trail bows outward.
            const f32 along_bend = vec3_dot(at.vel, bend);
            const vec3 across = vec3_sub(at.vel, vec3_scale(bend, along_bend));
            // With a speed of 1 along the turn and 1 across it, the piece leaves with 1.1 and 0.8.
            desc.vel = vec3_add(vec3_scale(across, 0.8f), vec3_scale(bend, 1.1f * along_bend));
            // Drawn in a statement of its own because C++ does not fix the order in which operands
            // are evaluated; this way the first number always goes to the speed term.
            const f32 r1 = scnplay_fx_rnd();
            desc.scale[1] = r1 * 0.35f * vec3_len(desc.vel) + s * (0.01f + 0.02f * scnplay_fx_rnd());
        }
        desc.scale[0] = 0.0f;
        scnplay_fx_create(&desc);
        e.acc -= 1.0f;
    }
}

} // namespace

s32 scnplay_fx_joint_dust(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_emitter_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT: {
        fx->creator_hint = 8;
        const scnplay_object* o = fx->object;
        // No emitters are set up on this path, so in a zeroed record count stays 0 and later
        // updates emit nothing.
        if (!o) {
            OSReport("[ WARNING!! ] Need Obj or Character!\n");
            end_effect(fx);
            break;
        }
        ground_plane(r);
        const ape* a = scnplay_fx_object_character(o);
        // Tested before the general case because this kind is a character too, but emits from
        // joints and sizes of its own.
        if (a && a->kind == EMIT_CAST_WHALE) emitters_from(r, DUST_WHALE, false);
        else if (a) emitters_from(r, DUST_CHARACTER, false);
        else emitters_from(r, DUST_OBJECT, false);
        break;
    }
    case SCNPLAY_FX_UPDATE: {
        f32 s;
        // The tick is counted whether or not dust was emitted; it is what ends the priming.
        if (follow(r, &s)) {
            for (s32 i = 0; i < r->count; ++i) emit_dust(r, r->emitters[i], s);
        }
        count_tick(r);
        break;
    }
    case SCNPLAY_FX_END: end_effect(fx); break;
    // The free message needs no case: ids of the created puffs are not kept, and each runs out its
    // own life.
    default: break;
    }
    return 1;
}

s32 scnplay_fx_hand_sparks(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_emitter_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT:
        fx->creator_hint = 8;
        if (!scnplay_fx_object_character(fx->object)) {
            end_effect(fx);
            break;
        }
        emitters_from(r, SPARK_HANDS, true);
        break;
    case SCNPLAY_FX_UPDATE: {
        f32 s;
        // Looked up again on each update because emit_sparks reads the character's motion without
        // a null test.
        ape* a = scnplay_fx_object_character(fx->object);
        if (a && follow(r, &s)) {
            for (s32 i = 0; i < r->count; ++i) emit_sparks(a, r->emitters[i], s);
        }
        count_tick(r);
        break;
    }
    case SCNPLAY_FX_END: end_effect(fx); break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_joint_trails(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_emitter_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT: {
        fx->creator_hint = 8;
        // Nothing to follow without an object.
        if (!fx->object) {
            end_effect(fx);
            break;
        }
        ground_plane(r);
        // An object that is no character trails from its own origin whatever the type. For
        // characters type 16 is the hand, and the table's other two trail types, 18 and 19, are
        // the feet.
        if (!scnplay_fx_object_character(fx->object)) emitters_from(r, TRAIL_OBJECT, true);
        else if (fx->type == 16) emitters_from(r, TRAIL_HAND, true);
        else emitters_from(r, TRAIL_FEET, true);
        break;
    }
    case SCNPLAY_FX_UPDATE: {
        f32 s;
        if (follow(r, &s)) {
            for (s32 i = 0; i < r->count; ++i) emit_trail(r, r->emitters[i], s);
        }
        count_tick(r);
        break;
    }
    // end_effect only writes the status, so updates sent after it go on emitting.
    case SCNPLAY_FX_END: end_effect(fx); break;
    default: break;
    }
    return 1;
}
