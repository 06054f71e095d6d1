// The stand-in's match: a fixed timeline of calls into the resident party
// services, the same every run (the effects draw from the game's seeded
// random numbers). Music: the first track from the start, the second queued
// to follow it, a fade, a volume, the fade-out at the end of play, then the
// third under the closing cards; the tune never stops under a card or a call,
// so play is heard from its first second to its last. Effects: every spawner
// and burst mode in turn, with fresh sparks every two seconds, then the
// smoke the game makes itself (no spawner makes it) rising from the court.
// The face board lights its five faces in the game's order, one every two
// seconds, each dot living 120 ticks.
#include "modules/shell/bt_standin.h"

#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "effect/effect.h"
#include "party/bt_dotboard.h"
#include "party/bt_effect.h"
#include "party/bt_sound.h"
#include "sound/MusyXEmuSe.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Where play happens: the ground plane a few units in front of the eye.
constexpr f32 COURT_Z = 57.0f;
// The face board's cells are this many units apart, its middle this high.
constexpr f32 DOT_PITCH = 0.9f;
constexpr f32 DOT_BOARD_Y = 9.0f;
// A new face this often, in ticks.
constexpr s32 FACE_TICKS = 110;

s32 match_at(f32 seconds) {
    return s32(seconds * f32(tick_rate));
}

f32 match_spread(f32 half) {
    return (f32(game_rand() & 0x7fff) / 32768.0f * 2.0f - 1.0f) * half;
}

void sparks(f32 x) {
    const vec3 up = {0.0f, 1.0f, 0.0f};
    for (s32 i = 0; i < 6; ++i) {
        const vec3 pos = {x + match_spread(0.3f), 0.4f, COURT_Z + match_spread(0.3f)};
        const vec3 vel = {match_spread(0.03f), 0.04f + match_spread(0.01f), match_spread(0.03f)};
        bt_effect_spawn_39(&pos, &vel);
        bt_effect_spawn_41(&pos, &vel, &up);
    }
    for (s32 i = 0; i < 3; ++i) {
        const vec3 pos = {x + match_spread(0.5f), 0.1f, COURT_Z};
        bt_effect_spawn_40(&pos);
    }
}

void splashes() {
    for (s32 row = 0; row < 3; ++row) {
        const vec3 pos = {-1.5f + 1.5f * f32(row), 0.0f, COURT_Z};
        const vec3 vel = {0.02f, -0.05f, 0.0f};
        bt_effect_spawn_42(row, &pos, &vel);
    }
}

// The racket's or bat's swing: a ribbon from trail 0, whose first call only
// stores its ends, and one from trail 1 that starts at the origin.
void swing(s32 t, s32 trail, s32 first) {
    const f32 a = f32(t - first) * 0.08f;
    const vec3 end_a = {-1.5f + std::min(a, 3.0f), 0.5f + 0.3f * f32(trail), COURT_Z};
    const vec3 end_b = {end_a.x, end_a.y + 0.6f, COURT_Z - 0.2f};
    const u8 colour[4] = {255, u8(200 - 80 * trail), 120, 200};
    bt_effect_spawn_44(trail, &end_a, &end_b, colour, 255, 12, trail == 0 && t == first);
}

void flashes() {
    const vec3 a = {-2.0f, 1.0f, COURT_Z}, b = {2.0f, 1.0f, COURT_Z};
    for (s32 variant = 0; variant <= 4; ++variant)
        bt_effect_spawn_45(&a, &b, variant);
}

void puffs() {
    for (s32 i = 0; i < 4; ++i) {
        const vec3 pos = {match_spread(1.5f), 0.2f, COURT_Z};
        const vec3 vel = {match_spread(0.02f), 0.02f, 0.0f};
        bt_effect_spawn_47(&pos, &vel);
    }
}

void bursts(std::initializer_list<s32> modes) {
    const vec3 up = {0.0f, 1.0f, 0.0f};
    f32 x = -2.0f;
    for (s32 mode : modes) {
        const vec3 pos = {x, 0.3f, COURT_Z};
        bt_effect_spawn_49(mode, &pos, &up, 1.0f);
        x += 1.0f;
    }
}

// A scorched spot on the court: a puff of rising smoke every few ticks for
// a second and a half. The kind gives each puff its life, size, rise and
// drift.
constexpr f32 SMOKE_FROM_SECONDS = 8.5f;
constexpr f32 SMOKE_TO_SECONDS = 10.0f;
constexpr s32 SMOKE_EVERY_TICKS = 4;

void smoke(s32 t) {
    if (t < match_at(SMOKE_FROM_SECONDS) || t >= match_at(SMOKE_TO_SECONDS)) return;
    if ((t - match_at(SMOKE_FROM_SECONDS)) % SMOKE_EVERY_TICKS != 0) return;
    effect_entry d{};
    d.kind = BT_EFFECT_SMOKE;
    d.pos = {0.0f, 0.1f, COURT_Z};
    effect_create(&d);
}

// The crowd's murmur under play: a looping effect of the game's set, taken
// as play starts and given back as it ends (or as the game is left).
constexpr s32 CROWD_VOLUME = 160;
s32 crowd = MXE_SE_NONE;

void crowd_stop() {
    if (crowd != MXE_SE_NONE) mxeStopSe(crowd);
    crowd = MXE_SE_NONE;
}

void music(const bt_standin_desc& d, s32 t) {
    if (t == 0 && d.crowd_loop) {
        crowd_stop();
        crowd = bt_snd_ops.start_se(d.crowd_loop, CROWD_VOLUME, 0, 0);
    }
    if (t == 0) bt_snd_queue(0);
    // The second track follows when the first has played out.
    if (t == match_at(3.0f)) bt_snd_queue(1);
    if (t == match_at(11.0f)) bt_snd_fade(96, match_at(1.0f));
    if (t == match_at(14.0f)) bt_snd_volume(200);
    if (t == match_at(15.0f)) bt_snd_fade(255, match_at(0.5f));
    // Play is over: its music fades out and the closing cards' tune follows
    // to the end, where it fades out in turn.
    if (t == match_at(22.0f)) {
        crowd_stop();
        bt_snd_stop();
        bt_snd_queue(2);
    }
    if (t == bt_standin_match_ticks(d.game) - BT_SND_STOP_TICKS) bt_snd_stop();
    if (t == match_at(2.5f)) bt_se(d.sounds[0]);
    if (t == match_at(4.5f)) bt_se_pan(d.sounds[1], 200, -40);
    if (t == match_at(6.5f)) {
        const vec3 ball = {1.0f, 0.3f, COURT_Z};
        bt_se_at(d.sounds[2], &ball);
    }
}

void effects(s32 t) {
    if (t >= match_at(1.0f) && t < match_at(2.0f)) {
        const vec3 pos = {0.0f, 0.5f, COURT_Z - 2.0f};
        bt_effect_spawn_50(&pos);
    }
    if (t % match_at(2.0f) == match_at(1.0f)) sparks(t / match_at(2.0f) % 2 ? 1.5f : -1.5f);
    if (t == match_at(2.0f)) splashes();
    if (t >= match_at(3.0f) && t < match_at(4.0f)) swing(t, 0, match_at(3.0f));
    if (t >= match_at(3.5f) && t < match_at(4.5f)) swing(t, 1, match_at(3.5f));
    if (t == match_at(4.0f)) flashes();
    if (t == match_at(5.0f)) puffs();
    if (t == match_at(5.5f)) bursts({0, 1, 2, 3, 4});
    if (t == match_at(6.5f)) bursts({16, 17, 18});
    if (t == match_at(7.5f)) bursts({24, 25, 26});
    smoke(t);
}

} // namespace

void bt_standin_match_tick(const bt_standin_desc& d, s32 t) {
    music(d, t);
    effects(t);
    if (t % FACE_TICKS == 0) {
        const s32 n = t / FACE_TICKS;
        bt_standin_dots_light(d.face_order[n % 5], s8(n % BT_DOT_COLOUR_TYPES));
    }
}

void bt_standin_match_end() {
    crowd_stop();
}

void bt_standin_dots_age() {
    for (bt_dot& dot : bt_dots) {
        if (dot.age <= 0) continue;
        if (++dot.age >= BT_DOT_LIFE) {
            dot.age = 0;
            --bt_dot_count;
        }
    }
}

void bt_standin_dots_light(s32 picture, s8 colour_type) {
    if (picture < 0 || picture >= BT_DOT_PICTURES) return;
    const bt_dot_list& list = bt_dot_patterns[picture];
    u32 next = 0;
    for (bt_dot& dot : bt_dots) {
        if (next >= list.count) break;
        if (dot.age > 0) continue;
        dot = {};
        dot.pos = {list.x[next] * DOT_PITCH, DOT_BOARD_Y + list.y[next] * DOT_PITCH, 0.0f};
        dot.age = 1;
        dot.colour_type = colour_type;
        ++bt_dot_count;
        ++next;
    }
}
