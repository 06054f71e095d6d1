// The default per-tick controller of an ape: its reaction, the ball-ape
// pose work, the update, the placement and the head turn.
#include "ball/ape.h"

#include "ball/ape_in_ball.h"
#include "core/debug/debug_mode.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"

void ape_control_default(ape* a, s32) {
    if ((debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) || !a || stage_loaded_id < 0) return;
    a->flags &= ~(APE_FLAG_STILL | APE_FLAG_FALLING | APE_FLAG_BALL_STATE);
    ape_rc_exec(a);
    ape_in_ball_pose(a);
    ape_update(a);
    if (!(a->flags & APE_FLAG_NO_PLACE)) ape_in_ball_place(a);
    s32 p = a->player >= 0 && a->player < BALL_SLOTS ? a->player : 0;
    ball& b = ball_pool[p];
    ape_head_look_at(a, &b.look_point);
    b.look_kind = 0;
    b.look_score = 0.0f;
}
