// The ball's sounds: the ape's voice while it teeters, the fight hit, the
// landing thumps by class and the continuous rolling sound.
#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/ball_effect.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "sound/sound_request.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <algorithm>
#include <cmath>

s32 ball_voice_counter[8];
const s32 ball_voice_labels[8] = {58, 59, 63, 83, 84, 85, 86, 87};

namespace {

constexpr u32 INFO_TIMER_STOPPED = 0x8;
constexpr u32 INFO_REPLAY_TIME = 0x10;
constexpr u32 INFO_TIMER_DONE = 0x20;
constexpr u32 APE_STATE_HIT = 4;
constexpr u32 APE_STATE_CHEER = 2;
constexpr u32 EARLY_TICKS = 240; // the stage clock before voices and hit sounds

bool plays_edge_motion(const ape* a) {
    return a && a->current_set == 0 && a->current_motion == BALL_APE_MOTION_EDGE;
}

// The gate says whether voices are allowed and cond whether the ape has a reason to call out. A
// closed gate leaves the counter where it was, while a false cond sets it back to 0.
void voice(ball* b) {
    s32 k = mode.game_kind;
    if (k == GAME_KIND_GOLF) return;
    ape* a = b->ape_ptr;
    bool gate, cond;
    if (k == GAME_KIND_BOWLING) {
        gate = true;
        cond = a && a->game_state == APE_STATE_CHEER;
    } else if (k == GAME_KIND_FIGHT) {
        gate = !(b->flags & BALL_FLAG_NO_VOICE) && b->physics_ticks > 120;
        cond = plays_edge_motion(a);
    } else {
        bool ending = sub_mode == SMD_GAME_OVER_INIT || sub_mode == SMD_GAME_OVER_MAIN ||
                      sub_mode == SMD_GAME_CONTINUE_INIT || sub_mode == SMD_GAME_CONTINUE_MAIN ||
                      sub_mode == SMD_GAME_OVER_SAVE || sub_mode == SMD_GAME_OVER_DEST;
        bool timer_held = (info.flags & (INFO_TIMER_DONE | INFO_TIMER_STOPPED)) &&
                          !(info.flags & INFO_REPLAY_TIME);
        gate = stage_state.frame > EARLY_TICKS && !ending && !timer_held &&
               !(b->flags & (BALL_FLAG_NO_GRAVITY | BALL_FLAG_REVERSE_GRAVITY));
        cond = plays_edge_motion(a);
    }
    if (!gate) return;
    s32 p = b->player & 7;
    s32& counter = ball_voice_counter[p];
    counter = cond ? counter + 1 : 0;
    // Speaks on the first tick of the condition and every 30 ticks after it: counts 1, 31, 61. The
    // top three of the 15 random bits give 0 to 7, one for each label.
    if (counter % 30 == 1) SoundReqID(u32(ball_voice_labels[(game_rand() & 0x7FFF) >> 12]));
}

void fight_hit(ball* b) {
    ape* a = b->ape_ptr;
    if (b->mode == 6 || stage_state.frame <= EARLY_TICKS || !a || a->game_state != APE_STATE_HIT)
        return;
    f32 v = ball_kmh(ball_fight_speed[b->player & 7]);
    // From 35 km/h up it is 26, from 20 up to 35 it is 24, and below that 23.
    SoundReqID(v >= 35.0f ? 26 : v >= 20.0f ? 24 : 23);
}

// Reads the bits 27 to 31 that ball_impact_flags sets. The lowest set bit wins, so one call plays
// at most one thump: bit 28 plays 47.
void landing(ball* b) {
    static constexpr s32 labels[5] = {105, 47, 20, 19, 18};
    for (s32 i = 0; i < 5; ++i) {
        if (b->flags & (1ull << (27 + i))) {
            SoundReqID(u32(labels[i]));
            return;
        }
    }
}

void rolling(ball* b) {
    s32 k = mode.game_kind;
    if (sub_mode == SMD_GAME_ROLL_MAIN || k == GAME_KIND_RACE || k == GAME_KIND_BOWLING ||
        k == GAME_KIND_DOGFIGHT)
        return;
    const vec3& vel = b->velocity;
    f32 v = ball_kmh(std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z));
    s32 level = 0, loud = 0;
    if ((b->flags & BALL_FLAG_TOUCHING) && v > 10.0f) {
        // At 20 km/h the level is 15 and loud is 68. Loud reaches its cap a little above 15 km/h,
        // the level only near 95 km/h.
        level = s32(std::min(1.5f * (v - 10.0f), 127.0f));
        loud = s32(0.85f * std::min(15.0f * (v - 10.0f), 80.0f));
    }
    // A sounding roll is renewed on every eighth tick only, but level 0 goes out at once, so the
    // sound does not linger after the ball slows down or leaves the ground.
    if (level != 0 && (game_tick_counter & 7) != 0) return;
    SoundIcsReq(u32(b->player) & 0x7FF, u8(level), loud);
}

} // namespace

void ball_sound_update(ball* b) {
    // The requests are filed under the current ball's player slot.
    ball* keep = nowball;
    nowball = b;
    voice(b);
    fight_hit(b);
    landing(b);
    rolling(b);
    // Put back so that code running after this call sees the same current ball as before.
    nowball = keep;
}

// The sound is requested directly; the hook, when set, is told as well.
void ball_sound_request(s32 id) {
    SoundReqID(u32(id));
    if (ball_sound_hook) ball_sound_hook(id);
}
