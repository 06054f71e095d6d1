// The goal's tape and bag. Each goal of a stage carries a tape stretched
// across it (a rope of eight points that a ball pushes and that breaks when
// a ball rolls through the goal; it also shows the floor clock) and a bag
// hanging above it that swings with the tilt and splits open with confetti
// when a ball reaches the goal. Both are stage objects; the INFO event
// breaks them when a ball crosses a goal.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ball_contact;
struct coli_header;
struct effect_entry;
struct stobj;

constexpr s32 GOAL_TAPE_MAX = 16;
constexpr s32 GOAL_TAPE_POINTS = 8;

// Bits of goal_rope_point.flags.
enum : u32 {
    ROPE_PINNED = 0x1,
    ROPE_LINK_PREV = 0x2,
    ROPE_LINK_NEXT = 0x4,
};

struct goal_rope_point {
    vec3 pos; // tape space: x across the goal, y up
    vec3 normal;
    f32 t; // 0..1 along the tape
    vec3 vel;
    u32 flags;
    f32 rest; // rest length to the next point
};

struct goal_tape {
    u8 broken;
    f32 ground_height; // tape space
    f32 current_height;
    f32 target_height;
    s32 break_timer; // floor timer when it broke, -1 none
    stobj* object;
    goal_rope_point points[GOAL_TAPE_POINTS];
};

struct goal_bag {
    u8 state; // 0 closed, 1 open
    f32 opening;
    f32 opening_speed;
    stobj* object;
    vec3 goal_pos;
    s16 goal_rot[3];
    u8 goal_kind;
    u8 goal_last;   // the goal entry's last byte
    s32 open_timer; // floor timer when opened, -1 none
};

extern goal_tape goal_tapes[GOAL_TAPE_MAX];
extern goal_bag goal_bags[GOAL_TAPE_MAX];
// Non-zero: the tapes are not drawn.
extern u8 goal_tape_hide;

// Confetti and bursts of the bags, installed by the game's top (null: none).
extern s32 (*goal_bag_effect_hook)(const effect_entry* desc);
// The replay clock in ticks of the player shown by replay playback when its
// ball is driven by a replay; -1 otherwise. Null: never.
extern s32 (*goal_tape_replay_clock_hook)();

// Builds the tapes and bags of every goal and their objects.
void goal_tape_setup(coli_header* groups, s32 count);

// Opens the goal's bag and cuts its tape where the ball went through. The
// contact record is in the goal's group frame.
void goal_tape_break(s32 goal_index, ball_contact* contact);
void goal_bag_open(s32 goal_index, ball_contact* contact);
// Every tape and bag that broke or opened at a floor timer not above t is
// whole again (a replay was rewound).
void goal_tape_restore(s32 t);
void goal_bag_restore(s32 t);

// The clock on the tape in hundredths of a second (0 for a negative time),
// and its five digits: hundredths, tenths, seconds, tens, hundreds.
s32 goal_clock_hundredths();
s32 goal_clock_from_replay(s32 ticks);
void goal_clock_digits(s32 hundredths, s32 digits[5]);

void goal_tape_init(stobj* obj);
void goal_tape_main(stobj* obj);
void goal_tape_draw(stobj* obj);
void goal_tape_collide(stobj* obj, ball_contact* rec);
void goal_bag_init(stobj* obj);
void goal_bag_main(stobj* obj);
void goal_bag_draw(stobj* obj);
void goal_bag_collide(stobj* obj, ball_contact* rec);

// One strip vertex of the tape's drawing.
struct goal_tape_vertex {
    vec3 pos;
    vec3 normal;
    f32 u, v;
};
// The strips of the tape: runs of at least two linked points, two vertices
// per point; returns the number of vertices written (at most 2 x 8) and the
// length of each run in runs (at most 4 runs).
s32 goal_tape_strip_build(const goal_tape* tape, goal_tape_vertex* out, s32 runs[4],
                          s32* run_count);
