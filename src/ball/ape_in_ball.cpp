// Stand-ins for the ball-ape code (see ape_in_ball.h).
#include "ball/ape_in_ball.h"

#include "ball/ball_record.h"

void ape_look_target_offer(s32 kind, const vec3* point, f32 strength) {
    for (ball& b : ball_pool) {
        if (b.status == BALL_FREE || b.look_score >= strength) continue;
        b.look_kind = kind;
        b.look_point = *point;
        b.look_score = strength;
    }
}

void ape_head_look_at(ape*, const vec3*) {}
void ape_in_ball_pose(ape*) {}
void ape_in_ball_place(ape*) {}
