// The name entry's six characters and their per-tick reaction states.
#include "frontend/name_entry_apes.h"

#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/ranking.h"
#include "world/ball_services.h"

#include <algorithm>
#include <cmath>

// Gives each name place a character and steps it through reaction states that live in
// name_entry_wheel.place_state, where the wheel can change them too. Creation parks all the
// characters at their balls, so the wheel's ball positions have to be set beforehand. Each tick,
// react moves a place's stored position and scale first, and these are then copied to the
// character before it is updated and turned to face the front. The states run on even for a place
// whose character is null.
name_entry_apes_record name_entry_apes;
ape* (*name_entry_ape_make)(s32 kind, s32 lod, s32 set) = ape_create_simple;

namespace {

constexpr s32 MOTION_SET = 0;
constexpr s32 MOTION_STAND = 7;
constexpr s32 MOTION_RIDE = 5;
constexpr s32 MOTION_DELETED_FIRST = 4;
constexpr s32 MOTION_DELETED_THEN = 3;
constexpr s32 LOD_SCENE = 3;
constexpr s32 LOD_CHANGE = 1;
constexpr f32 RISE_TO_WHEEL = 0.1f;
constexpr f32 WHEEL_RISE_TOP = 1.7f;
constexpr f32 JUMP_RISE = 0.096f;
constexpr f32 JUMP_TOP = 3.0f;
// Added to the vertical speed each tick, both when falling onto a place and when rising away for
// the next player.
constexpr f32 FALL_GAIN = 0.006f;
constexpr f32 RIDE_ABOVE_BALL = 0.9f;
// Compared with the character's height, which is the ball's plus 0.9, so the ball itself has sunk
// below -4.05 by then.
constexpr f32 RIDE_GONE_Y = -3.15f;
constexpr f32 LEAVE_TOP_Y = 15.0f;
constexpr s16 APPEAR_SLOT_TIMER = 5;
// Standing on its place, the character cheers the harder the better the row.
constexpr s32 rank_variant[5] = {8, 6, 4, 2, 0};
const vec3 FACING = {0.0f, 0.0f, 1.0f};

// A kind outside 0 to 3 becomes 0 rather than the nearest valid one: 7 gives 0, not 3.
s32 clamp_kind(s32 kind) {
    return kind >= 0 && kind <= 3 ? kind : 0;
}

// The request is recorded even without a character, because NAME_APE_DELETED reads the recorded
// motion back to choose its next one.
void motion(s32 p, s32 m, s32 variant) {
    name_entry_apes_record& r = name_entry_apes;
    r.motion[p] = m;
    r.variant[p] = variant;
    if (r.apes[p]) ape_request_motion(r.apes[p], MOTION_SET, m, variant);
}

// Overwrites the six pointers without freeing what they held, so any earlier characters must be
// freed first, as name_entry_apes_change does.
void create_all(s32 kind, s32 lod) {
    name_entry_apes_record& r = name_entry_apes;
    name_entry_work.character = kind;
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        ape* a = name_entry_ape_make ? name_entry_ape_make(kind, lod, MOTION_SET) : nullptr;
        r.apes[p] = a;
        r.position[p] = name_entry_wheel.ball_pos[p];
        r.scale[p] = 1.0f;
        r.speed[p] = 0.0f;
        name_entry_wheel.place_state[p] = NAME_APE_PARKED;
        if (!a) continue;
        a->position = r.position[p];
        a->player = s8(mode.current_player);
        motion(p, MOTION_STAND, 8);
        ape_update(a);
        ape_face_direction(a, &FACING);
    }
    // Clears the last finish; left standing, it would make the first character to reach the wheel
    // send places jumping at once.
    name_entry_wheel.finish_kind = NAME_FINISH_RUNNING;
}

s32 served_row_kind() {
    const s32 served = std::clamp<s32>(name_entry_player, 0, RANKING_PLAYERS - 1);
    return clamp_kind(name_entry_work.ranking_board_rows[RANKING_PLAYER_ROW_FIRST + served].character);
}

// One tick of place p's reaction state.
void react(s32 p) {
    name_entry_apes_record& r = name_entry_apes;
    name_entry_wheel_record& w = name_entry_wheel;
    vec3& pos = r.position[p];
    const vec3 target = name_entry_ape_place(p);
    s32& state = w.place_state[p];
    switch (state) {
    // The first place comes back through here after its character has left. The slot timer set
    // here is shared by all places.
    case NAME_APE_APPEAR:
        pos = NAME_APE_APPEAR_AT;
        r.scale[p] = 1.0f;
        motion(p, MOTION_STAND, 0);
        name_entry_work.slot_timer = APPEAR_SLOT_TIMER;
        state = NAME_APE_WAIT;
        break;
    case NAME_APE_WAIT:
        // Places are stepped in rising order, so the state of the place before is already this
        // tick's.
        if (p == 0 || w.place_state[p - 1] != NAME_APE_ON_WHEEL) state = NAME_APE_ON_WHEEL;
        break;
    case NAME_APE_ON_WHEEL:
        // From the appear height of 1.0 the climb to 1.7 takes about seven ticks; after that the
        // character is held at the wheel top, 1.8.
        if (pos.y < WHEEL_RISE_TOP) {
            pos.y = std::min(pos.y + RISE_TO_WHEEL, WHEEL_RISE_TOP);
        } else {
            pos = NAME_APE_WHEEL_TOP;
            motion(p, MOTION_STAND, 0);
        }
        // One character waits on the wheel: the first.
        for (s32 q = p + 1; q < NAME_ENTRY_PLACES; ++q)
            if (w.place_state[q] == NAME_APE_ON_WHEEL) w.place_state[q] = NAME_APE_PARKED;
        // A default finish makes every place jump, while a closed one moves only the places from
        // the cursor on and leaves the letters already taken alone. state refers to
        // place_state[p], so these loops can change this place's own state as well.
        if (w.finish_kind == NAME_FINISH_DEFAULT) {
            for (s32& s : w.place_state)
                s = NAME_APE_JUMP;
        } else if (w.finish_kind == NAME_FINISH_CLOSED) {
            for (s32 q = std::max<s32>(name_entry_work.cursor, 0); q < NAME_ENTRY_PLACES; ++q)
                w.place_state[q] = NAME_APE_JUMP;
        }
        break;
    case NAME_APE_JUMP:
        pos.x = NAME_APE_WHEEL_TOP.x;
        pos.z = NAME_APE_WHEEL_TOP.z;
        // A parked character may jump straight from its pulsing scale, so full size is restored
        // here.
        r.scale[p] = 1.0f;
        motion(p, MOTION_STAND, 1);
        pos.y += JUMP_RISE;
        // From the wheel top at 1.8, steps of 0.096 pass 3.0 on the 13th tick. The speed is
        // cleared so that the fall starts from rest.
        if (pos.y >= JUMP_TOP) {
            r.speed[p] = 0.0f;
            state = NAME_APE_FALL;
        }
        break;
    case NAME_APE_FALL:
        // A tenth of the remaining sideways distance is closed each tick while the drop
        // accelerates. From about 3.05 down to -1.25 takes some 38 ticks, when under 2% of the
        // sideways distance is left for the final snap to cover.
        pos.x += (target.x - pos.x) * 0.1f;
        pos.z += (target.z - pos.z) * 0.1f;
        r.speed[p] += FALL_GAIN;
        pos.y -= r.speed[p];
        if (pos.y <= target.y) {
            pos = target;
            state = NAME_APE_ON_PLACE;
        }
        break;
    case NAME_APE_ON_PLACE: {
        const s32 rank = name_entry_work.name_entry_new_rank;
        pos = target;
        // Rank 1 asks for variant 8 and rank 5 for variant 0; a rank outside 1 to 5 also gets 0,
        // which keeps the table index in range.
        motion(p, MOTION_STAND, rank >= 1 && rank <= 5 ? rank_variant[rank - 1] : 0);
        break;
    }
    // The ball is told to roll out only if it is in place or still rolling in, so one already
    // parked is not started again.
    case NAME_APE_RIDE_OUT:
        if (w.ball_state[p] == NAME_BALL_IN_PLACE || w.ball_state[p] == NAME_BALL_ROLLING_IN)
            w.ball_state[p] = NAME_BALL_ROLLING_OUT;
        pos = w.ball_pos[p];
        pos.y += RIDE_ABOVE_BALL;
        motion(p, MOTION_RIDE, 0);
        // Out of the picture: the first place's character comes back to
        // the wheel, the others wait parked.
        if (pos.y < RIDE_GONE_Y || w.ball_state[p] == NAME_BALL_PARKED)
            state = p == 0 ? NAME_APE_APPEAR : NAME_APE_PARKED;
        break;
    case NAME_APE_PARKED:
        pos = NAME_ENTRY_PARK;
        // The angle gains 1024 of 65536 a frame and the sign is dropped, so the size pulses every
        // 32 frames: 0 at frame 0, full at frame 16.
        r.scale[p] = std::fabs(std::sin(f32(s32((frame_counter * 1024u) & 0xffff)) *
                                        (6.2831853f / 65536.0f)));
        motion(p, MOTION_STAND, 0);
        break;
    case NAME_APE_DELETED:
        pos = target;
        // Swaps between the two motions on every tick until the shared slot timer runs out.
        motion(p, r.motion[p] == MOTION_DELETED_FIRST ? MOTION_DELETED_THEN : MOTION_DELETED_FIRST,
               0);
        if (name_entry_work.slot_timer <= 0) state = NAME_APE_RIDE_OUT;
        break;
    case NAME_APE_NEXT_PLAYER:
        if (pos.y < LEAVE_TOP_Y) {
            if (w.ball_state[p] != NAME_BALL_PARKED) w.ball_state[p] = NAME_BALL_ROLLING_OUT;
            pos.x = name_entry_place_x(p);
            pos.z = w.ball_pos[p].z;
            r.speed[p] += FALL_GAIN;
            pos.y += r.speed[p];
            motion(p, MOTION_STAND, 5);
        } else {
            state = p == 0 ? NAME_APE_APPEAR : NAME_APE_PARKED;
            r.speed[p] = 0.0f;
        }
        break;
    default:
        pos = w.ball_pos[p];
        break;
    }
}

} // namespace

vec3 name_entry_ape_place(s32 p) {
    return {name_entry_place_x(p), -1.25f, 1.5f};
}

// Challenge and story use the current player's own character. Otherwise the kind comes from the
// served player's ranking row if an entry is pending, and is 0 if none is.
s32 name_entry_apes_kind() {
    const u8 mode_kind = name_entry_work.name_entry_mode;
    if (mode_kind == NAME_ENTRY_MODE_CHALLENGE || mode_kind == NAME_ENTRY_MODE_STORY) {
        const s32 player = std::clamp(mode.current_player, 0, BALL_PLAYERS - 1);
        return clamp_kind(player_ape_kind[player]);
    }
    if (ranking_entry_pending == 1) return served_row_kind();
    return 0;
}

void name_entry_apes_create() {
    create_all(name_entry_apes_kind(), LOD_SCENE);
}

void name_entry_apes_change() {
    name_entry_apes_free();
    create_all(served_row_kind(), LOD_CHANGE);
}

void name_entry_apes_main() {
    name_entry_apes_record& r = name_entry_apes;
    // Counted down once per tick before any place reacts, so all six see the same value unless a
    // place restarts it.
    if (name_entry_work.slot_timer > 0) --name_entry_work.slot_timer;
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        react(p);
        ape* a = r.apes[p];
        if (!a) continue;
        a->position = r.position[p];
        a->scale = r.scale[p];
        ape_update(a);
        ape_face_direction(a, &FACING);
    }
}

void name_entry_apes_draw() {
    for (ape* a : name_entry_apes.apes)
        if (a) ape_draw(a);
}

void name_entry_apes_free() {
    for (ape*& a : name_entry_apes.apes) {
        if (a) ape_free(a);
        // Nulling the pointer makes a second call do nothing and lets the draw and the per-tick
        // step pass over the place.
        a = nullptr;
    }
}
