#include "scene/scene_fx_director.h"

#include "effect/effect.h"
#include "background/background.h"
#include "ball/ape.h"
#include "core/os/os.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/shadow_req.h"
#include "render/world_draw.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx.h"
#include "scene/scnplay_fx_emitters.h"
#include "scene/scnplay_fx_glow.h"
#include "scene/scnplay_fx_props.h"

#include <cstring>

namespace {

constexpr u8 RECORD_LIVE = 1;

// The creator's word: which effect object (index + 1) made the record.
u32 source_of(const scnplay_object* o) {
    return u32(o->index) + 1;
}

void end_records_of(const scnplay_object* o) {
    const u32 source = source_of(o);
    for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) {
        if (fx->source == source && fx->status != SCNPLAY_FX_ENDING) scnplay_fx_send(fx, SCNPLAY_FX_END);
    }
}

void free_ended_records() {
    scnplay_fx_entry* fx = scnplay_fx_list.next;
    while (fx) {
        scnplay_fx_entry* next = fx->next;
        if (fx->status == SCNPLAY_FX_ENDING) scnplay_fx_free(fx);
        fx = next;
    }
}

} // namespace

scnplay_object* scene_fx_director_owner(scnplay_object* effect_object) {
    scnplay_object* accessory = nullptr;
    for (s32 i = 0; i < scnplay_state.object_count; ++i) {
        scnplay_object* o = &scnplay_state.objects[i];
        if (o->link != effect_object->link) continue;
        if (o->kind == SCN_KIND_CHARACTER || o->kind == 0) return o;
        // An accessory keeps its node's place in its world matrix, where a
        // prop's stays at the origin: an effect bound to one that no
        // character or prop shares plays where the scene puts it.
        if (o->kind == SCN_KIND_ACCESSORY && !accessory) accessory = o;
    }
    return accessory ? accessory : effect_object;
}

scnplay_fx_entry* scene_fx_director_create(scnplay_object* effect_object) {
    const s32 type = effect_object->param;
    if (type < 0 || type >= SCNPLAY_FX_TYPES) return nullptr;
    const u32 size = scnplay_fx_record_size(type);
    const s32 heap = OSGetCurrentHeap();
    auto* fx = static_cast<scnplay_fx_entry*>(OSAllocFromHeap(heap, size));
    if (!fx) return nullptr;
    std::memset(static_cast<void*>(fx), 0, size);
    fx->heap = heap;
    fx->status = RECORD_LIVE;
    fx->type = type;
    fx->object = scene_fx_director_owner(effect_object);
    fx->source = source_of(effect_object);
    scnplay_fx_link(fx);
    scnplay_fx_send(fx, SCNPLAY_FX_INIT);
    if (fx->status == SCNPLAY_FX_ENDING) {
        scnplay_fx_free(fx);
        return nullptr;
    }
    return fx;
}

void scene_fx_director_update() {
    if (!scnplay_state.scene || !scnplay_state.objects) return;
    if (!scene_fx_kinds_installed()) scene_fx_kinds_install();
    free_ended_records();
    for (s32 i = 0; i < scnplay_state.object_count; ++i) {
        scnplay_object* o = &scnplay_state.objects[i];
        if (o->kind != SCN_KIND_EFFECT) continue;
        if (o->flags & SCN_OBJ_APPEARED) scene_fx_director_create(o);
        if (o->flags & SCN_OBJ_DISAPPEARED) end_records_of(o);
    }
    for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) {
        if (fx->status != SCNPLAY_FX_ENDING) scnplay_fx_send(fx, SCNPLAY_FX_UPDATE);
    }
}

void scene_fx_director_draw() {
    if (!scnplay_state.scene) return;
    // The shadows the records ask for are drawn while they draw; outside a
    // scene the hook is the rendering services' own again.
    s32 (*const hook)(const shadow_req*) = shadow_hook;
    shadow_hook = scene_fx_shadow_throw;
    for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) {
        scnplay_fx_send(fx, SCNPLAY_FX_DRAW);
        scene_fx_director_draw_owned(fx);
    }
    shadow_hook = hook;
    // The author draw is the mode's only draw: the general effects the
    // records made are shown here, in the view being drawn. The stage's fog
    // is for the stage, not for what floats in front of the movie.
    const u8 fog = model_disp.fog_enable;
    model_disp_set_fog(0);
    effect_draw();
    model_disp_set_fog(fog);
    draw_req_flush();
    // The lens flare a record switched on: the mode's own draw is this
    // one, so the flare the world draw would show is shown here.
    bool flare = false;
    for (const scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next)
        flare |= fx->type == 47 && fx->status != SCNPLAY_FX_ENDING;
    if (flare && (bg_state.flags & BG_FLAG_LENS_FLARE)) {
        if (world_draw_parts.flare_halo_draw) world_draw_parts.flare_halo_draw();
        ot_flush();
        if (world_draw_parts.flare_draw) world_draw_parts.flare_draw();
    }
    // Last, the screen effects over everything the view shows.
    for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next)
        scene_fx_screen_draw(fx);
}

void scnplay_effect_kinds_reset() {
    for (s32 kind = SCENE_FX_KIND_FIRST; kind <= SCENE_FX_KIND_LAST; ++kind) effect_kind_set(kind, nullptr);
    scene_fx_kinds_forget();
}

void scene_fx_census(s32* records, s32* effects) {
    *records = 0;
    for (const scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) ++*records;
    *effects = 0;
    const s32 n = effect_high_water();
    for (s32 i = 0; i < n; ++i) {
        const effect_entry& e = effect_pool[i];
        if (*effect_status(&e) != EFFECT_FREE && e.kind >= SCENE_FX_KIND_FIRST && e.kind <= SCENE_FX_KIND_LAST)
            ++*effects;
    }
}

void scene_fx_anchor_points(void (*out)(s32 type, const vec3& point)) {
    for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) {
        if (fx->status == SCNPLAY_FX_ENDING) continue;
        switch (fx->type) {
        case 2:
        case 3: out(fx->type, reinterpret_cast<const scnplay_fx_orbit_record*>(fx)->point); break;
        case 15:
        case 16:
        case 18:
        case 19:
        case 50: {
            const auto* r = reinterpret_cast<const scnplay_fx_emitter_record*>(fx);
            for (s32 i = 0; i < r->count && i < SCNPLAY_FX_EMITTERS_MAX; ++i) out(fx->type, r->emitters[i].pos);
            break;
        }
        case 23: {
            const mtx& t = reinterpret_cast<const scnplay_fx_gun_record*>(fx)->transform;
            out(fx->type, vec3{t[3][0], t[3][1], t[3][2]});
            break;
        }
        case 24: {
            // The beam stands where its object's node puts it.
            const scnplay_object* o = fx->object;
            if (!o) break;
            if (o->nodes && o->nodes[0].flags) out(fx->type, o->nodes[0].position);
            else out(fx->type, vec3{o->world[3][0], o->world[3][1], o->world[3][2]});
            break;
        }
        case 5:
            for (s32 slot = 0; slot < APE_SLOTS; ++slot)
                if (const ape* a = ape_slot_get(slot)) out(fx->type, a->position);
            break;
        default: break;
        }
    }
}
