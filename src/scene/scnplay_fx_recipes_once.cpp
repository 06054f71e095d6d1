// The recipes that fire once (and the ring burst, which fires on every
// update): glows and spins on the object, flashes, pops and twin spins.
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/os/frame_clock.h"
#include "scene/scnplay_fx_recipes.h"

#include <cstddef>
#include <cstring>

namespace {

// Gives access to the kind words of an effect entry and holds the recipes that mostly fire a
// single time per record. A one-shot recipe asks once() first, which moves tick from 0 to 1 so
// that later updates do nothing. It then fills a cleared entry and creates it, and several recipes
// save the returned id in the record. The ring burst skips that test and emits on each call.
constexpr size_t KIND_WORDS = offsetof(effect_entry, surf_pos);

// The first firing of a one-shot recipe: true once, when tick was 0.
bool once(scnplay_fx_default_record* r) {
    // Any tick but 0 counts as already fired, and setting tick to 0 again would arm the recipe
    // once more.
    if (r->tick != 0) return false;
    r->tick = 1;
    return true;
}

void at_record(effect_entry* d, const scnplay_fx_default_record* r) {
    d->pos = r->pos;
    d->vel = r->vel;
}

// A pair of flat spinning discs (the twin spin and the impact's opening).
void spinning_pair(const scnplay_fx_default_record* r, f32 s, f32 flat, f32 flat_rnd,
                   bool impact_colour) {
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 52;
    const f32 ratef = scnplay_fx_ratef();
    for (s32 i = 0; i < 2; ++i) {
        d.life = scnplay_fx_count(ratef * (0.5f + 0.25f * scnplay_fx_rnd()));
        d.pos = r->pos;
        d.vel = {0.5f * r->vel.x, 0.5f * r->vel.y, 0.5f * r->vel.z};
        // The impact pair gets half of s here, but its scale[1] comes from larger factors passed
        // in by the caller.
        d.scale[2] = impact_colour ? 0.5f * s : s;
        d.scale[1] = s * (flat + flat_rnd * scnplay_fx_rnd());
        d.rot[2] = scnplay_fx_rangle();
        // Makes the disc turn between one and one and a half times in ratef updates; with ratef 60
        // that is about 1092 to 1638 per update.
        const s16 spin = scnplay_fx_angle(65536.0f / ratef * (1.0f + 0.5f * scnplay_fx_rnd()));
        // The second disc turns the other way, with its own speed.
        d.spin[2] = i == 0 ? spin : s16(-spin);
        scnplay_fx_kw_set(&d, 10, 1.0f);
        scnplay_fx_kw_set_half(&d, 17, scnplay_fx_rangle());
        scnplay_fx_kw_set(&d, 12, 1.0f);
        scnplay_fx_kw_set(&d, 11, 0.8f + 0.2f * scnplay_fx_rnd());
        if (impact_colour) {
            // One draw moves green and blue together, from a deep yellow towards a paler one.
            const f32 x = scnplay_fx_rnd();
            scnplay_fx_colour(&d, 1.0f, 0.9f + 0.1f * x, 0.125f + 0.5f * x);
        } else {
            const f32 g = 0.5f + 0.5f * scnplay_fx_rnd();
            scnplay_fx_colour(&d, 1.0f, g, g);
        }
        scnplay_fx_create(&d);
    }
}

} // namespace

// Word n starts 4 * n bytes after surf_pos, so word 10 is 40 bytes in. The bytes are copied, which
// avoids reading the field through a wrong type. Nothing checks n, so it must stay inside the
// entry.
void scnplay_fx_kw_set(effect_entry* d, s32 n, f32 v) {
    std::memcpy(reinterpret_cast<u8*>(d) + KIND_WORDS + 4 * size_t(n), &v, 4);
}

// Writes the first two bytes of word n and leaves the other two alone. A float and a half share
// the same storage, so a word must be read back the way it was written.
void scnplay_fx_kw_set_half(effect_entry* d, s32 n, s16 v) {
    std::memcpy(reinterpret_cast<u8*>(d) + KIND_WORDS + 4 * size_t(n), &v, 2);
}

f32 scnplay_fx_kw(const effect_entry* d, s32 n) {
    f32 v;
    std::memcpy(&v, reinterpret_cast<const u8*>(d) + KIND_WORDS + 4 * size_t(n), 4);
    return v;
}

s16 scnplay_fx_kw_half(const effect_entry* d, s32 n) {
    s16 v;
    std::memcpy(&v, reinterpret_cast<const u8*>(d) + KIND_WORDS + 4 * size_t(n), 2);
    return v;
}

void scnplay_fx_model_set(effect_entry* d, const void* p) {
    d->model = const_cast<void*>(p);
}

void scnplay_fx_model_set_slot(effect_entry* d, s32 slot) {
    // Stores a number in place of an address, so whoever handles such an entry must treat it as a
    // slot and not follow it.
    d->model.addr = u32(slot);
}

void scnplay_fx_twin_pair(const scnplay_fx_default_record* r, f32 s, bool impact) {
    // The impact's scale[1] is 0.5 to 0.6 of s, the plain pair's 0.25 to 0.3.
    if (impact) spinning_pair(r, s, 0.5f, 0.1f, true);
    else spinning_pair(r, s, 0.25f, 0.05f, false);
}

void scnplay_fx_sub_glow_spin(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 42;
    scnplay_fx_colour(&d, 1.6f, 0.85f, 0.8f);
    d.scale[0] = 5.0f;
    scnplay_fx_model_set(&d, r->head.object);
    // Gives one turn in tick_rate updates, 1092 per update at 60. The fallback only prevents a
    // division by zero: 65536 / 1 wraps to 0 as an s16, so nothing spins.
    d.spin[1] = s16(65536 / (tick_rate > 0 ? tick_rate : 1));
    scnplay_fx_kw_set(&d, 11, 5.5f);
    r->effect_id = scnplay_fx_create(&d);
}

void scnplay_fx_sub_spin_ring(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 64;
    scnplay_fx_colour(&d, 1.6f, 0.85f, 0.8f);
    d.scale[0] = 3.0f * scnplay_fx_node_scale(r);
    scnplay_fx_model_set(&d, r->head.object);
    d.rot[1] = 0x4000;
    // A fixed step of 1024 makes a full turn in 64 updates, whatever the tick rate.
    d.spin[1] = 0x400;
    r->effect_id = scnplay_fx_create(&d);
}

void scnplay_fx_sub_flare(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 55;
    scnplay_fx_colour(&d, 1.0f, 0.9f, 0.4f);
    d.scale[1] = 2.5f * scnplay_fx_node_scale(r);
    scnplay_fx_model_set(&d, r->head.object);
    at_record(&d, r);
    r->effect_id = scnplay_fx_create(&d);
}

void scnplay_fx_sub_pop(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    // Record type 34 shares this recipe and differs in the entry's kind alone. The id is not kept
    // here, unlike in the flare.
    d.kind = r->head.type == 34 ? 65 : 62;
    scnplay_fx_colour(&d, 0.8f, 1.0f, 0.7f);
    d.scale[0] = 5.0f * scnplay_fx_node_scale(r);
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(2));
    at_record(&d, r);
    scnplay_fx_create(&d);
}

void scnplay_fx_sub_tumble(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 43;
    scnplay_fx_colour(&d, 1.0f, 0.8f, 0.3f);
    d.scale[1] = 5.0f;
    scnplay_fx_model_set(&d, r->head.object);
    at_record(&d, r);
    d.rot[0] = scnplay_fx_rangle();
    d.rot[1] = scnplay_fx_rangle();
    const f32 ratef = scnplay_fx_ratef();
    // The first axis makes at most half a turn in ratef updates and the second at most a full one,
    // in either direction.
    d.spin[0] = scnplay_fx_angle(65536.0f / ratef * (scnplay_fx_rnd() - 0.5f));
    d.spin[1] = scnplay_fx_angle(131072.0f / ratef * (scnplay_fx_rnd() - 0.5f));
    scnplay_fx_kw_set(&d, 11, 5.25f);
    r->effect_id = scnplay_fx_create(&d);
}

// Makes one large flash and two smaller spinning pieces at the same point. They come from one
// entry without a clear, so the pieces keep the position set for the flash.
void scnplay_fx_sub_flash_pieces(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    const f32 s = scnplay_fx_node_scale(r);
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 45;
    scnplay_fx_model_set(&d, scnplay_fx_effect_model(5));
    d.pos = r->pos;
    d.scale[0] = 5.0f * s;
    d.scale[1] = d.scale[0] * (0.1f + 0.2f * scnplay_fx_rnd());
    scnplay_fx_colour(&d, 0.75f, 0.7125f, 0.525f);
    scnplay_fx_create(&d);
    const f32 ratef = scnplay_fx_ratef();
    for (s32 i = 0; i < 2; ++i) {
        d.kind = 46;
        scnplay_fx_model_set(&d, scnplay_fx_effect_model(15));
        for (s16& a : d.rot) a = scnplay_fx_rangle();
        d.spin[2] = scnplay_fx_angle(65536.0f / ratef * (scnplay_fx_rnd() - 0.5f));
        d.scale[0] = s * 2.0f * (1.0f + 0.4f * scnplay_fx_rnd());
        // Follows from the size just drawn: with scale[0] 2 and a draw of 0.5 it is 2 * 1.125 =
        // 2.25.
        d.scale[1] = d.scale[0] * (0.75f + 0.75f * scnplay_fx_rnd());
        const f32 c = 0.25f + 0.25f * scnplay_fx_rnd();
        scnplay_fx_colour(&d, c, 0.95f * c, 0.7f * c);
        scnplay_fx_create(&d);
    }
}

void scnplay_fx_sub_twin_spin(scnplay_fx_default_record* r) {
    if (!once(r)) return;
    scnplay_fx_twin_pair(r, scnplay_fx_scale(r), false);
}

// Sends out 18 entries in a circle that faces along the record's velocity. The velocity sets the
// facing only and is not added to theirs.
void scnplay_fx_sub_ring_burst(scnplay_fx_default_record* r) {
    const f32 s = scnplay_fx_scale(r);
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    d.kind = 5;
    d.scale[1] = s;
    s16 ang[3];
    mtx_to_angles_xy(&r->vel, ang);
    mtx_a_from_translate_v(&r->pos);
    mtx_a_rotate_y(ang[1]);
    mtx_a_rotate_x(ang[0]);
    // A random roll about the facing axis keeps the rings of successive updates from lining up.
    mtx_a_rotate_z(s16(scnplay_fx_r15()));
    for (s32 i = 0; i < 18; ++i) {
        // Each turn must start from the same base matrix; without the push and pop the angles
        // would add up from one entry to the next.
        mtx_a_push();
        // Steps of 20 degrees. At i 0 the 65536 wraps to 0, and at i 1 the 61895 becomes -3641.
        mtx_a_rotate_z(s16(u16(u32((18 - i) * 65536 / 18))));
        // The point is moved by the ring's translation and the vector below is only rotated, so
        // each entry starts half of s from the centre and flies straight outward.
        mtx_a_tf_point_xyz(&d.pos, 0.0f, 0.5f * s, 0.0f);
        mtx_a_tf_vec_xyz(&d.vel, 0.0f, s * (0.1f + 0.05f * scnplay_fx_rnd()), 0.0f);
        scnplay_fx_create(&d);
        mtx_a_pop();
    }
}
