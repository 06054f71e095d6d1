// The props and screen effects: each keeps only numbers and a transform;
// the director draws the gun, the beam and the lens flare from them.
#include "scene/scnplay_fx_props.h"

#include "background/background.h"
#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/qeload_format.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_recipes.h"
#include "scene/scnplay_fx_vec.h"
#include "stage/goal_flare.h"

#include <cmath>
#include <cstring>

namespace {

// Runs the state of the prop and screen effects, with a handler for each that answers init,
// update, end and free messages. Init fills the record, each update moves its numbers one step,
// and end only marks the entry as ending. Free gives back what lies outside the record: the lens
// flare bit in the shared background flags, or a picture buffer and its VRAM texture. The gun also
// follows its scene object, through gun_place, with matrix A as working space.
constexpr s32 PROP_GUN_JOINT = 12;
constexpr s32 PROP_FALLBACK_MODEL = 2;
constexpr s32 PROP_FLARE_MODEL = 8;
constexpr s32 PROP_SHAKE_MODEL = 20;
constexpr vec3 PROP_MUZZLE = {2.06f, 0.47f, -0.11f};

// Rebuilds the gun's transform and the points derived from it, overwriting matrix A. The caller
// must have set scale and angle. With first set, the velocities are zeroed, as there are no
// earlier points to compare with.
void gun_place(scnplay_fx_gun_record* r, bool first) {
    const scnplay_object* o = r->head.object;
    if (ape* a = scnplay_fx_object_character(o)) {
        scnplay_fx_character_transform(a);
        // Without a joint matrix the gun sits at the character's own transform.
        if (const mtx* j = ape_get_joint_matrix(a, PROP_GUN_JOINT)) mtx_a_mul_right(j);
        const f32 s = 0.15f * a->scale;
        r->size = {s, s, s};
        r->beam_offset = {2.2f, 0.83f, 0.0f};
    } else {
        if (o) mtx_a_from_mtx(&o->world);
        else mtx_a_identity();
        // The first node's scale counts only when its flags are not zero; otherwise, and without
        // an object, the size is 1.
        r->size = o && o->nodes && o->nodes[0].flags ? o->nodes[0].scale : vec3{1, 1, 1};
        r->beam_offset = {0, 0, 0};
    }
    mtx_a_rotate_z(r->angle[2]);
    mtx_a_rotate_y(r->angle[1]);
    mtx_a_rotate_x(r->angle[0]);
    // Applied after the turns and the placement, so it shrinks the gun about its own origin
    // without moving it.
    mtx_a_scale_uniform(r->scale);
    // Saved before the shift to the muzzle below, which serves only to work out the beam point.
    mtx_a_to_mtx(&r->transform);
    // Kept before both points are overwritten, because the velocities are the change from one call
    // to the next.
    const vec3 muzzle_was = r->muzzle, beam_was = r->beam_point;
    mtx_a_tf_point(&PROP_MUZZLE, &r->muzzle);
    vec3 d;
    mtx_a_tf_vec_xyz(&d, 1.0f, 0.0f, 0.0f);
    const f32 len = vec3_len(d);
    // The matrix carries the gun's scale, so the turned x axis is not of length 1 and has to be
    // normalised. A zero length falls back to the x axis instead of dividing by zero.
    r->dir = len > 0.0f ? vec3_scale(d, 1.0f / len) : vec3{1, 0, 0};
    mtx_a_translate_v(&PROP_MUZZLE);
    // The offset counts from the muzzle in the gun's frame. It is zero when the object is not a
    // character, so there the beam point is the muzzle itself.
    mtx_a_tf_point(&r->beam_offset, &r->beam_point);
    if (first) {
        r->muzzle_vel = r->beam_vel = {0, 0, 0};
    } else {
        r->muzzle_vel = vec3_sub(r->muzzle, muzzle_was);
        r->beam_vel = vec3_sub(r->beam_point, beam_was);
    }
}

// Tries both names in the stage's set, in order, then a model of the effect set. The result is
// still null when that one is absent too.
gcmf_model* stage_or_effect(const char* first, const char* second) {
    if (gcmf_model* m = scnplay_fx_stage_model(first)) return m;
    if (gcmf_model* m = scnplay_fx_stage_model(second)) return m;
    return scnplay_fx_effect_model(PROP_FALLBACK_MODEL);
}

void set_flare(bool on) {
    if (on) bg_state.flags |= BG_FLAG_LENS_FLARE;
    else bg_state.flags &= ~u32(BG_FLAG_LENS_FLARE);
}

// The picture buffer of a screen effect; without one the effect ends
// rather than write through nothing.
bool take_buffer(scnplay_fx_entry* fx, void** buffer) {
    *buffer = OSAllocFromHeap(OSGetCurrentHeap(), scnplay_fx_screen_buffer_size());
    if (*buffer) return true;
    OSReport("scnplay_fx: no memory for the picture of effect type %d\n", fx->type);
    fx->status = SCNPLAY_FX_ENDING;
    return false;
}

void free_buffer(void** buffer) {
    // A null pointer, left by a failed take_buffer or an earlier call, is passed over.
    if (*buffer) OSFreeToHeap(OSGetCurrentHeap(), *buffer);
    *buffer = nullptr;
}

} // namespace

u32 scnplay_fx_screen_buffer_size() {
    const u32 w = gx ? gx->fb_width : 640, h = gx ? gx->fb_height : 448;
    // Half the frame each way: 640 by 448 at 32 bits a pixel gives 320 * 224 * 32 / 8 = 286720
    // bytes.
    return (w / 2) * (h / 2) * gs_tex_format_bits(TEX_FORMAT_RGBA32) / 8;
}

s32 scnplay_fx_gun(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_gun_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT:
        fx->creator_hint = 4;
        r->scale = 0.1f;
        // 65536 is a full turn, so 10752 turns the gun about 59 degrees around its x axis.
        r->angle[0] = scnplay_state.kind == 5 ? 0 : 10752;
        r->angle[1] = r->angle[2] = 0;
        r->model = scnplay_fx_stage_model("GUN");
        // Has to follow the scale and angles, since the transform is built from them.
        gun_place(r, true);
        break;
    case SCNPLAY_FX_UPDATE: gun_place(r, false); break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_gun_beam(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_beam_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT:
        fx->creator_hint = 8;
        r->tick = 0;
        r->intensity = 0.0f;
        r->beam = stage_or_effect("GUN_BEAM", "GUN_BIGBEAM");
        r->light = stage_or_effect("GUN_LIGHT01", "GUN_BIGLIGHT01");
        break;
    case SCNPLAY_FX_UPDATE:
        // Closes a fifth of the gap to 1 on each update (0.2, 0.36, 0.488), so it levels off
        // without passing 1.
        r->intensity += 0.2f * (1.0f - r->intensity);
        ++r->tick;
        break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_object_flare(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_flare_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT:
        fx->creator_hint = 8;
        r->model = scnplay_fx_stage_model("POD_RENZ_FREA_A");
        if (!r->model) r->model = scnplay_fx_effect_model(PROP_FLARE_MODEL);
        for (scnplay_fx_flare_list& l : r->lists) l.count = SCNPLAY_FX_FLARE_POINTS;
        for (s32 i = SCNPLAY_FX_FLARE_POINTS; i >= 1; --i) {
            // Neighbouring points are a fifth of a turn apart, four turns in all, while the radius
            // grows evenly: point 1 is at 72 degrees and about 3.71, point 5 back at 0 degrees and
            // about 18.57. The cast goes through s32 because the larger angles do not fit s16,
            // which then drops the whole turns.
            mtx_a_from_rot_z(s16(s32(65536.0f * (4.0f * f32(i) / 20.0f))));
            mtx_a_tf_point_xyz(&r->spiral[i - 1], 74.264366f * f32(i) / 20.0f, 0.0f, 0.0f);
        }
        flare_reset();
        set_flare(true);
        break;
    case SCNPLAY_FX_UPDATE:
        if (const scnplay_object* o = fx->object) {
            // The fourth row of the world matrix holds the object's position. Without an object
            // the flare keeps its last direction but is still updated.
            const vec3 p = {o->world[3][0], o->world[3][1], o->world[3][2]};
            flare_set_dir(&p);
        }
        flare_update();
        break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    // Cleared on free and not on end, so the flare stays on while the effect is ending.
    case SCNPLAY_FX_FREE: set_flare(false); break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_screen_swirl(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_screen_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT:
        fx->creator_hint = 8;
        // On failure the entry is already marked as ending and the numbers below are left unset.
        if (!take_buffer(fx, &r->buffer)) break;
        r->angle = 1.0f;
        r->speed = 0.0f;
        r->a = 192.0f;
        r->b = 128.0f;
        r->c = 0.0f;
        break;
    case SCNPLAY_FX_UPDATE:
        // The speed closes a twentieth of its gap on each update. At 60 ticks a second it nears
        // 0.0033 a tick, so the angle comes to gain about 0.2 a second whatever the tick rate.
        r->speed += 0.05f * (0.2f / scnplay_fx_ratef() - r->speed);
        r->angle += r->speed;
        // Each value closes a fixed share of the gap to its target: a goes from 192 to 180.48 on
        // the first update and on towards 48.
        r->a += 0.08f * (48.0f - r->a);
        r->b += 0.09f * (32.0f - r->b);
        r->c += 0.1f * (0.0f - r->c);
        break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    case SCNPLAY_FX_FREE:
        // VRAM first: the picture there was made over the buffer.
        scnplay_fx_screen_texture_release(&r->tex, &r->tex_live);
        free_buffer(&r->buffer);
        break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_screen_fall(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_screen_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT:
        fx->creator_hint = 8;
        if (!take_buffer(fx, &r->buffer)) break;
        r->words[0] = r->words[1] = 0;
        r->p = -1.0f;
        r->v = 0.0f;
        r->a = 192.0f;
        r->b = 144.0f;
        r->c = 48.0f;
        break;
    case SCNPLAY_FX_UPDATE:
        // A steady pull with one per cent of drag: from rest the first speed is -0.0002475, and
        // the fall levels off near -0.02475.
        r->v = (r->v - 0.00025f) * 0.99f;
        r->p += r->v;
        // The value is put back on its lower limit and bounces with 0.4 to 0.5 of its speed:
        // arriving at -0.01, it leaves at 0.004 to 0.005.
        if (r->p < -1.2f) {
            r->p = -1.2f;
            if (r->v < 0.0f) r->v = -r->v * (0.4f + 0.1f * scnplay_fx_rnd());
        }
        r->a += 0.08f * (64.0f - r->a);
        r->b += 0.09f * (48.0f - r->b);
        r->c += 0.1f * (16.0f - r->c);
        break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    case SCNPLAY_FX_FREE:
        // VRAM first: the picture there was made over the buffer.
        scnplay_fx_screen_texture_release(&r->tex, &r->tex_live);
        free_buffer(&r->buffer);
        break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_screen_shake(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_shake_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT: {
        fx->creator_hint = 8;
        if (!take_buffer(fx, &r->buffer)) break;
        r->intensity = 1.0f + scnplay_fx_rnd();
        r->random[0] = 2.0f + 2.0f * scnplay_fx_rnd();
        r->random[1] = 2.0f + 2.0f * scnplay_fx_rnd();
        r->factor = 1.0f;
        r->flag = 0;
        const gcmf_model* m = scnplay_fx_effect_model(PROP_SHAKE_MODEL);
        r->model_word = m ? m->flags : 0;
        break;
    }
    case SCNPLAY_FX_UPDATE: {
        // Loses a twentieth on each update, so it halves in about 14 updates and nears 0 without
        // reaching it.
        r->intensity -= 0.05f * r->intensity;
        const f32 i = r->intensity;
        if (fx->type == 49) {
            // At intensity 1, k is 1 and the offsets are 0.05 and -0.1; they settle at 0.04 and
            // -0.08. The angles gain 0.41 at first and never less than 0.01, so the turning goes
            // on after the shake has died down.
            const f32 k = 0.8f + 0.2f * i;
            r->p = {0.0f, 0.05f * k, 0.0f};
            r->q = {0.0f, -0.1f * k, 0.0f};
            r->angle[0] += 0.01f + 0.4f * i;
            r->angle[1] += 0.01f + 0.4f * i;
        } else {
            // The offsets are drawn afresh on each update. As the intensity nears 0 the size of
            // p.y still lies between 0.004 and 0.024, so a slight tremble remains.
            r->p = {0.0f, 0.1f * (0.2f + 0.8f * i) * (0.2f + scnplay_fx_rnd()), 0.0f};
            r->q = {0.0f, 0.05f * (0.5f + 0.5f * i) * (0.2f + scnplay_fx_rnd()), 0.0f};
            // Each test takes its own draw from the game's generator, so removing one would shift
            // the random numbers that follow.
            if (game_rand() & 1) r->p.x = -r->p.x;
            if (game_rand() & 1) r->p.y = -r->p.y;
            if (game_rand() & 1) r->q.x = -r->q.x;
            if (game_rand() & 1) r->q.y = -r->q.y;
            // The steps are centred on zero, at most half the intensity either way, so these
            // angles wander and come to rest instead of turning one way as for type 49.
            r->angle[0] += i * (scnplay_fx_rnd() - 0.5f);
            r->angle[1] += i * (scnplay_fx_rnd() - 0.5f);
        }
        break;
    }
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    case SCNPLAY_FX_FREE:
        // VRAM first: the picture there was made over the buffer.
        scnplay_fx_screen_texture_release(&r->tex, &r->tex_live);
        free_buffer(&r->buffer);
        break;
    default: break;
    }
    return 1;
}
