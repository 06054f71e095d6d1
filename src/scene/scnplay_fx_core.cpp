// The core breakup's steps: a pause, the sparks, a short pause, the
// release; then every tick the pieces, the sparks (which fork as they run)
// and the glows they leave on the surface.
#include "scene/scnplay_fx_core.h"

#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/qeload_format.h"
#include "scene/scnplay_fx_recipes.h"
#include "scene/scnplay_fx_vec.h"

#include <cmath>
#include <cstdio>

namespace {

// Both values apply per tick whatever the tick rate. Together they limit the fall: speed settles
// where (v + 0.004) * 0.98 = v, at 0.196 units a tick.
constexpr f32 CORE_PIECE_FALL = 0.004f;
constexpr f32 CORE_DRAG = 0.98f;

// The point on the core at a yaw and pitch, and the down vector turned
// with it.
void core_surface(f32 yaw, f32 pitch, vec3* pos, vec3* down) {
    // Overwrites matrix A. With both angles 0 the point is the lowest of the core, (0, 97, 0),
    // since 101.5 - 4.5 = 97.
    mtx_a_from_translate_v(&SCNPLAY_FX_CORE_CENTRE);
    // Going through s32 lets the s16 cast wrap: 40000 becomes -25536, the same angle in a turn of
    // 65536 units.
    mtx_a_rotate_y(s16(s32(yaw)));
    mtx_a_rotate_x(s16(s32(pitch)));
    mtx_a_tf_point_xyz(pos, 0.0f, -SCNPLAY_FX_CORE_RADIUS, 0.0f);
    if (down) mtx_a_tf_vec_xyz(down, 0.0f, -1.0f, 0.0f);
}

void spark_place(scnplay_fx_core_spark& k) {
    vec3 down;
    // Saved before core_surface overwrites pos, so that vel below comes out as the move of this
    // call.
    k.prev_pos = k.pos;
    core_surface(k.yaw, k.pitch, &k.pos, &down);
    const f32 j = 0.25f * k.intensity;
    k.jitter = {j * (scnplay_fx_rnd() - 0.5f), j * (scnplay_fx_rnd() - 0.5f), j * (scnplay_fx_rnd() - 0.5f)};
    mtx_to_angles_xy(&down, k.angle);
    k.vel = vec3_sub(k.pos, k.prev_pos);
}

// Hands out slots 63 down to 0, then 63 again, without looking whether a slot is in use: the 65th
// spark replaces the oldest.
s32 next_spark_slot(scnplay_fx_core_record* r) {
    const s32 slot = r->spark_next;
    if (--r->spark_next < 0) r->spark_next = SCNPLAY_FX_CORE_SPARKS - 1;
    return slot;
}

void start_sparks(scnplay_fx_core_record* r) {
    const f32 ratef = scnplay_fx_ratef();
    const f32 base = f32(scnplay_fx_r15());
    for (s32 i = 0; i < 3; ++i) {
        scnplay_fx_core_spark& k = r->sparks[next_spark_slot(r)];
        k = {};
        k.active = 1;
        // A third of a turn apart (65536 / 3), from a random start. The yaw speed below makes a
        // quarter turn a second, the pitch speed only 16 units.
        k.yaw = base + 21845.334f * f32(i);
        k.countdown = scnplay_fx_count(0.2f * ratef);
        k.yaw_speed = 16384.0f / ratef;
        k.pitch_speed = 16.0f / ratef;
        k.intensity = 0.2f;
        // Sets pos first, so spark_place finds prev_pos equal to it and vel 0. Without this the
        // first move would run from the origin and owe a flood of glows.
        core_surface(k.yaw, k.pitch, &k.pos, nullptr);
        spark_place(k);
    }
}

void count_down(scnplay_fx_core_record* r, u16 next_step) {
    // Counts before it tests, so a timer of n passes on call n + 1. At 60 ticks a second the first
    // pause is 108: step 0 already counts once, and the step turns 2 on tick 109.
    if (--r->timer < 0) r->step = next_step;
}

// Even steps start a phase and odd ones wait it out. Step 5 has no case, so the release happens
// once.
void run_step(scnplay_fx_core_record* r) {
    switch (r->step) {
    case 0:
        r->step = 1;
        r->timer = s16(108 * tick_rate / 60);
        count_down(r, 2);
        break;
    case 1: count_down(r, 2); break;
    case 2:
        r->step = 3;
        r->timer = s16(scnplay_fx_count(0.125f * scnplay_fx_ratef()));
        start_sparks(r);
        count_down(r, 4);
        break;
    case 3: count_down(r, 4); break;
    case 4:
        r->step = 5;
        for (s32 i = 0; i < r->piece_count; ++i) {
            r->pieces[i].active = 1;
            r->pieces[i].state = CORE_PIECE_TRIGGERED;
        }
        break;
    default: break;
    }
}

void move_piece(scnplay_fx_core_piece& p) {
    const f32 ratef = scnplay_fx_ratef();
    if (p.state == CORE_PIECE_TRIGGERED) {
        p.state = CORE_PIECE_WAITING;
        // Half a second for each unit from the vertical axis. At 60 ticks a second a piece 3 units
        // out gets 90 and leaves on its 91st waiting tick.
        p.delay = scnplay_fx_count(ratef / 2.0f * std::sqrt(p.pos.x * p.pos.x + p.pos.z * p.pos.z));
    } else if (p.state == CORE_PIECE_WAITING) {
        if (--p.delay < 0) {
            p.vel = vec3_add(p.vel, vec3_scale(p.dir, 0.05f * scnplay_fx_rnd()));
            p.spin.x += 2048.0f * (scnplay_fx_rnd() - 0.5f);
            p.spin.y += 2048.0f * (scnplay_fx_rnd() - 0.5f);
            p.spin.z += 2048.0f * (scnplay_fx_rnd() - 0.5f);
            p.state = CORE_PIECE_FLYING;
        }
    } else {
        p.vel.y -= CORE_PIECE_FALL;
    }
    // Runs in every state, but until the kick above vel and spin are 0, so a waiting piece stays
    // put.
    p.vel = vec3_scale(p.vel, CORE_DRAG);
    p.pos = vec3_add(p.pos, p.vel);
    p.spin = vec3_scale(p.spin, CORE_DRAG);
    // Only whole units are added, so a tumble that has decayed below 1 unit a tick stands still;
    // the s16 cast wraps the angle past half a turn.
    p.angle[0] = s16(p.angle[0] + scnplay_fx_count(p.spin.x));
    p.angle[1] = s16(p.angle[1] + scnplay_fx_count(p.spin.y));
    p.angle[2] = s16(p.angle[2] + scnplay_fx_count(p.spin.z));
}

// The spark runs on; when its countdown runs out it forks: the copy turns
// the other way round, so the branches part.
void run_spark(scnplay_fx_core_record* r, s32 index) {
    scnplay_fx_core_spark& k = r->sparks[index];
    k.yaw += k.yaw_speed;
    k.pitch += k.pitch_speed;
    // Keeps the angle small enough for the s32 cast and for f32 precision. fmod keeps the sign, so
    // a spark running backward holds a negative yaw.
    k.yaw = std::fmod(k.yaw, 65536.0f);
    k.pitch = std::fmod(k.pitch, 65536.0f);
    spark_place(k);
    if (--k.countdown >= 0) return;
    const f32 ratef = scnplay_fx_ratef();
    // Lowered before the copy is made, so both branches go on at nine tenths of the intensity.
    k.intensity *= 0.9f;
    k.countdown = scnplay_fx_count(ratef * (0.125f + 0.125f * scnplay_fx_rnd()));
    const s32 slot = next_spark_slot(r);
    if (slot == index) return; // the ring has come round to the spark itself
    scnplay_fx_core_spark& c = r->sparks[slot];
    c = k;
    c.countdown = scnplay_fx_count(ratef * (0.125f + 1.25f * scnplay_fx_rnd()));
    // Speeds are swapped as well as negated: at 60 ticks a second a first spark with yaw 273 and
    // pitch 0.27 forks a copy with yaw -0.27 and pitch -273, which runs across its parent's path.
    c.yaw_speed = -k.pitch_speed;
    c.pitch_speed = -k.yaw_speed;
    c.acc = 0.0f;
    spark_place(c);
    // The copy has not moved yet, so it owes no glows for this tick.
    c.prev_pos = c.pos;
    c.vel = {0, 0, 0};
}

// Glows along the spark's last move; at most a ringful a tick (more would
// only overwrite each other), and none from a spark faded to nothing.
void feed_glows(scnplay_fx_core_record* r, scnplay_fx_core_spark& k) {
    // Written as a negated test so that NaN is turned away too; the intensity is a divisor below.
    if (!(k.intensity > 0.0f) || !std::isfinite(k.intensity)) return;
    // Fainter sparks leave denser glows: a move of 0.1 adds 1 glow at intensity 0.2 and 2 at 0.1.
    k.acc += 2.0f * vec3_len(k.vel) / k.intensity;
    if (!std::isfinite(k.acc)) k.acc = 0.0f;
    const f32 n = k.acc;
    const f32 ratef = scnplay_fx_ratef();
    // Worked back from the speed, so a wrap in this tick does not stretch the path: yaw 100 at
    // speed 273 starts from -173, not from 65363.
    const f32 yaw0 = k.yaw - k.yaw_speed, pitch0 = k.pitch - k.pitch_speed;
    s32 written = 0;
    while (k.acc > 1.0f && written < SCNPLAY_FX_CORE_GLOWS) {
        const f32 t = k.acc / n;
        scnplay_fx_core_glow& g = r->glows[r->glow_next];
        if (--r->glow_next < 0) r->glow_next = SCNPLAY_FX_CORE_GLOWS - 1;
        core_surface(yaw0 + (k.yaw - yaw0) * t, pitch0 + (k.pitch - pitch0) * t, &g.pos, nullptr);
        const vec3 out = vec3_sub(g.pos, SCNPLAY_FX_CORE_CENTRE);
        mtx_to_angles_xy(&out, g.angle);
        g.angle[2] = s16(g.angle[2] + 32768);
        g.life = s16(scnplay_fx_count(ratef * (0.2f + 0.05f * scnplay_fx_rnd())));
        g.size[0] = g.size[1] = 1.0f;
        g.intensity = k.intensity * (0.5f + scnplay_fx_rnd());
        g.decay = 1.0f;
        k.acc -= 1.0f;
        ++written;
    }
    // Still above 1 only when the cap stopped the loop; the rest is dropped, or it would carry
    // into the next tick.
    if (k.acc > 1.0f) k.acc = 0.0f;
}

void fade_glow(scnplay_fx_core_glow& g) {
    if (g.life <= 0) return;
    g.decay *= 0.1f;
    // In the last eighth of a second each step multiplies by life / (life + 1). At 60 ticks a
    // second that starts at life 7, and 7/8 * 6/7 * ... * 1/2 leaves an eighth of the intensity.
    // Before that it closes a fifth of the gap to 1 each tick.
    if (f32(g.life) < 0.125f * scnplay_fx_ratef()) g.intensity *= 1.0f - 1.0f / f32(g.life + 1);
    else g.intensity += 0.2f * (1.0f - g.intensity);
    --g.life;
}

// Sets up the pieces and counters only. The sparks' active flags and the glows' lives are not
// written, so the record must arrive zeroed.
void core_init(scnplay_fx_core_record* r) {
    r->head.creator_hint = 8;
    r->step = 0;
    r->piece_count = SCNPLAY_FX_CORE_PIECES;
    r->spark_next = SCNPLAY_FX_CORE_SPARKS - 1;
    r->glow_next = SCNPLAY_FX_CORE_GLOWS - 1;
    for (s32 i = 0; i < SCNPLAY_FX_CORE_PIECES; ++i) {
        char name[32];
        // The letters A to Z match the 26 pieces; more pieces would run past Z.
        std::snprintf(name, sizeof name, "CORE_BROKEN_%c", char('A' + i));
        scnplay_fx_core_piece& p = r->pieces[i];
        p = {};
        p.model = scnplay_fx_stage_model(name);
        // Without a model the piece stays at the origin, and its direction comes out straight
        // down.
        if (p.model) p.pos = {p.model->centre[0], p.model->centre[1], p.model->centre[2]};
        vec3 d = vec3_sub(p.pos, SCNPLAY_FX_CORE_CENTRE);
        const f32 len = vec3_len(d);
        // A piece at the very centre has no way out but down.
        p.dir = len > 0.0f && std::isfinite(len) ? vec3_scale(d, 1.0f / len) : vec3{0.0f, -1.0f, 0.0f};
    }
}

void core_update(scnplay_fx_core_record* r) {
    // Steps go first, so sparks started in this tick also run and leave glows in it, and pieces
    // released in it get their delay.
    run_step(r);
    for (s32 i = 0; i < r->piece_count; ++i) {
        if (r->pieces[i].active) move_piece(r->pieces[i]);
    }
    // A fork placed in a higher slot than its parent is reached later in this same pass; one in a
    // lower slot first runs on the next tick.
    for (s32 i = 0; i < SCNPLAY_FX_CORE_SPARKS; ++i) {
        if (!r->sparks[i].active) continue;
        run_spark(r, i);
        feed_glows(r, r->sparks[i]);
    }
    for (scnplay_fx_core_glow& g : r->glows) fade_glow(g);
    ++r->tick;
}

} // namespace

s32 scnplay_fx_core_breakup(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_core_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT: core_init(r); break;
    case SCNPLAY_FX_UPDATE: core_update(r); break;
    // Only marks the status; an update that still arrives runs as before.
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    default: break;
    }
    return 1;
}
