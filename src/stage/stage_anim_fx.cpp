// The STAGE event's animations beside the groups: the stage's light and fog
// curves, the spinning top of stages 5 and 209, stage 892's rippling floor,
// and the stage's centre and size for the minimap.
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "render/light.h"
#include "render/qeload.h"
#include "stage/stage_curve.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>

stage_fog_anim_result stage_fog_anim_out;
stage_light_anim_result stage_light_anim_out;

namespace {

u8 unit_to_byte(f32 v) {
    f32 b = 255.0f * v;
    // The negated test sends NaN to 0 along with negative values. Fractions are cut: 0.5 gives
    // 127.5 and so 127.
    if (!(b > 0.0f)) return 0;
    if (b >= 255.0f) return 255;
    return u8(b);
}

// The first model-definition's first level of a group, by name.
s32 group_named(const char* name) {
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        const coli_header& h = stage_def->groups[i];
        if (!h.model_defs.count) continue;
        const stage_model_def* d = h.model_defs.items[0];
        if (!d->lod_count) continue;
        if (std::strcmp(d->lods[0].name, name) == 0) return s32(i);
    }
    return -1;
}

u8 spin_flag;

// The wave's phase and amplitude at distance r from the centre.
struct ripple {
    s16 phase;
    f32 amplitude;
};
// The phase is a 16-bit angle that grows by a quarter turn per unit of radius, falls by 1092 per
// unit of c and wraps in the s16 cast. At r = 1 and c = 0 it is 16384 - 163800 = -147416, which
// wraps to -16344, almost the lowest point of the sine. The callers move the floor only at phases
// of 0 or less, so within the field it dips and does not rise.
ripple ripple_at(f32 r, f32 c) {
    f64 a = std::trunc(16384.0f * r) - 1092.0f * (c + 150.0f);
    return {s16(s64(a)), 0.5f - 0.030833334f * r};
}

} // namespace

// Takes whole loops off c. With a loop from 0 to 10, l is 600; c = 1500 holds two whole loops,
// which leaves 300 and a time of 5. The test on l keeps an empty loop out of the division.
f32 stage_anim_loop_time(f32 c) {
    f32 s = 60.0f * stage_def->loop_start;
    f32 l = 60.0f * (stage_def->loop_end - stage_def->loop_start);
    if (l > 0.0f) return (c - l * std::trunc((c - s) / l) + s) / 60.0f;
    return c;
}

void stage_light_anim(f32 c) {
    if (!stage_def || !stage_def->light_anims.count) return;
    f32 t = stage_anim_loop_time(c);
    const light_anim_record& r = stage_def->light_anims.items[0];
    f32 x = stage_curve_value(r.dir[0], t);
    f32 y = stage_curve_value(r.dir[1], t);
    f32 z = stage_curve_value(r.dir[2], t);
    stage_light_anim_out.dir[0] = x;
    stage_light_anim_out.dir[1] = y;
    stage_light_anim_out.dir[2] = z;
    // Half a turn is taken off so that the yaw faces against the curve's direction: x = 0, z = 1
    // has angle 0 and gives -0x8000. The cast wraps the result into the signed range.
    stage_light_anim_out.yaw = s16(ang_atan2(x, z) - 0x8000);
    stage_light_anim_out.pitch = ang_atan2(y, std::sqrt(x * x + z * z));
    light_slot def{};
    def.kind = LIGHT_STAGE;
    def.id = 0;
    def.type = 0; // infinite
    def.spot_func = 3;
    def.colour[0] = def.colour[1] = def.colour[2] = 1.0f;
    def.angle_x = stage_light_anim_out.pitch;
    def.angle_y = stage_light_anim_out.yaw;
    def.ref_distance = 2.0f;
    def.intensity = 1.0f;
    def.spot_angle = 45.0f;
    light_add(&def);
}

void stage_fog_anim(f32 c) {
    if (!stage_def || !stage_def->fog_anim) return;
    f32 t = stage_anim_loop_time(c);
    const fog_anim_record& r = *stage_def->fog_anim;
    // Curves 0 and 1 are used as they come; curves 2 to 4 are colour parts from 0 to 1 and are
    // clamped into bytes.
    stage_fog_anim_out.start = stage_curve_value(r.curves[0], t);
    stage_fog_anim_out.end = stage_curve_value(r.curves[1], t);
    stage_fog_anim_out.red = unit_to_byte(stage_curve_value(r.curves[2], t));
    stage_fog_anim_out.green = unit_to_byte(stage_curve_value(r.curves[3], t));
    stage_fog_anim_out.blue = unit_to_byte(stage_curve_value(r.curves[4], t));
}

void stage_group_spin_pair() {
    if (!stage_def || !coli_group_states) return;
    s32 top = group_named("MOT_TOP_SDWg");
    s32 shadow = group_named("MOT_NOCOLI_SPIN_SHADOW");
    if (top < 0 || shadow < 0) return;
    const coli_header& h = stage_def->groups[top];
    const coli_group_state& t = coli_group_states[top];
    coli_group_state& s = coli_group_states[shadow];
    s16 a = t.rot[1], b = t.prev_rot[1];
    if (b < a) {
        if (spin_flag) b = s16(0x8000 - b);
        spin_flag = 0;
    } else {
        a = s16(0x8000 - a);
        if (!spin_flag) b = s16(0x8000 - b);
        spin_flag = 1;
    }
    // The shadow is placed with the top's position, origin and rest yaw, not its own. Matrix A is
    // built and copied out twice, first for this tick with a, then for the previous one with b.
    mtx_a_from_translate(t.pos[0], t.pos[1], t.pos[2]);
    mtx_a_rotate_y(a);
    mtx_a_rotate_y(s16(-h.rest_rot[1]));
    mtx_a_translate_neg(h.origin[0], h.origin[1], h.origin[2]);
    mtx_a_to_mtx(&s.current);
    mtx_a_from_translate(t.prev_pos[0], t.prev_pos[1], t.prev_pos[2]);
    mtx_a_rotate_y(b);
    mtx_a_rotate_y(s16(-h.rest_rot[1]));
    mtx_a_translate_neg(h.origin[0], h.origin[1], h.origin[2]);
    mtx_a_to_mtx(&s.previous);
}

void shape_stage134_deform_pos(f32 pos[3], f32 c) {
    f32 r = std::sqrt(pos[0] * pos[0] + pos[2] * pos[2]);
    ripple w = ripple_at(r, c);
    if (w.phase >= 1) return; // the wave front has not come yet
    pos[1] += w.amplitude * ang_sin(u16(w.phase));
}

// This moves the height as well as the normal, so a vertex must not also go through
// shape_stage134_deform_pos, or it would dip twice.
void shape_stage134_deform_normal(f32 pos[3], f32 normal[3], f32 c) {
    f32 r = std::sqrt(pos[0] * pos[0] + pos[2] * pos[2]);
    ripple w = ripple_at(r, c);
    if (w.phase >= 1) return;
    pos[1] += w.amplitude * ang_sin(u16(w.phase));
    vec3 radial{pos[0], 0.0f, pos[2]};
    // A quarter turn added to the phase gives the cosine, which follows the slope of the sine
    // along the radius. The minus sign leans the normal away from the side that rises: inwards
    // where the height grows outwards.
    f32 length = -w.amplitude * ang_sin(u16(w.phase + 0x4000));
    vec_set_len(&radial, &radial, length);
    // At phase 0 the cosine is 1, so without the fade the normal would jump where the moving part
    // meets the flat one. Phase -8192 keeps half of the lean and phase 0 none.
    if (w.phase >= -16383) { // fade in over the first quarter wave
        f32 k = -f32(w.phase) / 16384.0f;
        radial.x *= k;
        radial.z *= k;
    }
    vec3 n{normal[0] + radial.x, normal[1], normal[2] + radial.z};
    vec_normalize_len(&n);
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
}

// Outside the field it returns 0 and leaves out and normal unwritten, so callers must check the
// result first.
s32 shape_stage134_surface(const f32 p[3], f32 out[3], f32* normal, f32 c) {
    if (std::fabs(p[0]) > 10.01f || std::fabs(p[2]) > 10.01f) return 0;
    f32 r = std::sqrt(p[0] * p[0] + p[2] * p[2]);
    ripple w = ripple_at(r, c);
    bool moving = w.phase < 1;
    out[0] = p[0];
    out[1] = moving ? w.amplitude * ang_sin(u16(w.phase)) : 0.0f;
    out[2] = p[2];
    if (normal) {
        vec3 n{0.0f, 1.0f, 0.0f};
        // The lean is divided by r to make a unit direction of p. At the centre there is no
        // direction, and the normal stays straight up.
        if (moving && r > 1.1920929e-7f) {
            f32 k = -w.amplitude * ang_sin(u16(w.phase + 0x4000)) / r;
            n = {p[0] * k, 1.0f, p[2] * k};
            vec_normalize_len(&n);
        }
        normal[0] = n.x;
        normal[1] = n.y;
        normal[2] = n.z;
    }
    return 1;
}

void stage_group_pos(f32 centre[3], f32* radius) {
    if (!stage_gma || !stage_def || !coli_group_states) {
        centre[0] = centre[1] = centre[2] = 0.0f;
        *radius = 50.0f;
        return;
    }
    // The box starts at the origin and so always contains it. One model of radius 2 at (10, 0, 0)
    // spans 0 to 12 in x, which puts the centre at 6; the model then reaches 4 + 2 = 6 from there,
    // and the radius becomes 4.5.
    f32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    struct placed {
        vec3 c;
        f32 r;
    };
    // Run twice, because the reach can only be measured once the centre is known. It overwrites
    // matrix A, and model radii are taken unscaled.
    auto each_model = [](auto&& fn) {
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            mtx_a_from_mtx(&coli_group_states[g].current);
            for (u32 i = 0; i < h.model_defs.count; ++i) {
                const stage_model_def* d = h.model_defs.items[i];
                if (!d->lod_count || !d->lods[0].model) continue;
                const gcmf_model* m = d->lods[0].model;
                placed p;
                mtx_a_tf_point_xyz(&p.c, m->centre[0], m->centre[1], m->centre[2]);
                p.r = m->radius;
                fn(p);
            }
        }
    };
    each_model([&](const placed& p) {
        const f32 c[3] = {p.c.x, p.c.y, p.c.z};
        for (s32 k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k] - p.r);
            hi[k] = std::max(hi[k], c[k] + p.r);
        }
    });
    for (s32 k = 0; k < 3; ++k)
        centre[k] = (lo[k] + hi[k]) * 0.5f;
    f32 best = 0.0f;
    each_model([&](const placed& p) {
        // The negated test also leaves out a NaN radius.
        if (!(p.r <= 1e8f)) return;
        f32 dx = p.c.x - centre[0], dz = p.c.z - centre[2];
        best = std::max(best, p.r + std::sqrt(dx * dx + dz * dz));
    });
    *radius = 0.75f * best;
}
