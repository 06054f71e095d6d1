// The name-entry scene after a run: the camera flies in over the name-entry
// stage, two message lines explain the wheel, the player enters a name while
// six characters react, and the board is shown and committed. Without a new
// row the scene only shows the board while the camera circles.
#include "frontend/name_entry.h"

#include "ball/ball.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "frontend/ranking_board_paint.h"
#include "render/bitmap.h"
#include "render/camera_select.h"
#include "render/model_disp.h"
#include "render/msgwin.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "screens/pause.h"
#include "screens/ultimate_result.h"
#include "sound/sound_request.h"
#include "stage/course.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

name_entry_scene_record name_entry_scene;

namespace {

constexpr s32 NAME_ENTRY_STAGE = 200;
constexpr s32 MUSIC_ROW = 48;
// Cameras 0 to 3, one per player.
constexpr s32 PLAYER_CAMERAS = 4;
constexpr s32 MESSAGE_WINDOW = 1;
constexpr u32 WHITE = 0xffffff;
constexpr u32 SOUND_BUTTON = 0x10;
constexpr s8 SPRITE_MESSAGE = 0;
// The Ultimate results panel.
constexpr s8 SPRITE_RESULTS_PANEL = 101;
// The language whose scene runs the states 23 on.
constexpr s32 LANGUAGE_OWN_STATES = 5;
constexpr s8 OWN_STATE_BASE = 23;

// Scene states (added to the language's base).
enum : s8 {
    ST_START = 0,
    ST_INTRO = 1,
    ST_TO_ENTRY = 2,
    ST_ENTRY = 3,
    ST_WRITE = 4,
    ST_AFTER = 5,
    ST_BOARD = 6,
    ST_FADE = 7,
};

struct camera_key {
    vec3 eye;
    vec3 look;
};
enum { KEY_START, KEY_1, KEY_2, KEY_3, KEY_ENTRY, KEY_AFTER, KEY_BOARD, KEY_COUNT };
const camera_key camera_keys[KEY_COUNT] = {
    {{-22.0f, 9.0f, 0.2f}, {2.0f, -0.1f, -5.5f}}, {{0.0f, 4.6f, 14.0f}, {0.0f, 3.5f, -6.0f}},
    {{0.0f, 1.8f, 3.0f}, {0.0f, 0.8f, 0.0f}},     {{0.8f, 0.8f, 3.3f}, {0.8f, 0.7f, 0.4f}},
    {{0.0f, 0.16f, 8.3f}, {0.0f, 0.0f, 3.0f}},    {{0.0f, -1.7f, 5.5f}, {0.0f, -1.7f, -1.7f}},
    {{5.0f, 10.0f, 12.0f}, {0.0f, 6.0f, -2.0f}},
};

// The two message lines per language.
const char* const message_line_a[6] = {
    "Please use the /bcffffff//cd83ad/c/0x000000/ to choose a character",
    "W\xe4hle mittels /bcffffff//cd83ad/c/0x000000/ eine Figur",
    "Utilise /bcffffff//cd83ad/c/0x000000/pour choisir un personnage",
    "Usa /bcffffff//cd83ad/c/0x000000/ para elegir personaje",
    "Usa /bcffffff//cd83ad/c/0x000000/ per scegliere un personaggio",
    "/bcffffff//cd83ad/c/0x000000/\x82\xc5\x82\xe0\x82\xb6\x82\xf0\x82\xa6\x82\xe7\x82\xf1\x82\xc5",
};
const char* const message_line_b[6] = {
    "and press c/0xffffff/\x83\x9f/c/0x000000/ to select.",
    "und dr\xfc"
    "cke c/0xffffff/p/BOTANN_A/c/0x000000/ zur Auswahl.",
    "et valide avec c/0xffffff/p/BOTANN_A/c/0x000000/.",
    "y pulsa c/0xffffff/p/BOTANN_A/c/0x000000/ para seleccionar.",
    "e premi c/0xffffff/p/BOTANN_A/c/0x000000/ per confermare.",
    "c/0xffffff/p/BOTANN_A/ c/0x000000/\x83\x7b\x83\x5e\x83\x93\x82\xc5\x82\xab\x82\xdf\x82\xc4\x82"
    "\xcb",
};

s32 R() {
    return tick_rate;
}
s32 r_of(f32 k) {
    return s32(f32(tick_rate) * k);
}

s8 state_base() {
    return language_index == LANGUAGE_OWN_STATES ? OWN_STATE_BASE : 0;
}
s8 phase() {
    return name_entry_scene_phase();
}
void go(s8 phase_state) {
    name_entry_work.name_entry_state = s8(state_base() + phase_state);
}

// A party board's entry runs on the first camera, whoever enters.
s32 player() {
    if (name_entry_work.name_entry_mode == NAME_ENTRY_MODE_PARTY) return 0;
    return std::clamp(mode.current_player, 0, CAMERA_COUNT - 1);
}
camera& scene_camera() {
    return camera_pool[player()];
}

bool a_pressed() {
    return (name_entry_scene_pad().pressed.button & PAD_BTN_A) != 0;
}

// Camera moves: a per-tick step towards a key, applied on the ticks a state
// says, and a snap that lands on the key.
void camera_put(s32 key) {
    camera& c = scene_camera();
    c.eye = camera_keys[key].eye;
    c.look = camera_keys[key].look;
}
void camera_move_to(s32 key, s32 duration) {
    name_entry_scene_record& s = name_entry_scene;
    const camera& c = scene_camera();
    const camera_key& k = camera_keys[key];
    const f32 d = f32(std::max(duration, 1));
    s.camera_target = key;
    s.eye_step = {(k.eye.x - c.eye.x) / d, (k.eye.y - c.eye.y) / d, (k.eye.z - c.eye.z) / d};
    s.look_step = {(k.look.x - c.look.x) / d, (k.look.y - c.look.y) / d, (k.look.z - c.look.z) / d};
}
void camera_step() {
    const name_entry_scene_record& s = name_entry_scene;
    camera& c = scene_camera();
    c.eye.x += s.eye_step.x;
    c.eye.y += s.eye_step.y;
    c.eye.z += s.eye_step.z;
    c.look.x += s.look_step.x;
    c.look.y += s.look_step.y;
    c.look.z += s.look_step.z;
}
void camera_snap() {
    camera_put(name_entry_scene.camera_target);
}

void message_open(s32 y, const char* const* lines) {
    msgwin desc{};
    desc.x = 320;
    desc.y = s16(y);
    desc.columns = 0;
    desc.lines = 1;
    desc.flags = MSGWIN_NO_TAIL;
    msgwin_set_state(MESSAGE_WINDOW, MSGWIN_OPENING, &desc);
    const s32 lang = std::clamp(language_index, 0, 5);
    msgwin_add_line(MESSAGE_WINDOW, lines[lang]);
}
void message_close() {
    msgwin_set_state(MESSAGE_WINDOW, MSGWIN_CLOSING, nullptr);
}

// The wheel shows itself turning during the intro.
void wheel_demonstrate(s32 direction) {
    if (name_entry_wheel.direction == 0) name_entry_wheel.direction = direction;
}

void state_start() {
    camera_put(KEY_START);
    camera_move_to(KEY_1, r_of(1.5f));
    name_entry_wheel_reset();
    for (s32& s : name_entry_wheel.place_state)
        s = NAME_APE_PARKED;
    name_entry_work.name_entry_timer = r_of(7.5f);
    name_entry_scene.intro_skipped = 0;
    go(ST_INTRO);
}

bool ultimate_course() {
    return name_entry_work.name_entry_mode != NAME_ENTRY_MODE_PARTY &&
           (mode.flag & RANKING_MODE_ULTIMATE) != 0;
}

// The Ultimate results panel: made once at `at`, then the timer holds in
// [low, at) until A, which kills it and sets the timer to `after`. True
// while it holds.
bool ultimate_panel_hold(s32& t, s32 at, s32 low, s32 after) {
    name_entry_scene_record& s = name_entry_scene;
    if (!ultimate_course()) return false;
    if (!s.panel_made && t == at) {
        // The run's last floor goes into the statistics first, once: a run
        // that made a row shows the panel again over its board, with the
        // same figures.
        if (!(mode.flag & RANKING_MODE_STATS_TAKEN)) {
            play_stats_floor_start();
            mode.flag |= RANKING_MODE_STATS_TAKEN;
        }
        // The board's faces go with the board while the panel stands (the
        // board's draw makes them again once A has taken the panel away).
        if (ultimate_result_sprite()) ranking_face_sprites_kill();
        s.panel_made = 1;
    }
    if (!s.panel_made || s.panel_released || t < low || t > at) return false;
    if (a_pressed()) {
        t = after;
        sprite_kill(SPRITE_RESULTS_PANEL);
        s.panel_released = 1;
    }
    return true;
}

void panel_forget() {
    name_entry_scene.panel_made = name_entry_scene.panel_released = 0;
}

// One tick of the intro's lines, wheel show and skips; true when it is over
// (its window closed).
bool intro_tick() {
    name_entry_scene_record& s = name_entry_scene;
    s32& t = name_entry_work.name_entry_timer;
    const bool held = t < r_of(5.9f) && ultimate_panel_hold(t, r_of(5.9f), r_of(4.9f), r_of(4.9f));
    if (!held) --t;
    if (t == r_of(5.9f)) ultimate_panel_hold(t, r_of(5.9f), r_of(4.9f), r_of(4.9f));
    if (t > 6 * R()) camera_step();
    if (t == 6 * R()) {
        camera_snap();
        camera_move_to(KEY_2, r_of(0.9f));
    }
    if (t > 4 * R() && t < r_of(4.9f)) camera_step();
    if (t == 4 * R()) {
        message_open(200, message_line_a);
        camera_move_to(KEY_3, r_of(0.5f));
    }
    if (t > 2 * R() && t <= r_of(2.5f)) camera_step();
    if (t == 2 * R()) {
        message_close();
        message_open(230, message_line_b);
    }
    if (!s.intro_skipped) {
        if (t == r_of(4.0f) || t == r_of(3.5f)) wheel_demonstrate(1);
        if (t == r_of(3.0f) || t == r_of(2.5f)) wheel_demonstrate(-1);
    }
    if (t > R() && t <= r_of(1.8f)) {
        if (t == r_of(1.5f)) {
            s.button_shown_pressed = 1;
            SoundReqID(SOUND_BUTTON);
        }
        if (t == r_of(1.1f)) s.button_shown_pressed = 0;
    }
    if (a_pressed()) {
        if (t > r_of(2.0f) && t < r_of(4.0f)) {
            camera_snap();
            s.intro_skipped = 1;
            name_entry_wheel_reset();
            t = r_of(2.0f) + 1;
        } else if (t <= r_of(2.0f)) {
            camera_snap();
            t = 1;
        }
    }
    name_entry_wheel_input();
    if (t > 0) return false;
    message_close();
    s.button_shown_pressed = 0;
    return true;
}

void state_intro() {
    s32& t = name_entry_work.name_entry_timer;
    if (intro_tick()) {
        name_entry_wheel.place_state[0] = NAME_APE_APPEAR;
        camera_move_to(KEY_ENTRY, R());
        t = R();
        go(ST_TO_ENTRY);
    }
}

void state_to_entry() {
    s32& t = name_entry_work.name_entry_timer;
    camera_step();
    if (--t <= 0) {
        name_entry_wheel.idle = 1;
        t = R();
        go(ST_ENTRY);
    }
}

void state_entry() {
    camera_put(KEY_ENTRY);
    name_entry_wheel_main();
    if (name_entry_work.name_entry_timer == 0) {
        camera_move_to(KEY_AFTER, R());
        go(ST_WRITE);
    }
}

// The name stands on the board from here on: the record is committed now,
// not when the board fades, so that a run ended while the board shows it
// still keeps it (the card is owed the record from the commit on).
void state_write() {
    name_entry_name_write();
    name_entry_commit();
    name_entry_work.name_entry_timer = 2 * R();
    go(ST_AFTER);
}

void state_after() {
    s32& t = name_entry_work.name_entry_timer;
    if (t > R())
        camera_step();
    else
        camera_snap();
    if (--t <= 0) {
        t = 5 * R();
        panel_forget();
        go(ST_BOARD);
    }
}

void board_orbit(s32 timer) {
    camera& c = scene_camera();
    const s32 a = s32(f32(timer) * 64.0f / 25.0f * 3.14159265f);
    const s32 b = timer * 64;
    constexpr f32 TO_RADIANS = 6.2831853f / 65536.0f;
    c.look = {0.0f, 6.0f, -2.0f};
    c.eye = {15.0f * std::cos(f32(s16(a)) * TO_RADIANS),
             5.0f + std::cos(f32(s16(b)) * TO_RADIANS), 15.0f};
}

void state_board() {
    s32& t = name_entry_work.name_entry_timer;
    constexpr s32 PANEL_AT = 250, PANEL_LOW = 244, PANEL_AFTER = 240;
    const bool held = ultimate_panel_hold(t, PANEL_AT, PANEL_LOW, PANEL_AFTER);
    if (!held && t > 0) --t;
    if (name_entry_work.name_entry_new_rank == 0) board_orbit(t);
    if (t == 0 || (a_pressed() && t < r_of(3.5f))) {
        fade_screen(FADE_OUT, WHITE, R());
        // A board shown without a new row was committed by no name.
        if (name_entry_work.name_entry_new_rank == 0) name_entry_commit();
        t = R();
        go(ST_FADE);
    }
}

void state_fade() {
    s32& t = name_entry_work.name_entry_timer;
    if (t > 0) --t;
    if (t == 0) mode.timer = 0;
}

// The 39 decoration balls: two places and our own 37 around the stage.
#include "frontend/data/name_entry_decoration.inc"
static_assert(sizeof decoration_positions / sizeof decoration_positions[0] ==
              NAME_ENTRY_DECORATIONS);

void decorations_place() {
    name_entry_scene_record& s = name_entry_scene;
    const s32 n = std::min(name_entry_letter_table.count, 45);
    for (s32 i = 0; i < NAME_ENTRY_DECORATIONS; ++i) {
        name_entry_decoration& d = s.decorations[i];
        d.position = decoration_positions[i];
        d.previous = d.position;
        for (s16& r : d.rotation)
            r = s16(game_rand() & 0xffff);
        d.model = n > 0 ? name_entry_letter_table.stage_model[game_rand() % u32(n)] : s16(-1);
    }
}

// The board pictures are painted in the 2-D pass, by this sprite's draw.
void board_sprite_create() {
    sprite_kill(SPRITE_MESSAGE);
    sprite* s = sprite_alloc();
    if (!s) return;
    s->id = SPRITE_MESSAGE;
    s->kind = SPRITE_KIND_PICTURE;
    s->depth = 1.0f;
    s->draw = name_entry_board_draw;
    sprite_set_text(s, "NAME ENTRY");
}

void name_entry_dest_req(const char*, s32 new_sub_mode);

void name_entry_scene_setup() {
    bgm_ctrl(MUSIC_ROW, BGM_CTRL_PLAY);
    camera_enable_for_players();
    // The player served runs the scene's camera even when the game left no
    // player in play: after the last game over of several players in turns
    // none is, and a camera that does not run never turns to its look point.
    camera_enable(player());
    camera_set_mode_all(CAMERA_MODE_HOLD);
    // Whoever enters, the scene fills the screen through that player's
    // camera: the cameras of players who had no view of their own (turns)
    // or a part of the screen (split views) get the whole of it.
    for (s32 i = 0; i < PLAYER_CAMERAS; ++i)
        camera_set_viewport(i, 0.0f, 0.0f, 1.0f, 1.0f);
    name_entry_letters();
    name_entry_wheel_balls_park();
    name_entry_apes_create();
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p)
        ball_pool[p].position = name_entry_wheel.ball_pos[p];
    name_entry_wheel_reset();
    decorations_place();
    name_entry_scene.eye_step = name_entry_scene.look_step = {};
    board_sprite_create();
    name_entry_state_reset();
}

void name_entry_frame() {
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    // The entering player's camera is the one the scene moves (the draw
    // makes it current for drawing).
    camera_current = &scene_camera();
    camera_current_id = player();
    name_entry_wheel_balls();
    name_entry_apes_main();
    switch (phase()) {
    case ST_START:
        state_start();
        break;
    case ST_INTRO:
        state_intro();
        break;
    case ST_TO_ENTRY:
        state_to_entry();
        break;
    case ST_ENTRY:
        state_entry();
        break;
    case ST_WRITE:
        state_write();
        break;
    case ST_AFTER:
        state_after();
        break;
    case ST_BOARD:
        state_board();
        break;
    case ST_FADE:
        state_fade();
        break;
    default:
        break;
    }
    for (name_entry_decoration& d : name_entry_scene.decorations)
        d.previous = d.position;
    if (frame_counter % 10 == 0) {
        ranking_face_step_a = (ranking_face_step_a + 1) % 6;
        ranking_face_step_b = (ranking_face_step_b + 1) % 6;
    }
}

bool in_name_entry_sub_mode(s32 m) {
    return m == SMD_GAME_NAMEENTRY_INIT || m == SMD_GAME_NAMEENTRY_MAIN ||
           m == SMD_MINI_S_ROLL_INIT || m == SMD_MINI_S_ROLL_MAIN;
}

void name_entry_dest_req(const char*, s32 new_sub_mode) {
    if (in_name_entry_sub_mode(new_sub_mode))
        set_sub_mode_dest(name_entry_dest_req);
    else
        name_entry_dest();
}

} // namespace

s8 name_entry_scene_phase() {
    const s8 s = name_entry_work.name_entry_state;
    return s >= OWN_STATE_BASE ? s8(s - OWN_STATE_BASE) : s;
}

const pad_record& name_entry_scene_pad() {
    const s32 p = name_entry_work.name_entry_mode == NAME_ENTRY_MODE_PARTY ? name_entry_player
                                                                         : mode.current_player;
    const bool known = p >= 0 && p < PAD_COUNT;
    s32 pad = known ? player_pad_map[p] : -1;
    if (pad < 0 || pad >= PAD_COUNT) pad = known ? p : 0;
    return pad_records[pad];
}

void name_entry_state_reset() {
    name_entry_work_record& w = name_entry_work;
    w.name_entry_timer = 0;
    w.cursor = 0;
    w.slot_timer = 0;
    w.cool_down = 0;
    w.confirm_pending = 0;
    w.finished = 0;
    name_entry_wheel_entry_state = state_base() + ST_ENTRY;
    panel_forget();
    if (w.name_entry_new_rank) {
        go(ST_START);
    } else {
        go(ST_BOARD);
        w.name_entry_timer = 5 * R();
        camera_put(KEY_BOARD);
    }
}

void name_entry_init() {
    event_dest_all();
    load_stage(NAME_ENTRY_STAGE, 1);
    for (s32 e : {EVENT_STAGE, EVENT_BACKGROUND, EVENT_SPRITE, EVENT_SOUND, EVENT_CAMERA})
        event_init(e);
    bitmap_request_group(BMP_RNK);
    fade_screen(FADE_IN, WHITE, R());
    name_entry_work_record& w = name_entry_work;
    w.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
    if (record_flags & RECORD_FLAG_STORY_ENTRY) {
        w.name_entry_mode = NAME_ENTRY_MODE_STORY;
        record_flags &= ~RECORD_FLAG_STORY_ENTRY;
    }
    ranking_entry_pending = 0;
    pause_state.flags |= PAUSE_FLAG_FORBIDDEN;
    std::memcpy(w.name_entry_name, "      ", 7);
    name_entry_board_prepare();
    name_entry_scene_setup();
    w.board_prepared = 1;
    // The calling mode waits for the scene to set this to 0.
    mode.timer = 1;
    // A scene for the next player finds its destructor kept by the last one.
    if (sub_mode_dest != name_entry_dest_req) set_sub_mode_dest(name_entry_dest_req);
}

void name_entry_main() {
    const u8 m = name_entry_work.name_entry_mode;
    if (m == NAME_ENTRY_MODE_CHALLENGE || m == NAME_ENTRY_MODE_STORY) name_entry_frame();
}

void name_entry_dest() {
    pause_state.flags &= ~PAUSE_FLAG_FORBIDDEN;
    // The scene's own sprite, the board and its faces: none outlives it.
    sprite_kill(SPRITE_MESSAGE);
    sprite_kill(SPRITE_RESULTS_PANEL);
    for (s8 id = 22; id <= 27; ++id)
        sprite_kill(id);
    for (s8 id = 52; id <= 57; ++id)
        sprite_kill(id);
    name_entry_apes_free();
    bgm_ctrl(MUSIC_ROW, BGM_CTRL_RELEASE);
    bitmap_release_group(BMP_RNK);
    event_dest_all();
}

void name_entry_run_end() {
    name_entry_work_record& w = name_entry_work;
    if (!in_name_entry_sub_mode(sub_mode)) return;
    if (w.name_entry_mode != NAME_ENTRY_MODE_CHALLENGE && w.name_entry_mode != NAME_ENTRY_MODE_STORY)
        return;
    switch (phase()) {
    case ST_START:
    case ST_INTRO:
    case ST_TO_ENTRY:
    case ST_ENTRY:
        // Letters on the wheel are not a name until the end letter takes them.
        std::memcpy(w.name_entry_name, "      ", 7);
        [[fallthrough]];
    case ST_WRITE:
        if (w.name_entry_new_rank != 0) state_write();
        break;
    default:
        break;
    }
}

void name_entry_run_end_unserved() {
    name_entry_work_record& w = name_entry_work;
    std::memcpy(w.name_entry_name, "      ", 7);
    w.board_prepared = 0;
    name_entry_board_prepare();
    w.board_prepared = 1;
    if (w.name_entry_new_rank == 0) return;
    w.character = name_entry_apes_kind();
    name_entry_name_write();
    name_entry_commit();
}

// The scene's pieces the party board's name entry runs with.
s32 name_entry_scene_camera_id() {
    return player();
}
void name_entry_camera_put(s32 key) {
    camera_put(key);
}
void name_entry_camera_move(s32 key, s32 duration) {
    camera_move_to(key, duration);
}
void name_entry_camera_step() {
    camera_step();
}
void name_entry_camera_snap() {
    camera_snap();
}
void name_entry_camera_orbit(s32 count) {
    board_orbit(count);
}
bool name_entry_intro_main() {
    return intro_tick();
}
void name_entry_decorations_place() {
    decorations_place();
}
