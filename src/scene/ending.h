// The ending sequence: a scripted real-time scene that closes a course,
// driven by a caller's sub-mode pair (the party-game launcher's viewer, the
// main game's ending sub-modes). A step machine of 33 steps picks course A,
// B or C from the course word, runs their timelines on the frame timer of
// the mode record, and ends in step 32.
#pragma once
#include "platform/types.h"
#include "scene/ending_state.h"

// Once, from the caller's init sub-mode.
void ending_init();
// One tick; false when there is no work area or the sequence has ended.
bool ending_main();
void ending_draw();
// The sub-mode destructor: survives the changes among the ending sub-modes
// of both callers (71, 72, 182, 183) and cleans up at any other.
void ending_dest(const char* new_name, s32 new_sub_mode);

// One handler per step 0-31 (step 24's rests); step 32 has none.
typedef void (*ending_step_fn)();
extern const ending_step_fn ending_step_table[ENDING_STEP_END];
