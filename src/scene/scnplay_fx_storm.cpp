// Storm smoke and the ship shadow. The smoke ramps up over its first 1.25 s
// and adds blown puffs from 1.8 s on; one description serves both, so the
// ground smoke keeps the last puff's turn and spin.
#include "scene/scnplay_fx_storm.h"

#include "ball/ape.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "render/common_sets.h"
#include "render/light.h"
#include "render/qeload_format.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_recipes.h"
#include "scene/scnplay_fx_vec.h"
#include "stage/stage_probe.h"

#include <cstring>

namespace {

constexpr s32 STORM_SOURCE_MODEL = 106;
constexpr s32 STORM_SHADOW_MODEL = 38;
constexpr u8 STORM_SHADOW_RGB[3] = {106, 104, 96};

// The object's model: by its name in the stage, background and common
// sets, else the common marker.
gcmf_model* source_model(const scnplay_object* o) {
    if (gcmf_model* m = scnplay_fx_named_model(o ? o->name : nullptr)) return m;
    return common_model(STORM_SOURCE_MODEL);
}

// The object's world matrix moved by its model's centre, into A; its
// translation.
vec3 model_centre(const scnplay_object* o) {
    if (o) mtx_a_from_mtx(&o->world);
    else mtx_a_identity();
    if (const gcmf_model* m = source_model(o)) mtx_a_translate(m->centre[0], m->centre[1], m->centre[2]);
    return {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
}

// The category's whole cast is made with the scene, but only the members a
// visible character object shows stand on the stage: the others wait where
// they were made, at the origin, and raise no smoke. Characters that are not
// of the cast count as on stage.
const ape* on_stage(s32 slot) {
    const ape* a = ape_slot_get(slot);
    if (!a) return nullptr;
    bool cast = false;
    for (const ape* c : scnplay_cast) cast = cast || c == a;
    if (!cast) return a;
    for (s32 i = 0; i < scnplay_state.object_count; ++i) {
        const scnplay_object& o = scnplay_state.objects[i];
        if (o.kind == SCN_KIND_CHARACTER && o.character == a && (o.flags & SCN_OBJ_VISIBLE)) return a;
    }
    return nullptr;
}

void centre_words(effect_entry* d, const vec3& x) {
    scnplay_fx_kw_set(d, 10, x.x);
    scnplay_fx_kw_set(d, 11, x.y);
    scnplay_fx_kw_set(d, 12, x.z);
}

void blown_puffs(effect_entry* d, const vec3& centre) {
    d->kind = 39;
    scnplay_fx_model_set(d, common_puff());
    for (s32 slot = 0; slot < APE_SLOTS; ++slot) {
        const ape* a = on_stage(slot);
        if (!a) continue;
        d->life = 5 * tick_rate;
        d->timer = tick_rate;
        mtx_a_from_rot_y(s16(scnplay_fx_r15()));
        mtx_a_rotate_x(s16(scnplay_fx_r15()));
        vec3 dir;
        mtx_a_tf_vec_xyz(&dir, 0.0f, 0.0f, -1.0f);
        d->pos = vec3_add(a->position, vec3_scale(dir, 0.25f));
        d->vel.x = 0.08f * dir.x * scnplay_fx_rnd();
        d->vel.y = 0.08f * dir.y * scnplay_fx_rnd();
        d->vel.z = 0.08f * dir.z * scnplay_fx_rnd();
        for (s16& r : d->rot) r = s16(scnplay_fx_r15());
        d->spin[0] = scnplay_fx_angle(6144.0f * (scnplay_fx_rnd() - 0.5f));
        d->spin[1] = scnplay_fx_angle(8192.0f * (scnplay_fx_rnd() - 0.5f));
        d->spin[2] = scnplay_fx_angle(4096.0f * (scnplay_fx_rnd() - 0.5f));
        d->scale[0] = 0.0f;
        centre_words(d, centre);
        d->scale[1] = 0.25f + 0.75f * scnplay_fx_rnd();
        scnplay_fx_kw_set(d, 13, 0.01f + 0.01f * scnplay_fx_rnd());
        scnplay_fx_create(d);
    }
}

// The ground smoke's own numbers, drawn in the description's order.
struct smoke_shape {
    f32 life_base, life_rnd; // life = rate x (base + rnd x draw)
    f32 spin;                // rot_speed z = spin x (draw - 0.5)
    f32 height_base, height_rnd;
};

void ground_smoke(effect_entry* d, const vec3& centre, const smoke_shape& k) {
    gcmf_model* m = scnplay_fx_stage_model("STORM_SMOKE");
    if (!m) return;
    d->kind = 40;
    scnplay_fx_model_set(d, m);
    const f32 ratef = scnplay_fx_ratef();
    for (s32 slot = 0; slot < APE_SLOTS; ++slot) {
        const ape* a = on_stage(slot);
        if (!a) continue;
        d->timer = tick_rate;
        d->life = scnplay_fx_count(ratef * (k.life_base + k.life_rnd * scnplay_fx_rnd()));
        d->pos = a->position;
        stage_probe_result hit{};
        if (stage_coli_sphere(&a->position, &hit, nullptr)) d->pos = hit.point;
        d->vel.x = 0.1f * (scnplay_fx_rnd() - 0.5f);
        d->vel.y = 0.01f * scnplay_fx_rnd();
        d->vel.z = 0.1f * (scnplay_fx_rnd() - 0.5f);
        d->rot[2] = s16(scnplay_fx_r15());
        d->scale[0] = 0.0f;
        d->spin[2] = scnplay_fx_angle(k.spin * (scnplay_fx_rnd() - 0.5f));
        centre_words(d, centre);
        d->scale[1] = k.height_base + k.height_rnd * scnplay_fx_rnd();
        scnplay_fx_kw_set(d, 13, 0.005f + 0.005f * scnplay_fx_rnd());
        scnplay_fx_create(d);
    }
}

} // namespace

void scnplay_fx_storm_smoke_update(scnplay_fx_entry* fx) {
    auto* r = reinterpret_cast<scnplay_fx_storm_record*>(fx);
    const vec3 centre = model_centre(fx->object);
    ++r->clock;
    const f32 rate = f32(tick_rate);
    f32 g = 1.0f;
    if (f32(r->clock) <= 1.25f * rate) {
        // A quarter-turn ease from 0 to 1 over 1.25 s.
        g = 1.0f - ang_sin(u16(16384 + scnplay_fx_count(16384.0f * f32(r->clock) / (1.25f * rate))));
    }
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    if (f32(r->clock) > 1.8f * rate) blown_puffs(&d, centre);
    ground_smoke(&d, centre, {0.3f, 1.5f * g, 4096.0f, g, 4.0f * g});
}

void scnplay_fx_storm_wind_update(scnplay_fx_entry*) {
    const vec3 centre = {5.0f, 25.0f, 5.0f};
    effect_entry d;
    scnplay_fx_desc_clear(&d);
    blown_puffs(&d, centre);
    ground_smoke(&d, centre, {0.3f, 1.0f, 6144.0f, 1.0f, 2.0f});
}

void scnplay_fx_shadow_light(s16* angle_x, s16* angle_y) {
    const light_slot* best = nullptr;
    f32 best_sum = 0.0f;
    for (s32 id = 0;; ++id) {
        const light_slot* l = light_find(1, id);
        if (!l) break;
        const f32 sum = l->colour[0] + l->colour[1] + l->colour[2];
        if (!best || sum > best_sum) {
            best = l;
            best_sum = sum;
        }
    }
    if (!best) best = &lights.slots[0];
    *angle_x = best->angle_x;
    *angle_y = best->angle_y;
}

s32 scnplay_fx_ship_shadow_draw(scnplay_fx_entry* fx) {
    auto* r = reinterpret_cast<scnplay_fx_shadow_record*>(fx);
    // Without a texture there is no shadow to throw.
    if (!r->has_texture) return 1;
    const gcmf_model* m = source_model(fx->object);
    s16 ax, ay;
    scnplay_fx_shadow_light(&ax, &ay);
    mtx_a_from_rot_y(ay);
    mtx_a_rotate_x(ax);
    vec3 l, dir;
    mtx_a_tf_vec_xyz(&l, 0.0f, 0.0f, -15.0f);
    mtx_a_tf_vec_xyz(&dir, 0.0f, -1.0f, 0.0f);
    const vec3 c = model_centre(fx->object);
    shadow_req q{};
    q.owner = fx;
    q.source = vec3_add(c, l);
    q.reach = 200.0f;
    q.target = c;
    q.size = 1.2f * (m ? m->radius : 0.0f);
    q.direction = dir;
    q.steps = 4;
    q.mask = 0xFFFF;
    q.near_fade = 0.0f;
    q.strength = 0.05f;
    q.red = STORM_SHADOW_RGB[0];
    q.green = STORM_SHADOW_RGB[1];
    q.blue = STORM_SHADOW_RGB[2];
    q.flag_a = q.flag_b = 1;
    q.flag_c = 1;
    q.texture = r->texture;
    shadow_hook(&q);
    return 1;
}

s32 scnplay_fx_storm_smoke(scnplay_fx_entry* fx, s32 message) {
    switch (message) {
    case SCNPLAY_FX_INIT: reinterpret_cast<scnplay_fx_storm_record*>(fx)->clock = 0; break;
    case SCNPLAY_FX_UPDATE: scnplay_fx_storm_smoke_update(fx); break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    default: break;
    }
    return 1;
}

s32 scnplay_fx_storm_wind(scnplay_fx_entry* fx, s32 message) {
    if (message == SCNPLAY_FX_UPDATE) scnplay_fx_storm_wind_update(fx);
    if (message == SCNPLAY_FX_END) fx->status = SCNPLAY_FX_ENDING;
    return 1;
}

s32 scnplay_fx_ship_shadow(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_shadow_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT: {
        if (!fx->object) {
            fx->status = SCNPLAY_FX_ENDING;
            return 0;
        }
        gcmf_model* m = scnplay_fx_stage_model("NODISP_SHIPSHADOW");
        if (!m) m = common_model(STORM_SHADOW_MODEL);
        const texture_object* src = m && m->texture_count && m->texobjs ? &m->texobjs.get()[0] : nullptr;
        if (!src) break;
        GsTexObjInit(&r->texture, GsTexGetData(src), GsTexGetWidth(src), GsTexGetHeight(src), GsTexGetFormat(src),
                     GX_CLAMP, GX_CLAMP, 0);
        GsTexSetFilter(&r->texture, GX_LINEAR, GX_LINEAR);
        r->has_texture = 1;
        break;
    }
    case SCNPLAY_FX_DRAW: return scnplay_fx_ship_shadow_draw(fx);
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    case SCNPLAY_FX_FREE:
        // The texture object's share of its cache entry goes with it.
        if (r->has_texture) GsTexFree(&r->texture);
        r->has_texture = 0;
        break;
    default: break;
    }
    return 1;
}
