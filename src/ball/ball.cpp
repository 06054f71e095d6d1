// The ball records, their set-up and the BALL event.
#include "ball/ball.h"

#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "ball/ball_ape.h"
#include "ball/ball_effect.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/memory/timer_list.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/goal_score.h"
#include "stage/stage_probe.h"
#include "stage/stcoli.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <cmath>
#include <cstring>

// Runs the pool of balls from set-up through each tick to release. ball_init chooses a word of
// service bits by game kind, and ball_main reads it to decide what runs around each ball's mode
// function. A tick makes two passes over the pool with ball_post_mode_hook between them, so
// effects, rotation and sound see the result after the modes of all balls have run. nowball is
// shared state: it names the ball being handled, and ball_main leaves it on a chosen ball for
// later code. ball_dest frees the balls and clears the service word's pointer.
ball_module_fn ball_mode_module_hook;
ball_post_mode_fn ball_post_mode_hook;
const u16* ball_setup;
s32 ball_node_handles[BALL_NODE_HANDLES];
f32 ball_fight_speed[8];
u8 ball_camera_hide[8];

const ball_param ball_param_table[BALL_TYPES] = {
    {0.5f, 0.0098f, 0.5f},
    {0.5f, 0.02177776f, 0.1f},
};

namespace {

// Storage for the row that ball_setup points at. A pointer into the table would not do, since
// kinds outside it get a value that has no entry there.
u16 setup_row_in_force;

// Bit 7 set means nothing is waiting. ball_main tests just that bit, so a request it has taken
// (0x85 after mode 5) counts as no request too.
constexpr s8 NO_REQUEST = s8(0xFF);

void ball_services_hook() {} // the ball-ape code's empty hook

// The effect, heading, size and sound services of the second pass.
void ball_sparks(ball* b) {
    ball_fx_sparks(b);
}
void ball_landing_effects(ball* b) {
    ball_fx_landing(b);
}
void ball_heading(ball* b) {
    ball_update_heading(b);
}
void ball_trail(ball*) {
    ball_fx_trail();
}
void ball_size_service(ball* b) {
    ball_size_update(b);
}
void ball_sound_service(ball* b) {
    ball_sound_update(b);
}

void identity(mtx* m) {
    *m = {};
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

// Puts the ape on the stage's first start, turned by the start's yaw alone; with no stage or no
// start list it stands at the origin with yaw 0. The push and pop keep the caller's current matrix
// intact.
void place_ape_at_start(ape* a) {
    vec3 pos = {0, 0, 0};
    s16 yaw = 0;
    if (stage_def && stage_def->start.get()) {
        const stage_start* s = stage_def->start.get();
        pos = {s->pos[0], s->pos[1], s->pos[2]};
        yaw = s->rot[1];
    }
    a->position = pos;
    mtx_a_push();
    mtx_a_from_rot_y(yaw);
    quat_from_mtx_a(&a->facing);
    mtx_a_pop();
}

// The hook gets the addresses of the score and bananas, so it can rewrite both in place.
void story_numbers(ball* b) {
    if (ball_story_numbers_hook) ball_story_numbers_hook(&b->score, &b->bananas);
}

} // namespace

// 0x17E is every service except BALL_SETUP_PLAYERS, and 0x1FE adds that bit. So within the table
// only kinds 6, 11 and 12 have ball_init create the players' balls; for the rest, other code must
// call a create function. Kind 10 runs no service at all.
const u16 ball_setup_table[BALL_SETUP_KINDS] = {
    0x17E, 0x17E, 0x17E, 0x36,  0x17E, 0x17E, 0x1FE, 0x17E, 0x60,
    0x76,  0,     0x1FE, 0x1FE, 0x17E, 0x17E, 0x17E, 0x17E,
};

u16 ball_setup_row(s32 game_kind) {
    // Kinds past the table (and below it) take every service.
    return game_kind >= 0 && game_kind < BALL_SETUP_KINDS ? ball_setup_table[game_kind] : 0x1FE;
}

// The order matters: ball_setup must be in place before ball_reset_floor, because ball_set_params
// reads it to pick the colour, and the player number must be set before it too. ape_ptr is cleared
// without freeing the ape, so apes from an earlier run must already have been released, as
// ball_dest does.
void ball_init() {
    setup_row_in_force = ball_setup_row(mode.game_kind);
    ball_setup = &setup_row_in_force;
    ball_post_mode_hook = nullptr;
    ball_counter_clear();
    for (s32& h : ball_node_handles)
        h = -1;
    ball_services_hook();
    ball_ape_lod_set(1);
    std::memset(ball_camera_hide, 0, sizeof ball_camera_hide);
    for (s32 i = 0; i < BALL_SLOTS; ++i) {
        ball* b = &ball_pool[i];
        b->player = s8(i);
        b->status = BALL_FREE;
        b->ape_ptr = nullptr;
        ball_reset_floor(b);
        b->mode = 0;
        b->pending_mode = NO_REQUEST;
        b->sub_mode = 0;
        b->pending_sub_mode = NO_REQUEST;
    }
    if (*ball_setup & BALL_SETUP_PLAYERS) ball_create_for_players();
}

// Finds how the ball turned between previous_model and model. The point now at the bottom is taken
// into the ball's own space and carried back through the previous matrix; adding the radius makes
// the offset zero when the ball has not turned. The length is taken first, so it measures the
// offset as it stood on entry.
void ball_tick_rotation(ball* b) {
    const mtx& a = b->model;
    const mtx& p = b->previous_model;
    b->bottom_offset_length = std::sqrt(vec3_dot(b->bottom_offset, b->bottom_offset));
    vec3 local;
    mtx_a_push();
    mtx_a_from_mtx(&a);
    mtx_a_rigid_inv_tf_vec_xyz(&local, 0.0f, -b->radius, 0.0f);
    mtx_a_from_mtx(&p);
    mtx_a_tf_vec(&local, &b->bottom_offset);
    mtx_a_pop();
    b->bottom_offset.y += b->radius;

    // The axis that turned most; a later one wins only when strictly smaller.
    static constexpr int order[3] = {1, 0, 2};
    // Starts above any cosine, so the first row compared is taken. The smallest dot product marks
    // the axis that moved furthest.
    f32 best = 2.0f;
    vec3 from = {0, 1, 0}, to = {0, 1, 0};
    for (int row : order) {
        vec3 pa = {p.m[row][0], p.m[row][1], p.m[row][2]};
        vec3 ca = {a.m[row][0], a.m[row][1], a.m[row][2]};
        f32 c = vec3_dot(pa, ca);
        if (c < best) {
            best = c;
            from = pa;
            to = ca;
        }
    }
    // A cosine of 0.9998 is a turn of about 1.1 degrees; anything smaller counts as no rotation.
    // Nearly opposite directions also give the identity, because they do not define a single axis
    // to turn about.
    if (best > -0.9998f && best < 0.9998f)
        quat_from_two_dirs(&b->tick_rotation, &from, &to);
    else
        b->tick_rotation = {0, 0, 0, 1};
}

void ball_main() {
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    // With no row in force the modes still run, but every optional service is off.
    u16 setup = ball_setup ? *ball_setup : 0;
    for (s32 i = 0; i < BALL_SLOTS; ++i) {
        ball* b = &ball_pool[i];
        if (b->status == BALL_FREE || b->status == BALL_PARKED) continue;
        nowball = b;
        // Must be copied before the mode moves the ball, since ball_tick_rotation compares the two
        // matrices in the second pass.
        b->previous_model = b->model;
        b->previous_flags = b->flags;
        // These flags last one tick: the mode has to raise them again, while previous_flags still
        // shows what the last tick had.
        b->flags &= ~(BALL_FLAG_TOUCHING | BALL_FLAG_HARD_LANDING | BALL_FLAG_REPLAY_MARK);
        if (setup & BALL_SETUP_SOUND) b->flags &= ~BALL_FLAG_LANDING_CLASS;
        if (setup & BALL_SETUP_LOOK_TARGET) ape_look_target_offer(4, &b->position, 0.75f);
        // A request is taken once. Pending 5 becomes mode 5 and is stored back as 0x85, so the
        // next tick leaves the mode alone until new code writes a value below 0x80.
        if (!(b->pending_mode & 0x80)) {
            b->mode = u8(b->pending_mode);
            b->pending_mode = s8(u8(b->pending_mode) | 0x80);
        }
        if (!(b->pending_sub_mode & 0x80)) {
            b->sub_mode = u8(b->pending_sub_mode);
            b->pending_sub_mode = s8(u8(b->pending_sub_mode) | 0x80);
        }
        // A mode number past the table runs nothing, but the ball still gets its services.
        if (b->mode < BALL_MODES) ball_mode_table[b->mode](b);
        if (setup & BALL_SETUP_GROUND_PROBE) stage_coli_sphere(&b->position, &b->ground_probe, 0);
    }
    if (ball_post_mode_hook) ball_post_mode_hook();
    for (s32 i = 0; i < BALL_SLOTS; ++i) {
        ball* b = &ball_pool[i];
        // The status is tested again because a mode or the hook may have freed or parked the ball
        // since the first pass.
        if (b->status == BALL_FREE || b->status == BALL_PARKED) continue;
        nowball = b;
        bool quiet = (b->flags & BALL_FLAG_NO_SPARKS) != 0;
        if ((setup & BALL_SETUP_SPARKS) && !quiet) ball_sparks(b);
        // BALL_FLAG_HARD_LANDING was cleared in the first pass, so finding it here means it was
        // raised during this tick.
        if ((setup & BALL_SETUP_LANDING) && (b->flags & BALL_FLAG_HARD_LANDING) && !quiet)
            ball_landing_effects(b);
        ball_tick_rotation(b);
        ball_heading(b);
        if (setup & BALL_SETUP_TRAIL) ball_trail(b);
        if (setup & BALL_SETUP_SIZE) ball_size_service(b);
        if (setup & BALL_SETUP_SOUND) ball_sound_service(b);
        if (b->service_timer > 0) --b->service_timer;
    }
    // Kinds 0, 5 and 7 leave nowball on the current player's ball, the others on slot 0. Kind 7
    // with player 2 gives ball_pool[2]; a player number out of range falls back to slot 0.
    s32 k = mode.game_kind;
    s32 cp = mode.current_player;
    if ((k == 5 || k == 0 || k == 7) && cp >= 0 && cp < BALL_SLOTS)
        nowball = &ball_pool[cp];
    else
        nowball = &ball_pool[0];
    ball_counter_tick();
}

// A slot that is out of range or already free is left alone, so calling twice frees the ape once.
// Apart from the ape, one flag and the status, the record keeps its old values until it is reset.
void ball_free(s32 slot) {
    if (slot < 0 || slot >= BALL_SLOTS) return;
    ball* b = &ball_pool[slot];
    if (b->status == BALL_FREE) return;
    if (b->ape_ptr) ape_free(b->ape_ptr);
    b->ape_ptr = nullptr;
    b->flags &= ~BALL_FLAG_REPLAY_DRIVEN;
    b->status = BALL_FREE;
}

void ball_free_all() {
    for (s32 i = 0; i < BALL_SLOTS; ++i)
        ball_free(i);
}

// Handles go back to -1 as they are removed, so a second call does not remove the same node again.
void ball_dest(s32) {
    ball_counter_clear2();
    ball_free_all();
    for (s32 i = BALL_NODE_HANDLES - 1; i >= 0; --i) {
        if (ball_node_handles[i] >= 0) timer_list_remove(ball_node_handles[i]);
        ball_node_handles[i] = -1;
    }
    ball_setup = nullptr;
    ball_post_mode_hook = nullptr;
}

u8 ball_alone_colour = BALL_ALONE_COLOUR;

void ball_nop() {}

// Fills a free slot and does nothing when the slot is taken. It does not reset the record, so an
// untaken pending_mode replaces mode_ at the next tick. The value 255 is special: as ape_kind it
// means no ape, and as colour it gives the shell ball_alone_colour and the ape colour 0. A null
// callback selects ape_control_in_ball.
void ball_create(s32 slot, s32 mode_, s32 ape_kind, s32 colour, s32 lod,
                 ball_callback_fn callback) {
    if (slot < 0 || slot >= BALL_SLOTS) return;
    ball* b = &ball_pool[slot];
    if (b->status != BALL_FREE) return;
    b->status = BALL_ACTIVE;
    b->mode = u8(mode_);
    b->colour_index = colour == 255 ? ball_alone_colour : u8(colour);
    b->sub_mode = 0;
    b->spare = 0;
    ball_fight_speed[slot] = 0;
    ball_ape_lod_set(lod);
    if (ape_kind == 255) return;
    ape* a = ball_ape_create(ape_kind);
    b->ape_ptr = a;
    if (a) {
        a->player = s8(slot);
        a->colour = colour == 255 ? 0 : u8(colour);
        a->counter = 0;
        place_ape_at_start(a);
        a->callback = callback ? callback : ape_control_in_ball;
    }
    ball_ape_lod_default();
}

void ball_create_for_players() {
    s32 k = mode.game_kind;
    s32 players = 0;
    for (s32 i = 0; i < BALL_PLAYERS; ++i)
        if (ball_player_status[i]) ++players;
    // Waiting players are included in the count, so they can raise the level to 2 even though most
    // kinds create no ball for them below.
    s32 lod = 1;
    if ((k == 3 && players >= 2) || ((k == 1 || k == 4) && players >= 3)) lod = 2;
    ball_ape_lod_set(lod);
    for (s32 i = 0; i < BALL_PLAYERS; ++i) {
        u8 st = ball_player_status[i];
        if (!st || (k != 8 && st == BALL_PLAYER_WAITING)) continue;
        ball* b = &ball_pool[i];
        nowball = b;
        ball_reset_floor(b);
        b->status = BALL_ACTIVE;
        b->mode = 0;
        b->spare = 0;
        ape* a = ball_ape_create(player_ape_kind[i]);
        b->ape_ptr = a;
        ball_fight_speed[i] = 0;
        // When no ape could be made the ball stays active without one, so users of ape_ptr must
        // test it.
        if (!a) continue;
        a->counter = 0;
        if (players >= 2) a->flags |= APE_FLAG_BALL_STATE;
        a->player = s8(i);
        a->colour = u8(i);
        a->callback = ape_control_in_ball;
        place_ape_at_start(a);
        bool shared_view = k == 13 || k == 5 || k == 8 || k == 4 || k == 3 || k == 1;
        // Hides the ape from every camera but its own player's: for player 2 the mask is 0xFB,
        // with only bit 2 clear. Kinds that share a view keep the mask the ape was created with.
        if (!shared_view) a->camera_hide = u8(~(1u << i));
    }
    s32 cp = mode.current_player;
    nowball = (k == 0 || k == 7) && cp >= 0 && cp < BALL_SLOTS ? &ball_pool[cp] : &ball_pool[0];
    ball_ape_lod_default();
}

// Starts a ball afresh, keeping only its ape, player, status and colour. The matrices, radius and
// gravity are left at zero, so ball_reset_floor or the like must fill them before the ball is
// moved or drawn.
void ball_reset(ball* b) {
    ape* a = b->ape_ptr;
    s8 player = b->player, status = b->status;
    u8 colour = b->colour_index;
    std::memset(static_cast<void*>(b), 0, sizeof(ball));
    b->ape_ptr = a;
    b->player = player;
    b->status = status;
    b->colour_index = colour;
    b->pending_mode = NO_REQUEST;
    b->pending_sub_mode = NO_REQUEST;
    s32 k = mode.game_kind;
    if (k == 14) {
        b->lives = 2;
        // Has to follow the memset, which would wipe the numbers the hook writes.
        story_numbers(b);
    } else if (k == 1 || k == 2) {
        b->lives = 2;
    } else if (dip_switch & DIP_SARU_0) {
        b->lives = 0;
    } else {
        s32 lives = ball_ultimate_course ? ball_ultimate_start_lives : ball_lives_option;
        // Held to 0-100: an option of -1 gives 0 lives and 150 gives 100.
        b->lives = u8(lives < 0 ? 0 : lives > 100 ? 100 : lives);
    }
}

void ball_reset_entry(ball* b) {
    ball_reset(b);
}

// Prepares a ball for a floor while keeping what carries over between floors. The banana and score
// changes come first, because the record is then copied, zeroed and refilled from the copy. A
// field not listed below is lost here, so a new one that must survive needs its own line.
void ball_reset_floor(ball* b) {
    s32 k = mode.game_kind;
    if (k == 14) {
        story_numbers(b);
    } else if (k == 1) {
        // With 40 saved and 65 held, the flag puts the ball back to 40; without it, 65 becomes the
        // new saved count.
        if (b->flags & BALL_FLAG_RESTORE_BANANAS) {
            b->bananas = b->saved_bananas;
            b->flags &= ~BALL_FLAG_RESTORE_BANANAS;
        }
        b->saved_bananas = b->bananas;
    } else if (k == 2) {
        b->bananas = 0;
        b->score = 0;
    }
    ball keep = *b;
    std::memset(static_cast<void*>(b), 0, sizeof(ball));
    b->status = keep.status;
    b->player = keep.player;
    b->lives = keep.lives;
    b->bananas = keep.bananas;
    b->saved_bananas = keep.saved_bananas;
    b->score = keep.score;
    b->ape_ptr = keep.ape_ptr;
    b->win_streak = keep.win_streak;
    b->loss_streak = keep.loss_streak;
    b->pending_mode = keep.pending_mode;
    b->pending_sub_mode = keep.pending_sub_mode;
    b->colour_index = keep.colour_index;
    b->shell_kind = keep.shell_kind;
    // Comes after the player number is restored, because the colour may be taken from it.
    ball_set_params(b, 0);
    identity(&b->model);
    identity(&b->previous_model);
}

void ball_set_params(ball* b, s32 type) {
    if (type < 0 || type >= BALL_TYPES) type = 0;
    const ball_param& p = ball_param_table[type];
    b->radius = p.radius;
    b->base_radius = p.radius;
    // The table holds gravity per tick squared at 60 ticks. 1.44 is (60/50) squared, so any other
    // rate is treated as 50 ticks: 0.0098 becomes about 0.0141.
    b->gravity = tick_rate != 60 ? p.gravity * 1.44f : p.gravity;
    b->restitution = p.restitution;
    b->scale = 1.0f;
    b->type = u8(type);
    // When this service bit is set, the colour chosen here replaces the one ball_reset_floor kept.
    if (ball_setup && (*ball_setup & BALL_SETUP_PLAYERS))
        b->colour_index = mode.players_in_play < 2 ? ball_alone_colour : u8(b->player);
}

void ball_apes_clear_launch() {
    ball* keep = nowball;
    for (ball& b : ball_pool) {
        nowball = &b;
        if (b.status == BALL_ACTIVE && b.ape_ptr) b.ape_ptr->flags &= ~APE_FLAG_GOAL_SPIN;
    }
    nowball = keep;
}

// Credits nowball, which must be set by the caller. Kinds 14, 2 and 1 stop at 999, kind 0 trades
// 100 bananas for a life, and the rest just add up.
void ball_add_bananas(s32 n) {
    ball* b = nowball;
    s32 k = mode.game_kind;
    if (k == 14 || k == 2 || k == 1) {
        b->bananas += n;
        if (b->bananas > 999) b->bananas = 999;
    } else if (k == 0) {
        b->bananas += n;
        if (ball_banana_get_hook) ball_banana_get_hook(n);
        // 95 bananas plus 10 makes 105, which gives one life and leaves 5. At 100 lives the
        // bananas are still taken and the sound still plays, but the life count stays put.
        if (b->bananas >= 100) {
            if (b->lives < 100) ++b->lives;
            b->bananas -= 100;
            if (ball_ultimate_course) ball_ultimate_banana_total += 100;
            if (ball_1up_hook) ball_1up_hook(120);
            ball_sound_request(10322);
        }
    } else {
        b->bananas += n;
    }
}

// Stops a size change under way; scale and radius stay at whatever they had reached.
void ball_size_reset(ball* b) {
    b->flags &= ~(BALL_FLAG_SHRINKING | BALL_FLAG_GROWING);
    b->size_timer = 0;
}
