// A ball's contact record for one step against the stage: taken from the
// ball record, and written back after the query.
#include "core/os/frame_clock.h"
#include "stage/stage_coli.h"
#include "world/ball_record.h"

void ball_contact_init(ball* b, ball_contact* c) {
    *c = {};
    c->pos = b->position;
    c->prev_pos = b->previous_position;
    c->vel = b->velocity;
    c->radius = b->radius;
    c->gravity = b->gravity;
    c->restitution = b->restitution;
    c->impact_speed = 0.0f;
    c->impact_group = 0;
    c->frame_group = 0;
    c->friction = tick_rate != 60 ? 0.011987967f : 0.01f;
}

void ball_contact_apply(ball* b, const ball_contact* c) {
    if (c->flags & COLI_HIT) b->flags |= BALL_FLAG_TOUCHING;
    b->position = c->pos;
    b->velocity = c->vel;
}
