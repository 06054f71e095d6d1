// The party board's name entry: start and fly-in, the intro, one entry per
// placed player with the characters changing between them, the board, and
// the commit of the names into the category's records.
#include "frontend/name_entry_party.h"

#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "frontend/ranking_board_paint.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/sprite_quad.h"
#include "save/sysdata.h"
#include "screens/screen_quad.h"
#include "stage/stage_load.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Runs the party name entry as a state machine, one step per name_entry_party_frame().
// name_entry_party_init() clears the work record and requests a start; each state function then
// counts the shared name_entry_timer or waits on a helper, and moves on through
// name_entry_party_go(). A typed name first goes into a working row with
// name_entry_party_store_name(), then name_entry_party_next_player() loads the next placed
// player's result. name_entry_party_commit() finally copies the named rows into the category's
// records, and name_entry_party_run_end() takes a shortcut there when the entry is cut short.
constexpr s32 NAME_ENTRY_STAGE = 200;
constexpr s32 LANGUAGE_JAPANESE = 5;
constexpr s8 JAPANESE_OFFSET = 20; // 13-21 run as 33-41
constexpr u32 WHITE = 0xffffff;
constexpr s32 FACE_STEPS = 6;
constexpr s32 FACE_STEP_TICKS = 10;
constexpr s32 BOARD_SECONDS = 100; // the selection mode's board cycles this long

// The order matters: name_entry_party_go() shifts PH_TO_ENTRY to PH_BOARD as one range, and
// name_entry_party_run_end() accepts PH_START_REQUEST to PH_COMMIT as another. A new phase has to
// fall on the right side of those bounds.
enum : s8 {
    PH_START_REQUEST = 8,
    PH_RESTART = 9,
    PH_FLY = 10,
    PH_START = 11,
    PH_INTRO = 12,
    PH_TO_ENTRY = 13,
    PH_NEXT_NAME = 14,
    PH_ENTRY = 15,
    PH_AFTER = 16,
    PH_HIDDEN = 17,
    PH_NEXT_PLAYER = 18,
    PH_BOARD_IN = 19,
    PH_COMMIT = 20,
    PH_BOARD = 21,
    PH_DEFAULT_ROWS = 22,
};

s32 R() {
    return tick_rate;
}
// Seconds to ticks, with the fraction cut off: at a tick_rate of 60, r_of(1.5f) is 90.
s32 r_of(f32 k) {
    return s32(f32(tick_rate) * k);
}

bool japanese() {
    return language_index == LANGUAGE_JAPANESE;
}

name_entry_work_record& work() {
    return name_entry_work;
}

bool category_valid(s32 c) {
    return c >= 0 && c < RANKING_CATEGORIES;
}

bool timed(ranking_family f) {
    return f == RANKING_FAMILY_RACE || f == RANKING_FAMILY_BOAT;
}

// Only the extra row is new: no main-table place was made by the batch.
bool extra_row_only() {
    return (ranking_board_flags & 4) && ranking_new_count == 0;
}

// The target needs seven bytes: at most six characters are copied and the rest stay zero, so the
// result is always terminated. The target is cleared first, so both pointers must not name the
// same buffer.
void name_copy(char* to, const char* from) {
    std::memset(to, 0, 7);
    for (s32 k = 0; k < 6 && from[k]; ++k)
        to[k] = from[k];
}

// Spaces count as blank as well as zeros, because an untouched entry holds six spaces.
bool name_blank(const char* name) {
    for (s32 k = 0; k < 6; ++k)
        if (name[k] != ' ' && name[k] != 0) return false;
    return true;
}

// The first (or next, after `after`) player whose result placed; -1 none.
s32 placed_player(s32 after) {
    // The search starts at after + 1, so -1 begins with player 0. Marks are places counted from 1;
    // the -1 set by name_entry_party_init() means no place.
    for (s32 i = after + 1; i < std::min<s32>(ranking_batch_count, RANKING_BATCH_MAX); ++i)
        if (ranking_batch_marks[i] > 0) return i;
    return -1;
}

void scene_load() {
    load_stage(NAME_ENTRY_STAGE, 1);
    fade_screen(FADE_IN, WHITE, R());
    camera_enable_for_players();
    camera_set_mode_all(CAMERA_MODE_HOLD);
    name_entry_letters();
    name_entry_wheel_reset();
    name_entry_wheel_balls_park();
    name_entry_decorations_place();
}

void state_start() {
    name_entry_work_record& w = work();
    name_entry_camera_put(NAME_ENTRY_KEY_START);
    name_entry_wheel_reset();
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        name_entry_wheel.place_state[p] = NAME_APE_PARKED;
        name_entry_wheel.ball_state[p] = NAME_BALL_PARKED;
    }
    const s32 first = placed_player(-1);
    name_entry_player = s8(first);
    std::memcpy(w.name_entry_name, "      ", 7);
    // Only the name and the rank are set for the first player. Unlike
    // name_entry_party_next_player(), this leaves the score, time and character fields of the work
    // record as they are.
    w.name_entry_new_rank = first >= 0 ? ranking_batch_marks[first] : 0;
    w.name_entry_timer = r_of(3.0f);
    name_entry_camera_move(NAME_ENTRY_KEY_1, r_of(1.5f));
    name_entry_party_go(PH_FLY);
}

void state_fly() {
    s32& t = work().name_entry_timer;
    --t;
    if (t == r_of(1.0f)) {
        name_entry_camera_snap();
        name_entry_camera_move(NAME_ENTRY_KEY_2, r_of(1.0f));
    }
    // At 60 ticks a second the timer starts at 180: the first camera move is stepped while t is
    // 179 to 91, the camera rests from 90 to 61, and the second move is stepped from 60 down.
    if (t > r_of(1.5f) || t <= r_of(1.0f)) name_entry_camera_step();
    if (t <= 0) {
        // The intro's own moves start from key 2 at rest.
        name_entry_camera_snap();
        name_entry_camera_move(NAME_ENTRY_KEY_2, 1);
        t = r_of(4.1f);
        name_entry_party_go(PH_INTRO);
    }
}

void state_intro() {
    if (!name_entry_intro_main()) return;
    name_entry_camera_move(NAME_ENTRY_KEY_ENTRY, R());
    work().name_entry_timer = R();
    name_entry_party_go(PH_TO_ENTRY);
}

void state_to_entry() {
    s32& t = work().name_entry_timer;
    name_entry_camera_step();
    if (--t <= 0) {
        t = R();
        name_entry_party_go(PH_NEXT_NAME);
    }
}

void state_next_name() {
    name_entry_camera_put(NAME_ENTRY_KEY_ENTRY);
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        name_entry_wheel.place_state[p] = p == 0 ? NAME_APE_APPEAR : NAME_APE_PARKED;
        name_entry_wheel.ball_state[p] = NAME_BALL_PARKED;
    }
    name_entry_wheel.idle = 1;
    work().name_entry_timer = R();
    name_entry_party_go(PH_ENTRY);
}

void state_entry() {
    name_entry_wheel_main();
    // This state does not count the timer itself. state_next_name() left it at R(), and the phase
    // ends once it reads exactly 0 after the wheel has run.
    if (work().name_entry_timer == 0) {
        work().name_entry_timer = 2 * R();
        name_entry_party_go(PH_AFTER);
    }
}

// The last player's name is stored before the phase changes, because state_board_in() sets
// name_entry_player to 0 and the extra row's test in name_entry_party_store_name() depends on that
// number.
void to_board(s32 duration) {
    name_entry_party_store_name();
    name_entry_camera_move(NAME_ENTRY_KEY_BOARD, duration);
    work().name_entry_timer = 2 * R();
    name_entry_party_go(PH_BOARD_IN);
}

void state_after() {
    name_entry_work_record& w = work();
    s32& t = w.name_entry_timer;
    --t;
    // Every placed player of the batch names their row, also when one of
    // them beat only the extra row or the batch made a single place.
    const s32 next = placed_player(name_entry_player);
    if (next < 0 || name_entry_player > 2) {
        if (t <= 0) to_board(R());
    } else if (t <= 0) {
        // Store before advancing: the work record still holds the old player's name and result,
        // and name_entry_player must still match them. The new player's result is loaded only
        // later, in state_next_player().
        name_entry_party_store_name();
        name_entry_player = s8(next);
        t = R();
        for (s32& s : name_entry_wheel.place_state)
            s = NAME_APE_NEXT_PLAYER;
        w.slot_timer = s16(r_of(0.5f));
        name_entry_party_go(PH_HIDDEN);
    }
}

void state_hidden() {
    s32& t = work().name_entry_timer;
    if (--t > 0) return;
    name_entry_wheel.finish_kind = NAME_FINISH_RUNNING;
    name_entry_wheel_reset();
    name_entry_camera_put(NAME_ENTRY_KEY_ENTRY);
    t = R();
    name_entry_party_go(PH_NEXT_PLAYER);
}

void state_next_player() {
    s32& t = work().name_entry_timer;
    // state_hidden() leaves the timer at exactly R(), so this block runs on the first tick only.
    // name_entry_party_next_player() writes R() into the same timer, and the decrement below then
    // carries it past this test.
    if (t == R()) {
        for (s32& s : name_entry_wheel.ball_state)
            s = NAME_BALL_PARKED;
        name_entry_apes_change();
        name_entry_party_next_player();
    }
    if (--t <= 0) {
        work().cursor = 0;
        t = R();
        name_entry_party_go(PH_NEXT_NAME);
    }
}

void state_board_in() {
    s32& t = work().name_entry_timer;
    name_entry_player = 0;
    // At 60 ticks a second the timer runs from 120: 60 camera steps, matching the 60-tick move
    // that state_after() asks of to_board(), then a second of snapping before the commit.
    if (t > R())
        name_entry_camera_step();
    else
        name_entry_camera_snap();
    if (--t <= 0) {
        t = R();
        name_entry_party_go(PH_COMMIT);
    }
}

void state_commit() {
    name_entry_party_commit();
    work().name_entry_timer = 5 * R();
    name_entry_party_go(PH_BOARD);
}

void state_board() {
    s32& t = work().name_entry_timer;
    if (t > 0) --t;
    name_entry_camera_orbit(s32(frame_counter));
}

// The default rows of the course's challenge board, while the timer runs.
void state_default_rows() {
    name_entry_work_record& w = work();
    if (w.name_entry_timer == 0) return;
    static const char* const names[RANKING_ROWS] = {" KOLO ", "NUUNUU", " VEVI ", "RAKRAK",
                                                    "BANANA"};
    static const s32 characters[RANKING_ROWS] = {0, 1, 2, 3, 0};
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        ranking_board_row& row = w.ranking_board_rows[r];
        name_copy(row.name, names[r]);
        // Rows 0 to 4 get 50000 down to 10000.
        row.score = 50000 - 10000 * r;
        row.floor_code = 0xffff;
        row.course_kind = 0;
        row.character = characters[r];
    }
    --w.name_entry_timer;
}

// A working row into a stored record of the family's format.
void record_write(ranking_family f, u8* rec, const ranking_board_row& row) {
    // Every family shares the start of a record: the name with its terminator in bytes 0 to 6, the
    // character in byte 7. The result follows from byte 8 in the family's own format.
    name_copy(reinterpret_cast<char*>(rec), row.name);
    rec[7] = u8(std::clamp(row.character, 0, 3));
    switch (f) {
    case RANKING_FAMILY_RACE:
        // A race record is a boat record with one more byte at 11, hence the fall through to the
        // shared time fields.
        rec[11] = row.record_byte;
        [[fallthrough]];
    case RANKING_FAMILY_BOAT:
        rec[8] = row.minutes;
        rec[9] = row.seconds;
        rec[10] = row.hundredths;
        break;
    case RANKING_FAMILY_BOWLING: {
        // Bowling keeps two bytes of the score, so values up to 65535 survive unchanged.
        const u16 v = u16(row.score);
        std::memcpy(rec + 8, &v, 2);
        break;
    }
    case RANKING_FAMILY_GOLF:
        std::memcpy(rec + 8, &row.value_a, 2);
        std::memcpy(rec + 10, &row.value_b, 2);
        break;
    default:
        std::memcpy(rec + 8, &row.score, 4);
        break;
    }
}

// A row written is a record the card is owed.
void trace_commit(s32 category, ranking_family f, s32 row, const u8* rec) {
    sysdata_owe_save();
    // The save is already owed at this point, so it does not depend on a trace hook being set.
    if (!ranking_trace_hook) return;
    char name[7];
    name_copy(name, reinterpret_cast<const char*>(rec));
    ranking_trace_hook("party", category, row, name, ranking_record_key(f, rec));
}

} // namespace

// Undoes the shift made by name_entry_party_go(): a stored 35 reads as 15, while 8 to 12 and 22
// pass unchanged. It goes by the value alone, not the language. Comparisons with the PH_ values
// need this result rather than the raw state.
s8 name_entry_party_phase() {
    const s8 s = name_entry_work.name_entry_state;
    return s >= PH_TO_ENTRY + JAPANESE_OFFSET && s <= PH_BOARD + JAPANESE_OFFSET
               ? s8(s - JAPANESE_OFFSET)
               : s;
}

void name_entry_party_go(s8 phase) {
    const bool shifted = japanese() && phase >= PH_TO_ENTRY && phase <= PH_BOARD;
    name_entry_work.name_entry_state = s8(shifted ? phase + JAPANESE_OFFSET : phase);
}

// The batch marks are cleared here, so a batch has to be placed after this call and before the
// first frame runs, when state_start() looks for its first placed player. Two sub-modes skip the
// scene load but still get the reset.
void name_entry_party_init(s32, void*, s32) {
    name_entry_work_record& w = work();
    for (s32 r = 0; r < RANKING_ROWS; ++r)
        w.ranking_board_rows[r].mark = -1;
    for (s8& m : ranking_batch_marks)
        m = -1;
    if (sub_mode != SMD_GAME_NAMEENTRY_INIT && sub_mode != SMD_MINI_S_ROLL_INIT) scene_load();
    ranking_new_count = 0;
    w.cursor = 0;
    std::memcpy(w.name_entry_name, "      ", 7);
    w.name_entry_timer = 0;
    w.finished = 0;
    ranking_entry_pending = 1;
    // This holds a raw state value, so it has to carry the Japanese offset itself: 15, or 35 in
    // Japanese.
    name_entry_wheel_entry_state = PH_ENTRY + (japanese() ? JAPANESE_OFFSET : 0);
    name_entry_party_go(PH_START_REQUEST);
}

void ranking_board_main(u8*, sprite*) {
    name_entry_work_record& w = work();
    if (main_mode == MD_SEL) {
        // The timer left at 0 by the init drops to -1 on the first call and is reloaded, so the
        // board's cycle starts at its full length. The phase is set again on each call, which
        // keeps the entry from running in this mode.
        if (--w.name_entry_timer < 0) w.name_entry_timer = BOARD_SECONDS * R();
        name_entry_party_go(PH_BOARD);
    } else {
        name_entry_party_frame();
    }
    // The ten-frame step matches the fade in ranking_face_draw(): the pictures change on the frame
    // where the front one is back at full alpha.
    if (frame_counter % FACE_STEP_TICKS == 0) {
        ranking_face_step_a = (ranking_face_step_a + 1) % FACE_STEPS;
        ranking_face_step_b = (ranking_face_step_b + 1) % FACE_STEPS;
    }
}

void name_entry_party_frame() {
    // Nothing below runs while paused, so the timers and the phase stand still.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    camera_current = &camera_pool[0];
    camera_current_id = 0;
    name_entry_apes_main();
    // Requests are resolved first and the switch reads the phase afresh, so a start request runs
    // state_start() in this same frame. A restart with no placed player goes straight to the
    // board.
    const s8 entry_phase = name_entry_party_phase();
    if (entry_phase == PH_START_REQUEST) name_entry_party_go(PH_START);
    if (entry_phase == PH_RESTART) name_entry_party_go(placed_player(-1) < 0 ? PH_BOARD : PH_START);
    name_entry_wheel_balls();
    switch (name_entry_party_phase()) {
    case PH_START:
        state_start();
        break;
    case PH_FLY:
        state_fly();
        break;
    case PH_INTRO:
        state_intro();
        break;
    case PH_TO_ENTRY:
        state_to_entry();
        break;
    case PH_NEXT_NAME:
        state_next_name();
        break;
    case PH_ENTRY:
        state_entry();
        break;
    case PH_AFTER:
        state_after();
        break;
    case PH_HIDDEN:
        state_hidden();
        break;
    case PH_NEXT_PLAYER:
        state_next_player();
        break;
    case PH_BOARD_IN:
        state_board_in();
        break;
    case PH_COMMIT:
        state_commit();
        break;
    case PH_BOARD:
        state_board();
        break;
    case PH_DEFAULT_ROWS:
        state_default_rows();
        break;
    default:
        break;
    }
}

namespace {
// The board's timer starts at five seconds; below four it lets the module go.
s32 board_lets_go_below() {
    return 4 * R();
}
} // namespace

// Returns -1 while the module is needed and 0 once it may go. At 60 ticks a second the commit sets
// the timer to 300, and the board lets go when it falls to 239. The raw state is read here, so the
// shifted board phase needs its own test.
s32 name_entry_party_busy() {
    const name_entry_work_record& w = name_entry_work;
    const s8 s = w.name_entry_state;
    const bool board_done = w.name_entry_timer < board_lets_go_below();
    if (s == PH_BOARD && board_done) return 0;
    if (s == PH_DEFAULT_ROWS) return 0;
    if (japanese() && s == PH_BOARD + JAPANESE_OFFSET && board_done) return 0;
    return -1;
}

// True for the timer's last second and after it, since state_board() stops counting at 0.
bool name_entry_party_asks_press() {
    return name_entry_party_phase() == PH_BOARD && name_entry_work.name_entry_timer < R();
}

void name_entry_party_draw() {
    name_entry_scene_draw_view(false);
}

void ranking_face_draw(s32 character, s32 step_a, s32 step_b, f32 x, f32 y) {
    if (character < 0 || character > 3) return;
    step_a = std::clamp(step_a, 0, FACE_STEPS - 1);
    step_b = std::clamp(step_b, 0, FACE_STEPS - 1);
    constexpr f32 TO_RADIANS = 6.2831853f / 65536.0f;
    // The tilt swings once every 128 frames (65536 / 512) and stays between -5120 and 5120.
    const s32 angle = s32(5120.0f * std::sin(f32((frame_counter * 512u) & 0xffff) * TO_RADIANS));
    for (s32 front = 0; front < 2; ++front) {
        const u8 picture = ranking_face_pictures[character][front ? step_a : step_b];
        sprite_quad q = screen_quad(u32(BMP_COM) << 8 | picture, x, y);
        q.scale_x = 0.5f;
        q.scale_y = 0.328125f;
        q.depth = front ? 0.5f : 1.0f;
        // The front picture fades from 1.0 to 0.1 over ten frames, uncovering the opaque one drawn
        // before it.
        q.alpha = front ? 1.0f - f32(frame_counter % 10) / 10.0f : 1.0f;
        q.angle = angle;
        sprite_put_quad(&q);
    }
}

void name_entry_party_store_name() {
    name_entry_work_record& w = work();
    if (!category_valid(ranking_board_category)) return;
    ranking_board_category = s8(ranking_category_fold(ranking_board_category));
    const ranking_family f = ranking_family_of(ranking_board_category);
    // The default name is written back into the work record, so the extra row and the main row get
    // the same one.
    if (name_blank(w.name_entry_name)) name_copy(w.name_entry_name, name_entry_default_name(w.character));
    ranking_board_row& extra = w.ranking_board_rows[RANKING_EXTRA_ROW];
    // Only the player who beat the extra row names it.
    if (timed(f) && (ranking_board_flags & 6) && name_entry_player == ranking_extra_holder) {
        extra.character = w.character;
        name_copy(extra.name, w.name_entry_name);
        // A player who beat only the extra row has no main row to fill.
        if (ranking_served_extra_only()) return;
    }
    const s32 rank = w.name_entry_new_rank;
    // Names go only where the batch made a place.
    if (rank < 1 || rank > RANKING_BOARD_ROWS) return;
    // Ranks count from 1, so rank 3 is row 2.
    ranking_board_row& row = w.ranking_board_rows[rank - 1];
    switch (f) {
    case RANKING_FAMILY_GOLF:
        row.value_a = w.value_a;
        row.value_b = w.value_b;
        break;
    case RANKING_FAMILY_RACE:
        row.record_byte = w.record_byte;
        [[fallthrough]];
    case RANKING_FAMILY_BOAT:
        row.minutes = w.minutes;
        row.seconds = w.seconds;
        row.hundredths = w.hundredths;
        break;
    default:
        row.score = w.score;
        break;
    }
    // A positive batch_place is what makes name_entry_party_commit() write this row; rows without
    // it are skipped.
    row.batch_place = rank;
    row.character = w.character;
    name_copy(row.name, w.name_entry_name);
}

void name_entry_party_next_player() {
    name_entry_work_record& w = work();
    if (category_valid(ranking_board_category))
        ranking_board_category = s8(ranking_category_fold(ranking_board_category));
    // Each batch player's result waits in a working row of its own, from RANKING_PLAYER_ROW_FIRST
    // on. The clamp keeps that index in range even when name_entry_player is -1.
    const s32 p = std::clamp<s32>(name_entry_player, 0, RANKING_BATCH_MAX - 1);
    const ranking_board_row& own = w.ranking_board_rows[RANKING_PLAYER_ROW_FIRST + p];
    std::memcpy(w.name_entry_name, "      ", 7);
    w.name_entry_new_rank = ranking_batch_marks[p];
    w.value_a = own.value_a;
    w.value_b = own.value_b;
    w.minutes = own.minutes;
    w.seconds = own.seconds;
    w.hundredths = own.hundredths;
    w.record_byte = own.record_byte;
    w.score = own.score;
    w.character = std::clamp(own.character, 0, 3);
    w.cursor = 0;
    w.name_entry_timer = R();
}

// Closes an entry that is cut short, so that placed results still reach the records. It finds the
// first placed player without a stored name, stores that one and the later ones under default
// names, commits and shows the board. A second call does nothing, because the phase is then past
// PH_COMMIT.
void name_entry_party_run_end() {
    const s8 phase = name_entry_party_phase();
    // From the insert (8) to the commit (20); the selection mode's board
    // only shows the table.
    if (name_entry_work.name_entry_mode != NAME_ENTRY_MODE_PARTY || main_mode == MD_SEL ||
        phase < PH_START_REQUEST || phase > PH_COMMIT)
        return;
    s32 unnamed = -1; // the first placed player whose name is not yet stored
    switch (phase) {
    case PH_START_REQUEST:
    case PH_RESTART:
    case PH_START:
        unnamed = placed_player(-1);
        break;
    case PH_AFTER: // the served player's name was confirmed with the end letter
        name_entry_party_store_name();
        unnamed = placed_player(name_entry_player);
        break;
    // to_board() has already stored the last name, so only the commit is left.
    case PH_BOARD_IN:
    case PH_COMMIT:
        break;
    default: // served from the intro to the next player's turn, not yet named
        // state_after() advances name_entry_player as soon as it stores a name, so in PH_HIDDEN
        // and PH_NEXT_PLAYER this is already the player still to come.
        unnamed = name_entry_player;
        break;
    }
    // A name being typed is not the player's until the end letter takes it.
    for (s32 p = unnamed; p >= 0; p = placed_player(p)) {
        // name_entry_party_next_player() loads the result and blanks the name, which makes the
        // store fall back on the character's default. With marks 2, -1, 4 and player 0 just
        // confirmed, only player 2 passes through here.
        name_entry_player = s8(p);
        name_entry_party_next_player();
        name_entry_party_store_name();
    }
    name_entry_party_commit();
    // A timer of 0 lets name_entry_party_busy() release the board at once instead of after its
    // first second.
    work().name_entry_timer = 0;
    name_entry_party_go(PH_BOARD);
}

void name_entry_party_commit() {
    const name_entry_work_record& w = name_entry_work;
    if (!category_valid(ranking_board_category)) return;
    const s32 c = ranking_category_fold(ranking_board_category);
    const ranking_family f = ranking_family_of(c);
    const rank_category_row& cat = rank_category[c];
    // Only the rows the entry named are written: the others already match
    // the table, and a board shown without a batch leaves it as it is.
    if (!extra_row_only())
        for (s32 r = 0; r < RANKING_ROWS; ++r) {
            if (w.ranking_board_rows[r].batch_place <= 0) continue;
            // Record sizes differ between families, so the row is found by byte offset.
            u8* rec = cat.table + r * cat.record_size;
            record_write(f, rec, w.ranking_board_rows[r]);
            trace_commit(c, f, r, rec);
        }
    u8* extra = ranking_extra_row_of(c);
    if (extra && (ranking_board_flags & 6)) {
        record_write(f, extra, w.ranking_board_rows[RANKING_EXTRA_ROW]);
        trace_commit(c, f, RANKING_EXTRA_ROW, extra);
    }
    // Cleared last, because extra_row_only() and the extra row's test both read these flags.
    ranking_board_flags = 0;
}
