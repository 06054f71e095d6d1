// The per-ball services of the BALL event's second pass: the heading between
// the ape's facing and the direction of travel, sparks while rolling, dust
// and a ring on hard landings, the sparkle trail, size changes, and the
// ball's voices, landing and rolling sounds. Which of them run is the game
// kind's set-up row's choice.
#pragma once
#include "platform/types.h"

struct ball;

void ball_update_heading(ball* b);
void ball_fx_sparks(ball* b);
void ball_fx_landing(ball* b);
// On the current ball.
void ball_fx_trail();
void ball_size_update(ball* b);
void ball_sound_update(ball* b);
// A sound request, also told to the sound hook of the ball services.
void ball_sound_request(s32 id);

// The voice counters, one per player (ball slot).
extern s32 ball_voice_counter[8];
// The voice labels picked at random.
extern const s32 ball_voice_labels[8];

// Ape motion set 0's motions the services look at.
constexpr s32 BALL_APE_MOTION_HIT = 3;
constexpr s32 BALL_APE_MOTION_EDGE = 4;

// Units per tick to km/h (taking a world unit as a metre).
f32 ball_kmh(f32 units_per_tick);
