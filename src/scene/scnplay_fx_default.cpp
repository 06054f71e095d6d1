/*
 * Holds the helpers that the effect handlers share (random numbers, scales, joint positions, model
 * look-ups) and the default handler itself. At init that handler finds its prop's model and notes
 * where the object is; each update measures the move since the last one and then hands the record
 * to the recipe of its type. Transforms are built in the global matrix A, so a result there must
 * be read before another helper overwrites it.
 */
#include "scene/scnplay_fx_default.h"

#include "effect/effect_kinds.h"
#include "ball/ape.h"
#include "ball/bg_guest.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/common_sets.h"
#include "render/qeload_format.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_recipes.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"

#include <cstring>
#include <initializer_list>

f32 scnplay_fx_rnd() {
    // Scales a 31-bit number to 0 to 1. A draw of 2147483647 rounds up to 2147483648 as f32, so
    // 1.0 itself can come out.
    return f32(game_rand()) * (1.0f / 2147483648.0f);
}

s32 scnplay_fx_r15() {
    return game_rand() & 0x7fff;
}

s16 scnplay_fx_rangle() {
    // The result lies between -32767 and 0.
    return s16(scnplay_fx_r15() - 32767);
}

f32 scnplay_fx_ratef() {
    return tick_rate_f;
}

s16 scnplay_fx_angle(f32 v) {
    // Held at the ends of the s16 range: 40000 gives 32767, where a plain cast would wrap to
    // -25536 and turn the other way.
    return s16(math_trunc_clamp(v, -32768, 32767));
}

s32 scnplay_fx_count(f32 v) {
    return math_trunc_s32(v);
}

void scnplay_fx_desc_clear(effect_entry* d) {
    // Fields that a recipe leaves unset therefore read as 0.
    std::memset(static_cast<void*>(d), 0, sizeof *d);
}

s32 scnplay_fx_create(const effect_entry* d) {
    return effect_create(d);
}

f32 scnplay_fx_node_scale(const scnplay_fx_default_record* r) {
    return scnplay_fx_node_scale_v(r).x;
}

vec3 scnplay_fx_node_scale_v(const scnplay_fx_default_record* r) {
    const scnplay_object* o = r->head.object;
    // A first node whose flags are 0 counts as having no scale of its own, and unit scale stands
    // in.
    if (!o || !o->nodes || !o->nodes[0].flags) return {1.0f, 1.0f, 1.0f};
    return o->nodes[0].scale;
}

ape* scnplay_fx_object_character(const scnplay_object* o) {
    if (!o || o->kind != SCN_KIND_CHARACTER) return nullptr;
    return o->character;
}

ape* scnplay_fx_character(const scnplay_fx_default_record* r) {
    return scnplay_fx_object_character(r->head.object);
}

f32 scnplay_fx_object_scale(const scnplay_object* o) {
    if (const ape* a = scnplay_fx_object_character(o)) return a->scale;
    if (!o || !o->nodes || !o->nodes[0].flags) return 1.0f;
    return o->nodes[0].scale.x;
}

f32 scnplay_fx_scale(const scnplay_fx_default_record* r) {
    if (const ape* a = scnplay_fx_character(r)) return a->scale;
    return scnplay_fx_node_scale(r);
}

// Replaces matrix A. The offset comes after the scale, so it grows with the character (0.5 at
// scale 2 moves 1 unit), and before the facing, so it does not turn with it.
void scnplay_fx_character_transform(const ape* a) {
    mtx_a_from_translate_v(&a->position);
    mtx_a_scale_uniform(a->scale);
    mtx_a_translate_v(&a->body_offset);
    mtx_a_mul_quat(&a->facing);
}

vec3 scnplay_fx_joint_position(ape* a, s32 joint) {
    scnplay_fx_character_transform(a);
    // When there is no matrix for the joint, the result is the character's offset position.
    if (const mtx* j = ape_get_joint_matrix(a, joint)) mtx_a_mul_right(j);
    return {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
}

gcmf_model* scnplay_fx_effect_model(s32 n) {
    return effect_set_model(n);
}

gcmf_model* scnplay_fx_stage_model(const char* name) {
    return stage_gma ? model_find_by_name(stage_gma, name) : nullptr;
}

gma_model_set* scnplay_fx_bg_models() {
    return bg_guest_bg_models;
}

// Every type that the table gives to the default handler has a case here. One added without a case
// would follow its object but create nothing.
scnplay_fx_recipe scnplay_fx_recipe_of(s32 type) {
    switch (type) {
    case 9: return scnplay_fx_sub_glow_spin;
    case 10: return scnplay_fx_sub_ring_burst;
    case 11: return scnplay_fx_sub_tumble;
    case 12: return scnplay_fx_sub_flash_pieces;
    case 13: return scnplay_fx_sub_sparks;
    case 14: return scnplay_fx_sub_debris;
    case 20: return scnplay_fx_sub_puffs;
    case 22: return scnplay_fx_sub_spin_ring;
    case 27: return scnplay_fx_sub_joint_sparkle;
    case 28: return scnplay_fx_sub_joint_glitter;
    case 29: return scnplay_fx_sub_explosion;
    case 30: return scnplay_fx_sub_embers;
    case 31: return scnplay_fx_sub_flare;
    case 32:
    case 34: return scnplay_fx_sub_pop;
    case 37: return scnplay_fx_sub_twin_spin;
    case 38: return scnplay_fx_sub_steam;
    case 40: return scnplay_fx_sub_impact;
    case 44: return scnplay_fx_sub_smoke_column;
    case 45:
    case 46: return scnplay_fx_sub_gun_flash;
    default: return nullptr;
    }
}

namespace {

// Matrix A moved along its own axes to the model's bounding-sphere centre.
void move_to_model_centre(const scnplay_fx_default_record* r) {
    if (!(r->flags & SCNPLAY_FX_MODEL_CENTRE) || !r->model) return;
    mtx_a_translate(r->model->centre[0], r->model->centre[1], r->model->centre[2]);
}

} // namespace

gcmf_model* scnplay_fx_named_model(const char* name) {
    if (!name) return nullptr;
    // The order decides between models of the same name: the stage's comes before the
    // background's, and the common set is last. Sets that are not loaded are skipped.
    for (gma_model_set* set : {stage_gma, scnplay_fx_bg_models(), common_gma}) {
        if (!set) continue;
        if (gcmf_model* m = model_find_by_name(set, name)) return m;
    }
    return nullptr;
}

void scnplay_fx_default_init(scnplay_fx_default_record* r) {
    const scnplay_object* o = r->head.object;
    // Only an object of kind 0 is looked up by name; for the rest the model stays null and the
    // centre move does nothing.
    r->model = o && o->kind == 0 ? scnplay_fx_named_model(o->name) : nullptr;
    if (r->head.type == 13 || r->head.type == 14) r->flags |= SCNPLAY_FX_MODEL_CENTRE;
    if (o) mtx_a_from_mtx(&o->world);
    else mtx_a_identity();
    // Stored before the move to the model's centre, so matrix keeps the object's own transform
    // while pos below may be the centre.
    mtx_a_to_mtx(&r->matrix);
    move_to_model_centre(r);
    r->pos = {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
    r->started = 0;
    r->tick = 0;
    // The free message kills any id from 0 up, so 0 cannot stand for none.
    r->effect_id = -1;
}

void scnplay_fx_default_update(scnplay_fx_default_record* r) {
    const vec3 old_pos = r->pos;
    const vec3 old_vel = r->vel;
    const scnplay_object* o = r->head.object;
    if (!o) mtx_a_identity();
    else if (const ape* a = scnplay_fx_character(r)) mtx_a_from_translate_v(&a->position);
    else mtx_a_from_mtx(&o->world);
    move_to_model_centre(r);
    r->pos = {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
    r->vel = {r->pos.x - old_pos.x, r->pos.y - old_pos.y, r->pos.z - old_pos.z};
    r->prev_pos = old_pos;
    r->prev_vel = old_vel;
    if (!r->started) {
        // The velocity is only meaningful from the second update on.
        r->started = 1;
    } else if (scnplay_fx_recipe recipe = scnplay_fx_recipe_of(r->head.type)) {
        recipe(r);
    }
    // Copied after the recipe, which therefore sees last tick's transform in matrix and the
    // current one in the object.
    if (o) mtx_copy(&o->world, &r->matrix);
}

s32 scnplay_fx_default(scnplay_fx_entry* fx, s32 message) {
    auto* r = reinterpret_cast<scnplay_fx_default_record*>(fx);
    switch (message) {
    case SCNPLAY_FX_INIT: scnplay_fx_default_init(r); break;
    case SCNPLAY_FX_UPDATE: scnplay_fx_default_update(r); break;
    case SCNPLAY_FX_END: fx->status = SCNPLAY_FX_ENDING; break;
    case SCNPLAY_FX_FREE:
        if (r->effect_id >= 0) effect_kill(r->effect_id);
        // Cleared so that a second free message does not kill an effect that has since taken the
        // id.
        r->effect_id = -1;
        break;
    default: break;
    }
    return 1;
}
