// The water world: the surface overhead scrolls its texture, two layers of
// caustics and a flickering depth gradient follow the light (layer hooks
// the model display runs over the stage and the flagged scenery), and the
// wrecks send up bubbles.
#include "background/bg_weather.h"
#include "background/bg_worlds.h"
#include "effect/effect.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/camera_select.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stage_fog.h"
#include "stage/stcoli_format.h"

#include <cmath>
#include <cstring>

// Animates the light pattern and the surface scroll of background type 3. Each main step moves two
// layer offsets, six wave phases and a flicker value, then rebuilds the stage-space matrices from
// them. The view hook carries those matrices into the current view, and the mesh hooks combine
// them with the drawn model's matrix and load them for texturing. That order matters, since a mesh
// hook uses whatever the view hook last stored. Offsets and velocities live in the background's
// theme words, the rest in the work area.
static_assert(sizeof(bg_wat_work) <= 528);
static_assert(sizeof(bg_wat_caustics) <= sizeof(bg_state.theme_words));

bg_wat_work* bg_wat_work_of() {
    return bg_type == 3 && bg_state.work ? static_cast<bg_wat_work*>(bg_state.work) : nullptr;
}

bg_wat_caustics bg_wat_caustics_get() {
    bg_wat_caustics c;
    std::memcpy(&c, bg_state.theme_words, sizeof c);
    return c;
}

void bg_wat_caustics_set(const bg_wat_caustics& c) {
    std::memcpy(bg_state.theme_words, &c, sizeof c);
}

namespace {

constexpr bg_name_row wat_models[] = {{1, "WAT_SUIMEN_MAT_ONLY"}, {1, "WAT_SANSYO_TEX_WATER"},
                                      {1, "WAT_SUIMEN_TEST_LOW_CONT"}, {0, "WAT_BUBBLE_"},
                                      {1, "WAT_LIGHTMAP"}, {1, "WAT_LIGHTMAP_STAGE"},
                                      {1, "WAT_LIGHTMAP_GRAD"}, {0, nullptr}};
constexpr bg_name_row wat_objects[] = {{0, "WAT_SUB_SUKRYU"}, {1, "WAT_SUIMEN"}, {0, "WAT_LIGHTCHAIN"},
                                       {0, "WAT_LONG_CHAIN"}, {0, "WAT_PLANT"}, {0, "WAT_UKIWA"},
                                       {0, "WAT_SUB"}, {0, nullptr}};
// Added once per main step to 16-bit angles of 65536 to the turn: a step of 32 takes 2048 steps
// for a full wave, 97 about 676.
constexpr s16 wat_phase_steps[6] = {32, 63, 95, 23, 32, 97};

// The texture slot of each texture row of the model table.
s32 wat_texture_slot(s32 row) {
    switch (row) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    default: return -1;
    }
}

vec3 wat_layer_velocity() {
    vec3 v = {bg_world_rand() - 0.5f, 0.0f, bg_world_rand() - 0.5f};
    vec_set_len(&v, &v, (0.9f + 0.2f * bg_world_rand()) / 30.0f);
    return v;
}

f32 wat_wave(s16 p) {
    return 0.9f + 0.2f * ang_sin(u16(p));
}

// Each matrix A call applies to a point before the ones above it: the offset is added first, then
// come the turns, then the scale. Layer 1 thus spans about 8 stage units per texture unit and
// layer 2 about 12.8, with each axis varied by a wave factor of 0.7 to 1.1. Matrix A is restored
// at the end.
void wat_matrices(bg_wat_work& w, const bg_wat_caustics& c) {
    const s16* p = w.phases;
    mtx_a_push();
    mtx_a_identity();
    mtx_a_scale(0.125f * wat_wave(p[0]), 0.125f * wat_wave(p[1]), 0.125f * wat_wave(p[2]));
    mtx_a_rotate_y(0x1000);
    mtx_a_rotate_x(0x3800);
    mtx_a_translate(c.offset1.x, c.offset1.y, c.offset1.z);
    mtx_a_to_mtx(&w.layer1);
    mtx_a_identity();
    mtx_a_scale(0.078125f * wat_wave(p[3]), 0.078125f * wat_wave(p[4]), 0.078125f * wat_wave(p[5]));
    mtx_a_rotate_y(0x1000);
    mtx_a_rotate_x(0x3800);
    mtx_a_rotate_z(0x1000);
    mtx_a_translate(c.offset2.x, c.offset2.y, c.offset2.z);
    mtx_a_to_mtx(&w.layer2);
    // No scale or offset here, because this one turns normals for the gradient map.
    mtx_a_identity();
    mtx_a_rotate_y(0x1000);
    mtx_a_rotate_x(0x3800);
    mtx_a_to_mtx(&w.rotation);
    // A point maps to (value - 0.5 z, 0, 1).
    mtx_identity(&w.gradient);
    for (s32 k = 0; k < 3; ++k) {
        w.gradient[0][k] = 0.0f;
        w.gradient[1][k] = 0.0f;
    }
    // Index 3 holds the translation. At flicker value 0.5, a normal with z 1 reads the gradient at
    // 0 and one with z -1 reads it at 1; at flicker value 1 both shift up by 0.5.
    w.gradient[2][0] = -0.5f;
    w.gradient[2][1] = 0.0f;
    w.gradient[2][2] = 0.0f;
    w.gradient[3][0] = w.flicker_value;
    w.gradient[3][1] = 0.0f;
    w.gradient[3][2] = 1.0f;
    mtx_a_pop();
}

// Two stages, three coordinates, three matrices, the post-transform
// matrices and the two further counters; `maps` maps.
void wat_advance(bg_material_record* r, u32 maps) {
    r->stages += 2;
    r->coords += 3;
    r->matrix_ids += 9;
    r->maps += maps;
    r->post_ids += 3;
    r->extra[0] += 1;
    r->extra[1] += 1;
}

// The last record the cached hooks set up, to know a repeat of it.
bg_material_record wat_last_record;
bool wat_last_valid = false;

void wat_bind(const texture_object* t) {
    if (t) GsTexBind(t);
}

// Skips the setup when the record is not fresh and comes in with the same counters as the last one
// set up; the counters still advance as in the full path.
void wat_cached_layers(void* record, s32 caustic_slot) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    const bool repeat = wat_last_valid && r->fresh == 0 &&
                        r->stages == wat_last_record.stages && r->coords == wat_last_record.coords &&
                        r->matrix_ids == wat_last_record.matrix_ids && r->maps == wat_last_record.maps &&
                        r->post_ids == wat_last_record.post_ids;
    if (repeat) {
        wat_advance(r, 2);
        return;
    }
    wat_last_record = *r;
    wat_last_valid = true;
    ++bg_wat_layer_setups;
    // The object's or the stage's caustic map on maps m and m + 1.
    if (bg_wat_work* w = bg_wat_work_of()) wat_bind(w->textures[caustic_slot].get());
    bg_wat_layers(r);
}

} // namespace

u32 bg_wat_layer_setups = 0;

// Rows follow wat_models: 0 and 3 keep the model itself, the texture rows keep its texture
// objects. An entry without a model leaves the field as it was.
u8 bg_wat_model_cb(s32 row, gma_entry* entry) {
    bg_wat_work* w = bg_wat_work_of();
    gcmf_model* m = entry ? entry->model.get() : nullptr;
    if (!w || !m) return 1;
    if (row == 0) w->surface_material = m;
    if (row == 3) w->bubble = m;
    if (const s32 slot = wat_texture_slot(row); slot >= 0) w->textures[slot] = m->texobjs.get();
    return 1;
}

u8 bg_wat_object_cb(s32 row, bg_object* object) {
    bg_wat_work* w = bg_wat_work_of();
    if (!w || !object) return 1;
    if (row == 0) {
        effect_entry d = {};
        d.kind = EFFECT_BUBBLE_EMITTER;
        // The model field carries the emitting object for this kind of effect, so it must not be
        // read as a gcmf_model.
        d.model = reinterpret_cast<gcmf_model*>(object);
        effect_create(&d);
    } else if (row == 1) {
        w->surface = object;
    } else {
        object->flags |= BG_OBJ_MESH_HOOK;
    }
    return 1;
}

namespace {

// A per-view light matrix times the drawn model's model-view (matrix A).
mtx wat_times_model(const mtx& per_view) {
    mtx a, out;
    mtx_a_to_mtx(&a);
    mtx_mul(&per_view, &a, &out);
    return out;
}

// The layers every light hook hands on: both caustic layers from position
// through t and t + 3 on stage s; the gradient map from the normal through
// the rotation (t + 6) and the gradient as the post-transform q on stage
// s + 1. `scale` stretches the caustics (the full light pass's 3).
void wat_light_layers(bg_wat_work& w, const bg_material_record& r, f32 scale) {
    const u32 s = r.stages, c = r.coords, t = r.matrix_ids, m = r.maps, q = r.post_ids;
    mtx layer1 = wat_times_model(w.view_layer1);
    mtx layer2 = wat_times_model(w.view_layer2);
    for (s32 row = 0; row < 3; ++row)
        for (s32 k = 0; k < 3; ++k) {
            // Scales the turning and scaling part and leaves the translation alone; at 3, layer 1
            // goes from about 8 units per texture unit to about 2.7.
            layer1[row][k] *= scale;
            layer2[row][k] *= scale;
        }
    GXLoadTexMtxImm(&layer1, t);
    GXLoadTexMtxImm(&layer2, t + 3);
    GsSetTexGenMtx(0, t, 0, 0x7d);
    GsSetTexGenMtx(0, t + 3, 0, 0x7d);
    GsSetTestFlag(s, c, m, 255);
    mtx rotation = wat_times_model(w.view_rotation);
    // A normal is a direction, so where the model stands must not shift the gradient.
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0.0f;
    GXLoadTexMtxImm(&rotation, t + 6);
    GXLoadTexMtxImm(&w.gradient, q);
    wat_bind(w.textures[4].get());
    GsSetTexGenMtx(1, t + 6, 1, q);
    GsSetTestFlag(s + 1, c + 2, m + 2, 255);
}

} // namespace

// The counters advance even without a work area, so whatever is added to the record afterwards
// gets the same ids either way.
void bg_wat_layers(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    if (bg_wat_work* w = bg_wat_work_of()) wat_light_layers(*w, *r, 1.0f);
    wat_advance(r, 2);
}

void bg_wat_light_hook(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    if (bg_wat_work* w = bg_wat_work_of()) {
        GXSetBlendMode(1, 1, 1);
        fog_setup();
        // The stage's caustic map on both caustic maps m and m + 1.
        wat_bind(w->textures[3].get());
        wat_light_layers(*w, *r, 3.0f);
    }
    wat_advance(r, 3);
}

void bg_wat_stage_hook(void* record) {
    wat_cached_layers(record, 3);
}

void bg_wat_object_hook(void* record) {
    wat_cached_layers(record, 2);
}

// Undoing the view here cancels the view inside matrix A when wat_times_model multiplies the two,
// so the pattern stays fixed to the stage while the camera moves. The rigid inverse holds for a
// view matrix of rotation and translation without scale.
void bg_wat_view_hook() {
    bg_wat_work* w = bg_wat_work_of();
    if (!w) return;
    mtx_a_push();
    mtx_a_from_mtx(&camera_draw_work()[DRAW_WORK_VIEW]);
    mtx_a_rigid_invert();
    mtx inverse;
    mtx_a_to_mtx(&inverse);
    const mtx* sources[3] = {&w->layer1, &w->layer2, &w->rotation};
    mtx* targets[3] = {&w->view_layer1, &w->view_layer2, &w->view_rotation};
    for (s32 i = 0; i < 3; ++i) {
        mtx_a_from_mtx(&inverse);
        mtx_a_mul_left(sources[i]);
        mtx_a_to_mtx(targets[i]);
    }
    mtx_a_pop();
}

// Beyond 4 either way, x and y lose their whole part, which a texture repeating every unit does
// not show: clock 9720 gives 4.5 and so 0.5. z is left to grow.
vec3 bg_wat_surface_offset(f32 clock) {
    vec3 t = {clock / 2160.0f, clock / 2160.0f, clock / -5280.0f};
    if (t.x < -4.0f || t.x > 4.0f) t.x -= std::trunc(t.x);
    if (t.y < -4.0f || t.y > 4.0f) t.y -= std::trunc(t.y);
    return t;
}

void bg_wat_init() {
    bg_default_init();
    if (mode.players_in_play < 2) {
        bg_state.stage_mesh_hook = bg_wat_stage_hook;
        bg_state.object_mesh_hook = bg_wat_object_hook;
    }
    bg_state.light_mesh_hook = bg_wat_light_hook;
    bg_wat_work* w = bg_wat_work_of();
    bg_wat_bubble = nullptr;
    if (!w) return;
    if (!w->models_found) {
        bg_find_models_by_name(wat_models, bg_wat_model_cb);
        w->models_found = 1;
    }
    bg_wat_bubble = w->bubble.get();
    // Has to precede the object search, whose callback sets BG_OBJ_MESH_HOOK on objects it is
    // offered.
    bg_clear_object_flags();
    w->surface = nullptr;
    bg_world_find_objects(wat_objects, bg_wat_object_cb);
    bg_wat_caustics c;
    c.offset1 = {bg_world_rand() - 0.5f, bg_world_rand() - 0.5f, bg_world_rand() - 0.5f};
    c.velocity1 = wat_layer_velocity();
    c.offset2 = {bg_world_rand() - 0.5f, bg_world_rand() - 0.5f, bg_world_rand() - 0.5f};
    c.velocity2 = wat_layer_velocity();
    bg_wat_caustics_set(c);
    for (s16& p : w->phases)
        p = s16(game_rand() & 0x7fff);
    w->flicker_state = 1;
    w->flicker_countdown = 60;
    w->flicker_value = 0.5f;
    // Built here so that a draw before the first main step finds the matrices filled in.
    wat_matrices(*w, c);
    bg_state.draw_hook = bg_wat_view_hook;
}

void bg_wat_main() {
    if (bg_is_paused()) return;
    bg_default_main();
    bg_wat_work* w = bg_wat_work_of();
    if (!w) return;
    bg_wat_caustics c = bg_wat_caustics_get();
    c.offset1 = {c.offset1.x + c.velocity1.x, c.offset1.y + c.velocity1.y, c.offset1.z + c.velocity1.z};
    c.offset2 = {c.offset2.x + c.velocity2.x, c.offset2.y + c.velocity2.y, c.offset2.z + c.velocity2.z};
    bg_wat_caustics_set(c);
    // The unsigned sum wraps by itself: 32760 plus 32 is stored as -32744, which wat_wave reads
    // back as 32792.
    for (s32 i = 0; i < 6; ++i)
        w->phases[i] = s16(u16(w->phases[i]) + u16(wat_phase_steps[i]));
    // The countdown passes below 0 as a 16-bit counter wraps.
    if (w->flicker_countdown-- == 0) {
        w->flicker_state ^= 1;
        w->flicker_countdown = u16(s32(120.0f * bg_world_rand()));
    }
    // State 1 falls quickly toward 0.5 (from 1.0 to 0.85, then 0.745); state 0 climbs slowly
    // toward 1 (from 0.5 to 0.55, then 0.595).
    if (w->flicker_state == 1)
        w->flicker_value += 0.3f * (0.5f - w->flicker_value);
    else
        w->flicker_value += 0.1f * (1.0f - w->flicker_value);
    wat_matrices(*w, c);
}

void bg_wat_draw() {
    bg_wat_work* w = bg_wat_work_of();
    bg_object* s = w ? w->surface.get() : nullptr;
    if (s && s->model) {
        bg_world_object_matrix(&mtx_b, *s);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        mtx t;
        mtx_identity(&t);
        const vec3 o = bg_wat_surface_offset(bg_state.clock);
        t[3][0] = o.x;
        t[3][1] = o.y;
        t[3][2] = o.z;
        model_disp_set_tex_mtx(0, &t);
        model_disp_enable_tex_mtx(1);
        model_draw_culled(s->model.get());
        // Already drawn with the scroll matrix, so the default draw below must pass it over. A
        // surface without a model does not get here and keeps its flag.
        s->flags &= ~BG_OBJ_VISIBLE;
        model_disp_enable_tex_mtx(0);
    }
    bg_default_draw();
}
