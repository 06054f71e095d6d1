// The letter wheel: input and turning, the steps of the five-letter window,
// the name's six places with their balls, and the confirm of A.
#include "frontend/name_entry_wheel.h"

#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_work.h"
#include "sound/sound_request.h"
#include "stage/stcoli.h"

#include <cstring>

// Runs the wheel that a player spells a name with, and moves the balls that show the letters.
// name_entry_letters must fill the tables before name_entry_wheel_reset, which builds the visible
// window from them. Each tick name_entry_wheel_main steers the wheel, by name_entry_wheel_input
// while places are free and by name_entry_wheel_full once all six are taken, then handles A, B and
// the turn back to a deleted letter. A turn ends in a step request, which shifts the window's five
// indexes. The name, cursor and pause counter live in name_entry_work; name_entry_wheel_balls is
// stepped separately and just follows the ball states set here.
name_entry_letter_tables name_entry_letter_table;
name_entry_wheel_record name_entry_wheel;
// In any other scene state the pad starts no new turn, though one already started still runs to
// its end.
s32 name_entry_wheel_entry_state = 3;

namespace {

// One letter is 0x1800 / 0x300 = 8 turning ticks; the ninth call of name_entry_wheel_turn finds
// the angle reached and steps the window.
constexpr s16 LETTER_SPACING = 0x1800;
constexpr s16 TURN_STEP = 0x300;
constexpr s16 GEAR_STEP = 0x800;
constexpr s32 REPEAT_MAX = 5;
constexpr s8 STICK_DEAD = 5;
constexpr u32 SOUND_TICK = 0x3bd;
constexpr u32 SOUND_CONFIRM = 0x10;
constexpr u8 COOL_DOWN_DELETE = 45;
constexpr u8 COOL_DOWN_LAST = 60;
constexpr u8 COOL_DOWN_CLEAR_FIRST = 10;
// The automatic turn to the end letter goes down below this index, up from it.
constexpr s32 AUTO_TURN_SPLIT = 23;
// Ball motion, stage units per tick.
constexpr f32 BALL_FALL_IN = 0.3f;
constexpr f32 BALL_ROLL = 0.2f;
constexpr f32 BALL_CLOSE_Z = -1.0f;
constexpr f32 BALL_OUT_Z = 2.5f;
constexpr f32 BALL_GONE_Y = -3.0f;
// A ball of radius 0.5 turns this many angle units per unit it rolls.
constexpr f32 BALL_ROLL_ANGLE = 20860.438f;

const pad_status& entering_pad() {
    return name_entry_scene_pad().current;
}
u16 pressed_buttons() {
    return name_entry_scene_pad().pressed.button;
}

bool in_entry_state() {
    return name_entry_work.name_entry_state == name_entry_wheel_entry_state;
}

// Made for steps of one: -1 goes to the last letter and count to the first. Anything further out
// lands on the same ends rather than wrapping by its distance. An empty table gives 0.
s32 wrap(s32 index) {
    const s32 n = name_entry_letter_table.count;
    if (n <= 0) return 0;
    if (index < 0) return n - 1;
    if (index >= n) return 0;
    return index;
}

// Indexes, codes and models are refreshed together, so call this after any change to target; the
// middle entry is what A confirms.
void window_rebuild() {
    name_entry_wheel_record& w = name_entry_wheel;
    for (s32 i = 0; i < NAME_ENTRY_WINDOW; ++i) {
        const s32 index = wrap(w.target[i]);
        w.window[i] = {index, name_entry_letter_table.code[index], name_entry_letter_table.model[index]};
    }
}

const name_entry_wheel_entry& middle() {
    return name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE];
}

// Three tenths of a second in ticks: 15 at a tick rate of 50, 18 at 60.
s16 slot_timer_start() {
    return s16(f32(tick_rate) * 0.3f);
}

s32 index_of_code(u8 code) {
    for (s32 i = 0; i < name_entry_letter_table.count; ++i)
        if (name_entry_letter_table.code[i] == code) return i;
    return 1; // the space
}

bool name_all_spaces() {
    for (s32 i = 0; i < NAME_ENTRY_PLACES; ++i)
        if (name_entry_work.name_entry_name[i] != ' ') return false;
    return true;
}

// The ball starts from wherever it is now, normally the parking spot. A letter of -1 rolls in a
// ball that carries nothing.
void ball_roll_in(s32 p, s32 letter) {
    name_entry_wheel_record& w = name_entry_wheel;
    w.ball_state[p] = NAME_BALL_ROLLING_IN;
    w.ball_model[p] = letter >= 0 ? name_entry_letter_table.stage_model[letter] : s16(-1);
}

// The cursor must be above 0, since it is moved back first and then used as the index. Unlike B,
// this leaves the wheel standing on delete, so several letters can be removed in a row.
void delete_place() {
    name_entry_work_record& n = name_entry_work;
    --n.cursor;
    n.cool_down = COOL_DOWN_DELETE;
    n.slot_timer = slot_timer_start();
    n.name_entry_name[n.cursor] = ' ';
    name_entry_wheel.place_state[n.cursor] = 8;
}

// Closes the name by how far the cursor got. At 0 the default name is taken; after two letters,
// places 2 to 5 become spaces and the finish is NAME_FINISH_CLOSED; with all six filled
// finish_kind keeps its running value, so finished is what tells that the entry is over. A name of
// nothing but spaces is replaced by the default in each case.
void confirm_end() {
    name_entry_work_record& n = name_entry_work;
    name_entry_wheel_record& w = name_entry_wheel;
    if (n.cursor == 0) {
        name_entry_wheel_take_default();
        w.finish_kind = NAME_FINISH_DEFAULT;
    } else if (n.cursor == NAME_ENTRY_PLACES) {
        if (name_all_spaces()) name_entry_wheel_take_default();
    } else {
        for (s32 p = n.cursor; p < NAME_ENTRY_PLACES; ++p) {
            n.name_entry_name[p] = ' ';
            w.place_state[p] = 0;
            ball_roll_in(p, -1);
        }
        if (name_all_spaces()) name_entry_wheel_take_default();
        w.finish_kind = NAME_FINISH_CLOSED;
    }
    n.finished = 1;
    n.cool_down = 0;
    n.name_entry_timer = 0;
}

void confirm_letter() {
    name_entry_work_record& n = name_entry_work;
    name_entry_wheel_record& w = name_entry_wheel;
    const name_entry_wheel_entry& m = middle();
    if (n.cursor < 0 || n.cursor >= NAME_ENTRY_PLACES) return;
    n.name_entry_name[n.cursor] = char(m.code);
    w.place_state[n.cursor] = 3;
    // The index is kept beside the character so that B can tell which way to turn the wheel back
    // to this letter.
    n.letters[n.cursor] = m.index;
    ball_roll_in(n.cursor, m.index);
    ++n.cursor;
    if (n.cursor == NAME_ENTRY_PLACES)
        SoundReqID(SOUND_TICK);
    else
        w.place_state[n.cursor] = 0;
}

} // namespace

// The tables are cleared first so that nothing of a longer set from another language remains. The
// set may hold at most NAME_ENTRY_LETTERS_MAX letters, as the loop does not check.
void name_entry_letters() {
    const name_entry_letter_set& set = name_entry_letter_set_of(language_index);
    name_entry_letter_tables& t = name_entry_letter_table;
    t = {};
    t.count = set.count;
    for (s32 i = 0; i < set.count; ++i) {
        t.model[i] = model_find_any_set(set.models[i]);
        t.code[i] = set.codes[i];
        t.stage_model[i] = set.stage_models[i];
    }
}

// Covers the wheel alone: the balls, the place states, the cursor and the name keep their values
// and have to be reset by their own owners.
void name_entry_wheel_reset() {
    name_entry_wheel_record& w = name_entry_wheel;
    w.turn_angle = 0;
    w.gear_angle = 0;
    w.idle = 0;
    w.step_request = 0;
    w.direction = 0;
    w.repeat = 0;
    w.at_end = w.towards_delete = 0;
    w.rewinding = w.rewind_reached = 0;
    w.rewind_code = 0;
    w.rewind_index = w.index_at_delete = 0;
    w.finish_kind = NAME_FINISH_RUNNING;
    for (s32 i = 0; i < NAME_ENTRY_WINDOW; ++i)
        w.target[i] = i;
    window_rebuild();
    w.accepted = middle();
}

void name_entry_wheel_take_default() {
    name_entry_work_record& n = name_entry_work;
    name_entry_wheel_record& w = name_entry_wheel;
    std::memcpy(n.name_entry_name, name_entry_default_name(n.character), NAME_ENTRY_PLACES);
    n.name_entry_name[NAME_ENTRY_PLACES] = 0;
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        const u8 code = u8(n.name_entry_name[p]);
        n.letters[p] = index_of_code(code);
        w.place_state[p] = 0;
        // A space rolls in an empty ball: " KOLO " gives letters to places 1 to 4 and none to
        // places 0 and 5.
        ball_roll_in(p, code == ' ' ? -1 : n.letters[p]);
    }
}

void name_entry_wheel_turn() {
    name_entry_wheel_record& w = name_entry_wheel;
    if (w.direction < 0) {
        if (w.turn_angle <= -LETTER_SPACING) {
            SoundReqID(SOUND_TICK);
            w.step_request = -1;
            w.direction = 0;
        } else {
            w.turn_angle = s16(w.turn_angle - TURN_STEP);
            w.gear_angle = s16(w.gear_angle - GEAR_STEP);
        }
    } else if (w.direction > 0) {
        if (w.turn_angle >= LETTER_SPACING) {
            SoundReqID(SOUND_TICK);
            w.step_request = 1;
            w.direction = 0;
        } else {
            w.turn_angle = s16(w.turn_angle + TURN_STEP);
            w.gear_angle = s16(w.gear_angle + GEAR_STEP);
        }
    }
    // Also serves requests made without a turn, such as the turn back after B, which moves one
    // letter per tick with no turning in between.
    if (w.step_request != 0) name_entry_wheel_step();
    if (w.direction == 0 && w.step_request == 0) w.turn_angle = 0;
}

void name_entry_wheel_input() {
    name_entry_wheel_record& w = name_entry_wheel;
    if (in_entry_state()) {
        const pad_status& pad = entering_pad();
        const u16 held = pad.button;
        const u16 pressed = pressed_buttons();
        const bool shoulder = (held & (PAD_BTN_R | PAD_BTN_L)) != 0;
        // Counts how long a direction is held, downwards for right and upwards for left. A turn
        // starts when the count reaches 5, and one tick later it goes back to 0. Holding left
        // therefore starts turns on ticks 5 and 17: the count is 5 again on tick 11, but the first
        // turn runs until tick 13. A held shoulder button pins the count at 5, so turns follow
        // each other every 9 ticks.
        if (pad.stick_x > STICK_DEAD || (held & PAD_BTN_RIGHT)) {
            --w.repeat;
            if (shoulder) w.repeat = -REPEAT_MAX;
            if (w.repeat < -REPEAT_MAX) w.repeat = 0;
        } else if (pad.stick_x < -STICK_DEAD || (held & PAD_BTN_LEFT)) {
            ++w.repeat;
            if (shoulder) w.repeat = REPEAT_MAX;
            if (w.repeat > REPEAT_MAX) w.repeat = 0;
        } else {
            w.repeat = 0;
        }
        // Without a held direction, one press of a shoulder button turns by one letter. If both
        // are pressed on the same tick, L wins because it is tested last.
        if (w.repeat == 0 && w.direction == 0) {
            if (pressed & PAD_BTN_R) w.direction = -1;
            if (pressed & PAD_BTN_L) w.direction = 1;
        }
        if (w.direction == 0) {
            if (w.repeat == -REPEAT_MAX) w.direction = -1;
            if (w.repeat == REPEAT_MAX) w.direction = 1;
        }
        w.idle = w.repeat == 0;
    }
    name_entry_wheel_turn();
}

void name_entry_wheel_step() {
    name_entry_wheel_record& w = name_entry_wheel;
    for (s32& t : w.target)
        t = wrap(t + w.step_request);
    window_rebuild();
    w.idle = 1;
    w.step_request = 0;
}

// With six letters in, the wheel runs by itself to end, one letter per call and without the
// turning motion. From then on the pad moves it just between end and delete: right leaves end,
// left leaves delete. Should another letter reach the middle, at_end is cleared and the run to end
// starts again.
void name_entry_wheel_full() {
    name_entry_wheel_record& w = name_entry_wheel;
    w.accepted = middle();
    if (!w.at_end) {
        if (middle().code == NAME_ENTRY_CODE_END) {
            w.at_end = 1;
            w.towards_delete = 0;
        } else {
            w.idle = 0;
            w.step_request = middle().index < AUTO_TURN_SPLIT ? -1 : 1;
            w.towards_delete = 0;
            name_entry_wheel_step();
        }
    }
    if (w.at_end) {
        const u8 code = middle().code;
        if (code != NAME_ENTRY_CODE_END && code != NAME_ENTRY_CODE_DELETE) {
            w.at_end = 0;
        } else if (w.direction == 0 && in_entry_state()) {
            const pad_status& pad = entering_pad();
            const u16 pressed = pressed_buttons();
            if (code == NAME_ENTRY_CODE_END &&
                (pad.stick_x > STICK_DEAD || (pad.button & PAD_BTN_RIGHT) || (pressed & PAD_BTN_R))) {
                w.direction = -1;
                w.towards_delete = 1;
            } else if (code == NAME_ENTRY_CODE_DELETE &&
                       (pad.stick_x < -STICK_DEAD || (pad.button & PAD_BTN_LEFT) ||
                        (pressed & PAD_BTN_L))) {
                w.direction = 1;
                w.towards_delete = 0;
            }
        }
    }
    name_entry_wheel_turn();
}

void name_entry_wheel_confirm() {
    name_entry_work_record& n = name_entry_work;
    name_entry_wheel_record& w = name_entry_wheel;
    // These conditions guard the button press alone; a confirm that is already pending is carried
    // out whatever the pause or the idle flag says.
    if ((pressed_buttons() & PAD_BTN_A) && n.cool_down == 0 && w.idle && mode.current_player < 4)
        n.confirm_pending = 1;
    if (!n.confirm_pending) return;
    SoundReqID(SOUND_CONFIRM);
    // Set before the letter is known; end and delete both overwrite it, so the long pause holds
    // just when the sixth letter is really taken.
    if (n.cursor == NAME_ENTRY_PLACES - 1) n.cool_down = COOL_DOWN_LAST;
    const u8 code = middle().code;
    if (code == NAME_ENTRY_CODE_END) {
        confirm_end();
    } else if (code == NAME_ENTRY_CODE_DELETE) {
        // Leaving the full name clears at_end, so that filling the sixth place again sends the
        // wheel to end once more.
        if (n.cursor == NAME_ENTRY_PLACES) w.at_end = 0;
        if (n.cursor == 0) {
            n.cool_down = COOL_DOWN_CLEAR_FIRST;
            n.name_entry_name[0] = ' ';
        } else {
            delete_place();
        }
    } else {
        confirm_letter();
    }
    n.confirm_pending = 0;
}

void name_entry_wheel_main() {
    name_entry_work_record& n = name_entry_work;
    name_entry_wheel_record& w = name_entry_wheel;
    if (n.cursor == NAME_ENTRY_PLACES) {
        name_entry_wheel_full();
    } else {
        name_entry_wheel_input();
        w.accepted = middle();
    }
    // Only confirmed letters stand in the name.
    for (s32 p = n.cursor < 0 ? 0 : n.cursor; p < NAME_ENTRY_PLACES; ++p)
        n.name_entry_name[p] = ' ';
    n.name_entry_name[NAME_ENTRY_PLACES] = 0;
    // Has to follow the blanking above: choosing end at cursor 0 writes the default name while the
    // cursor stays at 0, and blanking afterwards would wipe all six letters.
    name_entry_wheel_confirm();
    if ((pressed_buttons() & PAD_BTN_B) && n.cool_down == 0) {
        w.at_end = 0;
        if (n.cursor != 0)
            n.cool_down = COOL_DOWN_DELETE;
        else
            n.cool_down = w.place_state[0] == 2 ? 0 : COOL_DOWN_DELETE;
        SoundReqID(SOUND_TICK);
        if (n.cursor > 0) {
            const s32 p = n.cursor - 1;
            // Read before the place is blanked below, since the wheel turns back until this code
            // is in the middle.
            w.rewind_code = u8(n.name_entry_name[p]);
            w.rewind_index = n.letters[p];
            w.index_at_delete = middle().index;
            w.rewinding = 1;
            n.cursor = s8(p);
            n.slot_timer = slot_timer_start();
            n.name_entry_name[p] = ' ';
            w.place_state[p] = 8;
        }
    }
    if (w.rewinding) {
        w.accepted = middle();
        if (middle().code == w.rewind_code) {
            w.rewinding = 0;
            w.rewind_reached = 1;
        } else {
            w.idle = 0;
            // The direction comes from where the wheel stood at the delete, so it stays the same
            // all the way and takes the path that does not wrap. From index 4 back to 10 the
            // difference is -6, so it steps up six times; from 12 back to 10 it is 2, so it steps
            // down twice.
            w.step_request = s8(w.index_at_delete - w.rewind_index < 1 ? 1 : -1);
        }
    } else {
        w.rewind_reached = 0;
    }
    if ((pressed_buttons() & PAD_BTN_B) && w.ball_state[0] == NAME_BALL_PARKED && w.place_state[0] == 7)
        n.cool_down = 0;
    // The tick that sets a pause already counts: 45 is 44 when that tick ends, and the buttons are
    // taken again on the 45th tick after it.
    if (n.cool_down > 0) --n.cool_down;
}

void name_entry_wheel_balls_park() {
    name_entry_wheel_record& w = name_entry_wheel;
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        w.ball_state[p] = NAME_BALL_PARKED;
        w.ball_pos[p] = NAME_ENTRY_PARK;
        w.ball_rot_x[p] = w.ball_rot_z[p] = 0;
        w.ball_model[p] = -1;
    }
}

void name_entry_wheel_balls() {
    name_entry_wheel_record& w = name_entry_wheel;
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        vec3& pos = w.ball_pos[p];
        const f32 place_x = name_entry_place_x(p);
        switch (w.ball_state[p]) {
        case NAME_BALL_PARKED:
            pos = NAME_ENTRY_PARK;
            w.ball_rot_x[p] = w.ball_rot_z[p] = 0;
            w.ball_model[p] = -1;
            break;
        case NAME_BALL_ROLLING_IN: {
            const vec3 before = pos;
            // The ball first drops, then rolls. From the parking spot it falls 4.15 units in 14
            // ticks, the last one cut short at the rest height, then needs about 30 ticks for the
            // 6 units forward. Sideways it waits until z reaches -1 and then closes a sixth of the
            // remaining gap each tick, which never quite arrives, so x is set exactly at the end.
            if (pos.y > NAME_BALL_REST_Y) {
                pos.y -= BALL_FALL_IN;
                if (pos.y < NAME_BALL_REST_Y) pos.y = NAME_BALL_REST_Y;
            } else {
                pos.y = NAME_BALL_REST_Y;
                pos.z += BALL_ROLL;
                if (pos.z >= BALL_CLOSE_Z) pos.x += (place_x - pos.x) / 6.0f;
                if (pos.z >= NAME_BALL_REST_Z) {
                    w.ball_state[p] = NAME_BALL_IN_PLACE;
                    pos.x = place_x;
                }
            }
            // Turned by the distance really moved, so the ball does not slide: 0.2 units forward
            // is about 4172 angle units. The fall adds no spin, and the 16-bit angle wraps round
            // at a full turn.
            w.ball_rot_x[p] = s16(w.ball_rot_x[p] + s32((pos.z - before.z) * BALL_ROLL_ANGLE));
            w.ball_rot_z[p] = s16(w.ball_rot_z[p] + s32((pos.x - before.x) * BALL_ROLL_ANGLE));
            break;
        }
        case NAME_BALL_IN_PLACE:
            // Takes out the small overshoot in z that the last rolling tick can leave.
            pos = {place_x, NAME_BALL_REST_Y, NAME_BALL_REST_Z};
            w.idle = 1;
            break;
        case NAME_BALL_ROLLING_OUT:
            // Leaves in three stages: down to the floor, forward to the edge at z 2.5, then over
            // it until y is below -3, where it becomes parked and the next tick empties it.
            if (pos.y > NAME_BALL_REST_Y) {
                pos.y -= BALL_ROLL;
            } else if (pos.z < BALL_OUT_Z) {
                pos.x = place_x;
                pos.z += BALL_ROLL;
                w.ball_rot_x[p] = s16(w.ball_rot_x[p] - TURN_STEP);
            } else {
                pos.z = BALL_OUT_Z;
                pos.y -= BALL_ROLL;
                if (pos.y < BALL_GONE_Y) w.ball_state[p] = NAME_BALL_PARKED;
            }
            break;
        default:
            break;
        }
    }
}
