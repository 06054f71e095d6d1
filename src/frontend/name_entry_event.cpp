// The NAME_ENTRY event of the ring floor: 48 buttons around the ball type
// the letters of a three-letter name while the floor runs; when the floor
// ends the name goes into the score lists and the course's board, which is
// then shown over the floor.
#include "frontend/name_entry_event.h"

#include "effect/effect.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_work.h"
#include "frontend/score_rank.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "save/replay_demo.h"
#include "screens/ranking_board.h"
#include "sound/sound_request.h"
#include "stage/info.h"
#include "stage/stcoli.h"
#include "world/ball_record.h"
#include "world/camera_record.h"
#include "world/look_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Runs a ring of letter buttons round the ball, from laying them out to showing the finished name
// on the course's board. Each tick a pushed block is turned into a waiting hit, the state machine
// acts on it, and then the sliding display and the button colours follow the new state. The states
// go from 1 up to 11 and end at 0, with typing looping through 4, 5 and 6. The event record
// carries the name, letter count and timers between these steps, and a button is tied to its
// letter cell by the address of the cell's colour.
name_entry_event_record name_entry_event_state;
name_entry_letter_cell name_entry_letter_cells[NAME_RING_CELLS];

// The order is the order round the ring, one entry per 7.5 degrees. The two empty entries at each
// end meet where the ring closes, which leaves a gap four positions wide without buttons.
const name_ring_position name_ring_positions[NAME_RING_CELLS] = {
    {nullptr, 0},
    {nullptr, 0},
    {"FONT_ARROW_R", ' '},
    {"FONT_A", 'A'},
    {"FONT_B", 'B'},
    {"FONT_C", 'C'},
    {"FONT_D", 'D'},
    {"FONT_E", 'E'},
    {"FONT_F", 'F'},
    {"FONT_G", 'G'},
    {"FONT_H", 'H'},
    {"FONT_I", 'I'},
    {"FONT_J", 'J'},
    {"FONT_K", 'K'},
    {"FONT_L", 'L'},
    {"FONT_M", 'M'},
    {"FONT_N", 'N'},
    {"FONT_O", 'O'},
    {"FONT_P", 'P'},
    {"FONT_Q", 'Q'},
    {"FONT_R", 'R'},
    {"FONT_S", 'S'},
    {"FONT_T", 'T'},
    {"FONT_U", 'U'},
    {"FONT_V", 'V'},
    {"FONT_W", 'W'},
    {"FONT_X", 'X'},
    {"FONT_Y", 'Y'},
    {"FONT_Z", 'Z'},
    {"FONT_EXCLAM", '!'},
    {"FONT_AMPERSAND", '&'},
    {"FONT_MINUS", '-'},
    {"FONT_PERIOD", '.'},
    {"FONT_QUESTION", '?'},
    {"FONT_ATMARK", '@'},
    {"FONT_NINE", '9'},
    {"FONT_EIGHT", '8'},
    {"FONT_SEVEN", '7'},
    {"FONT_SIX", '6'},
    {"FONT_FIVE", '5'},
    {"FONT_FOUR", '4'},
    {"FONT_THREE", '3'},
    {"FONT_TWO", '2'},
    {"FONT_ONE", '1'},
    {"FONT_ZERO", '0'},
    {"FONT_ARROW_L", NAME_RING_DELETE},
    {nullptr, 0},
    {nullptr, 0},
};

// Compared with the whole closed name, so the two-letter XX and the same letters with a typed
// space before or after need entries of their own.
const char* const name_entry_forbidden[6] = {"SEX", "XXX", "XX ", "XX", " XX", "X X"};

namespace {

constexpr s32 RING_ST_IDLE = 0;
constexpr s32 RING_CAMERA_MODE_RING = 34;
constexpr s32 RING_CAMERA_MODE_AFTER_DELETE = 36;
constexpr s32 RING_CAMERA_MODE_FULL_NAME = 37;
constexpr s32 RING_CAMERA_MODE_AFTER = 14;
// Measured on a timer that starts at -15, so it is reached 75 ticks after state 3 is entered.
constexpr s32 RING_LIGHT_UP_TICKS = 60;
constexpr s32 RING_BOARD_WAIT = 90;
constexpr s32 RING_BOARD_SHOW = 330;
// Ticks left of RING_BOARD_SHOW when the board starts to leave: it stands for 234 ticks of the 330
// and has the rest to go away in.
constexpr s32 RING_BOARD_SLIDE_AT = 96;

constexpr u8 RING_BALL_MODE_PULL_TO_EYE = 17;
constexpr u8 RING_BALL_MODE_GOAL = 5;
constexpr u8 RING_BALL_MODE_FLOAT_START = 27;

constexpr u32 RING_SOUND_DELETE = 0x503d;
constexpr u32 RING_SOUND_LETTER = 0xc83c;
constexpr u32 RING_SOUND_CLOSE_A = 0x34;
constexpr u32 RING_SOUND_CLOSE_B = 0x59;

constexpr s8 RING_SPRITE_PLEASE = 0;
constexpr s8 RING_SPRITE_OTHER = 2;

constexpr f32 RING_LINE_X_STEP = 21.333334f;
constexpr f32 RING_LINE_Y_STEP = 7.111111f;
constexpr f32 RING_FACE_STEP_MAX = 12.0f;

gcmf_model* ring_models[NAME_RING_CELLS];

name_entry_event_record& ring_st() {
    return name_entry_event_state;
}

s32 ring_player() {
    return std::clamp(mode.current_player, 0, 3);
}
ball& ring_player_ball() {
    return ball_pool[ring_player()];
}
camera& ring_player_camera() {
    return camera_pool[ring_player()];
}

// Each letter moves the face 31 to the right: 187 with none typed, 280 with three.
f32 ring_face_target(s32 count) {
    return f32(count) * 31.0f + 187.0f;
}

// Moves by a fixed step and stops exactly on the target: the name line's trip from 640 to 0 takes
// about 30 ticks.
void ring_ease_linear(name_entry_eased& v, f32 step) {
    if (v.now < v.target)
        v.now = std::min(v.now + step, v.target);
    else
        v.now = std::max(v.now - step, v.target);
}

void ring_cell_ease(name_entry_letter_cell& c, f32 r, f32 g, f32 b, f32 k) {
    c.colour.r += (r - c.colour.r) * k;
    c.colour.g += (g - c.colour.g) * k;
    c.colour.b += (b - c.colour.b) * k;
}

// Returns null for a block that is not one of the ring's buttons, since its source is not the
// colour of any cell.
name_entry_letter_cell* ring_cell_of_block(const stobj* obj) {
    for (name_entry_letter_cell& c : name_entry_letter_cells)
        if (obj->source == &c.colour) return &c;
    return nullptr;
}

// A push of a ring button counts only while letters may be typed; any other
// block's push, or one while a hit waits, is dropped.
void ring_take_hit() {
    if (!stobj_chosen_block) return;
    // Leaving here keeps stobj_chosen_block set, so a block chosen while a hit waits is looked at
    // again after ring_type_hit has cleared the hit.
    if (ring_st().hit) return;
    name_entry_letter_cell* c = ring_cell_of_block(stobj_chosen_block);
    // Cleared whether or not the push counts, so one made before typing opens is not acted on
    // later.
    stobj_chosen_block = nullptr;
    if (c && ring_st().state >= 4 && ring_st().state <= 6) ring_st().hit = c;
}

void ring_light_up_letters() {
    for (name_entry_letter_cell& c : name_entry_letter_cells)
        c.effect = -1;
    score_rank_draw_entry(0);
    ring_player_ball().flags &= ~BALL_FLAG_SPARKLE;
}

void ring_please_sprite() {
    sprite* s = sprite_alloc();
    // With no sprite to be had, entry goes on without the request text.
    if (!s) return;
    s->kind = SPRITE_KIND_TEXT;
    s->id = RING_SPRITE_PLEASE;
    s->x = 320.0f;
    s->y = 106.0f;
    s->font = 1;
    s->align = 3;
    sprite_set_text(s, score_rank_request_text());
}

// The eye of the player's camera: where the ball is pulled back to and
// what the characters look at.
vec3 ring_eye_point() {
    return ring_player_camera().eye;
}

// Falls straight into state 9 on the same tick. The row height uses the place worked out at init:
// place 2 puts the line at 2 * 46 + 160 = 252.
void ring_show_board() {
    ring_st().state = 9;
    ring_st().timer = RING_BOARD_WAIT;
    ring_player_ball().mode = RING_BALL_MODE_PULL_TO_EYE;
    sprite_kill(RING_SPRITE_PLEASE);
    sprite_kill(RING_SPRITE_OTHER);
    ranking_board_reset();
    ranking_board_show(mode.course);
    ring_st().box_y.target = 136.0f;
    ring_st().line_y.target = f32(ring_st().place) * 46.0f + 160.0f;
    // A result that takes no place has no row on the board to stand at:
    // its line goes as the board comes, rather than lying over the board's
    // top rows with no place to show.
    if (ring_st().place < 0) ring_st().show = 0;
}

// Needs a waiting hit, which state 5 has checked before moving to state 6.
void ring_type_hit() {
    name_entry_event_record& s = ring_st();
    name_entry_letter_cell& cell = *s.hit;
    const u8 c = cell.character;
    if (effect_entry* e = effect_find(cell.effect)) {
        e->state = 2;
        // The copy is taken after the old effect's state is changed, so its own state has to be
        // set back to 0. The cell then holds the copy's id, and the next push of this button finds
        // the new effect.
        effect_entry copy = *e;
        copy.timer = 15;
        copy.state = 0;
        cell.effect = effect_create(&copy);
        if (e->model.get()) {
            effect_entry pop{};
            pop.kind = EFFECT_LETTER_POP;
            pop.model = e->model;
            pop.pos = e->pos;
            pop.scale[0] = pop.scale[1] = pop.scale[2] = 1.0f;
            effect_create(&pop);
        }
    }
    if (c == NAME_RING_DELETE) {
        SoundReqID(RING_SOUND_DELETE);
        // On an empty name the delete button only makes its sound. Otherwise the last letter
        // becomes a space and the count drops: AB with count 2 becomes A and a space with count 1.
        if (s.count > 0) {
            s.name[s.count - 1] = ' ';
            --s.count;
            // The name was full until now, so what the third letter switched on is switched back.
            if (s.count == 2) {
                score_rank_draw_entry(0);
                ring_player_camera().mode = RING_CAMERA_MODE_AFTER_DELETE;
            }
        }
    } else {
        SoundReqID(RING_SOUND_LETTER);
        // Letters past the third are ignored apart from their sound and effect; a full name can
        // still be changed by deleting.
        if (s.count < NAME_RING_LETTERS) {
            s.name[s.count] = char(c);
            ++s.count;
            if (ranking_trace_hook) ranking_trace_hook("letter", -1, s.count, s.name, c);
            if (s.count == NAME_RING_LETTERS) {
                score_rank_draw_entry(1);
                ring_player_camera().mode = RING_CAMERA_MODE_FULL_NAME;
            }
        }
    }
    s.face_x.target = ring_face_target(s.count);
    // The count does not pass 3 here, so typing resumes through state 4, and a full name stays
    // open until the floor ends.
    s.state = s.count < 4 ? 4 : 7;
    s.hit = nullptr;
}

void ring_close_entry() {
    name_entry_event_record& s = ring_st();
    // A separate buffer is needed because name_entry_close_name wipes its output before reading
    // the typed letters.
    char name[NAME_RING_LETTERS + 1];
    name_entry_close_name(s.name, s.count, name);
    std::memcpy(s.name, name, sizeof name);
    // One past a full name, so the full-name colouring stops and the buttons go back to
    // alternating.
    s.count = 4;
    // Beyond the right edge of the 640-wide screen, so the face slides out of the picture.
    s.face_x.target = 736.0f;
    const s32 p = ring_player();
    // The name goes into the player's first result before the lists are merged into the course's
    // board, so that the result already carries it.
    std::memcpy(score_rank_lists[p][0].name, name, sizeof name);
    score_rank_merge(mode.course, p);
    score_rank_name(p, name);
    replay_set_name(name);
    if (ranking_trace_hook)
        ranking_trace_hook("ring", mode.course, s.place, name, score_rank_lists[p][0].score);
    SoundReqID(RING_SOUND_CLOSE_A);
    SoundReqID(RING_SOUND_CLOSE_B);
    s.state = 8;
}

void ring_pull_towards_eye() {
    ball& b = ring_player_ball();
    // Acts only once the ball has dropped below this height. The push is 0.0006 a tick along the
    // horizontal direction to the eye: offsets of 3 and 4 add 0.00036 and 0.00048.
    if (b.position.y >= -4.375f) return;
    const vec3 p = ring_eye_point();
    f32 dx = p.x - b.position.x, dz = p.z - b.position.z;
    const f32 d = std::sqrt(dx * dx + dz * dz);
    // Straight under the eye there is no direction, and the divisions below would be by zero.
    if (d <= 0.0f) return;
    b.velocity.x += 0.0006f * dx / d;
    b.velocity.z += 0.0006f * dz / d;
}

bool ring_a_pressed() {
    return (name_entry_scene_pad().pressed.button & PAD_BTN_A) != 0;
}

void ring_run_state() {
    name_entry_event_record& s = ring_st();
    switch (s.state) {
    case 1:
        s.state = 2;
        break;
    case 2:
        // Either the ring camera has taken over or the main part has already begun, so a skipped
        // camera move does not hold the entry up.
        if (ring_player_camera().mode == RING_CAMERA_MODE_RING || sub_mode == SMD_GAME_NAMEENTRY_MAIN) {
            s.state = 3;
            // Count -1 starts the sweep of colour round the ring, which ring_colour_cells times by
            // this same timer.
            s.count = -1;
            s.timer = -15;
        }
        break;
    case 3:
        ++s.timer;
        if (s.timer == 15) ring_player_ball().flags |= BALL_FLAG_DAMPED;
        if (s.timer == RING_LIGHT_UP_TICKS) ring_light_up_letters();
        if (name_entry_event_floor_in_play()) {
            s.state = 4;
            s.count = 0;
            // If the floor starts before tick 60 the lighting up is done now; the test keeps it
            // from being done twice.
            if (s.timer < RING_LIGHT_UP_TICKS) ring_light_up_letters();
            ring_please_sprite();
        }
        break;
    // Entered when play begins and again after each push, so the targets set here must be right
    // for a name that is partly typed.
    case 4:
        s.state = 5;
        s.show = 1;
        s.line_x.target = 0.0f;
        s.line_y.target = 60.0f;
        ring_player_ball().flags &= ~BALL_FLAG_DAMPED;
        s.box_y.target = 36.0f;
        s.face_x.target = ring_face_target(s.count);
        [[fallthrough]];
    case 5:
        // A waiting hit comes before the end of the floor, so a letter pushed on the last tick
        // still gets into the name.
        if (s.hit) {
            s.state = 6;
            break;
        }
        // Running out of time is turned into a goal here: the time-over flag is replaced by the
        // goal flag and the timer is stopped, so both endings go on the same way.
        if (info.flags & (INFO_FLAG_TIME_OVER | INFO_FLAG_GOAL)) {
            s.state = 7;
            ring_player_ball().flags |= BALL_FLAG_GOAL;
            info.flags &= ~INFO_FLAG_TIME_OVER;
            info.flags |= INFO_FLAG_GOAL | INFO_FLAG_TIMER_STOP;
        }
        break;
    case 6:
        ring_type_hit();
        break;
    case 7:
        ring_close_entry();
        break;
    case 8:
        ring_show_board();
        [[fallthrough]];
    case 9:
        --s.timer;
        // The timer has to pass below zero, so the 90 set by ring_show_board gives 91 ticks,
        // counting the one on which it was set.
        if (s.timer < 0) {
            ring_player_ball().mode = RING_BALL_MODE_GOAL;
            s.state = 10;
            s.timer = RING_BOARD_SHOW;
        }
        ring_pull_towards_eye();
        break;
    case 10:
        --s.timer;
        // The button cuts the wait short by moving the timer to 97, and the next tick brings it to
        // 96, where the board is hidden. Once the board is leaving, a press has no effect.
        if (s.timer > RING_BOARD_SLIDE_AT && ring_a_pressed()) s.timer = RING_BOARD_SLIDE_AT + 1;
        if (s.timer == RING_BOARD_SLIDE_AT) {
            s.show = 0;
            ranking_board_hide(0);
        }
        if (s.timer < 0) s.state = 11;
        break;
    case 11:
        // Hands the camera and the ball on to their next modes. State 0 matches no case, so the
        // machine rests until init sets it to 1 again.
        ring_player_camera().mode = RING_CAMERA_MODE_AFTER;
        s.state = RING_ST_IDLE;
        ring_player_ball().mode = RING_BALL_MODE_FLOAT_START;
        ranking_board_hide(1);
        s.show = 0;
        break;
    default:
        break;
    }
}

void ring_move_display() {
    name_entry_event_record& s = ring_st();
    ring_ease_linear(s.line_x, RING_LINE_X_STEP);
    ring_ease_linear(s.line_y, RING_LINE_Y_STEP);
    ring_ease_linear(s.box_y, RING_LINE_Y_STEP);
    // The face covers 7.5% of the remaining distance each tick, at most 12. One letter's 31 starts
    // with a step of about 2.3, while leaving for 736 runs at the full 12 at first.
    const f32 d = std::clamp((s.face_x.target - s.face_x.now) * 0.075f, -RING_FACE_STEP_MAX,
                             RING_FACE_STEP_MAX);
    s.face_x.now += d;
    f32 sine, cosine;
    ang_sin_cos(s16(s32(s.pendulum_angle)), &sine, &cosine);
    // The face's step swings the pendulum the opposite way, the sine term pulls it back towards
    // rest and the factor 0.98 lets the swing die out.
    s.pendulum_speed -= 90.0f * d * cosine;
    s.pendulum_speed = (s.pendulum_speed - 256.0f * sine) * 0.98f;
    s.pendulum_angle += s.pendulum_speed;
    // Kept inside one turn: the sine table reads the low 16 bits anyway.
    s.pendulum_angle = std::fmod(s.pendulum_angle, 65536.0f);
}

void ring_colour_cells() {
    const s32 count = ring_st().count;
    // Before state 3 the cells keep the dark grey given at init.
    if (count == -2) return;
    for (s32 i = 0; i < NAME_RING_CELLS; ++i) {
        name_entry_letter_cell& c = name_entry_letter_cells[i];
        if (count == NAME_RING_LETTERS) {
            // With the name full the other buttons dim and only the delete button pulses, being
            // the one push that still changes the name.
            if (c.character == NAME_RING_DELETE) {
                // The phase stays within a quarter turn, so the brightness climbs with the sine
                // for 32 frames and then drops back.
                const s32 phase = s32((frame_counter * 512u + u32(i) * 0x800u) % 0x4000u);
                f32 sine, cosine;
                ang_sin_cos(s16(phase), &sine, &cosine);
                ring_cell_ease(c, sine + 0.5f, sine + 0.25f, sine + 0.125f, 0.2f);
            } else {
                ring_cell_ease(c, 0.6f, 0.55f, 0.5f, 0.2f);
            }
        } else if (count == -1) {
            // One more cell turns blue every two ticks: at timer 20 cells 0 to 9 are lit, and
            // while the timer is negative none are.
            if (i < ring_st().timer / 2)
                ring_cell_ease(c, 0.8f, 1.0f, 2.0f, 0.05f);
            else
                ring_cell_ease(c, 0.6f, 0.55f, 0.5f, 0.05f);
        } else {
            // Odd and even cells swap their two colours every 32 frames.
            const bool flip = ((frame_counter / 32u) & 1u) != 0;
            if (((i & 1) != 0) != flip)
                ring_cell_ease(c, 2.0f, 1.0f, 0.8f, 0.1f);
            else
                ring_cell_ease(c, 1.0f, 0.7f, 0.4f, 0.1f);
        }
    }
}

// Sets both the current value and the target, so nothing slides on from an earlier entry. The name
// line waits at 640, just off the right edge.
void ring_reset_display() {
    name_entry_event_record& s = ring_st();
    s.line_x = {640.0f, 640.0f};
    s.line_y = {60.0f, 60.0f};
    s.box_y = {36.0f, 36.0f};
    s.face_x = {280.0f, 280.0f};
    s.pendulum_angle = s.pendulum_speed = 0.0f;
    s.show = 0;
}

void ring_create_buttons() {
    gcmf_model* button = model_find_any_set("BUTTON");
    for (s32 i = 0; i < NAME_RING_CELLS; ++i) {
        const name_ring_position& pos = name_ring_positions[i];
        ring_models[i] = pos.model ? model_find_any_set(pos.model) : nullptr;
        // A position without a letter model, whether empty in the table or not found in the loaded
        // sets, gets no button.
        if (!ring_models[i]) continue;
        stobj t{};
        t.type = STOBJ_BLOCK;
        t.model = button;
        const s16 a = name_ring_angle(i);
        f32 sine, cosine;
        ang_sin_cos(a, &sine, &cosine);
        t.position = {-NAME_RING_BUTTON_RADIUS * sine, 0.0f, -NAME_RING_BUTTON_RADIUS * cosine};
        t.rot[1] = a;
        t.draw_scale = t.scale = {1.0f, 1.0f, 1.0f};
        // The button refers to the cell's colour in place; ring_cell_of_block relies on this very
        // address to find the cell again.
        t.source = &name_entry_letter_cells[i].colour;
        stobj_create(&t);
    }
}

// The place the current player's first result would take on the board.
s32 ring_board_place() {
    const score_rank_entry& first = score_rank_lists[ring_player()][0];
    return score_rank_place(mode.course, &first);
}

} // namespace

s16 name_ring_angle(s32 i) {
    // The half step sets the ring evenly about angle zero: position 0 comes out at -682 and
    // position 47, wrapped to 16 bits, at 683.
    return s16(s32(-65536.0f * (f32(i) + 0.5f) / f32(NAME_RING_CELLS)));
}

gcmf_model* name_ring_model(s32 i) {
    return i >= 0 && i < NAME_RING_CELLS ? ring_models[i] : nullptr;
}

void name_entry_close_name(const char* typed, s32 count, char out[NAME_RING_LETTERS + 1]) {
    // Negative counts, used before typing opens, are treated as nothing typed and so lead to the
    // default name, which is not compared with the forbidden list.
    const s32 n = std::clamp(count, 0, NAME_RING_LETTERS);
    std::memset(out, 0, NAME_RING_LETTERS + 1);
    std::memcpy(out, typed, size_t(n));
    if (n == 0) {
        std::snprintf(out, NAME_RING_LETTERS + 1, "%s", score_rank_default_name());
        return;
    }
    for (const char* bad : name_entry_forbidden)
        if (std::strcmp(out, bad) == 0) {
            std::snprintf(out, NAME_RING_LETTERS + 1, "%s", NAME_ENTRY_REPLACEMENT);
            return;
        }
}

// The ready part counts as play as soon as its timer is no longer stopped.
bool name_entry_event_floor_in_play() {
    if (sub_mode == SMD_GAME_NAMEENTRY_MAIN) return true;
    return sub_mode == SMD_GAME_NAMEENTRY_READY_MAIN && !(info.flags & INFO_FLAG_TIMER_STOP);
}

void name_entry_event_init() {
    name_entry_event_record& s = ring_st();
    // Clears the whole record, so the state, count and place have to be set after it.
    s = {};
    s.state = 1;
    s.count = -2;
    for (name_entry_letter_cell& c : name_entry_letter_cells) {
        c.character = 0;
        c.effect = -1;
        c.colour = {0.25f, 0.25f, 0.25f};
    }
    ring_create_buttons();
    bitmap_request_group(BMP_RNK);
    s.place = ring_board_place();
    ring_reset_display();
}

void name_entry_event_main() {
    ball_nop();
    // Pausing freezes the timers, the display and the colours together, and a chosen block waits
    // until play goes on.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    // Taken before the state machine runs, so a push moves state 5 to 6 on the same tick and its
    // letter is typed on the next.
    ring_take_hit();
    ring_run_state();
    ring_move_display();
    ring_colour_cells();
    const vec3 p = ring_eye_point();
    ape_look_target_offer(5, &p, 0.5f);
}

void name_entry_exit(s32) {
    bitmap_release_group(BMP_RNK);
    // Drops a push not yet taken, so it does not outlast the event.
    stobj_chosen_block = nullptr;
}
