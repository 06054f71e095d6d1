// The main game's ending sub-modes: they run the ending with the course the
// game set (the course a normal game cleared; the story's, course A) and
// play the part the ending leaves to its caller: they move it past the holds
// where it waits for something outside (the launch's spins, the look about,
// the rest after the poses) and throw a few tumbling bodies when a course
// sets up its stage. Start ends the scene early.
#include "effect/effect.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"
#include "modules/maingame/maingame.h"
#include "render/common_sets.h"
#include "scene/ending.h"
#include "scene/ending_actor.h"
#include "scene/ending_holds.h"
#include "stage/course.h"

#include <cmath>

namespace {

constexpr s32 BODY_COUNT = 8;
constexpr s32 BODY_KIND = 19;
constexpr u32 BODY_MODEL = 82;

// Whether the bodies of the course's set-up were thrown.
bool maingame_ending_bodies;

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

} // namespace

bool maingame_course_ending() {
    return mode.game_kind == GAME_KIND_CHALLENGE && mode.course >= 0 && mode.course <= 2 &&
           !(mode.flag & (COURSE_FLAG_EXTRA | COURSE_FLAG_MASTER | COURSE_FLAG_TEN | COURSE_FLAG_ULTIMATE));
}

void maingame_ending_init() {
    // A normal game comes here from its last goal: what the player carries
    // is kept before the ending stops the floor's events.
    maingame_floor_stop();
    // The story is one player's game on the course word it began with, 0:
    // its end is course A's ending, however the story was started.
    if (mode.game_kind == GAME_KIND_STORY) mode.course = 0;
    maingame_ending_bodies = false;
    ending_holds_reset();
    ending_init();
    sub_mode_request = SMD_GAME_ENDING_MAIN;
}

void maingame_ending_main() {
    // A long scene: Start ends it, and what follows comes at once.
    if (!ending_main() || (pad_merged.pressed & PAD_BTN_START)) {
        maingame_ending_done();
        return;
    }
    maingame_ending_watch();
    ending_holds_move();
}

void maingame_ending_watch() {
    const s16 step = ending_state.step;
    if (step == 1 || step == 7 || step == 13) {
        if (!maingame_ending_bodies) throw_bodies();
        maingame_ending_bodies = true;
    }
}
