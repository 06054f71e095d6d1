// Floor glows and the orbit trail. A glow is brightest and smallest where
// its joint touches the floor and grows and fades as the joint rises; the
// darker the scene's ambient light, the brighter the glows. Every size here
// divides by the character's scale: a zero scale draws and emits nothing.
#include "scene/scnplay_fx_glow.h"

#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "render/common_sets.h"
#include "render/light.h"
#include "render/world_draw.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_recipes.h"
#include "scene/scnplay_fx_vec.h"
#include "stage/stage_probe.h"

#include <cmath>

// Places light discs on the floor under a character's joints and leaves coloured sparks along the
// path of a point that circles the character. The glow draws keep no state: on a draw message they
// probe the stage from a joint, turn the height over the hit into a strength and pass a tinted
// disc to the shared sink. The orbit trail does keep state: its init must run before its update,
// which carries the last point, the last step and a distance count from tick to tick in the
// record.
const scnplay_fx_glow_row scnplay_fx_glow_default[] = {
    {1, 0.2f, 232, 248, 255, 192},  {8, 0.1f, 116, 124, 128, 255},  {12, 0.1f, 116, 124, 128, 255},
    {18, 0.1f, 116, 124, 128, 255}, {23, 0.1f, 116, 124, 128, 255}, {-1, 0, 0, 0, 0, 0},
};
const scnplay_fx_glow_row scnplay_fx_glow_large[] = {
    {1, 0.25f, 236, 248, 255, 255}, {8, 0.2f, 116, 124, 128, 255},  {12, 0.2f, 116, 124, 128, 255},
    {18, 0.2f, 116, 124, 128, 255}, {23, 0.2f, 116, 124, 128, 255}, {-1, 0, 0, 0, 0, 0},
};
// A kind not listed here gets the default table. The row of -1 must stay last, because the search
// has no other stop.
const scnplay_fx_glow_choice scnplay_fx_glow_tables[] = {{3, scnplay_fx_glow_large}, {-1, nullptr}};

s32 (*scnplay_fx_glow_sink)(draw_req* req) = draw_req_add;

namespace {

constexpr s32 ORBIT_TICK_MAX = 65536;

// Per channel: brighter the darker the ambient light.
void light_factor(f32 k[3]) {
    // An ambient value of 0.2 gives 0.75 * 0.8 = 0.6. A value above 1 makes the factor negative,
    // which glow_byte later turns into 0.
    for (s32 c = 0; c < 3; ++c) k[c] = 0.75f * (1.0f - lights.global_ambient[c]);
}

u8 glow_byte(f32 v) {
    // Written as a negated test so that a NaN also gives 0. With the upper limit below, this keeps
    // the cast within the range of u8, outside which its result is undefined.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : u8(v);
}

void queue_glow(const stage_probe_result& hit, f32 scale, const u8 rgb[3]) {
    draw_req q{};
    q.position = hit.point;
    s16 angle[3];
    // The two angles come from the surface normal, so the disc tilts with the floor it lies on.
    mtx_to_angles_xy(&hit.normal, angle);
    q.rot_x = angle[0];
    q.rot_y = angle[1];
    q.rot_z = 0;
    q.scale = {scale, scale, scale};
    q.fade_start = 0.0f;
    q.fade_end = 0.025f;
    q.mdl = common_light_disc();
    q.red = rgb[0];
    q.green = rgb[1];
    q.blue = rgb[2];
    scnplay_fx_glow_sink(&q);
}

} // namespace

const scnplay_fx_glow_row* scnplay_fx_glow_table_of(s32 character_kind) {
    for (const scnplay_fx_glow_choice* c = scnplay_fx_glow_tables; c->kind >= 0; ++c) {
        if (c->kind == character_kind) return c->table;
    }
    return scnplay_fx_glow_default;
}

void scnplay_fx_link_colour(u16 link, f32 out[3]) {
    switch (link) {
    case 1: out[0] = 1.0f, out[1] = 0.0f, out[2] = 0.0f; break;
    case 2: out[0] = 1.0f, out[1] = 0.9f, out[2] = 0.0f; break;
    case 3: out[0] = 0.0f, out[1] = 0.3f, out[2] = 1.0f; break;
    default: out[0] = 0.0f, out[1] = 0.8f, out[2] = 0.0f; break;
    }
}

s32 scnplay_fx_joint_glow_draw(scnplay_fx_entry* fx) {
    ape* a = scnplay_fx_object_character(fx->object);
    if (!a || !fxv_usable_scale(a->scale)) return 1;
    const f32 s = a->scale;
    f32 k[3];
    light_factor(k);
    for (const scnplay_fx_glow_row* row = scnplay_fx_glow_table_of(a->kind); row->joint >= 0; ++row) {
        const vec3 p = scnplay_fx_joint_position(a, row->joint);
        const vec3 probe = {p.x, p.y + 0.2f, p.z};
        stage_probe_result hit{};
        // A miss skips this joint only; the rows after it are still tried.
        if (!stage_coli_sphere(&probe, &hit, nullptr)) continue;
        // With s = 1, a joint 1.0 above the hit is probed from 1.2 and gives h = 0.4; h reaches 0
        // at a height of 1.8. Because of the 0.2 lift, a joint level with the hit gives 0.9.
        const f32 h = 1.0f - (probe.y - hit.point.y) / (2.0f * s);
        // Joints listed after the first one too high are not drawn either.
        if (h < 0.0f) break;
        const u8 rgb[3] = {glow_byte(row->r * k[0] * h), glow_byte(row->g * k[1] * h), glow_byte(row->b * k[2] * h)};
        // The size factor is 1 at h = 1 and 3 at h = 0, so h = 0.4 draws the disc at 2.2 times the
        // row's size.
        queue_glow(hit, (1.0f + 2.0f * (1.0f - h)) * s * row->size, rgb);
    }
    return 1;
}

s32 scnplay_fx_body_glow_draw(scnplay_fx_entry* fx) {
    ape* a = scnplay_fx_object_character(fx->object);
    if (!a || !fxv_usable_scale(a->scale)) return 1;
    const f32 s = a->scale;
    const f32 size = fx->type == 48 ? 0.7f : 0.025f;
    const vec3 p = scnplay_fx_joint_position(a, 1);
    stage_probe_result hit{};
    if (!stage_coli_sphere(&p, &hit, nullptr)) return 1;
    // The fade reaches over 5 character scales, against 2 for the joint glow, and the probe is not
    // lifted. With s = 1, a height of 2.5 gives h = 0.5 and a size factor of 2.
    const f32 h = 1.0f - (p.y - hit.point.y) / (5.0f * s);
    if (h < 0.0f) return 1;
    f32 k[3];
    light_factor(k);
    const u8 rgb[3] = {glow_byte(255.0f * k[0] * h), glow_byte(255.0f * k[1] * h), glow_byte(255.0f * k[2] * h)};
    queue_glow(hit, s * (1.0f + 2.0f * (1.0f - h)) * size, rgb);
    return 1;
}

s32 scnplay_fx_orbit_trail_init(scnplay_fx_entry* fx) {
    auto* r = reinterpret_cast<scnplay_fx_orbit_record*>(fx);
    ape* a = scnplay_fx_object_character(fx->object);
    if (!fx->object || !a) {
        fx->status = SCNPLAY_FX_ENDING;
        return 0;
    }
    const f32 ratef = scnplay_fx_ratef();
    for (s16& v : r->rot) v = scnplay_fx_rangle();
    // 65536 is a full turn. At 60 ticks a second the first two speeds lie within about 1092 a tick
    // either way, one turn a second; the third is held to a quarter of that.
    r->rot_speed[0] = scnplay_fx_angle(131072.0f / ratef * (scnplay_fx_rnd() - 0.5f));
    r->rot_speed[1] = scnplay_fx_angle(131072.0f / ratef * (scnplay_fx_rnd() - 0.5f));
    r->rot_speed[2] = scnplay_fx_angle(32768.0f / ratef * (scnplay_fx_rnd() - 0.5f));
    // This is the character's position and not a point on the orbit, so the first step the update
    // measures is a false one.
    r->point = a->position;
    r->delta = {0, 0, 0};
    r->tick = 0;
    return 1;
}

void scnplay_fx_orbit_trail_update(scnplay_fx_entry* fx) {
    auto* r = reinterpret_cast<scnplay_fx_orbit_record*>(fx);
    ape* a = scnplay_fx_object_character(fx->object);
    if (!a) return;
    f32 colour[3];
    scnplay_fx_link_colour(fx->object->link, colour);
    for (s32 i = 0; i < 3; ++i) r->rot[i] = s16(r->rot[i] + r->rot_speed[i]);
    const f32 s = a->scale;
    if (!fxv_usable_scale(s)) return;
    mtx_a_from_translate_v(&a->position);
    mtx_a_mul_quat(&a->facing);
    mtx_a_rotate_y(r->rot[1]);
    mtx_a_rotate_x(r->rot[0]);
    mtx_a_rotate_z(r->rot[2]);
    mtx_a_scale_uniform(s);
    vec3 p;
    mtx_a_tf_point_xyz(&p, 0.0f, 0.0f, 0.6f);
    const vec3 d = vec3_sub(p, r->point);
    // The count grows by one for each quarter of a character scale travelled, so sparks are spaced
    // by distance and not by time. A step of 0.5 at s = 1 adds 2.
    r->acc += 4.0f * vec3_len(d) / s;
    // The count carries over between ticks, so a value that is not finite would stay in it if it
    // were not cleared here.
    if (!std::isfinite(r->acc)) r->acc = 0.0f;
    if (r->acc > 1.0f) {
        // From 4 the loop runs at 4, 3 and 2, so a sudden jump leaves at most three sparks in a
        // tick.
        if (r->acc > 4.0f) r->acc = 4.0f;
        effect_entry desc;
        scnplay_fx_desc_clear(&desc);
        desc.kind = 41;
        scnplay_fx_colour(&desc, colour[0], colour[1], colour[2]);
        desc.scale[0] = 1.0f + 0.125f * (s - 1.0f);
        const f32 n = r->acc;
        // With n = 2.5, sparks fall at t = 1 and t = 0.6, from the new point back towards the old
        // one, and the 0.5 left over goes to the next tick.
        while (r->acc > 1.0f) {
            const f32 t = r->acc / n;
            desc.pos = vec3_lerp(r->point, p, t);
            desc.vel = vec3_scale(vec3_lerp(r->delta, d, t), 0.5f);
            // The first update holds the false step from the character's position and the second
            // still blends it in, so sparks start with the third. The count is used up all the
            // same.
            if (r->tick >= 2) scnplay_fx_create(&desc);
            r->acc -= 1.0f;
        }
    }
    r->point = p;
    r->delta = d;
    if (r->tick < ORBIT_TICK_MAX) ++r->tick;
}

s32 scnplay_fx_joint_glow(scnplay_fx_entry* fx, s32 message) {
    if (message == SCNPLAY_FX_DRAW) return scnplay_fx_joint_glow_draw(fx);
    if (message == SCNPLAY_FX_END) fx->status = SCNPLAY_FX_ENDING;
    return 1;
}

s32 scnplay_fx_body_glow(scnplay_fx_entry* fx, s32 message) {
    if (message == SCNPLAY_FX_DRAW) scnplay_fx_body_glow_draw(fx);
    if (message == SCNPLAY_FX_END) fx->status = SCNPLAY_FX_ENDING;
    return 1;
}

s32 scnplay_fx_orbit_trail(scnplay_fx_entry* fx, s32 message) {
    switch (message) {
    case SCNPLAY_FX_INIT: return scnplay_fx_orbit_trail_init(fx);
    case SCNPLAY_FX_UPDATE: scnplay_fx_orbit_trail_update(fx); break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    default: break;
    }
    return 1;
}
