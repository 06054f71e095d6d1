// The general effect kinds 39-67 while a scene runs: what the cut-scene
// records create lives a finite time, drifts by its velocity (pieces fall),
// spins, and is drawn as its model, or as a glow where it names no model,
// fading out over the last quarter of its life.
#include "effect/effect_kinds.h"
#include "ball/ape.h"
#include "ball/bg_guest.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "scene/scene_fx_director.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "stage/stage_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr f32 PIECE_FALL = 0.004f;
constexpr f32 MIN_SIZE = 0.05f;
// The orbit trail's sparks carry a size factor about 1, not a size.
constexpr s32 ORBIT_SPARK_KIND = 41;
constexpr f32 ORBIT_SPARK_SIZE = 0.08f;
// A hand's sparks carry their size in y; z is the character's scale.
constexpr s32 HAND_SPARK_KIND = 53;
// A smoke column's puff swells by its scale y each tick: the column's
// puffs are made already swollen by their age, so the later ones grow into
// the same plume.
constexpr s32 SMOKE_PUFF_KIND = 60;

bool kinds_installed;

bool is_piece(s32 kind) {
    return kind == 39 || kind == 43 || kind == 46 || kind == 47 || kind == 57;
}

// Kinds whose model word may name a scene object or a character slot.
bool names_owner(s32 kind) {
    return kind == 42 || kind == 43 || kind == 54 || kind == 55 || kind == 64;
}

bool in_set(const gma_model_set* set, const void* p) {
    if (!set || !set->entries) return false;
    const gma_entry* e = set->entries.get();
    for (u32 i = 0; i < set->count; ++i) {
        if (e[i].model.get() == p) return true;
    }
    return false;
}

gcmf_model* loaded_model(const void* p) {
    if (!p) return nullptr;
    for (const gma_model_set* set : {stage_gma, bg_guest_bg_models, common_gma, efcmdl_gma}) {
        if (in_set(set, p)) return static_cast<gcmf_model*>(const_cast<void*>(p));
    }
    return nullptr;
}

// Where the owner the model word names stands, if it names one.
bool owner_position(u32 word, vec3* out) {
    if (word < u32(APE_SLOTS)) {
        const ape* a = ape_slots[word];
        if (!a) return false;
        *out = a->position;
        return true;
    }
    for (s32 i = 0; i < scnplay_state.object_count; ++i) {
        const scnplay_object* o = &scnplay_state.objects[i];
        if (ptr32<const void>::encode(o) != word) continue;
        if (o->kind == SCN_KIND_CHARACTER && o->character) *out = o->character->position;
        else if (o->nodes && o->nodes[0].flags) *out = o->nodes[0].position;
        else *out = {o->world[3][0], o->world[3][1], o->world[3][2]};
        return true;
    }
    return false;
}

void standin_init(effect_entry* e) {
    // Nothing a cut scene makes is endless.
    if (e->life == 0) e->life = 2 * tick_rate;
    e->state = s16(std::clamp(e->life, 0, 32767));
}

void standin_main(effect_entry* e) {
    if (is_piece(e->kind)) e->vel.y -= PIECE_FALL;
    if (e->kind == SMOKE_PUFF_KIND) e->scale[0] += e->scale[1];
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    for (s32 k = 0; k < 3; ++k) e->rot[k] = s16(e->rot[k] + e->spin[k]);
}

void standin_draw(effect_entry* e) {
    vec3 at = e->pos;
    gcmf_model* m = loaded_model(e->model.get());
    if (!m) {
        if (names_owner(e->kind) && e->model.addr) owner_position(e->model.addr, &at);
        m = common_light_disc();
    }
    if (!m) return;
    f32 size = MIN_SIZE;
    if (e->kind == HAND_SPARK_KIND) size = std::max(size, std::fabs(e->scale[1]));
    else
        for (f32 s : e->scale) size = std::max(size, std::fabs(s));
    if (e->kind == ORBIT_SPARK_KIND) size *= ORBIT_SPARK_SIZE;
    if (!std::isfinite(size)) return;
    f32 fade = 1.0f;
    const s32 quarter = e->state / 4;
    if (quarter > 0 && e->life >= 0 && e->life < quarter) fade = f32(e->life) / f32(quarter);
    f32 c[3] = {e->color[0], e->color[1], e->color[2]};
    if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f) c[0] = c[1] = c[2] = 1.0f;
    effect_place(at, e->rot);
    mtx_a_scale_uniform(size);
    // Fading thins the effect out rather than darkening it; the light disc
    // adds its colour whatever the alpha, and for it darkening is thinning.
    f32 saved[4];
    std::memcpy(saved, model_disp.colour, sizeof saved);
    if (m == common_light_disc()) {
        for (f32& v : c) v *= fade;
    }
    model_disp_set_color(c[0], c[1], c[2], saved[3] * fade);
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_draw(m);
    model_disp_set_color(saved[0], saved[1], saved[2], saved[3]);
}

const effect_ops standin_ops = {standin_init, standin_main, standin_draw, nullptr};

} // namespace

void scene_fx_kinds_install() {
    for (s32 kind = SCENE_FX_KIND_FIRST; kind <= SCENE_FX_KIND_LAST; ++kind) effect_kind_set(kind, &standin_ops);
    kinds_installed = true;
}

bool scene_fx_kinds_installed() {
    return kinds_installed;
}

void scene_fx_kinds_forget() {
    kinds_installed = false;
}
