// The main game's ending sub-modes: they run the ending with the course the
// story set and play the part the ending leaves to its caller: they move it
// past the holds where it waits for something outside (the launch's spins,
// the look about, the rest after the poses) and throw a few tumbling bodies
// when a course sets up its stage.
#include "effect/effect.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "modules/maingame/maingame.h"
#include "render/common_sets.h"
#include "scene/ending.h"
#include "scene/ending_actor.h"

#include <cmath>

namespace {

// Ticks a hold may stand before the sub-modes move the timeline on.
constexpr s32 HOLD_PATIENCE = 50;
constexpr s32 BODY_COUNT = 8;
constexpr s32 BODY_KIND = 19;
constexpr u32 BODY_MODEL = 82;

struct ending_watch_state {
    s16 step = -1;   // the step of the last tick
    s32 timer = -1;  // the frame timer of the last tick
    s32 still = 0;   // ticks the step and the timer have stood
    bool bodies = false;
};
ending_watch_state maingame_ending_watch_state;

// Tumbling bodies at the player's actor, flung gently upward.
void throw_bodies() {
    const ending_work_area* w = ending_state.work;
    if (!w) return;
    const ending_actor& owner = w->actors[0];
    for (s32 i = 0; i < BODY_COUNT; ++i) {
        effect_entry e{};
        e.kind = BODY_KIND;
        e.player = s16(mode.current_player);
        e.model = common_model(BODY_MODEL);
        e.pos = owner.position;
        e.surf_pos = {0.0f, 1.0f, 0.0f};
        // A random direction in the upper half, 0.05 long.
        const f32 yaw = 6.2831853f * ending_rand();
        const f32 up = 0.2f + 0.8f * ending_rand();
        const f32 side = std::sqrt(1.0f - up * up);
        e.vel = {0.05f * side * std::sin(yaw), 0.05f * up, 0.05f * side * std::cos(yaw)};
        effect_create(&e);
    }
}

// Where a hold stands and what the timeline is moved to.
struct hold_break {
    s16 step;
    s32 timer;
    s32 moved_to;
};
constexpr hold_break HOLD_BREAKS[] = {{8, 75, 73}, {8, 64, 62}, {8, 57, 55}, {12, 538, 537}};
constexpr s16 REST_STEP = 24;
constexpr s16 AFTER_REST = 25;

} // namespace

void maingame_ending_init() {
    // The ending plays the course the story set: course A.
    mode.course = 0;
    maingame_ending_watch_state = {};
    ending_init();
    sub_mode_request = SMD_GAME_ENDING_MAIN;
}

void maingame_ending_main() {
    if (!ending_main()) {
        maingame_ending_done();
        return;
    }
    maingame_ending_watch();
}

void maingame_ending_watch() {
    ending_watch_state& w = maingame_ending_watch_state;
    const s16 step = ending_state.step;
    if (step == 1 || step == 7 || step == 13) {
        if (!w.bodies) throw_bodies();
        w.bodies = true;
    }
    if (step == w.step && mode.timer == w.timer) ++w.still;
    else w.still = 0;
    w.step = step;
    w.timer = mode.timer;
    if (w.still < HOLD_PATIENCE) return;
    if (step == REST_STEP) {
        ending_state.step_request = AFTER_REST;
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
