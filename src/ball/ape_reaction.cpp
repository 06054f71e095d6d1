// Reaction states: the small state machine of every ape that picks its body
// motions for what happens to it (rolling, standing still, landing, goal,
// losing, the line-up, spectating). A state only requests motions, sets
// flags, offers look targets, plays voices and changes the state.
#include "ball/ape.h"

#include "ball/ape_in_ball.h"
#include "ball/commend.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "stage/stage_probe.h"
#include "world/ball_record.h"

#include <cmath>

// Runs an ape's current reaction state: ape_rc_exec picks the handler by a->rc.state, and the
// handler works through a->rc.step. Step 0 usually waits for ape_motion_done and issues a motion;
// later steps go on when ape_motion_flag8 is true. ape_rc_set_param changes the state and puts the
// step back to 0. RC_MOVE and RC_SUSPEND hand over to each other by the ball's bottom_offset, a
// landing sends both to RC_MOTION, and that leads back to RC_MOVE. The requests left in the ape
// are applied by ape_update.
const char* const ape_rc_names[RC_COUNT] = {"RC_MOTION",   "RC_MOVE",    "RC_LOSE",
                                            "RC_GOAL",     "RC_SUSPEND", "RC_GAMESTART",
                                            "RC_CONTINUE", "RC_COMMEND", "RC_GUEST"};

const s8 ape_rc_guest_table[2][8][9] = {{{17, 3, 0, 17, 3, 1, 17, 3, 2},
                                         {17, 4, 0, 17, 4, 1, 17, 4, 2},
                                         {17, 5, 0, 17, 5, 0, 17, 5, 1}},
                                        {{21, 11, 0, 21, 11, 0, 21, 12, 0},
                                         {21, 11, 1, 21, 11, 1, 21, 12, 1},
                                         {21, 11, 2, 21, 11, 2, 21, 12, 2},
                                         {21, 11, 3, 21, 11, 3, 21, 12, 5},
                                         {21, 11, 4, 21, 11, 4, 21, 12, 5},
                                         {21, 11, 5, 21, 11, 5, 21, 12, 3},
                                         {21, 11, 6, 21, 11, 6, 21, 12, 6},
                                         {21, 11, 7, 21, 11, 7, 21, 12, 4}}};

void (*ape_effect_hook)(s32 kind, s32 serial, s32 slot);

namespace {

// The order counts: the index of the first probe that finds a drop picks the node group in
// ape_rc_move. For an ape facing -z they lie in front, behind, left and right.
constexpr vec3 edge_probes[4] = {{0, 0, -0.3f}, {0, 0, 0.25f}, {-0.2f, 0, -0.1f}, {0.2f, 0, -0.1f}};
constexpr s32 goal_nodes[5][2] = {{8, 9}, {6, 7}, {4, 5}, {2, 3}, {0, 1}};

// Factor from units per tick to km/h, taking a unit as a metre. At 60 ticks a second it is 216, so
// 35 km/h is about 0.162 units per tick.
f32 kmh() {
    return 3.6f * tick_rate_f;
}

f32 length(const vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

ball* ball_of(const ape* a) {
    s32 p = a->player;
    return p >= 0 && p < BALL_SLOTS ? &ball_pool[p] : &ball_pool[0];
}

void voice(u32 label, s32 variant, s32 player) {
    if (ape_voice_hook) ape_voice_hook(label, variant, player);
}

// The landing test that ends RC_SUSPEND and RC_MOVE.
void landing(ape* a) {
    const ball* b = ball_of(a);
    f32 v = b->impact_speed;
    // A more negative speed is a harder impact, so the strongest limit is tested first below. A
    // speed of -0.15 passes -0.099 and -0.143 but not -0.187, giving node 1 and label 24.
    if (!(v < -0.099f)) return;
    s32 strength = 0;
    u32 label = 23;
    if (v < -0.187f) {
        strength = 2;
        label = 26;
    } else if (v < -0.143f) {
        strength = 1;
        label = 24;
    }
    voice(label, -1, b->player);
    a->request_motion = 3;
    a->request_node = strength;
    ape_rc_set_param(a, RC_MOTION, 0);
}

} // namespace

void ape_rc_motion(ape* a) {
    if (a->rc.step == 0) {
        if (!ape_motion_done(a)) return;
        s32 motion = a->request_motion >= APE_EXTRA_BASE ? a->request_motion - APE_EXTRA_BASE
                                                         : a->request_motion;
        ape_set_motion(a, a->request_set, motion, a->request_node);
        a->rc.step = 1;
    } else if (ape_motion_flag8(a)) {
        ape_rc_set_param(a, RC_MOVE, 0);
    }
}

void ape_rc_gamestart(ape* a) {
    if (a->rc.step == 0) {
        if (!ape_motion_done(a)) return;
        ape_set_motion(a, 0, 0, 0);
        a->rc.step = 1;
    } else if (ape_motion_flag8(a)) {
        ape_rc_set_param(a, RC_SUSPEND, 0);
    }
}

void ape_rc_continue(ape* a) {
    if (a->rc.step != 0 || !ape_motion_done(a)) return;
    s32 n = a->rc.param == 2 ? 2 : a->rc.param == 1 ? 1 : 0;
    ape_set_motion(a, 1, 2, n);
    a->rc.step = 1;
}

void ape_rc_lose(ape* a) {
    if (a->rc.step != 0 || !ape_motion_done(a)) return;
    if (a->rc.param & 4) {
        ape_set_motion(a, 1, 1, 0);
    } else {
        ape_set_motion(a, 0, 8, a->rc.param & 1);
    }
    a->rc.step = 1;
}

void ape_rc_goal(ape* a) {
    switch (a->rc.step) {
    case 0:
        if (!ape_motion_done(a)) return;
        if (a->rc.param & 8) {
            ape_set_motion(a, 1, 0, 0);
            a->rc.timer = 1;
        } else {
            // A param of 2 plays node 4 and keeps 5 in rc.timer as the follow-up node; 6 is
            // clamped to 4 and gives nodes 0 and 1.
            s32 g = a->rc.param & 7;
            if (g > 4) g = 4;
            ape_set_motion(a, 0, 7, goal_nodes[g][0]);
            a->rc.timer = s16(goal_nodes[g][1]);
        }
        a->rc.step = 1;
        break;
    case 1:
        if (!ape_motion_flag8(a)) return;
        {
            // Re-request what plays with the follow-up node.
            s32 motion = a->current_motion >= APE_EXTRA_BASE ? a->current_motion - APE_EXTRA_BASE
                                                             : a->current_motion;
            ape_set_motion(a, a->current_set, motion, a->rc.timer);
        }
        a->rc.timer = -1;
        a->rc.step = 2;
        break;
    case 2:
        a->flags |= APE_FLAG_GOAL_SPIN;
        a->rc.step = 3;
        break;
    default: {
        mtx_a_push();
        mtx_a_from_quat(&a->facing);
        mtx_a_rotate_y(3640);
        quat_from_mtx_a(&a->facing);
        mtx_a_pop();
        break;
    }
    }
}

void ape_rc_suspend(ape* a) {
    a->flags |= APE_FLAG_STILL;
    // Indexed by the odd steps: step 1 waits for five calls with ape_motion_flag8 true, steps 3
    // and 5 for four. An even step waits for one and clears the counter. The node requested equals
    // the step being left, so nodes 0 to 6 follow in order and step 7 rests.
    static const s32 counts[] = {0, 5, 0, 4, 0, 4};
    switch (a->rc.step) {
    case 0:
        if (ape_motion_done(a)) {
            ape_set_motion(a, 0, 1, 0);
            a->rc.counter = 0;
            a->rc.step = 1;
        }
        break;
    case 1:
    case 3:
    case 5:
        if (ape_motion_flag8(a) && ++a->rc.counter >= counts[a->rc.step]) {
            ape_set_motion(a, 0, 1, a->rc.step);
            ++a->rc.step;
        }
        break;
    case 2:
    case 4:
    case 6:
        if (ape_motion_flag8(a)) {
            ape_set_motion(a, 0, 1, a->rc.step);
            a->rc.counter = 0;
            ++a->rc.step;
        }
        break;
    default:
        break;
    }
    const ball* b = ball_of(a);
    // Leaving takes more than 0.08 km/h while RC_MOVE comes back below 0.06, so a ball creeping at
    // 0.07 does not flip between the two. Param 1 makes RC_MOVE set APE_FLAG_CUT_IN, which lets
    // its request through a running blend.
    if (length(b->bottom_offset) > 0.08f / kmh()) ape_rc_set_param(a, RC_MOVE, 1);
    landing(a);
}

namespace {

// The node of `motion` for speed s among nodes hi down to lo: the highest
// whose speed threshold s exceeds, else lo.
s32 graded_node(ape* a, s32 motion, s32 hi, s32 lo, f32 s) {
    // Node lo is returned without a test, so it also covers missing nodes and speeds below the
    // thresholds.
    for (s32 n = hi; n > lo; --n) {
        const motion_node* node = motion_node_at(a->skel, u32(motion), u32(n));
        if (node && s > node->speed_threshold) return n;
    }
    return lo;
}

} // namespace

void ape_rc_move(ape* a) {
    ball* b = ball_of(a);
    if (a->rc.step == 0) {
        if (a->rc.param & 1) a->flags |= APE_FLAG_CUT_IN;
        a->rc.step = 1;
    }
    const f32 k = kmh();
    s32 kase = 0;
    // With ground found, a surface more than 10 units down is case 2. With none, a fall faster
    // than 35 km/h is case 1; a slower one stays at 0 and still goes through the edge probes.
    if (b->ground_probe.flags & 1) {
        kase = b->ground_probe.point.y < b->position.y - 10.0f ? 2 : 0;
    } else if (b->velocity.y < -35.0f / k) {
        kase = 1;
        a->flags |= APE_FLAG_FALLING;
    }
    if (kase == 0 && !(a->flags & APE_FLAG_NO_EDGE_PROBE)) {
        mtx_a_push();
        mtx_a_from_translate_v(&b->position);
        mtx_a_rotate_y(b->heading);
        for (s32 i = 0; i < 4; ++i) {
            vec3 p;
            mtx_a_tf_point(&edge_probes[i], &p);
            stage_probe_result r{};
            bool hit = stage_coli_sphere(&p, &r, nullptr) & 1;
            // Ground no more than 1 unit below the ball's position is firm footing; a miss or a
            // deeper drop is an edge. The first edge wins, and the break still reaches mtx_a_pop.
            if (hit && !(r.point.y < b->position.y - 1.0f)) continue;
            vec3 at{hit ? r.point.x : p.x, b->position.y - 1.0f, hit ? r.point.z : p.z};
            ape_look_target_offer(3, &at, 0.5f);
            kase = 3 + i;
            break;
        }
        mtx_a_pop();
    }
    f32 s = length(b->velocity) * k;
    switch (kase) {
    case 0:
        a->request_motion = 2;
        a->request_node = a->skel ? graded_node(a, 2, 11, 0, s) : 0;
        if (length(b->bottom_offset) < 0.06f / k && b->bottom_offset_length < 0.06f / k) {
            ape_rc_set_param(a, RC_SUSPEND, 0);
        }
        break;
    case 1:
        ape_set_motion(a, 0, 5, 0);
        break;
    case 2:
        ape_set_motion(a, 0, 9, 0);
        break;
    default: {
        // Follows the order of edge_probes: the left probe is i = 2, kase 5, base 9, so speed
        // picks among nodes 9 to 11 of motion 4.
        static const s32 bases[] = {0, 3, 9, 6};
        s32 base = bases[kase - 3];
        a->request_motion = 4;
        a->request_node = a->skel ? graded_node(a, 4, base + 2, base, s) : base;
        break;
    }
    }
    // Comes after the motion choice, so a hard enough impact replaces the request and a change to
    // RC_SUSPEND made above.
    landing(a);
}

void ape_rc_commend(ape* a) {
    s32 rank = a->rc.param;
    switch (a->rc.step) {
    case 0: {
        if (!ape_motion_done(a)) return;
        s32 node = 0;
        // Ranks 1 to 3 get a single motion and then rest: rank 2 gives node 5 or 6. Another rank
        // starts at node 0 and goes through nodes 1 and 2 in the steps below.
        if (rank >= 1 && rank <= 3) {
            // The odd node of the pair on an odd draw.
            node = 2 * rank + 1 + ((game_rand() & 1) ? 0 : 1);
            a->rc.step = 3;
        } else {
            a->rc.step = 1;
        }
        ape_set_motion(a, 26, 0, node);
        a->rc.counter = 0;
        break;
    }
    case 1:
        if (commend_passed() && ape_motion_flag8(a) && ++a->rc.counter >= 8) {
            ape_set_motion(a, 26, 0, 1);
            a->rc.step = 2;
        }
        break;
    case 2: {
        f32 f = ape_motion_frame(a), sp = ape_motion_speed(a);
        // The window is one frame step wide and open at its upper end, so steady playback meets it
        // once: at speed 1 it runs from 185.5 up to 186.5.
        if (a->kind == 3 && f >= 186.0f - sp / 2 && f < 186.0f + sp / 2 && ape_effect_hook) {
            ape_effect_hook(23, a->serial, a->slot);
        }
        if (a->kind == 0 && f >= 150.0f) a->flags |= APE_FLAG_HEAD_HIDDEN;
        if (ape_motion_flag8(a)) {
            ape_set_motion(a, 26, 0, 2);
            a->rc.step = 3;
        }
        break;
    }
    default:
        break;
    }
    u32 m = commend_passed_mask();
    u32 bit = 1u << ((a->counter >> 8) & 31);
    // The bit tested moves on after 256 counts. If it is the sole bit in the mask the cheer is
    // certain; if it is one of several, the chance is about one in three. The frame test below
    // keeps the voice to the start of a clip.
    bool cheer = m == bit || ((m & bit) && (game_rand() & 0x7fff) % 3 == 0);
    if (cheer && ape_motion_frame(a) - 1.0f < ape_motion_speed(a)) {
        static const u32 labels[] = {27, 88, 63, 28};
        if (rank >= 0 && rank < 4) voice(labels[rank], a->kind, 0);
    }
}

void ape_rc_guest(ape* a) {
    // Bits 0-2 pick the entry and bits 3-5 the row, so 0x0A is row 1, entry 2. Its nine numbers
    // are three triples of set, motion and node.
    s32 row = (a->rc.param >> 3) & 7, entry = a->rc.param & 7;
    if (row > 1) row = 1;
    const s8* e = ape_rc_guest_table[row][entry];
    // While bit 6 stays set, the third triple is requested again on every call, whatever the step.
    // Once it is cleared, step 3 waits for the motion flag and goes back to the first triple.
    if (a->rc.param & 0x40) {
        ape_set_motion(a, e[6], e[7], e[8]);
        a->rc.step = 3;
        return;
    }
    switch (a->rc.step) {
    case 0:
        if (!ape_motion_done(a)) return;
        ape_set_motion(a, e[0], e[1], e[2]);
        a->rc.step = 1;
        break;
    case 1:
        if (!ape_motion_flag8(a)) return;
        ape_set_motion(a, e[3], e[4], e[5]);
        a->rc.step = 2;
        break;
    case 2: {
        f32 f = ape_motion_frame(a);
        if (f >= 142.0f && f <= 740.0f) {
            a->rc.param = s16(a->rc.param | 0x80);
        } else {
            a->rc.param = s16(a->rc.param & ~0x80);
        }
        if (!ape_motion_flag8(a)) return;
        ape_set_motion(a, e[0], e[1], e[2]);
        a->rc.step = 1;
        break;
    }
    default:
        if (!ape_motion_flag8(a)) return;
        ape_set_motion(a, e[0], e[1], e[2]);
        a->rc.step = 1;
        break;
    }
}

namespace {
typedef void (*rc_handler)(ape* a);
const rc_handler handlers[RC_COUNT] = {ape_rc_motion,   ape_rc_move,    ape_rc_lose,
                                       ape_rc_goal,     ape_rc_suspend, ape_rc_gamestart,
                                       ape_rc_continue, ape_rc_commend, ape_rc_guest};

} // namespace

void ape_rc_exec(ape* a) {
    if (!a || a->rc.state < 0 || a->rc.state >= RC_COUNT) return;
    handlers[a->rc.state](a);
}

// Restarts the state even when it is already the current one. rc.counter is left alone, so a state
// that counts must clear it itself.
void ape_rc_set_param(ape* a, s32 state, s32 param) {
    if (!a) return;
    a->rc.state = s8(state);
    a->rc.param = s16(param);
    a->rc.step = 0;
    a->rc.timer = -1;
}

void ape_rc_set(ape* a, s32 state) {
    ape_rc_set_param(a, state, 0);
}
