// Pushable blocks: a block on a spring to its home that a ball shoves along
// the block's own z axis. The first block shoved more than 1.0 from home is
// the chosen one (the name-entry screen reads it): it lights up and throws
// the ball back.
#include "render/qeload_format.h"
#include "stage/coli_geom.h"
#include "stage/stobj_frames.h"
#include "stage/stobj_types.h"

#include <algorithm>

using namespace stobj_frames;

stobj* stobj_chosen_block;

namespace {

stobj_block_colour* colour_of(const stobj* obj) {
    return static_cast<stobj_block_colour*>(const_cast<void*>(obj->source));
}

void block_frame(const stobj* obj) {
    mtx_a_from_translate_v(&obj->centre);
    mtx_a_rotate_y(obj->rot[1]);
    mtx_a_rotate_x(obj->rot[0]);
}

} // namespace

void stobj_block_init(stobj* obj) {
    obj->state = 0;
    obj->flags |= STOBJ_FLAG_COLLIDE | STOBJ_FLAG_ROT_YXZ;
    obj->radius = 0.75f * (obj->model ? obj->model->radius : 1.0f);
    obj->centre_offset = obj->model ? v3(obj->model->centre) : vec3{0, 0, 0};
    obj->home = obj->position;
}

void stobj_block_main(stobj* obj) {
    if (obj->state == 1) {
        obj->state = 2;
        obj->timer = 8;
    }
    if (obj->state == 2) {
        obj->timer--;
        if (obj->timer < 0) obj->flags |= STOBJ_FLAG_COLLIDE;
    }
    obj->velocity = vec3_add(obj->velocity, vec3_scale(vec3_sub(obj->home, obj->position), 0.1f));
    obj->velocity = vec3_scale(obj->velocity, 0.9f);
    obj->position = vec3_add(obj->position, obj->velocity);
}

void stobj_block_collide(stobj* obj, ball_contact* rec) {
    block_frame(obj);
    ball_contact local = *rec;
    coli_rec_to_local(rec, &local);
    f32 face = 0.7f + rec->radius;
    if (local.pos.z <= face) {
        f32 push = local.pos.z - face;
        local.vel.z -= 0.05f * push;
        vec3 along;
        mtx_a_tf_vec_xyz(&along, 0, 0, push);
        obj->position = vec3_add(obj->position, along);
        obj->velocity = vec3_sub(obj->position, obj->prev_position);
    }
    if (!stobj_chosen_block && length(vec3_sub(obj->position, obj->home)) > 1.0f) {
        stobj_chosen_block = obj;
        if (stobj_block_colour* c = colour_of(obj)) {
            c->r += 1.0f;
            c->g += 1.0f;
            c->b += 1.0f;
        }
        obj->state = 1;
        obj->flags &= ~STOBJ_FLAG_COLLIDE;
        local.vel.z = std::max(local.vel.z, 0.25f);
        local.vel.y += 0.125f;
        stobj_sound(51);
    }
    block_frame(obj);
    coli_rec_to_world(&local, rec);
}
