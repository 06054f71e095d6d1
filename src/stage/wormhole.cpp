// Wormholes: the warp from an entry to its partner.
#include "stage/wormhole.h"

#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/os/os.h"
#include "stage/stage_coli_impl.h"
#include "stage/stcoli.h"
#include "stage/stobj.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <initializer_list>

using namespace coli_detail;

u32 wormhole_warp_flags;
void (*wormhole_replay_mark_hook)(s32 player);

namespace {

mtx identity() {
    mtx m;
    mtx_identity(&m);
    return m;
}

const mtx& group_current(s32 g, const mtx& id) {
    return g > 0 && coli_group_states ? coli_group_states[g].current : id;
}
const mtx& group_previous(s32 g, const mtx& id) {
    return g > 0 && coli_group_states ? coli_group_states[g].previous : id;
}

// Group matrix x translate(entry) x rotate z, y, x x translate(0, 2.2, 0).
void entry_frame(const mtx& group, const stage_wormhole* w, mtx* out) {
    mtx_a_from_mtx(&group);
    mtx_a_translate(w->pos[0], w->pos[1], w->pos[2]);
    mtx_a_rotate_z(w->rot[2]);
    mtx_a_rotate_y(w->rot[1]);
    mtx_a_rotate_x(w->rot[0]);
    mtx_a_translate(0.0f, 2.2f, 0.0f);
    mtx_a_to_mtx(out);
}

// How far a point riding group g moved over the tick.
vec3 group_motion(s32 g, const vec3& p) {
    mtx id = identity();
    vec3 local = to_local(group_current(g, id), p);
    return vec3_sub(p, from_local(group_previous(g, id), local));
}

s32 group_index(const coli_group_state* s) {
    return s && coli_group_states ? s32(s - coli_group_states) : 0;
}

} // namespace

s32 wormhole_group_of(const stagedef* def, const stage_wormhole* w) {
    if (!def || !w) return -1;
    const coli_header* groups = def->groups.get();
    for (u32 g = 0; g < def->group_count; g++) {
        const stage_list<stage_wormhole>& list = groups[g].wormholes;
        const stage_wormhole* first = list.items.get();
        if (list.count && w >= first && w < first + list.count) return s32(g);
    }
    return -1;
}

void wormhole_partners_check(const stagedef* def, const char* file) {
    if (!def) return;
    const stage_wormhole* all = def->wormholes.items.get();
    for (u32 i = 0; i < def->wormholes.count; i++) {
        if (wormhole_group_of(def, all[i].partner.get()) < 0)
            OSPanicReason("wormhole", __LINE__,
                          "%s: wormhole %u's partner lies in no collision group", file, i);
    }
}

bool wormhole_transform(s32 w, wormhole_xform* out) {
    if (!stage_def || w < 0 || u32(w) >= stage_def->wormholes.count) return false;
    const stage_wormhole* e = &stage_def->wormholes.items.get()[w];
    const stage_wormhole* p = e->partner.get();
    s32 ge = wormhole_group_of(stage_def, e);
    s32 gp = wormhole_group_of(stage_def, p);
    if (ge < 0 || gp < 0) return false;
    mtx id = identity();
    mtx fe, fp;
    entry_frame(group_current(ge, id), e, &fe);
    entry_frame(group_current(gp, id), p, &fp);
    // The entry is looked through along its -z, the partner left through
    // its back: the partner's frame turned half round about its up axis.
    mtx_a_from_mtx(&fe);
    mtx_a_rigid_invert();
    mtx inv_e;
    mtx_a_to_mtx(&inv_e);
    mtx_a_from_mtx(&fp);
    mtx_a_rotate_y(s16(0x8000));
    mtx_a_mul_right(&inv_e);
    mtx_a_to_mtx(&out->x);
    out->entry = e;
    out->partner = p;
    out->entry_group = coli_group_states ? &coli_group_states[ge] : nullptr;
    out->partner_group = coli_group_states ? &coli_group_states[gp] : nullptr;
    return true;
}

void wormhole_carry_point(vec3* point, vec3* velocity, const wormhole_xform* xf) {
    // Relative to the entry's moving parts in, relative to the partner's out.
    vec3 rel = vec3_sub(*velocity, group_motion(group_index(xf->entry_group), *point));
    vec3 p = from_local(xf->x, *point);
    vec3 v = from_local_dir(xf->x, rel);
    *point = p;
    *velocity = vec3_add(v, group_motion(group_index(xf->partner_group), p));
}

void wormhole_angles_yxz(const mtx* m, s16 out[3]) {
    // The image of z is Ry Rx z = (cos p sin y, -sin p, cos p cos y).
    vec3 z = from_local_dir(*m, vec3{0, 0, 1.0f});
    f32 pz = z.y < -1.0f ? -1.0f : z.y > 1.0f ? 1.0f : z.y;
    s16 pitch = s16(-ang_asin(pz));
    s16 yaw = ang_atan2(z.x, z.z);
    // What is left after undoing yaw and pitch turns x by the roll.
    mtx_a_from_rot_x(s16(-pitch));
    mtx_a_rotate_y(s16(-yaw));
    mtx_a_mul_right(m);
    vec3 x;
    mtx_a_tf_vec_xyz(&x, 1.0f, 0.0f, 0.0f);
    out[0] = pitch;
    out[1] = yaw;
    out[2] = ang_atan2(x.y, x.x);
}

void wormhole_warp_ball(s32 player, s32 w) {
    if (player < 0 || player >= BALL_SLOTS) return;
    wormhole_xform xf;
    if (!wormhole_transform(w, &xf)) return;
    wormhole_warp_flags |= 1;
    ball* b = &ball_pool[player];
    vec3 p = b->position;
    wormhole_carry_point(&p, &b->velocity, &xf);
    mtx m;
    mtx_mul(&xf.x, &b->model, &m);
    b->model = m;
    mtx_mul(&xf.x, &b->previous_model, &m);
    b->previous_model = m;
    b->position = {b->model[3][0], b->model[3][1], b->model[3][2]};
    b->previous_position = {b->previous_model[3][0], b->previous_model[3][1],
                            b->previous_model[3][2]};
    wormhole_angles_yxz(&b->model, b->rotation);
    quat q;
    mtx_a_rot_from_mtx(&xf.x);
    quat_from_mtx_a(&q);
    quat r = b->roll;
    quat_mul(&b->roll, &q, &r);
    b->surface_direction = from_local_dir(xf.x, b->surface_direction);
    if (wormhole_replay_mark_hook) wormhole_replay_mark_hook(player);

    if (player < CAMERA_COUNT) {
        camera* c = &camera_pool[player];
        // A view that saw a point before the warp sees its image after it.
        mtx_a_from_mtx(&xf.x);
        mtx_a_rigid_invert();
        mtx back;
        mtx_a_to_mtx(&back);
        for (mtx* v : {&c->view, &c->previous_view, &c->flat_view, &c->previous_flat_view}) {
            mtx_mul(v, &back, &m);
            *v = m;
        }
        wormhole_carry_point(&c->eye, &c->eye_velocity, &xf);
        wormhole_carry_point(&c->look, &c->look_velocity, &xf);
        mtx_a_from_mtx(&xf.x);
        mtx_a_rotate_y(c->yaw);
        mtx_a_rotate_x(c->pitch);
        mtx_a_rotate_z(c->roll);
        mtx_a_to_mtx(&m);
        s16 a[3];
        wormhole_angles_yxz(&m, a);
        c->pitch = a[0];
        c->yaw = a[1];
        c->roll = a[2];
        c->flags |= 0x100;
    }
    stobj_sound(791);
}
