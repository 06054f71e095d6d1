// Jamabars: a bar that slides back and forth along its own z axis as the
// world tilts, and that a ball can shove.
#include "core/debug/debug_text.h"
#include "core/math/math_mtx.h"
#include "render/qeload_format.h"
#include "stage/coli_geom.h"
#include "stage/stcoli.h"
#include "stage/stobj_types.h"
#include "stage/world.h"

#include <cstdio>

// The slide runs from this value up to 0 on the bar's local z, so home is one end of the travel
// and not its middle.
constexpr f32 JAMABAR_TRAVEL = -2.5f;

void stobj_jamabar_init(stobj* obj) {
    gcmf_model* m = stobj_jamabar_model;
    obj->state = 0;
    obj->flags |= STOBJ_FLAG_COLLIDE | STOBJ_FLAG_LOOK;
    obj->model = m;
    // Without a model the bar's own box (1 x 1 x 3.5 on its floor) stands in.
    obj->radius = (m ? m->radius : 1.8874586f) * obj->scale.x;
    obj->centre_offset = m ? vec3{m->centre[0], m->centre[1], m->centre[2]} : vec3{0, 0.5f, 0};
    obj->position = obj->home;
    obj->look_point = {0, 0.5f, 1.75f};
    obj->look_strength = 1.0f;
}

// Each call multiplies onto the current matrix, so a vector is turned about x first, then y, then
// z.
static void rotation_apply(const stobj* obj) {
    mtx_a_rotate_z(obj->rot[2]);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
}

// Each tick pulls global gravity into the bar's own frame by inverting group x home x rotation,
// then lets only the z part drive the slide. The offset is kept in that local frame and is turned
// back for the position.
void stobj_jamabar_main(stobj* obj) {
    if (obj->group != 0 && coli_group_states)
        mtx_a_from_mtx(&coli_group_states[obj->group].current);
    else
        mtx_a_identity();
    mtx_a_translate_v(&obj->home);
    rotation_apply(obj);
    mtx_a_rigid_invert();
    vec3 g;
    mtx_a_tf_vec(&global_gravity, &g);
    // With g.z = -0.5 a bar at rest gains -0.008, damped to -0.00776, and moves that far this
    // tick. The damping also caps the speed, near 0.52 for g.z = 1.
    f32 accel = 0.016f * g.z;
    obj->offset_speed.z = (obj->offset_speed.z + accel) * 0.97f;
    obj->offset.z += obj->offset_speed.z;
    // The ends reflect the speed without loss. The sign test leaves alone a speed that already
    // leads back inside, which a plain negation would turn into the stop again.
    if (obj->offset.z < JAMABAR_TRAVEL) {
        obj->offset.z = JAMABAR_TRAVEL;
        if (obj->offset_speed.z < 0.0f) obj->offset_speed.z = -obj->offset_speed.z;
    } else if (obj->offset.z > 0.0f) {
        obj->offset.z = 0.0f;
        if (obj->offset_speed.z > 0.0f) obj->offset_speed.z = -obj->offset_speed.z;
    }
    // The group matrix is left out here because home and position are both in the group's frame.
    mtx_a_identity();
    rotation_apply(obj);
    vec3 d;
    mtx_a_tf_vec(&obj->offset, &d);
    obj->position = {obj->home.x + d.x, obj->home.y + d.y, obj->home.z + d.z};
    obj->velocity = {obj->position.x - obj->prev_position.x, obj->position.y - obj->prev_position.y,
                     obj->position.z - obj->prev_position.z};
}

void stobj_jamabar_collide(stobj* obj, ball_contact* rec) {
    coli_ball_jamabar(rec, &obj->position, obj->rot, &obj->offset, &obj->offset_speed);
}

void stobj_debug_offsets(stobj* obj) {
    static const char* const lines[6] = {"OFS: X,%7.3f\n",     "     Y,%7.3f\n",
                                         "     Z,%7.3f\n",     "OFS SPD: X,%7.3f\n",
                                         "         Y,%7.3f\n", "         Z,%7.3f\n"};
    // The order must match the labels in lines, since both are read with the same index.
    const f32 values[6] = {obj->offset.x,       obj->offset.y,       obj->offset.z,
                           obj->offset_speed.x, obj->offset_speed.y, obj->offset_speed.z};
    char text[32];
    for (s32 i = 0; i < 6; i++) {
        std::snprintf(text, sizeof text, lines[i], f64(values[i]));
        window_print(text);
    }
}
