// The bubble world: a laundry whose washing flaps in a gusty wind, and a
// machine breathing soap bubbles that drift on the same wind, more of them
// as the floor's time runs out. In story scenes the hot spring joins them.
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"
#include "stage/info.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Lets one random wind field drive both the hanging cloth and the drifting bubbles. bg_bub2_init
// finds the objects, seeds the wind, empties the bubble slots and builds a joint chain for each
// piece of laundry. bg_bub2_main first advances the wind phases, then the bubbles, then the cloth,
// so both see the same wind in a frame. bg_bub2_level sets how many bubbles are born and how long
// they live. Drawing goes partly through the ordering table, so the requests carry what their
// callbacks need later. Many helpers use matrix A as working space and leave it changed.
static_assert(sizeof(bg_bub2_work) <= 6384);

// Two background types share this work structure, so both are accepted here.
bg_bub2_work* bg_bub2_work_of() {
    return (bg_type == 25 || bg_type == 36) && bg_state.work ? static_cast<bg_bub2_work*>(bg_state.work)
                                                            : nullptr;
}

namespace {

vec3 bub2_sub(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3 bub2_add(const vec3& a, const vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec3 bub2_mul(const vec3& a, f32 s) {
    return {a.x * s, a.y * s, a.z * s};
}
f32 bub2_len(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}
vec3 bub2_unit_or(const vec3& v, const vec3& keep) {
    const f32 l = bub2_len(v);
    return l > 0.0f ? bub2_mul(v, 1.0f / l) : keep;
}

// A float as the 16-bit angle its integer part wraps to.
u16 bub2_wrapped(f32 v) {
    // The negated test also catches NaN, and the limit keeps the value inside what a 64-bit
    // integer can hold. 65636.0 becomes 100, and -1.0 becomes 65535.
    if (!(std::fabs(v) < 9.0e18f)) return 0;
    return u16(s64(v) & 0xffff);
}

u8 bg_bub2_model_cb(s32 row, gma_entry* e) {
    bg_bub2_work* w = bg_bub2_work_of();
    if (w && row == 0 && e->model) w->bubble_model = e->model.get();
    return 1;
}

// `row` is the index in bub2_objects. Rows 3 to 6 are the laundry and land in the default case, so
// moving a row in the table changes what is stored here.
u8 bg_bub2_object_cb(s32 row, bg_object* o) {
    bg_bub2_work* w = bg_bub2_work_of();
    if (!w) return 1;
    switch (row) {
    case 0: w->machine = o; break;
    case 1: w->source = o; break;
    case 2: w->foam = o; break;
    case 7: w->spa = o; break;
    default:
        if (w->laundry_count < BUB2_LAUNDRY) w->laundry[w->laundry_count++].object = o;
        break;
    }
    return 1;
}

constexpr bg_name_row bub2_models[] = {{1, "BUB_BUBBLE"}, {0, nullptr}};
constexpr bg_name_row bub2_objects[] = {
    {1, "BUB_WASH"},       {1, "BUB_WASH_TS"},    {1, "BUB_AWAWA"},     {0, "BUB_WASH_T_SHIRT"},
    {0, "BUB_WASH_TOWEL"}, {0, "BUB_WASH_SKIRT"}, {0, "BUB_WASH_SHEET"}, {1, "BUB_SPA"},
    {0, nullptr}};

void bub2_spa_nothing(rend_efc_slot*) {}
// Static because the effect record set up in bg_bub2_init refers to it by address, and that
// address must outlive the call.
constexpr rend_efc_kind bub2_spa_kind = {bg_bub2_spa_init, bub2_spa_nothing, bg_bub2_spa_main, bg_bub2_spa_draw};

// Picks a fixed strength for each axis and random phases and speeds, which bg_bub2_main then
// advances. phase_matrix turns a position into three phase offsets, so places apart from each
// other feel the gusts at different moments.
void bg_bub2_wind_init(bg_bub2_wind& w) {
    for (u16& p : w.gust_phase)
        p = u16(bg_world_rand_angle());
    for (s16& s : w.gust_speed)
        s = s16(s32((bg_world_rand() + 0.25f) * 65536.0f / 120.0f));
    w.wind[0] = 2.0f * (bg_world_rand() - 0.5f);
    w.wind[1] = 0.5f * (bg_world_rand() - 0.5f);
    w.wind[2] = 2.0f * (bg_world_rand() - 0.5f);
    f32 s[3];
    for (f32& v : s)
        v = (bg_world_rand() + 0.1f) * 3276.8f;
    mtx_a_identity();
    mtx_a_scale(s[0], s[1], s[2]);
    mtx_a_rotate_y(bg_world_rand_angle());
    mtx_a_rotate_x(bg_world_rand_angle());
    mtx_a_rotate_z(bg_world_rand_angle());
    mtx_a_to_mtx(&w.phase_matrix);
    w.pulse_phase = u16(bg_world_rand_angle());
    w.pulse_speed = s16(s32((bg_world_rand() + 0.25f) * 65536.0f / 600.0f));
    for (f32& v : s)
        v = (bg_world_rand() + 0.1f) * 3276.8f;
    mtx_a_identity();
    mtx_a_scale(s[0], s[1], s[2]);
    mtx_a_rotate_y(bg_world_rand_angle());
    mtx_a_rotate_x(bg_world_rand_angle());
    mtx_a_tf_vec_xyz(&w.pulse_direction, 0.0f, 0.0f, 65536.0f);
}

// Builds the cloth chain from the model's rest matrices. An early return leaves the count at 0 and
// no allocation; such a piece is not simulated and is drawn in its rest pose.
void bg_bub2_cloth_init(bg_bub2_laundry& item) {
    item.joint_count = 0;
    item.joints = nullptr;
    const bg_object* o = item.object.get();
    gcmf_model* model = o ? o->model.get() : nullptr;
    const s32 n = model ? model->matrix_count : 0;
    if (n == 0) return;
    mtx** list = bg_skin_scratch_list(n);
    if (!list) {
        OSReport("bg_bubble: %d joints do not fit the scratch\n", n);
        return;
    }
    auto* joints = static_cast<bg_bub2_cloth_joint*>(heap_alloc_or_panic(
        bg_skin_heap(BackgroundHeap), u32(n) * sizeof(bg_bub2_cloth_joint), "bg_bubble.cpp", 0));
    std::memset(joints, 0, u32(n) * sizeof(bg_bub2_cloth_joint));
    item.joints = joints;
    item.joint_count = n;
    qedisp_copy_rest_matrices(model, list);
    for (s32 i = 0; i < n; ++i) {
        bg_bub2_cloth_joint& j = joints[i];
        const mtx& m = *list[i];
        j.position = {m[3][0], m[3][1], m[3][2]};
        mtx_copy(&m, &j.base_rotation);
        j.base_rotation[3][0] = j.base_rotation[3][1] = j.base_rotation[3][2] = 0.0f;
        // The rest frame of the panel: `side` lies across the cloth and `bend` faces out of it.
        // The update turns both as the cloth moves.
        j.side = {1.0f, 0.0f, 0.0f};
        j.bend = {0.0f, 0.0f, 1.0f};
        j.velocity.x = bg_world_rand() - 0.5f;
        j.velocity.y = bg_world_rand() - 0.5f;
        j.velocity.z = bg_world_rand() - 0.5f;
        j.drag = 0.02f * (1.0f + 0.5f * bg_world_rand());
    }
    // The last joint gets an eighth of the others' range, 0.0025 to 0.00375 instead of 0.02 to
    // 0.03, so the wind moves it more slowly along the axis where drag applies.
    joints[n - 1].drag /= 8.0f;
    s16 table[256];
    if (!qedisp_get_skin_table(model, table)) return;
    for (s32 k = 0; k < n; ++k) {
        if (table[k] < 0) continue;
        bg_bub2_cloth_joint& j = joints[k];
        bg_bub2_cloth_joint& parent = joints[table[k]];
        j.parent = &parent;
        // Where a joint has several children, the last one in table order is remembered; it is
        // used just to smooth `side`.
        parent.child = &j;
        const f32 d = bub2_len(bub2_sub(j.position, parent.position));
        // Distances of about 0.00000012 or less count as zero, and the update leaves joints with a
        // zero length where they are.
        j.rest_length = d > 1.0f / 8388608.0f ? d : 0.0f;
    }
}

// Holds what the delayed draw cannot read from global state by then: the light group and the
// object's matrix. `item` points into the work's own laundry array, so it stays put between
// queueing and drawing.
struct bub2_cloth_request {
    ot_request head;
    bg_bub2_laundry* item;
    s32 light_group;
    mtx matrix;
};

void bub2_cloth_draw_now(const bg_bub2_laundry& item, const mtx& matrix) {
    gcmf_model* model = item.object->model.get();
    // The bone matrices are made right before the draw, also on the delayed path, because the
    // scratch table they use is shared. This step overwrites matrix A, which is why the object
    // matrix comes in as an argument.
    bg_bub2_cloth_matrices(item);
    GXLoadPosMtxImm(&matrix, 0);
    GXLoadNrmMtxImm(&matrix, 0);
    model_draw(model);
}

void bg_bub2_cloth_draw_cb(ot_request* request) {
    auto* r = reinterpret_cast<bub2_cloth_request*>(request);
    light_group_load(r->light_group);
    bub2_cloth_draw_now(*r->item, r->matrix);
}

void bg_bub2_laundry_draw(bg_bub2_work& w, u32 mask) {
    light_group_load(bg_state.light_group_bg);
    for (s32 i = 0; i < w.laundry_count; ++i) {
        bg_bub2_laundry& item = w.laundry[i];
        const bg_object* o = item.object.get();
        gcmf_model* model = o ? o->model.get() : nullptr;
        if (!model || !(o->flags & mask)) continue;
        bg_skin_object_matrix(&bg_world_flat_view(), *o);
        const vec3 centre = bg_model_centre(model);
        if (!view_point_visible_b(&centre, model->radius * o->scale[0])) continue;
        mtx matrix;
        mtx_a_to_mtx(&matrix);
        // Models without a second layer can be drawn at once. The others go into the ordering
        // table at the depth of their centre, so that they blend in the right order.
        if (model->layer2_count == 0) {
            bub2_cloth_draw_now(item, matrix);
            continue;
        }
        ot_request* key = ot_key_of_point(&centre);
        auto* r = reinterpret_cast<bub2_cloth_request*>(ot_alloc(sizeof(bub2_cloth_request)));
        // With no room for a request, this piece is left out for the frame.
        if (!r) continue;
        r->head.set_draw(bg_bub2_cloth_draw_cb);
        r->item = &item;
        r->light_group = light_group_current();
        r->matrix = matrix;
        ot_insert(key, &r->head);
    }
}

struct bub2_bubbles_request {
    ot_request head;
    bg_bub2_work* work;
};

// The drawn bubble's layer inputs for its hook, from its placement in
// matrix A: its model space taken to the view's texture space (s to the
// right, t down, 0 to 1 across the view), flattened at the bubble's own
// depth, and 0.6 of its screen x, clamped to the view.
void bub2_layer_inputs(bg_bub2_work& w, const f32 proj[7]) {
    const f32 p1 = proj[1], p2 = proj[2], p3 = proj[3], p4 = proj[4];
    const f32 d = -mtx_a[3][2];
    mtx screen;
    mtx_identity(&screen);
    screen[0][0] = 0.5f * p1 / d;
    screen[1][1] = -0.5f * p3 / d;
    screen[2][2] = 0.0f;
    screen[3][0] = 0.5f - 0.5f * p2;
    screen[3][1] = 0.5f + 0.5f * p4;
    mtx_mul(&screen, &mtx_a, &w.bubble_layer);
    // With p1 = 2, p2 = 0, x = 5 and a depth of 10, the screen x is 1.0, the right edge, and the
    // shift is 0.6. The clamp stops the shift from growing for bubbles beyond the edge.
    w.bubble_shift = 0.6f * std::clamp(p1 * mtx_a[3][0] / d - p2, -1.0f, 1.0f);
}

void bg_bub2_bubbles_draw(ot_request* request) {
    bg_bub2_work* w = reinterpret_cast<bub2_bubbles_request*>(request)->work;
    gcmf_model* model = w->bubble_model.get();
    if (!model) return;
    const model_material_hook previous = model_disp_set_material_hook(bg_bub2_bubble_tex_hook);
    // Bubbles are tested against depth but do not write it, so they show through each other. Depth
    // writing is switched on again at the end.
    model_disp_set_zmode(1, 3, 0);
    // A bubble model with joints of its own is drawn in its bind pose.
    if (model->matrix_count) qedisp_copy_rest_matrices(model, nullptr);
    const mtx& view = bg_world_flat_view();
    f32 proj[7];
    GXGetProjectionv(proj);
    for (const bg_bub2_bubble& b : w->bubbles) {
        if (b.life == 0) continue;
        mtx_a_from_mtx(&view);
        mtx_a_translate(b.position.x, b.position.y, b.position.z);
        // Distance to the near side of the bubble, not to its centre. Passing the fade test means
        // the centre is at least 5 units away, so the division by depth in bub2_layer_inputs
        // cannot meet zero.
        const f32 d = -mtx_a[3][2] - b.grow * model->radius;
        const f32 fade = bg_bub2_bubble_fade(d);
        if (fade < 0.0f) continue;
        const vec3 origin = {0.0f, 0.0f, 0.0f};
        // The bubble may be stretched along either axis, so the larger of the two is used for the
        // bounding radius.
        if (!view_point_visible_b(&origin, model->radius * b.grow * std::max(b.squash, b.size))) continue;
        mtx_a_identity_rot();
        // Turning, scaling and turning back stretches the bubble along a tilted axis without
        // spinning the model itself.
        mtx_a_rotate_z(b.wobble_angle);
        mtx_a_scale(b.squash * b.grow, b.size * b.grow, b.grow);
        mtx_a_rotate_z(s16(-b.wobble_angle));
        bub2_layer_inputs(*w, proj);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        // Alpha is changed just for bubbles in the fade range and reset to 1 after each, so the
        // next one starts opaque.
        if (fade != 1.0f) model_disp_set_alpha(fade);
        model_draw(model);
        if (fade != 1.0f) model_disp_set_alpha(1.0f);
    }
    model_disp_set_zmode(1, 3, 1);
    model_disp_set_material_hook(previous);
}

} // namespace

// The wind at a point is a slow pulse times three gusts, one per axis. It overwrites matrix A, so
// callers must finish with their own matrix before calling it.
vec3 bg_bub2_wind_at(const bg_bub2_wind& w, const vec3& p) {
    // The 0.8 shifts the sine to between -0.2 and 1.8, so the wind mostly blows one way and now
    // and then turns back. Multiplied by a gust of the same range, the strength runs from -0.36 to
    // 3.24 times the axis value.
    const f32 a = ang_sin(u16(w.pulse_phase + bub2_wrapped(vec3_dot(p, w.pulse_direction)))) + 0.8f;
    mtx_a_from_mtx(&w.phase_matrix);
    vec3 q;
    mtx_a_tf_vec(&p, &q);
    const f32 qs[3] = {q.x, q.y, q.z};
    f32 g[3];
    for (s32 k = 0; k < 3; ++k)
        g[k] = w.wind[k] * (ang_sin(u16(w.gust_phase[k] + bub2_wrapped(qs[k]))) + 0.8f);
    return {a * g[0], a * g[1], a * g[2]};
}

// A measure of how busy the machine is. With a time limit it runs from 0 at the start to 1 when
// the timer reaches zero.
f32 bg_bub2_level() {
    if (bg_story_scene()) return bg_scene_status_progress_hook();
    const s32 kind = mode.game_kind;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 14) {
        // A floor without a time limit has used none of it.
        if (info.time_limit == 0) return 0.0f;
        // With 900 of 3600 left the level is 0.75. The check above also avoids dividing by zero.
        return 1.0f - f32(info.timer) / f32(info.time_limit);
    }
    f32 s, c;
    ang_sin_cos(s16(bub2_wrapped(bg_state.clock * 65536.0f / 900.0f)), &s, &c);
    // Without a floor timer the level swings slowly over 900 clock units, from 0.65 at clock 0 to
    // 1.55 at clock 450, and so goes above 1.
    return 1.1f - 0.45f * c;
}

// Takes the distance to the bubble's near side. Below 5 the result is -1, which tells the caller
// to skip it; from 5 to 15 it fades in, 10 giving 0.5. The negated comparison sends NaN to the
// skip as well.
f32 bg_bub2_bubble_fade(f32 d) {
    if (!(d >= 5.0f)) return -1.0f;
    return d < 15.0f ? (d - 5.0f) / 10.0f : 1.0f;
}

void bg_bub2_bubble_tex_hook(void* record) {
    auto* r = static_cast<bg_material_record*>(record);
    if (!r) return;
    // The second texture of the bubble through the drawn bubble's screen
    // projection, from the vertex positions.
    mtx layer;
    mtx_identity(&layer);
    const texture_object* map = nullptr;
    if (const bg_bub2_work* w = bg_bub2_work_of()) {
        // The hook runs in the middle of a model draw, so matrix A is saved and put back around
        // this work.
        mtx_a_push();
        mtx_a_from_translate(w->bubble_shift, 0.0f, 0.0f);
        mtx_a_mul_right(&w->bubble_layer);
        mtx_a_to_mtx(&layer);
        mtx_a_pop();
        const gcmf_model* m = w->bubble_model.get();
        // The second texture is used just when the model has at least two; otherwise the layer is
        // added with a null map.
        if (m && m->texture_count >= 2) map = &m->texobjs.get()[1];
    }
    bg_material_layer(*r, map, layer, BG_LAYER_FROM_POSITION);
}

// Fills empty slots near the source object and moves the living bubbles. If the source is missing
// or outside the current view mask it returns at once, so bubbles already in the air stand still
// too.
void bg_bub2_bubbles_main(u32 mask) {
    bg_bub2_work* w = bg_bub2_work_of();
    if (!w) return;
    const f32 f = bg_bub2_level();
    // Sets how many slots may be refilled. Level 0 gives 48, so the last 47 slots are used; level
    // 1 gives 112 and 111 slots. When the level drops, bubbles in the other slots live out their
    // time and are not replaced.
    const s32 limit = s32(64.0f * f) + 48;
    // Shortens lives near level 0 without a jump: 1 second at level 0.1, and 2 seconds from 0.2
    // upwards. A random part of up to 3 seconds is added at birth.
    const f32 base_life = f < 0.2f ? 10.0f * f : 2.0f;
    const bg_object* src = w->source.get();
    gcmf_model* model = src ? src->model.get() : nullptr;
    if (!src || !model || !(src->flags & mask)) return;
    const f32 sx = src->scale[0];
    const f32 big_r = model->radius * sx;
    bg_skin_object_matrix(nullptr, *src);
    // Both vectors are worked out before the loop, since the wind call inside it replaces matrix
    // A.
    vec3 e, u;
    mtx_a_tf_vec_xyz(&e, model->centre[0], model->centre[1] + big_r / 2.0f, model->centre[2]);
    mtx_a_tf_vec_xyz(&u, 0.0f, model->radius * (f + 1.0f) * 0.025f, 0.0f);
    const f32 k = 0.5f * f + 0.45f;
    for (s32 i = 0; i < BUB2_BUBBLES; ++i) {
        bg_bub2_bubble& b = w->bubbles[i];
        const s32 index = BUB2_BUBBLES - i;
        if (b.life == 0 && index < limit) {
            b.position.x = e.x + big_r * (bg_world_rand() - 0.5f);
            b.position.y = e.y + big_r * (bg_world_rand() - 0.5f);
            b.position.z = e.z + big_r * (bg_world_rand() - 0.5f);
            b.velocity.x = u.x + big_r * (bg_world_rand() - 0.5f) * 0.08f;
            b.velocity.y = u.y + big_r * (bg_world_rand() - 0.5f) * 0.03f;
            b.velocity.z = u.z + big_r * (bg_world_rand() - 0.5f) * 0.08f;
            b.grow = 0.0f;
            b.target = sx * (k * bg_world_rand() + 0.05f) * 0.8f;
            b.size = b.target * (0.95f + 0.1f * bg_world_rand());
            b.size_speed = b.target * (bg_world_rand() - 0.5f) * 0.15f;
            b.drag = (b.target * bg_world_rand() + 1.0f) * 0.014f;
            b.wobble_angle = s16(s32((bg_world_rand() - 0.5f) * 16384.0f));
            b.wobble_speed = 0;
            b.life = s32((3.0f * bg_world_rand() + base_life) * 60.0f);
        }
        // Also catches a bubble just born with a life of 0, which is possible at level 0; its slot
        // is tried again next frame.
        if (b.life <= 0) continue;
        const vec3 wind = bg_bub2_wind_at(w->wind, b.position);
        b.velocity.y += 0.01f;
        // The velocity closes a share `drag` of its gap to the wind, after a small constant lift.
        // In still air with a drag of 0.014 the rise levels off near 0.7 per frame; larger bubbles
        // draw a higher drag and rise more slowly.
        b.velocity = bub2_add(b.velocity, bub2_mul(bub2_sub(wind, b.velocity), b.drag));
        b.position = bub2_add(b.position, b.velocity);
        b.grow += 0.05f * (1.0f - b.grow);
        // A weak spring with little damping, so a new bubble quivers about its target size and
        // slowly settles.
        b.size_speed = (b.size_speed + 0.04f * (b.target - b.size)) * 0.99f;
        b.size += b.size_speed;
        // Keeps the product of the two axes constant, as if the volume were kept: a target of 0.2
        // with a size of 0.25 gives a squash of 0.16. At a size of exactly zero the old value
        // stays.
        if (b.size != 0.0f) b.squash = b.target * b.target / b.size;
        // Pushes the stretch axis towards half a turn, where the sine changes sign, and it swings
        // around there. Half a turn gives the same shape as none, and the 0.97 below slowly calms
        // the swing.
        b.wobble_speed = s16(b.wobble_speed + s32(128.0f * ang_sin(u16(b.wobble_angle))));
        b.wobble_speed = s16(s32(0.97f * f32(b.wobble_speed)));
        b.wobble_angle = s16(b.wobble_angle + b.wobble_speed);
        b.life -= 1;
    }
}

// Moves one piece of laundry by a frame, in the object's own space. Joints are handled in array
// order, and a joint writes to its parent's velocity as well as its own.
void bg_bub2_cloth_main(bg_bub2_laundry& item) {
    bg_bub2_work* w = bg_bub2_work_of();
    const bg_object* o = item.object.get();
    if (!w || !o || item.joint_count <= 0) return;
    const vec3 at = {o->pos[0], o->pos[1], o->pos[2]};
    // Sampled once, at the object's position, so the whole piece feels one wind. The call has to
    // come before the object's turn is put into matrix A.
    vec3 world_wind = bub2_mul(bg_bub2_wind_at(w->wind, at), 1.5f);
    // Into the object's frame: its turn, transposed.
    mtx_a_identity();
    mtx_a_rotate_z(o->rot[2]);
    mtx_a_rotate_y(o->rot[1]);
    mtx_a_rotate_x(o->rot[0]);
    vec3 wind;
    mtx_a_rigid_inv_tf_vec(&world_wind, &wind);
    bg_bub2_cloth_joint* joints = item.joints.get();
    for (s32 i = 0; i < item.joint_count; ++i) {
        bg_bub2_cloth_joint& j = joints[i];
        bg_bub2_cloth_joint* parent = j.parent.get();
        // Joints without a parent or without length are the fixed points: their velocity may be
        // changed by a child, but their position is not.
        if (!parent || !(j.rest_length > 0.0f)) continue;
        j.velocity.y -= 0.032f;
        vec3 d = bub2_unit_or(bub2_sub(j.position, parent->position), {0.0f, -1.0f, 0.0f});
        // Stiffness against the parent's panel. If the parent's bend is (0, 0, 1) and the link
        // leans out with z = 0.5, the first term gives -0.015 in z and pulls it back. The sideways
        // term is six times weaker, and the parent receives the opposite push.
        const vec3 impulse = bub2_sub(bub2_mul(parent->bend, -0.03f * vec3_dot(parent->bend, d)),
                                 bub2_mul(parent->side, 0.005f * vec3_dot(parent->side, d)));
        j.velocity = bub2_add(j.velocity, impulse);
        parent->velocity = bub2_sub(parent->velocity, impulse);
        const s16 pitch = ang_atan2(j.side.y, std::sqrt(j.side.x * j.side.x + j.side.z * j.side.z));
        const s16 yaw = ang_atan2(-j.side.x, -j.side.z);
        mtx_a_from_rot_y(yaw);
        mtx_a_rotate_x(pitch);
        vec3 v, wv;
        mtx_a_tf_vec(&j.velocity, &v);
        mtx_a_tf_vec(&wind, &wv);
        // In the turned axes the wind acts mainly along z, where the joint's own drag applies; x
        // and y follow it by half a percent per frame. Matrix A must keep this rotation until the
        // inverse below brings the velocity back.
        v.x += 0.005f * (wv.x - v.x);
        v.y += 0.005f * (wv.y - v.y);
        v.z += j.drag * (wv.z - v.z);
        mtx_a_rigid_inv_tf_vec(&v, &j.velocity);
        j.position = bub2_add(j.position, j.velocity);
        d = bub2_unit_or(bub2_sub(j.position, parent->position), d);
        // Puts the joint back at its rest length from the parent. The same displacement is added
        // to the velocity, so the next frame does not simply stretch the link again.
        const vec3 corrected = bub2_add(parent->position, bub2_mul(d, j.rest_length));
        j.velocity = bub2_add(j.velocity, bub2_sub(corrected, j.position));
        j.position = corrected;
        // Speed along the link is taken out after the correction, which leaves the joint with a
        // purely swinging motion.
        const f32 along = vec3_dot(d, j.velocity);
        j.velocity = bub2_sub(j.velocity, bub2_mul(d, along));
        parent->velocity = bub2_sub(parent->velocity, bub2_mul(d, along));
        // The cloth's facing tilts with the joint's z speed, which gives the flapping look.
        j.bend = bub2_unit_or({-0.5f * j.velocity.z, 0.0f, 1.0f}, j.bend);
        // For cloth hanging straight down, bend (0, 0, 1) and link (0, -1, 0) give (1, 0, 0), the
        // rest side. If the two are parallel the product is zero and the old side is kept.
        vec3 s = bub2_unit_or(vec3_cross(j.bend, d), j.side);
        s = bub2_add(s, bub2_mul(parent->side, 0.05f));
        if (const bg_bub2_cloth_joint* c = j.child.get()) s = bub2_add(s, bub2_mul(c->side, 0.05f));
        s = bub2_unit_or(s, j.side);
        // Closes 40 percent of the gap and does not restore unit length, so bg_bub2_cloth_matrices
        // normalises the side before using it.
        j.side = bub2_add(j.side, bub2_mul(bub2_sub(s, j.side), 0.4f));
    }
}

// Turns the joints into bone matrices for the model. It expects the object to have a model, which
// the laundry draw has checked, and it falls back to the rest pose when there are no joints or no
// scratch space.
void bg_bub2_cloth_matrices(const bg_bub2_laundry& item) {
    gcmf_model* model = item.object->model.get();
    const s32 n = item.joint_count;
    mtx* table = n > 0 ? bg_skin_scratch_table(n) : nullptr;
    if (!table) {
        qedisp_copy_rest_matrices(model, nullptr);
        return;
    }
    const bg_bub2_cloth_joint* joints = item.joints.get();
    const vec3 x = {1.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < n; ++i) {
        const bg_bub2_cloth_joint& j = joints[i];
        const vec3 side = bub2_unit_or(j.side, x);
        quat q;
        // The rotation taking the x axis to the joint's side, applied on top of its rest rotation,
        // twists the panel. The position then comes from the simulation.
        quat_from_two_dirs(&q, &x, &side);
        mtx_a_from_quat(&q);
        mtx_a_mul_right(&j.base_rotation);
        mtx_a_to_mtx(&table[i]);
        table[i][3][0] = j.position.x;
        table[i][3][1] = j.position.y;
        table[i][3][2] = j.position.z;
    }
    qedisp_set_mesh_matrices(model, table);
}

void bg_bub2_init() {
    bg_default_init();
    bg_bub2_work* w = bg_bub2_work_of();
    if (!w) return;
    // The bubble model is looked up once; the objects are searched again on every init.
    if (!w->models_found) {
        bg_find_models_by_name(bub2_models, bg_bub2_model_cb);
        w->models_found = 1;
    }
    w->machine = w->source = w->foam = w->spa = nullptr;
    w->laundry_count = 0;
    bg_world_find_objects(bub2_objects, bg_bub2_object_cb);
    if (bg_story_scene()) {
        rend_efc_slot record = {};
        record.view_mask = 0xffff;
        record.kind_row = &bub2_spa_kind;
        rend_efc_set(0, 0, &record);
    }
    bg_bub2_wind_init(w->wind);
    // A life of 0 marks an empty slot, so clearing the array empties the air.
    std::memset(w->bubbles, 0, sizeof w->bubbles);
    for (s32 i = 0; i < w->laundry_count; ++i)
        bg_bub2_cloth_init(w->laundry[i]);
}

void bg_bub2_main() {
    const u32 mask = bg_view_mask();
    bg_default_main();
    bg_bub2_work* w = bg_bub2_work_of();
    if (bg_is_paused() || !w) return;
    // The 16-bit phases wrap by themselves. They move on before the bubbles and the cloth ask for
    // the wind.
    w->wind.pulse_phase = u16(w->wind.pulse_phase + w->wind.pulse_speed);
    for (s32 k = 0; k < 3; ++k)
        w->wind.gust_phase[k] = u16(w->wind.gust_phase[k] + w->wind.gust_speed[k]);
    bg_bub2_bubbles_main(mask);
    for (s32 i = 0; i < w->laundry_count; ++i)
        bg_bub2_cloth_main(w->laundry[i]);
}

void bg_bub2_draw() {
    const u32 mask = bg_view_mask();
    bg_bub2_work* w = bg_bub2_work_of();
    if (w) {
        const bg_object* machine = w->machine.get();
        // Passes with either of these two flags set get no bubbles, and neither does a view in
        // which the machine is masked out.
        if (machine && (machine->flags & mask) && !(draw_pass_flags & (0x04 | 0x80))) {
            ot_request* key = ot_set_key(0);
            if (auto* r = reinterpret_cast<bub2_bubbles_request*>(ot_alloc(sizeof(bub2_bubbles_request)))) {
                r->head.set_draw(bg_bub2_bubbles_draw);
                r->work = w;
                ot_insert(key, &r->head);
            }
        }
        bg_bub2_laundry_draw(*w, mask);
    }
    bg_default_draw();
}

void bg_bub2_exit() {
    if (bg_bub2_work* w = bg_bub2_work_of()) {
        for (s32 i = 0; i < w->laundry_count; ++i) {
            bg_bub2_laundry& item = w->laundry[i];
            // The joint arrays came from this same heap in bg_bub2_cloth_init. Clearing the
            // pointer and count keeps a second exit from freeing them again.
            if (item.joints) OSFreeToHeap(bg_skin_heap(BackgroundHeap), item.joints.get());
            item.joints = nullptr;
            item.joint_count = 0;
        }
    }
    // Done whether or not init placed the story effect in this slot.
    rend_efc_clear(0);
}
