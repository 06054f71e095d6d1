// The ending's camera: one camera mode (74, through the camera-mode hook)
// that turns the rig in the ending work area into the camera records each
// tick, the eye on a 0.5/0.05 spring and the look point on a 0.2/0.1 one,
// so that cuts happen only where a step restarts the cameras.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct camera;
struct ball;
struct ending_actor;

// The hook and every camera's mode 74, idle until a step restarts them.
void ending_camera_install();
void ending_camera_mode(camera* c, ball* b);
void ending_camera_start(camera* c);
void ending_camera_tick(camera* c);
// Sets the sub-state of all five cameras to 0: each starts on the rig's
// points at its next tick.
void ending_camera_restart();
// A point in an actor's frame (its character's position, scale, body
// offset and orientation); the origin for an actor without a character.
void ending_actor_frame_point(const ending_actor* a, const vec3* offset, vec3* out);
