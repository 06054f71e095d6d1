// Steps the resident effect kinds share: random numbers, the effect model
// set, matrices, the surface probe and the depth-sorted callbacks.
#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "effect/effect_calls.h"
#include "effect/effect_models.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "world/camera_record.h"
#include "world/view_frustum.h"
#include "world/world_record.h"

#include <cmath>

gma_model_set* efcmdl_gma;
gma_model_set* minigame_gma;
effect_call_hooks effect_calls;

// Divides by 2^31. An f32 cannot hold 2147483647, which rounds up to 2147483648, so that draw
// would give exactly 1.0, and callers that scale the result to an index must allow for it.
f32 effect_rand01() {
    return f32(game_rand()) / 2147483648.0f;
}

namespace {
// Returns null for a missing set, an index outside it or an entry without a model, so callers test
// only the result. The set keeps ownership of the model.
gcmf_model* model_in(const gma_model_set* set, s32 n) {
    if (!set || n < 0 || u32(n) >= set->count || !set->entries) return nullptr;
    return set->entries.get()[n].model.get();
}
} // namespace

gcmf_model* effect_set_model(s32 n) {
    return model_in(efcmdl_gma, n);
}

gcmf_model* effect_mode_model(s32 n) {
    return model_in(minigame_gma, n);
}

vec3 effect_gravity(s32 player) {
    // The mask keeps any player number, even a negative one, inside the array as long as
    // WORLD_COUNT is a power of two.
    return world_records[player & (WORLD_COUNT - 1)].gravity;
}

// Points are row vectors, so row 3 holds the translation: an identity matrix with row 3 = (5, 0,
// 0) takes (1, 2, 3) to (6, 2, 3).
vec3 effect_through(const mtx& m, const vec3& p) {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

vec3 effect_to_view(const vec3& p) {
    return effect_through(mtx_b, p);
}

// Leaves the result in mtx_a, which effect_load_matrix then sends to GX. The turns do not commute,
// so the order Y, X, Z is part of what the angles mean.
void effect_place(const vec3& pos, const s16 rot[3]) {
    mtx_a_from_mtx_b_translate_v(&pos);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_x(rot[0]);
    mtx_a_rotate_z(rot[2]);
}

void effect_load_matrix() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

bool effect_model_in_view(const gcmf_model* model, f32 scale) {
    const auto* centre = reinterpret_cast<const vec3*>(model->centre);
    const auto* box = reinterpret_cast<const view_box*>(model->box);
    return view_sphere_visible(centre, box, model->radius, scale) != 0;
}

// Without a hook the outputs stay untouched, so callers must initialise them, as
// effect_probe_surface does.
u32 effect_stage_probe(const vec3* point, stage_probe_result* out, vec3* motion) {
    return effect_calls.stage_probe ? effect_calls.stage_probe(point, out, motion) : 0;
}

void effect_lineup_matrix(mtx* out) {
    if (effect_calls.lineup_matrix)
        effect_calls.lineup_matrix(out);
    else
        mtx_identity(out);
}

s16 effect_angle_wrap(f32 v) {
    // Written as a negated comparison so that NaN also ends here. Past this test the value fits 32
    // bits, and the low 16 are kept: 40000 becomes -25536.
    if (!(std::fabs(v) < 2147483648.0f)) return 0;
    return s16(s32(s64(v)));
}

void effect_probe_surface(effect_entry* e, f32 reach, bool lineup) {
    e->state = 0;
    stage_probe_result r{};
    vec3 motion = {0, 0, 0};
    u32 hit = lineup ? (effect_calls.lineup_floor ? effect_calls.lineup_floor(&e->pos, &r, &motion) : 0)
                     : effect_stage_probe(&e->pos, &r, &motion);
    // Stored even on a miss. The position and normal below are written only on a hit, so readers
    // must look at state first.
    e->surf_vel = motion;
    // The bound is strict: at height 10 with reach 2, a surface at 8.5 counts and one at 8 does
    // not.
    if (!(hit & 1) || !(r.point.y > e->pos.y - reach)) return;
    e->state = 1;
    e->surf_pos = r.point;
    e->surf_normal = r.normal;
}

namespace {
// The head must stay the first member, because sorted_run casts the head's address back to the
// whole request.
struct effect_sorted_request {
    ot_request head;
    effect_entry* effect;
    void (*fn)(effect_entry*);
};

void sorted_run(ot_request* head) {
    auto* r = reinterpret_cast<effect_sorted_request*>(head);
    // This runs after queueing, so the serial is read again here and an effect whose serial has
    // turned negative is passed over.
    if (r->effect->serial >= 0) r->fn(r->effect);
}
} // namespace

void effect_queue_sorted(effect_entry* e, void (*fn)(effect_entry*)) {
    auto* r = reinterpret_cast<effect_sorted_request*>(ot_alloc(sizeof(effect_sorted_request)));
    if (!r) return;
    r->head.set_draw(sorted_run);
    r->effect = e;
    r->fn = fn;
    vec3 v = effect_to_view(e->pos);
    ot_insert(ot_key_of_vec(&v), &r->head);
}

const mtx& effect_previous_view() {
    // Static because the function returns a reference, which has to outlive the call.
    static mtx identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return camera_current ? camera_current->previous_view : identity;
}

effect_colour_scope::effect_colour_scope(f32 r, f32 g, f32 b) {
    for (s32 i = 0; i < 4; ++i)
        saved[i] = model_disp.colour[i];
    model_disp_set_color(r, g, b, saved[3]);
}

effect_colour_scope::~effect_colour_scope() {
    model_disp_set_color(saved[0], saved[1], saved[2], saved[3]);
}

effect_depth_scope::effect_depth_scope(u8 func) {
    model_disp_set_zmode(1, func, 0);
}

// Sets fixed values instead of saved ones, so an inner scope that ends also ends the outer scope's
// setting.
effect_depth_scope::~effect_depth_scope() {
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
}
