// The recipes of things that break, burst and land: sparks with a hull
// breaking up, a debris shower, a long explosion paced by the scene, and
// an impact with its rings on the ground.
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/math/math_vec.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/common_sets.h"
#include "render/qeload_format.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_recipes.h"
#include "stage/stage_probe.h"
#include "world/camera_record.h"

#include <cmath>

namespace {

// Builds particle bursts by filling one effect_entry on the stack and passing it to
// scnplay_fx_create once per particle. The entry is reused between particles, so a field that is
// not written again carries its last value over until scnplay_fx_desc_clear. In the sparks,
// debris, explosion and impact recipes, the record's tick tells the opening from later updates,
// while step and level hold countdowns and the starting progress. The helpers work through the
// shared matrix A and overwrite it, so a matrix needed later must be saved or rebuilt.
constexpr const char* HULL_PIECES[6] = {"BROKEN_GAWA_A", "BROKEN_GAWA_B", "BROKEN_GAWA_C",
                                        "BROKEN_GAWA_D", "BROKEN_GAWA_E", "BROKEN_GAWA_F"};
constexpr const char* FRAME_PIECES[2] = {"BROKEN_TEKKOTU_A", "BROKEN_TEKKOTU_B"};
// Stands in for the ground's height when the probe in ground_contact finds nothing.
constexpr f32 NO_GROUND_HEIGHT = -20000.0f;

// Fills three words in a row, so a first of 3 writes words 3, 4 and 5.
void set_kw3(effect_entry* d, s32 first, const vec3& v) {
    scnplay_fx_kw_set(d, first, v.x);
    scnplay_fx_kw_set(d, first + 1, v.y);
    scnplay_fx_kw_set(d, first + 2, v.z);
}

vec3 add(const vec3& a, const vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

vec3 sub(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

vec3 times(const vec3& a, f32 k) {
    return {a.x * k, a.y * k, a.z * k};
}

// The unit vector along v; straight up for a zero (or unmeasurable) one.
vec3 unit_or_up(const vec3& v) {
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated comparison also catches a NaN length, and the finite test catches squares that
    // overflow. Without them the division would spread NaN or zero into a particle's velocity.
    if (!(l > 0.0f) || !std::isfinite(l)) return {0.0f, 1.0f, 0.0f};
    return times(v, 1.0f / l);
}

// A spin step of k / scale x (rnd - 0.5): small pieces spin faster; a zero
// scale does not spin.
s16 piece_spin(f32 k, f32 scale_x) {
    // The draw comes before the zero test, so a piece uses up one random number whatever its
    // scale. With k 128, scale 0.5 and a draw of 0.75 the angle is 128 / 0.5 * 0.25 = 64.
    const f32 r = scnplay_fx_rnd() - 0.5f;
    if (scale_x == 0.0f) return 0;
    return scnplay_fx_angle(k / scale_x * r);
}

// The object's world matrix, or the identity without an object, into A.
void object_matrix(const scnplay_fx_default_record* r) {
    if (r->head.object) mtx_a_from_mtx(&r->head.object->world);
    else mtx_a_identity();
}

// Reads the translation out of A, which stays loaded with the object's matrix afterwards. Without
// an object the result is (0, 0, 0).
vec3 object_origin(const scnplay_fx_default_record* r) {
    object_matrix(r);
    return {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
}

void object_angles(const scnplay_fx_default_record* r, s16 out[3]) {
    object_matrix(r);
    // No matrix is passed: the angles come from A, which object_matrix has just loaded. The
    // outputs go in as 1, 0, 2, so out[0] gets the second result.
    vec_to_angles(&out[1], &out[0], &out[2]);
}

// A piece's centre: the object's matrix moved by the piece's sphere centre.
vec3 piece_centre(const scnplay_fx_default_record* r, const gcmf_model* m) {
    object_matrix(r);
    mtx_a_translate(m->centre[0], m->centre[1], m->centre[2]);
    return {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
}

// A random direction: (0, 0, -1) turned about Y, then about X.
vec3 frame_direction() {
    mtx_a_from_rot_y(scnplay_fx_rangle());
    mtx_a_rotate_x(scnplay_fx_rangle());
    vec3 d;
    mtx_a_tf_vec_xyz(&d, 0.0f, 0.0f, -1.0f);
    return d;
}

// Uses kind words 0-2, which leaves words 3-5 free for the direction that set_kw3 stores beside
// them.
void set_damping(effect_entry* d, f32 a, f32 b, f32 c) {
    scnplay_fx_kw_set(d, 0, a);
    scnplay_fx_kw_set(d, 1, b);
    scnplay_fx_kw_set(d, 2, c);
}

// The model can be null when the stage lacks the piece, so callers test it before shower_direction
// reads its centre.
struct piece_choice {
    gcmf_model* model;
    bool frame;
};

// The debris shower's and the single pieces' choice: a frame piece on an
// odd draw, else a hull piece.
piece_choice shower_piece() {
    // Two separate draws: the low bit of the first decides between frame and hull, and the low bit
    // of the second picks one of the two frame pieces.
    if (game_rand() & 1) return {scnplay_fx_stage_model(FRAME_PIECES[game_rand() & 1]), true};
    return {scnplay_fx_stage_model(HULL_PIECES[scnplay_fx_r15() % 6]), false};
}

// The direction and damping of a shower piece (hull pieces fly away from
// the object's origin).
vec3 shower_direction(effect_entry* d, const scnplay_fx_default_record* r, const piece_choice& pc,
                      const vec3& origin) {
    vec3 dir;
    if (pc.frame) {
        dir = frame_direction();
        set_damping(d, 0.99f, 0.99f, 0.99f);
    } else {
        // Needs a model that is not null. A piece whose centre lies exactly on the origin has no
        // direction of its own and goes straight up.
        dir = unit_or_up(sub(piece_centre(r, pc.model), origin));
        set_damping(d, 0.99f, 0.99f, 0.96f);
    }
    set_kw3(d, 3, dir);
    return dir;
}

// Call this after scaled_piece, because the spin is divided by the scale already in the entry.
// With scale 2 and a draw of 0.75 the spin is 128 / 2 * 0.25 = 16.
void shower_finish(effect_entry* d, const s16 angles[3]) {
    const f32 ratef = scnplay_fx_ratef();
    for (s32 k = 0; k < 3; ++k) d->rot[k] = angles[k];
    for (s16& a : d->spin) a = piece_spin(128.0f, d->scale[0]);
    scnplay_fx_kw_set_half(d, 16, s16(scnplay_fx_count(ratef * (0.01f + 0.1f * scnplay_fx_rnd()))));
    // One brightness drives the three channels, so pieces differ in how bright they are but keep
    // the same 1 : 0.8 : 0.4 tint.
    const f32 c = 0.5f + 0.25f * scnplay_fx_rnd();
    scnplay_fx_colour(d, c, 0.8f * c, 0.4f * c);
}

void scaled_piece(effect_entry* d, const vec3& sc) {
    // A single draw for the three axes keeps the piece's proportions; a draw of 0.5 gives 0.9 of
    // the node's scale.
    const f32 k = 0.8f + 0.2f * scnplay_fx_rnd();
    d->scale[0] = sc.x * k;
    d->scale[1] = sc.y * k;
    d->scale[2] = sc.z * k;
}

// The stage below P: true with ground, and the contact (or the no-ground
// height) in kind words 0-5.
bool ground_contact(effect_entry* d, const vec3& p) {
    stage_probe_result hit{};
    vec3 motion = {0.0f, 0.0f, 0.0f};
    // Only the lowest bit of the probe's result counts as ground here.
    const bool ground = stage_coli_sphere(&p, &hit, &motion) & 1;
    if (!ground) {
        // A miss still leaves a complete plane in the words: same x and z, far below, facing up.
        // Callers may therefore ignore the return value when they don't need real ground.
        hit.point = {p.x, NO_GROUND_HEIGHT, p.z};
        hit.normal = {0.0f, 1.0f, 0.0f};
    }
    set_kw3(d, 0, hit.point);
    set_kw3(d, 3, hit.normal);
    return ground;
}

// The scene's progress 0-1; a scene of length 0 is over.
f32 scene_progress() {
    // Keeps the division below away from zero. Otherwise tick 30 of 120 gives 0.25, and ticks past
    // the length are held at 1.
    if (scnplay_state.length == 0) return 1.0f;
    const f32 p = f32(scnplay_state.tick) / f32(scnplay_state.length);
    return p > 1.0f ? 1.0f : p;
}

} // namespace

// Throws each hull piece once from its place on the object, then 48 more random pieces, faster and
// shorter in scatter time. The position, velocity, angles and scale are read up front, because the
// piece helpers keep overwriting A. Both loops share one entry and its kind.
void scnplay_fx_breakup(scnplay_fx_default_record* r) {
    const vec3 o = object_origin(r);
    s16 angles[3];
    object_angles(r, angles);
    const vec3 p = r->pos;
    const vec3 v = r->vel;
    const vec3 sc = scnplay_fx_node_scale_v(r);
    const f32 ratef = scnplay_fx_ratef();
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 47;
    for (const char* name : HULL_PIECES) {
        gcmf_model* m = scnplay_fx_stage_model(name);
        // A piece the stage does not have is skipped, and the others still fly.
        if (!m) continue;
        scnplay_fx_model_set(&d, m);
        d.pos = o;
        d.scale[0] = sc.x;
        d.scale[1] = sc.y;
        d.scale[2] = sc.z;
        // Directions here run from the record's position, not from the object's origin as in the
        // debris shower.
        const vec3 dir = unit_or_up(sub(piece_centre(r, m), p));
        set_damping(&d, 0.98f, 0.98f, 0.9f);
        set_kw3(&d, 3, dir);
        // The piece keeps the record's velocity and gains a push along dir; a draw of 0.5 makes
        // that push 5.5 long.
        d.vel = add(v, times(dir, 1.0f + 9.0f * scnplay_fx_rnd()));
        for (s32 k = 0; k < 3; ++k) d.rot[k] = angles[k];
        for (s16& a : d.spin) a = scnplay_fx_angle(512.0f * (scnplay_fx_rnd() - 0.5f));
        scnplay_fx_kw_set_half(&d, 16, s16(scnplay_fx_count(0.125f * ratef * scnplay_fx_rnd())));
        const f32 c = 1.0f + 0.2f * scnplay_fx_rnd();
        scnplay_fx_colour(&d, c, 0.8f * c, 0.4f * c);
        scnplay_fx_create(&d);
    }
    for (s32 i = 48; i >= 1; --i) {
        // Odd and even counts alternate, which makes 24 tries at a frame piece and 24 at a hull
        // piece.
        const bool frame = i & 1;
        gcmf_model* m = frame ? scnplay_fx_stage_model(FRAME_PIECES[game_rand() & 1])
                              : scnplay_fx_stage_model(HULL_PIECES[scnplay_fx_r15() % 6]);
        if (!m) continue;
        scnplay_fx_model_set(&d, m);
        // A hull piece starts at the object's origin because its centre is measured in the
        // object's own space. A frame piece has no such place and starts at the record's position.
        d.pos = frame ? p : o;
        d.vel = v;
        // Must come before the spin, since piece_spin divides by d.scale[0].
        scaled_piece(&d, sc);
        vec3 dir;
        if (frame) {
            dir = frame_direction();
            set_damping(&d, 0.98f, 0.98f, 0.98f);
        } else {
            dir = unit_or_up(sub(piece_centre(r, m), p));
            set_damping(&d, 0.98f, 0.98f, 0.9f);
        }
        set_kw3(&d, 3, dir);
        const f32 k = 5.0f + 27.0f * scnplay_fx_rnd();
        // The absolute value sends pieces up relative to the record's own motion, never down. With
        // k 10 and dir (0.6, -0.8, 0) the push is (6, 8, 0), while words 3-5 keep dir with its
        // sign.
        d.vel = add(v, {k * dir.x, k * std::fabs(dir.y), k * dir.z});
        for (s32 a = 0; a < 3; ++a) d.rot[a] = angles[a];
        for (s16& a : d.spin) a = piece_spin(512.0f, d.scale[0]);
        scnplay_fx_kw_set_half(&d, 16, s16(scnplay_fx_count(ratef * (0.25f + 0.5f * scnplay_fx_rnd()))));
        scnplay_fx_kw_set(&d, 18, 1.0f);
        const f32 c = 1.0f + 0.5f * scnplay_fx_rnd();
        scnplay_fx_colour(&d, c, 0.8f * c, 0.4f * c);
        scnplay_fx_create(&d);
    }
}

// The first update adds a single kind 48 flash, and in scene kind 2 the whole breakup. Each
// update, the first included, then emits one spark.
void scnplay_fx_sub_sparks(scnplay_fx_default_record* r) {
    // Shrinks both the spread and the size of the sparks: in scene kind 10 the 60-wide velocity
    // range becomes 4.8 wide.
    const f32 k = scnplay_state.kind == 10 ? 0.08f : 1.0f;
    effect_entry d;
    if (r->tick == 0) {
        r->tick = 1;
        if (scnplay_state.kind == 2) scnplay_fx_breakup(r);
        scnplay_fx_desc_clear(&d);
        d.kind = 48;
        scnplay_fx_model_set(&d, scnplay_fx_effect_model(2));
        d.pos = r->pos;
        d.vel = r->vel;
        d.scale[1] = 3.0f;
        scnplay_fx_colour(&d, 0.9f, 0.72f, 0.27f);
        scnplay_fx_create(&d);
    }
    // Clears what the opening flash left behind; on later updates nothing has filled the entry
    // yet.
    scnplay_fx_desc_clear(&d);
    d.kind = 43;
    d.life = tick_rate;
    d.pos = r->pos;
    // Each axis has its own draw centred on zero, so the sparks fill a box around the record's
    // velocity.
    d.vel.x = r->vel.x + 60.0f * k * (scnplay_fx_rnd() - 0.5f);
    d.vel.y = r->vel.y + 60.0f * k * (scnplay_fx_rnd() - 0.5f);
    d.vel.z = r->vel.z + 60.0f * k * (scnplay_fx_rnd() - 0.5f);
    scnplay_fx_colour(&d, 1.0f, 0.8f, 0.3f);
    d.scale[1] = 25.0f * k * (0.5f + scnplay_fx_rnd());
    scnplay_fx_create(&d);
}

// The first update throws the opening shower and then runs on into the steady part, which drops a
// single piece after short random gaps while tick stays 1.
void scnplay_fx_sub_debris(scnplay_fx_default_record* r) {
    const vec3 p = r->pos;
    const vec3 v = r->vel;
    const vec3 sc = scnplay_fx_node_scale_v(r);
    const f32 ratef = scnplay_fx_ratef();
    s16 angles[3];
    // Angles and origin are copied out now because the random rotations below replace A.
    object_angles(r, angles);
    const vec3 o = object_origin(r);
    effect_entry d;
    if (r->tick == 0) {
        r->tick = 1;
        r->step = 0;
        if (r->model) {
            scnplay_fx_desc_clear(&d);
            d.kind = 43;
            scnplay_fx_model_set(&d, r->head.object);
            d.pos = p;
            d.vel = v;
            d.rot[0] = scnplay_fx_rangle();
            d.rot[1] = scnplay_fx_rangle();
            // 65536 is a full turn, so this axis makes at most half a turn in ratef updates and
            // the next at most a full one. The rotation and spin are drawn before the loop, so the
            // four copies share them.
            d.spin[0] = scnplay_fx_angle(65536.0f / ratef * (scnplay_fx_rnd() - 0.5f));
            d.spin[1] = scnplay_fx_angle(131072.0f / ratef * (scnplay_fx_rnd() - 0.5f));
            for (s32 i = 0; i < 4; ++i) {
                d.life = scnplay_fx_count(ratef * (1.0f + 1.5f * scnplay_fx_rnd()));
                // Each call works inside the one before it: the point is rotated first, then
                // squashed, then raised. The targets lie on an ellipsoid around (0, 100, 0)
                // reaching 125 in x and y and 250 in z.
                mtx_a_from_translate(0.0f, 100.0f, 0.0f);
                mtx_a_scale(0.5f, 0.5f, 1.0f);
                mtx_a_rotate_y(scnplay_fx_rangle());
                mtx_a_rotate_x(scnplay_fx_rangle());
                vec3 target;
                mtx_a_tf_point_xyz(&target, 0.0f, 0.0f, 250.0f);
                set_kw3(&d, 10, target);
                scnplay_fx_colour(&d, 1.0f, 0.8f, 0.3f);
                d.scale[1] = 10.0f + 30.0f * scnplay_fx_rnd();
                scnplay_fx_create(&d);
            }
        }
        scnplay_fx_desc_clear(&d);
        d.kind = 47;
        // Gives 32 to 39 tries; a missing model uses up its try.
        const s32 n = 32 + (game_rand() & 7);
        for (s32 i = 0; i < n; ++i) {
            const piece_choice pc = shower_piece();
            if (!pc.model) continue;
            scnplay_fx_model_set(&d, pc.model);
            d.life = scnplay_fx_count(ratef * (1.5f + scnplay_fx_rnd()));
            mtx_a_from_rot_y(scnplay_fx_rangle());
            mtx_a_rotate_x(scnplay_fx_rangle());
            vec3 off;
            mtx_a_tf_vec_xyz(&off, 0.0f, 0.0f, 200.0f + 600.0f * scnplay_fx_rnd());
            d.pos = add(p, off);
            // A still holds the rotation that made the offset. Turning it by at most 4096, or 22.5
            // degrees, makes the push point roughly outward from where the piece starts. No helper
            // that uses A may come between the two.
            mtx_a_rotate_y(scnplay_fx_angle(8192.0f * (scnplay_fx_rnd() - 0.5f)));
            vec3 push;
            mtx_a_tf_vec_xyz(&push, 0.0f, 0.0f, 1.0f + 40.0f * scnplay_fx_rnd());
            d.vel = add(v, push);
            scaled_piece(&d, sc);
            // The returned direction is not needed here; the call is made for the damping and
            // direction words. It may overwrite A, so it follows the push.
            shower_direction(&d, r, pc, o);
            shower_finish(&d, angles);
            scnplay_fx_create(&d);
        }
    }
    if (r->tick != 1) return;
    // With step 0 the next update emits, and with step 3 the fourth one does. The opening sets
    // step to 0, so a piece is also tried in that same update.
    if (--r->step >= 0) return;
    r->step = game_rand() & 3;
    scnplay_fx_desc_clear(&d);
    d.kind = 47;
    const piece_choice pc = shower_piece();
    if (!pc.model) return;
    scnplay_fx_model_set(&d, pc.model);
    d.life = scnplay_fx_count(ratef * (1.5f + scnplay_fx_rnd()));
    d.pos = p;
    d.vel = v;
    scaled_piece(&d, sc);
    const vec3 dir = shower_direction(&d, r, pc, o);
    const f32 k = 5.0f + 27.0f * scnplay_fx_rnd();
    d.vel = add(v, {k * dir.x, k * std::fabs(dir.y), k * dir.z});
    // The object's turn since the last update carries the piece along.
    object_matrix(r);
    mtx_a_invert();
    // A now holds the difference between the record's matrix and the object's present one. If the
    // two are equal it is the identity, turned equals u, and the velocity below stays as it was.
    mtx_a_mul_left(&r->matrix);
    const vec3 u = add({pc.model->centre[0], pc.model->centre[1], pc.model->centre[2]}, d.vel);
    vec3 turned;
    mtx_a_tf_vec(&u, &turned);
    d.vel = add(d.vel, sub(u, turned));
    // Starts the piece one step along its corrected velocity, so this must follow the correction.
    d.pos = add(d.pos, d.vel);
    shower_finish(&d, angles);
    scnplay_fx_create(&d);
}

// The first update adds one flash. After that, on every fourth or sixth game tick, it emits a
// glow, a spinning piece and a spark from one random point, with the sparks getting faster as the
// scene nears its end.
void scnplay_fx_sub_explosion(scnplay_fx_default_record* r) {
    const scnplay_object* o = r->head.object;
    // The node's scale counts only if the object has nodes and the first has flags set; otherwise
    // the size is 1.
    const f32 s = o && o->nodes && o->nodes[0].flags ? o->nodes[0].scale.x : 1.0f;
    const bool small = scnplay_state.kind == 10;
    // Scene kind 10 uses fixed sizes instead of the node's scale, a for the glow and piece and b
    // for the spark. The opening flash still uses s.
    const f32 a = small ? 0.3f : s;
    const f32 b = small ? 0.15f : s;
    const u32 every = small ? 6 : 4;
    const f32 p = scene_progress();
    const vec3 P = r->pos;
    effect_entry d;
    if (r->tick == 0) {
        r->tick = 1;
        // Remembers how far the scene had got, so that q runs from 0 at this start. A start at
        // 0.25 seen again at 0.625 gives 0.375 / 0.75 = 0.5.
        r->level = p;
        scnplay_fx_desc_clear(&d);
        d.kind = 48;
        scnplay_fx_model_set(&d, scnplay_fx_effect_model(2));
        d.scale[1] = 4.0f * s;
        scnplay_fx_colour(&d, 1.0f, 0.8f, 0.3f);
        d.pos = P;
        d.vel = r->vel;
        scnplay_fx_create(&d);
    }
    // A start at the scene's end has no rest to share out: all of it passed.
    const f32 rest = 1.0f - r->level;
    const f32 q = rest > 0.0f ? (p - r->level) / rest : 1.0f;
    // Stands after the opening block so the flash is not lost when the first update falls between
    // beats.
    if (game_tick_counter % every != 0) return;
    const f32 ratef = scnplay_fx_ratef();
    scnplay_fx_desc_clear(&d);
    d.kind = 45;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(8));
    vec3 Q;
    Q.x = P.x + 150.0f * a * (scnplay_fx_rnd() - 0.5f);
    Q.y = P.y + 150.0f * a * (scnplay_fx_rnd() - 0.5f);
    Q.z = P.z + 150.0f * a * (scnplay_fx_rnd() - 0.5f);
    d.pos = Q;
    d.scale[0] = 0.5f * a;
    d.scale[1] = d.scale[0] * (0.1f + 0.2f * scnplay_fx_rnd());
    f32 c = 1.5f + 0.5f * scnplay_fx_rnd();
    scnplay_fx_colour(&d, c, 0.8f * c, 0.5f * c);
    scnplay_fx_create(&d);

    // The entry is not cleared, so this piece keeps the glow's position Q.
    d.kind = 46;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(18));
    for (s16& ang : d.rot) ang = scnplay_fx_rangle();
    d.spin[2] = scnplay_fx_angle(65536.0f / ratef * (scnplay_fx_rnd() - 0.5f));
    d.scale[0] = 0.2f * a * (1.0f + 0.4f * scnplay_fx_rnd());
    d.scale[1] = d.scale[0] * (1.5f + 1.5f * scnplay_fx_rnd());
    c = 1.0f + 0.5f * scnplay_fx_rnd();
    scnplay_fx_colour(&d, c, 0.95f * c, 0.5f * c);
    scnplay_fx_create(&d);

    d.kind = 43;
    // Drops the model of the piece before it, which the reused entry would otherwise pass on to
    // the spark.
    d.model = nullptr;
    d.life = scnplay_fx_count(ratef * (0.5f + 0.5f * scnplay_fx_rnd()));
    d.scale[1] = 8.0f * b * (0.05f + scnplay_fx_rnd());
    // Aims the spark towards the viewer: Q is taken into view space and its vector cut to a short
    // length, giving a point near the camera on the same line of sight. That length depends on
    // d.scale[1], so the size must be set first.
    mtx_a_from_mtx(&camera_pool[0].view);
    vec3 view_q;
    mtx_a_tf_point(&Q, &view_q);
    vec3 toward;
    vec_set_len(&view_q, &toward, d.scale[1] * (2.0f + 10.0f * scnplay_fx_rnd()));
    // Swings the point about the view axis by at most 6144, or 33.75 degrees, so the sparks do not
    // all head for one spot.
    mtx_a_from_rot_z(scnplay_fx_angle(12288.0f * (scnplay_fx_rnd() - 0.5f)));
    mtx_a_tf_vec(&toward, &toward);
    // The view matrix is loaded again because the rotation replaced it in A; its inverse takes the
    // point back to the world.
    mtx_a_from_mtx(&camera_pool[0].view);
    mtx_a_invert();
    vec3 world;
    mtx_a_tf_point(&toward, &world);
    const vec3 dir = unit_or_up(sub(world, Q));
    // With q 0.5, b 1 and a draw of 0.5 the first part is 17 * 0.75 = 12.75. A tenth of the size
    // is added, so larger sparks go a little faster.
    d.vel = times(dir, (2.0f + 30.0f * q) * b * (0.5f + 0.5f * scnplay_fx_rnd()) + 0.1f * d.scale[1]);
    scnplay_fx_colour(&d, 1.0f, 0.8f, 0.3f);
    scnplay_fx_create(&d);
}

// Runs in three stages kept in tick: a pair of discs and a wait, two rings of pieces and a second
// wait, then one loose piece per update while there is ground below.
void scnplay_fx_sub_impact(scnplay_fx_default_record* r) {
    const f32 s = scnplay_fx_node_scale(r);
    const vec3 P = r->pos;
    const vec3 half_v = times(r->vel, 0.5f);
    const f32 ratef = scnplay_fx_ratef();
    if (r->tick == 0) {
        r->tick = 1;
        scnplay_fx_twin_pair(r, s, true);
        r->step = scnplay_fx_count(0.8f * ratef);
    }
    effect_entry d;
    if (r->tick == 1) {
        // The opening update also reaches this countdown, so a step of 48 lets the rings out on
        // the 48th update, counting the first.
        if (--r->step > 0) return;
        r->tick = 2;
        scnplay_fx_desc_clear(&d);
        d.kind = 57;
        scnplay_fx_model_set(&d, common_model(80));
        d.pos = P;
        ground_contact(&d, P);
        mtx ring;
        mtx_a_from_rot_y(scnplay_fx_rangle());
        mtx_a_rotate_x(scnplay_fx_rangle());
        mtx_a_rotate_z(scnplay_fx_rangle());
        // Saved because each piece turns A; the loop reloads this tilt before every turn.
        mtx_a_to_mtx(&ring);
        for (s32 pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                scnplay_fx_model_set(&d, common_model(77));
                mtx_a_from_mtx(&ring);
                // A quarter turn about X sets the second ring at a right angle to the first.
                mtx_a_rotate_x(0x4000);
                mtx_a_to_mtx(&ring);
            }
            for (s32 i = 0; i < 48; ++i) {
                mtx_a_from_mtx(&ring);
                // Spaces 48 pieces evenly round a full turn. At i 0 the 65536 wraps to 0, and at i
                // 1 the 64170 becomes -1366, the same angle as a signed value.
                mtx_a_rotate_y(s16(u16(u32((48 - i) * 65536 / 48))));
                // The first ring's speeds lie close together and keep it a clear ring; the
                // second's are slower and more spread, which fills the middle.
                const f32 reach = pass == 0 ? s * (0.8f + 0.2f * scnplay_fx_rnd())
                                            : s * (0.1f + 0.4f * scnplay_fx_rnd());
                vec3 u;
                mtx_a_tf_vec_xyz(&u, reach, 0.0f, 0.0f);
                d.vel = add(half_v, u);
                scnplay_fx_kw_set(&d, 14, -0.008f * s * (0.8f + 0.4f * scnplay_fx_rnd()));
                d.scale[1] = s * (1.5f + scnplay_fx_rnd());
                for (s16& a : d.rot) a = scnplay_fx_rangle();
                d.spin[0] = scnplay_fx_angle(8192.0f * (scnplay_fx_rnd() - 0.5f));
                d.spin[1] = scnplay_fx_angle(4096.0f * (scnplay_fx_rnd() - 0.5f));
                d.spin[2] = scnplay_fx_angle(2048.0f * (scnplay_fx_rnd() - 0.5f));
                scnplay_fx_create(&d);
            }
        }
        r->step = scnplay_fx_count(0.5f * ratef);
        return;
    }
    if (r->tick != 2) return;
    // This countdown tests before it subtracts, so a step of 30 waits 30 updates and emits from
    // the 31st on.
    if (r->step > 0) {
        --r->step;
        return;
    }
    scnplay_fx_desc_clear(&d);
    // Comes after the clear, which would wipe the contact words. Without ground nothing is
    // emitted, and the next update probes again.
    if (!ground_contact(&d, P)) return;
    d.kind = 57;
    scnplay_fx_model_set(&d, common_model(game_rand() & 1 ? 77 : 80));
    vec3 off = {scnplay_fx_rnd() - 0.5f, scnplay_fx_rnd() - 0.5f, scnplay_fx_rnd() - 0.5f};
    const vec3 dir = unit_or_up(off);
    // Reuses the direction for the starting offset, so the piece begins away from the centre and
    // moves further out along the same line.
    off = times(dir, 32.0f * s * scnplay_fx_rnd());
    d.pos = add(P, off);
    d.vel = add(times(dir, 0.4f * s), half_v);
    d.scale[1] = s * (1.0f + 2.5f * scnplay_fx_rnd());
    scnplay_fx_kw_set(&d, 14, -0.008f * s * (0.9f + 0.2f * scnplay_fx_rnd()));
    for (s16& a : d.rot) a = scnplay_fx_rangle();
    d.spin[0] = scnplay_fx_angle(3072.0f * (scnplay_fx_rnd() - 0.5f));
    d.spin[1] = scnplay_fx_angle(1536.0f * (scnplay_fx_rnd() - 0.5f));
    d.spin[2] = scnplay_fx_angle(768.0f * (scnplay_fx_rnd() - 0.5f));
    scnplay_fx_create(&d);
}
