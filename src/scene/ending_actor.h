// The ending's actors: four slots in the work area, each one character with
// its own scripted motion. Steps write a state, a counter and a requested
// motion; a per-tick state machine moves the actors (drops, fly-offs,
// landings, walks, poses) and a driver attached to each character turns the
// actor into the character's pose, motion and head direction.
#pragma once
#include "platform/types.h"

struct ape;

// The ending places an actor by a point this far above the ground it stands
// (or sits) on, and its close shots aim at that point.
inline constexpr f32 ENDING_GROUND_BELOW = 0.4f;
// The size the ending draws its characters at: a little under their size in
// play, so that a close shot aimed at an actor's point, at the middle of a
// standing body, holds the whole head.
inline constexpr f32 ENDING_CHARACTER_SCALE = 0.9f;

// One point of a character's soft shadow, in the actor frame.
struct ending_shadow_point {
    s8 index; // -1 ends the list
    u8 red, green, blue;
    u8 unused[4];
    f32 point[3];
    f32 radius;
};
static_assert(sizeof(ending_shadow_point) == 24);
// The list of a character 0-3 (a value outside reads as 0).
const ending_shadow_point* ending_shadow_list(s32 character);

// A fresh uniform random value in [0, 1): the shared generator's 31 bits
// over 2^31.
f32 ending_rand();
// The character 0-3 of a player; a value outside 0-3 reads as 0.
s32 ending_character(s32 player);
// Frees the slot's character first; a negative character leaves the slot
// empty (true). false when no character could be made.
bool ending_actor_set(s32 slot, s32 character);
void ending_actor_drive(ape* a, s32 message, s32 node);
void ending_actor_update();
// Held items (and ground shadows) of every slot with a character.
void ending_actor_draw();
// One tick of a slot's voice lines (the talk steps).
void ending_actor_voice(s32 slot);
