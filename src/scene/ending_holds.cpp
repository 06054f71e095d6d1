#include "scene/ending_holds.h"

#include "core/mode/mode.h"
#include "scene/ending_state.h"
#include "stage/stage_event.h"

namespace {

// Ticks a hold may stand before the timeline is moved on: long enough that
// the spin or the pose it waits on is seen.
constexpr s32 HOLD_PATIENCE = 50;

struct hold_break {
    s16 step;
    s32 timer;
    s32 moved_to;
};
// Where a hold stands and what the frame timer is moved to: past the hold,
// so the step's timeline goes on from the tick after it.
constexpr hold_break HOLD_BREAKS[] = {{8, 75, 73}, {8, 64, 62}, {8, 57, 55}, {12, 538, 537}};
constexpr s16 REST_STEP = 24;
constexpr s16 AFTER_REST = 25;
// The prop shot of course C and its frame timer when the cast steps down
// to its places (the first character off the plinth) and the camera turns
// up to the sky.
constexpr s16 PROP_STEP = 18;
constexpr s32 CAST_STEPPED_DOWN = 120;

struct ending_holds_state {
    s16 step = -1;  // the step of the last tick
    s32 timer = -1; // the frame timer of the last tick
    s32 still = 0;  // ticks the step and the timer have stood
    bool plinth_down = false;
};
ending_holds_state ending_holds;

} // namespace

void ending_holds_reset() {
    ending_holds = {};
}

void ending_holds_move() {
    ending_holds_state& w = ending_holds;
    const s16 step = ending_state.step;
    if (step == w.step && mode.timer == w.timer) ++w.still;
    else w.still = 0;
    w.step = step;
    w.timer = mode.timer;
    if (step == PROP_STEP && mode.timer < CAST_STEPPED_DOWN && !w.plinth_down) {
        stage_group_set_state(ENDING_PLINTH_ANIM, GROUP_PLAY);
        w.plinth_down = true;
    }
    if (w.still < HOLD_PATIENCE) return;
    if (step == REST_STEP) {
        ending_state.step_request = AFTER_REST;
        stage_group_set_state(ENDING_WALKWAY_ANIM, GROUP_PLAY);
        w.still = 0;
        return;
    }
    for (const hold_break& h : HOLD_BREAKS) {
        if (h.step == step && h.timer == mode.timer) {
            mode.timer = h.moved_to;
            w.still = 0;
            return;
        }
    }
}
