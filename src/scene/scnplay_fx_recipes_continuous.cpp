// The recipes that keep emitting while their effect lives: puffs, steam
// and a smoke column from props, sparkles, glitter and embers from a
// character's joints, and muzzle flashes.
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "scene/scnplay_fx_recipes.h"

#include <cmath>

namespace {

// Emits a few particles per update for as long as the record's tick is 0 or 1, using the position,
// scale and velocity of a prop or a character. Each recipe builds an effect_entry, draws its
// random variations and passes it to scnplay_fx_create. The record carries state between updates:
// level eases towards 1, acc saves up fractions of a particle, and step counts flashes. Some
// recipes instead time themselves by game_tick_counter, which is shared by all records.
constexpr s32 SPARKLE_JOINTS[15] = {3, 1, 5, 6, 9, 10, 13, 15, 16, 18, 19, 20, 21, 23, 24};
// The same joints as the first six sparkle joints, picked at random rather than in turn.
constexpr s32 EMBER_JOINTS[6] = {3, 1, 5, 6, 9, 10};
constexpr s32 CAST_WHALE = 14;
// The column stops here whatever the velocity: no more particles than the
// pool holds.
constexpr s32 COLUMN_MAX = EFFECT_POOL_SIZE;

// Every recipe here emits while tick is 0 (making it 1) or 1.
bool emitting(scnplay_fx_default_record* r) {
    // Any tick other than 0 or 1 keeps the recipe silent. The smoke column does its own test,
    // because it must still see the 0 to build its opening.
    if (r->tick == 0) r->tick = 1;
    return r->tick == 1;
}

vec3 sparkle_joint_position(ape* a) {
    // Steps to the next joint each game tick and gets round the 15 in as many ticks. Sparkle and
    // glitter read the same counter, so in one tick they use the same joint.
    return scnplay_fx_joint_position(a, SPARKLE_JOINTS[game_tick_counter % 15]);
}

// A smoke particle's rising velocity and size (the column's and the puffs').
void smoke_motion(effect_entry* d, const vec3& v, f32 s, s32 spin_range) {
    // With s 2, h is 1: the particle rises 1.0 on a draw of 0.5, and drifts sideways by at most
    // 0.05.
    const f32 h = 0.5f * s;
    d->vel.x = v.x + h * 0.1f * (scnplay_fx_rnd() - 0.5f);
    d->vel.y = v.y + h * (0.8f + 0.4f * scnplay_fx_rnd());
    d->vel.z = v.z + h * 0.1f * (scnplay_fx_rnd() - 0.5f);
    d->scale[0] = 30.0f * s * (0.5f + 0.5f * scnplay_fx_rnd());
    // Depends on the size just set. This is growth per tick, chosen from what is missing to 90: a
    // start of 30 gives at most 0.1, which reaches 90 after 600 ticks. Larger particles grow more
    // slowly.
    d->scale[1] = (90.0f - d->scale[0]) / 600.0f * (0.5f + 0.5f * scnplay_fx_rnd());
    d->rot[2] = scnplay_fx_angle(65536.0f * (scnplay_fx_rnd() - 0.5f));
    d->spin[2] = scnplay_fx_angle(f32(spin_range) * (scnplay_fx_rnd() - 0.5f));
    scnplay_fx_kw_set(d, 10, 0.25f * (0.2f + 0.8f * scnplay_fx_rnd()));
    // The results are dropped, but the two draws still advance the random sequence; without them
    // later draws would give other values.
    scnplay_fx_rnd();
    scnplay_fx_rnd();
    scnplay_fx_kw_set(d, 11, 0.0f);
    scnplay_fx_kw_set(d, 12, 0.0f);
}

f32 length_of(const vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// Emits one puff per update, from the record's position or, for one kind of character, from a
// point given in that character's own space. Puffs live longer as level rises.
void scnplay_fx_sub_puffs(scnplay_fx_default_record* r) {
    if (!emitting(r)) return;
    vec3 q = r->pos;
    f32 s;
    if (ape* a = scnplay_fx_character(r)) {
        s = a->scale;
        if (a->kind == CAST_WHALE) {
            scnplay_fx_character_transform(a);
            if (const mtx* j = ape_get_joint_matrix(a, 3)) {
                mtx_a_mul_right(j);
                mtx_a_mul_right(j);
            }
            // Replaces the record's position with a fixed point carried by A, so the puff follows
            // the character's pose.
            mtx_a_tf_point_xyz(&q, -0.2f, 0.45f, -0.78f);
        }
    } else {
        s = scnplay_fx_node_scale(r);
    }
    // Closes a tenth of the gap to 1 each update: from 0 it goes 0.1, 0.19, 0.271. The life below
    // is multiplied by it, so the first puffs are brief.
    r->level += 0.1f * (1.0f - r->level);
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 59;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(24));
    d.pos = q;
    const f32 ratef = scnplay_fx_ratef();
    d.life = scnplay_fx_count(ratef * r->level * (0.65f + 0.1f * scnplay_fx_rnd()));
    const f32 f = 0.2f * s;
    d.vel.x = r->vel.x + f * 0.1f * (scnplay_fx_rnd() - 0.5f);
    d.vel.y = r->vel.y + f * (0.8f + 0.4f * scnplay_fx_rnd());
    d.vel.z = r->vel.z + f * 0.1f * (scnplay_fx_rnd() - 0.5f);
    d.scale[0] = s * 0.2f * (1.0f + scnplay_fx_rnd());
    d.scale[2] = s;
    d.rot[2] = scnplay_fx_angle(65536.0f * (scnplay_fx_rnd() - 0.5f));
    d.spin[2] = scnplay_fx_angle(512.0f * (scnplay_fx_rnd() - 0.5f));
    scnplay_fx_kw_set(&d, 18, scnplay_fx_rnd());
    scnplay_fx_create(&d);
}

void scnplay_fx_sub_joint_sparkle(scnplay_fx_default_record* r) {
    if (!emitting(r)) return;
    ape* a = scnplay_fx_character(r);
    // Without a character there is no joint to emit from, and the update passes with no random
    // draws.
    if (!a) return;
    const f32 s = a->scale;
    const f32 ratef = scnplay_fx_ratef();
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 51;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(26));
    d.life = scnplay_fx_count(ratef * (0.5f + 0.5f * scnplay_fx_rnd()));
    d.pos = sparkle_joint_position(a);
    d.vel = r->vel;
    d.scale[0] = s * (0.25f + 0.5f * scnplay_fx_rnd());
    // Dividing by ratef turns a random share of the size into an amount per update.
    d.scale[1] = d.scale[0] * scnplay_fx_rnd() / ratef;
    d.scale[2] = s;
    scnplay_fx_create(&d);
}

void scnplay_fx_sub_joint_glitter(scnplay_fx_default_record* r) {
    if (!emitting(r)) return;
    ape* a = scnplay_fx_character(r);
    if (!a) return;
    const f32 s = a->scale;
    const f32 ratef = scnplay_fx_ratef();
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 52;
    d.life = scnplay_fx_count(ratef * (0.25f + 0.25f * scnplay_fx_rnd()));
    const vec3 j = sparkle_joint_position(a);
    // Scatters the glitter by up to a quarter of s on each axis around the joint. Unlike the
    // sparkle, it is not given the record's velocity.
    d.pos.x = j.x + 0.5f * s * (scnplay_fx_rnd() - 0.5f);
    d.pos.y = j.y + 0.5f * s * (scnplay_fx_rnd() - 0.5f);
    d.pos.z = j.z + 0.5f * s * (scnplay_fx_rnd() - 0.5f);
    d.scale[1] = s * (0.005f + 0.025f * scnplay_fx_rnd());
    scnplay_fx_kw_set(&d, 10, 1.0f);
    scnplay_fx_kw_set(&d, 11, 0.3f + 0.2f * scnplay_fx_rnd());
    scnplay_fx_kw_set(&d, 12, 1.0f);
    // Each channel has its own draw, so the hue varies as well as the brightness; the 0.25 floor
    // keeps every channel from going dark.
    for (f32& c : d.color) c = 0.25f + 0.75f * scnplay_fx_rnd();
    scnplay_fx_create(&d);
}

void scnplay_fx_sub_embers(scnplay_fx_default_record* r) {
    if (!emitting(r)) return;
    ape* a = scnplay_fx_character(r);
    if (!a) return;
    // Lets about one update in four through. It stands after the character test, so an absent
    // character uses up no draw.
    if (game_rand() & 3) return;
    const f32 s = a->scale;
    const f32 ratef = scnplay_fx_ratef();
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 54;
    d.life = scnplay_fx_count(ratef * (0.25f + 0.5f * scnplay_fx_rnd()));
    // No position is written. The entry names its character by slot and serial and its joint by
    // number, with the slot stored where other kinds keep a model pointer.
    scnplay_fx_model_set_slot(&d, a->slot);
    d.timer = a->serial;
    d.player = s16(EMBER_JOINTS[scnplay_fx_r15() % 6]);
    mtx_a_from_rot_y(scnplay_fx_rangle());
    mtx_a_rotate_x(scnplay_fx_rangle());
    vec3 dir;
    // The random direction has length 0.2 and goes into words 10-12, not into the velocity.
    mtx_a_tf_vec_xyz(&dir, 0.0f, 0.0f, 0.2f);
    scnplay_fx_kw_set(&d, 10, dir.x);
    scnplay_fx_kw_set(&d, 11, dir.y);
    scnplay_fx_kw_set(&d, 12, dir.z);
    d.scale[0] = 0.0f;
    d.scale[1] = s * (0.2f + 0.2f * scnplay_fx_rnd());
    d.scale[2] = s;
    // Added to green and blue alike, so embers shift from orange to a paler tone while red stays
    // full.
    const f32 x = 0.2f * scnplay_fx_rnd();
    scnplay_fx_colour(&d, 1.0f, 0.6f + x, 0.2f + x);
    scnplay_fx_create(&d);
}

// Starts dense and thins out. Both the number of particles and their speed fall as level
// approaches 1.
void scnplay_fx_sub_steam(scnplay_fx_default_record* r) {
    if (!emitting(r)) return;
    const f32 s = scnplay_fx_node_scale(r);
    r->level += 0.025f * (1.0f - r->level);
    // From level 0 the first update raises level to 0.025 and adds 4.4, which emits four particles
    // and leaves 0.4 if acc began at 0. Near level 1 it adds about 0.5, one particle every second
    // update.
    r->acc += 0.5f + 4.0f * (1.0f - r->level);
    if (!(r->acc > 1.0f)) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 61;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(21));
    // Drops from about 0.3 s to 0.03 s as level rises, so late steam hardly moves of its own
    // accord.
    const f32 f = 0.3f * s * (1.0f - 0.9f * r->level);
    const f32 ratef = scnplay_fx_ratef();
    while (r->acc > 1.0f) {
        d.life = scnplay_fx_count(ratef * (0.65f + 0.2f * scnplay_fx_rnd()));
        d.pos.x = r->pos.x + scnplay_fx_rnd() - 0.5f;
        d.pos.y = r->pos.y;
        d.pos.z = r->pos.z + scnplay_fx_rnd() - 0.5f;
        d.vel.x = r->vel.x + f * 0.8f * (scnplay_fx_rnd() - 0.5f);
        d.vel.y = r->vel.y + f * (0.2f + scnplay_fx_rnd());
        d.vel.z = r->vel.z + f * 0.8f * (scnplay_fx_rnd() - 0.5f);
        d.scale[0] = s * 0.4f * (0.25f + scnplay_fx_rnd());
        d.scale[2] = s;
        d.scale[1] = d.scale[0] * 0.05f * scnplay_fx_rnd();
        d.rot[2] = scnplay_fx_angle(65536.0f * (scnplay_fx_rnd() - 0.5f));
        d.spin[2] = scnplay_fx_angle(512.0f * (scnplay_fx_rnd() - 0.5f));
        scnplay_fx_kw_set(&d, 18, (1.0f - r->level) * (0.5f + 0.5f * scnplay_fx_rnd()));
        scnplay_fx_create(&d);
        // Takes off one whole particle and keeps the fraction for the next update, which lets the
        // rate be less than one per update.
        r->acc -= 1.0f;
    }
}

// On the first update it fills the whole height with particles of staggered ages, so the column
// looks as if it had long been burning. Afterwards it adds one new particle at the base every 56
// game ticks.
void scnplay_fx_sub_smoke_column(scnplay_fx_default_record* r) {
    if (r->tick != 0 && r->tick != 1) return;
    const f32 s = scnplay_fx_node_scale(r);
    const vec3 p = r->pos;
    const vec3 v = r->vel;
    if (r->tick == 0) {
        r->tick = 1;
        effect_entry d;
        scnplay_fx_desc_clear(&d);
        d.kind = 60;
        scnplay_fx_model_set(&d, scnplay_fx_effect_model(24));
        scnplay_fx_kw_set(&d, 18, 1.0f);
        const vec3 q = {p.x, p.y + 300.0f * s, p.z};
        // A scale of 0 makes this 0, and the loop then ends before it can divide by it.
        const f32 total = std::fabs(q.y - p.y);
        f32 left = total;
        // The length left falls by 56 x the speed: a velocity that cancels
        // the lift would never end the column, so it also ends at the
        // pool's size and at a still particle.
        for (s32 n = 0; left > 0.0f && n < COLUMN_MAX; ++n) {
            // Runs from 1 at the base towards 0 at the top. At 0.5 the particle sits halfway up
            // with a life of 301, so its age is 299.
            const f32 t = left / total;
            d.life = scnplay_fx_count(600.0f * t) + 1;
            d.pos = {q.x * (1.0f - t) + p.x * t, q.y * (1.0f - t) + p.y * t, q.z * (1.0f - t) + p.z * t};
            smoke_motion(&d, v, s, 256);
            const f32 age = f32(600 - d.life);
            // Higher particles drift more along x. At t 0.5 the drift is 0.0625 per tick, and an
            // age of 299 has already carried the particle about 18.7 sideways.
            const f32 w = 0.125f * (1.0f - t);
            d.vel.x += w;
            // Adds the growth the particle would have gone through by this age, so smoke_motion
            // must have set both sizes first.
            d.scale[0] += d.scale[1] * age;
            d.pos.x += w * age;
            scnplay_fx_create(&d);
            const f32 speed = length_of(d.vel);
            if (!(speed > 0.0f)) break;
            // The 56 matches the tick spacing of the steady emission below, so the gap is what a
            // particle covers between two releases. A speed of 0.5 takes off 28.
            left -= 56.0f * speed;
        }
    }
    if (game_tick_counter % 56 != 0) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 60;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(24));
    d.pos = p;
    // The full life, the same 600 that the opening measures ages against.
    d.life = 600;
    smoke_motion(&d, v, s, 512);
    scnplay_fx_create(&d);
}

void scnplay_fx_sub_gun_flash(scnplay_fx_default_record* r) {
    if (!emitting(r)) return;
    const bool big = r->head.type == 45;
    const f32 s = scnplay_fx_scale(r);
    const f32 ratef = scnplay_fx_ratef();
    // Counted before the test, so from a step of 0 the first extra flash comes on the fourth
    // update.
    ++r->step;
    effect_entry d;
    if (r->step % 4 == 0) {
        scnplay_fx_desc_clear(&d);
        d.kind = 58;
        d.life = scnplay_fx_count(ratef * (0.25f + 0.25f * scnplay_fx_rnd()));
        d.pos = r->pos;
        d.vel = r->vel;
        gcmf_model* m = scnplay_fx_stage_model(big ? "GUN_BIGLIGHT01" : "GUN_LIGHT01");
        scnplay_fx_model_set(&d, m);
        // The big flash takes its random size in scale[1] and the small one in scale[0]; the other
        // keeps its cleared value.
        if (big) d.scale[1] = s * (1.5f + 1.5f * scnplay_fx_rnd());
        else d.scale[0] = s * (0.75f + 1.5f * scnplay_fx_rnd());
        d.scale[2] = 10.0f * s;
        // Tested only after the draws, so a stage without the model uses the same random numbers
        // and just shows no flash.
        if (m) scnplay_fx_create(&d);
    }
    // Removes the first flash's settings before word 11 and the roll are set for the second, which
    // is emitted on every update.
    scnplay_fx_desc_clear(&d);
    d.kind = 58;
    d.life = scnplay_fx_count(ratef * (0.2f + 0.175f * scnplay_fx_rnd()));
    d.pos = r->pos;
    d.vel = r->vel;
    scnplay_fx_kw_set(&d, 11, -0.5f);
    gcmf_model* m = scnplay_fx_stage_model(big ? "GUN_BIGLIGHT02" : "GUN_LIGHT02");
    scnplay_fx_model_set(&d, m);
    if (big) d.scale[1] = s * (0.75f + 1.5f * scnplay_fx_rnd());
    else d.scale[0] = s * (0.75f + 1.5f * scnplay_fx_rnd());
    d.scale[2] = 10.0f * s;
    d.rot[2] = scnplay_fx_angle(65536.0f * (scnplay_fx_rnd() - 0.5f));
    if (m) scnplay_fx_create(&d);
}
