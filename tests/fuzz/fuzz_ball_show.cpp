// A replay shown as the game shows it: a ball in its playback mode follows
// the slot's frames tick by tick from the newest back, and each tick the
// ball's own services work on what it was handed (sparks from its speed,
// landing dust from its impact speed, its heading).
#include "ball/ball.h"
#include "ball/ball_effect.h"
#include "ball/ball_modes.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "fuzz/fuzz_support.h"
#include "save/recplay.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "world/ball_record.h"

#include <algorithm>

namespace fuzz {

void show_on_ball(s32 slot) {
    tick_rate = 50;
    mode = {};
    mode.game_kind = 10;
    debug_flags = 0;
    info = {};
    info.flags = 0x10; // replay time
    stage_state = {};
    game_srand(1);
    ball_init();
    ball_create(0, 0, 255, 255, 1, nullptr);
    ball* b = &ball_pool[0];
    replay_playback = {};
    replay_playback.slot[0] = slot;
    replay_playback.player = 0;
    replay_playback.position = replay_frame_count(slot);
    // Past a few hundred ticks the same work repeats.
    const s32 ticks = std::min(s32(replay_playback.position) + 2, 300);
    for (s32 t = 0; t < ticks; ++t) {
        ball_mode_replay_step(b);
        b->flags |= BALL_FLAG_TOUCHING;
        ball_fx_sparks(b);
        ball_fx_landing(b);
        ball_update_heading(b);
    }
    b->ape_ptr = nullptr;
    ball_dest(0);
    replay_playback = {};
    info = {};
    mode = {};
}

} // namespace fuzz
