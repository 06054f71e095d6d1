// Wormhole membranes: the skin across a wormhole's frame. It does not stop
// a ball; it gives a soft push away from itself on either side.
#include "stage/stage_coli_impl.h"
#include "stage/stcoli_format.h"
#include "stage/stobj_types.h"

#include <cmath>

using namespace coli_detail;

void stobj_wormhole_init(stobj* obj) {
    obj->flags |= STOBJ_FLAG_COLLIDE | STOBJ_FLAG_LOOK;
    obj->radius = 2.0f;
    if (const auto* w = static_cast<const stage_wormhole*>(obj->source)) {
        obj->position = v3(w->pos);
        for (s32 i = 0; i < 3; i++)
            obj->rot[i] = w->rot[i];
    }
    obj->look_point = {0, 4.0f, 0};
    obj->look_strength = 0.75f;
}

void stobj_wormhole_collide(stobj* obj, ball_contact* rec) {
    mtx m;
    frame_zyx(m, vec3{0, 0, 0}, obj->rot);
    vec3 n = from_local_dir(m, vec3{0, 0, -1.0f});
    f32 r = rec->radius;
    f32 d = vec3_dot(vec3_sub(rec->pos, obj->position), n);
    if (std::fabs(d) > r || r <= 0.0f) return;
    f32 k = d > 0.0f ? 0.006f * (1.0f - d / r) : -0.006f * (1.0f + d / r);
    rec->vel = vec3_add(rec->vel, vec3_scale(n, k));
}
