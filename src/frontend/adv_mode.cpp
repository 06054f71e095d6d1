/*
 * Runs the attract loop and the title as sub-modes, mostly pairs of an init step that builds a
 * page and a main step that counts mode.timer down and then requests the next page. sub_mode_adv
 * calls the current handler from a table and also takes down adv_title_countdown, so a return to
 * the title goes on whichever page is up. The lead-in and the logos lead to the demo, the demo to
 * the movie page or the title, and the title to the controls screen. Most handlers return at once
 * while paused, which holds their timers.
 */
#include "frontend/adv_mode.h"

#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/disc/file.h"
#include "core/disc/file_request.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/demo.h"
#include "frontend/fe_sound.h"
#include "render/bitmap.h"
#include "render/font_sys.h"
#include "render/light.h"
#include "render/msgwin.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/text.h"
#include "render/world_draw.h"
#include "screens/title_sprites.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

s32 adv_last_sub_mode;
u32 adv_clear_colour;
s32 adv_title_countdown;
s32 adv_demo_end_countdown;
s32 adv_attract_counter;
s8 adv_movie_list[4] = {12, 0, 0, 0};
// Position in the movie list, taken modulo 4. adv_demo_init sets it to 0, so the movie after a
// demo is scene 12, and the end hook moves it on by one.
s8 adv_movie_index = 1;
bool adv_demo_left_alone;
adv_author_services adv_author;

namespace {

constexpr u32 BLACK = 0x000000;
constexpr u32 ORANGE = 0xFFC000;
constexpr u32 WHITE = 0xFFFFFF;
constexpr u32 FADE_CLOSING = FADE_OUT | FADE_NEAR;

constexpr s32 BITMAP_GROUP_ATTRACT = 2;
constexpr s32 CAMERA_MODE_STILL = 27;
constexpr s32 MUSIC_TITLE = 54;
constexpr s32 MUSIC_LOGO_JINGLE = 40;
constexpr s32 SOUND_LEAD_IN = 33;
constexpr s32 SOUND_TITLE_CALL = 34;
constexpr s32 SOUND_LOGO = 500;
constexpr s32 SOUND_LOGO_JINGLE = 498;
constexpr s32 STAGE_TITLE_PRELOAD = 3;
constexpr s32 STAGE_TITLE_BACKDROP = 150;

constexpr s32 LEAD_IN_TICKS = 60;
constexpr s32 LOGO_TICKS = 840;
// The logo's timer starts at 840. Start is accepted once it is below 690, after 151 ticks, and the
// page ends when it drops below 661, after 180 ticks, so presses count for the 29 ticks from 689
// to 661.
constexpr s32 LOGO_START_BEFORE = 690;
constexpr s32 LOGO_END_BELOW = 661;
constexpr s32 DEMO_END_TICKS = 60;
constexpr s32 TITLE_TICKS = 1200;
constexpr s32 CLOSING_FADE_AT = 30;

constexpr s32 AUTHOR_MOVIE_SUB_MODE = 248;
static_assert(AUTHOR_MOVIE_SUB_MODE == SMD_AUTHOR_PLAY_INIT);

bool any_pad_pressed(u16 buttons) {
    // Reads the buttons newly pressed this tick, so a button held since an earlier page does not
    // count. One of the given buttons on one pad is enough.
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & buttons) return true;
    return false;
}

void close_windows(std::initializer_list<s32> windows) {
    for (s32 w : windows)
        msgwin_set_state(w, MSGWIN_CLOSING, nullptr);
}

// Visits every live sprite with the id, where sprite_find yields a single one. It takes a plain
// function pointer, so a lambda passed here cannot capture.
void for_each_sprite(s8 id, void (*fn)(sprite*)) {
    for (sprite& s : sprites)
        if (sprite_live(&s) && s.id == id) fn(&s);
}

// Gives demo_exit the signature that set_sub_mode_dest expects.
void demo_exit_dest(const char*, s32) {
    demo_exit();
}

// The sub-modes whose frame is cleared with adv_clear_colour.
bool clears_with_adv_colour(s32 s) {
    switch (s) {
    case SMD_ADV_WARNING_INIT:
    case SMD_ADV_WARNING_MAIN:
    case SMD_ADV_START_INIT:
    case SMD_ADV_START_MAIN:
    case SMD_ADV_PROG_INIT:
    case SMD_ADV_PROG_MAIN:
    case SMD_ADV_FIRST_LOGO_INIT:
    case SMD_ADV_FIRST_LOGO_MAIN:
        return true;
    default:
        return false;
    }
}

void stop_sounds() {
    fe_streams_stop();
}

} // namespace

// --- Common steps --------------------------------------------------------------

bool adv_paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

void adv_set_title_wide() {
    adv_title_wide = mode.widescreen > 0;
}

// Puts the shared mode fields back to one challenge player in slot 0. Pages call it on entry
// because the demo or a finished game may have left other values.
void adv_one_player_setup() {
    ball_player_status[0] = 2;
    for (s32 p = 1; p < BALL_PLAYERS; ++p)
        ball_player_status[p] = 0;
    mode.current_player = 0;
    mode.player_count = 1;
    mode.players_in_play = 1;
    mode.game_kind = GAME_KIND_CHALLENGE;
    mode.game_sub_kind = 0;
    nowball = &ball_pool[0];
    camera_reset_viewports();
}

bool adv_check_start(s32 min_timer) {
    // Both the flag and the countdown are tested, so a second press cannot restart a running
    // transition. min_timer shuts out presses near a page's end: the lead-in starts at 60 and
    // passes 41, so it listens for 20 ticks, and a press at 41 still leaves room for the 30 ticks
    // of the transition.
    if ((mode.flag & ADV_FLAG_TITLE_TRANSITION) || mode.timer < min_timer ||
        adv_title_countdown != 0)
        return false;
    if (!any_pad_pressed(PAD_BTN_START | PAD_BTN_A)) return false;
    adv_title_transition(30);
    return true;
}

void adv_debug_skip() {
    if (!(dip_switch & DIP_DEBUG)) return;
    // Hold X and press Y on the first pad. The jump lands on the closing time itself, not on zero,
    // so callers must run this before their test for that time. A timer already at 30 or below is
    // left alone, or the closing steps would start again.
    if ((pad_records[0].current.button & PAD_BTN_X) &&
        (pad_records[0].pressed.button & PAD_BTN_Y) && mode.timer >= CLOSING_FADE_AT + 1)
        mode.timer = CLOSING_FADE_AT;
}

void adv_closing_fade() {
    // An equality test, so the fade starts once, provided the caller lowers the timer by one each
    // tick.
    if (mode.timer != CLOSING_FADE_AT) return;
    fade_screen(FADE_CLOSING, BLACK, 30);
    close_windows({0});
}

// Does the work of leaving a page but does not switch sub-mode itself: sub_mode_adv requests the
// title when the countdown ends. n must be at least 1, because a countdown of 0 means that none is
// pending.
void adv_title_transition(s32 n) {
    mode.flag &= ~(M_MODE_START_GAME | M_MODE_START_CHOSEN);
    sprite_kill(TITLE_SPRITE_TITLE);
    // These sprites are not killed but told through their own words to finish, so they can leave
    // the screen during the n ticks.
    for (s8 id = TITLE_SPRITE_LEGAL_MARK; id <= 39; ++id)
        for_each_sprite(id, [](sprite* s) { s->owner.words[TITLE_WORD_PARAM] = -1; });
    for (s8 id = 30; id <= 32; ++id)
        for_each_sprite(id, [](sprite* s) { s->owner.words[TITLE_WORD_LENGTH] = 65535; });
    close_windows({1, 2, 3, 0});
    if (sprite* s = sprite_find(TITLE_SPRITE_CONTROLS))
        if (s->owner.words[TITLE_WORD_PARAM] != 2) s->owner.words[TITLE_WORD_PARAM] = 1;
    screen_title(n);
    fe_sound_request(SOUND_TITLE_CALL, 20);
    fe_music(MUSIC_TITLE, FE_MUSIC_PLAY);
    // The queue is flushed and the ARAM file area set up anew before the title's files are
    // requested, so neither step touches the new requests.
    file_request_flush();
    aram_file_area_init();
    preload_stage(STAGE_TITLE_PRELOAD);
    file_request_by_path("bmp/bmp_sel2.tpl");
    file_request_by_path("bmp/bmp_how.tpl");
    file_request_by_path("bmp/bmp_nml.tpl");
    adv_title_countdown = n;
    mode.flag |= ADV_FLAG_TITLE_TRANSITION;
}

void adv_attract_timer() {
    s32& c = adv_attract_counter;
    // Zero means at rest, and a negative value is never counted further.
    if (c == 0) return;
    if (c == 460) fe_sound_request(SOUND_LOGO, -10);
    if (c == 240) {
        fe_sound_request(SOUND_LOGO_JINGLE);
        fe_music(MUSIC_LOGO_JINGLE, FE_MUSIC_PLAY);
    }
    // Fades the clear colour from white to orange in 30 ticks. At c = 225, d is 15, green is 223
    // and blue 127, giving 0xFFDF7F. At c = 210, d is 30 and the constant is used, so the fade
    // ends on the exact colour.
    if (c >= 210 && c < 240) {
        const s32 d = 240 - c;
        if (d < 30) {
            const u32 g = u32(255.0f - 2.1f * f32(d));
            const u32 b = u32(255.0f - 8.5f * f32(d));
            adv_clear_colour = 0xFF0000 | g << 8 | b;
        } else {
            adv_clear_colour = ORANGE;
        }
    }
    if (c > 0) --c;
}

// --- The dispatcher ------------------------------------------------------------------

void sub_mode_adv() {
    // Kept in a local so that the colour test at the end judges the sub-mode whose handler ran.
    const s32 s = sub_mode;
    // The range test guards the table lookup below.
    if (s < 1 || s > 26) {
        window_set_cursor(10, 10);
        window_printf("sub_mode: error %d in Adv", s);
        return;
    }
    if (s != SMD_ADV_START_INIT && s != SMD_ADV_START_MAIN) adv_last_sub_mode = s;
    // Counts only on unpaused ticks and requests the title on the step from 1 to 0, so a
    // transition of 1 takes effect at the next unpaused call.
    if (!adv_paused() && adv_title_countdown > 0 && --adv_title_countdown == 0)
        sub_mode_request = SMD_ADV_TITLE_INIT;
    if (mode_handler_fn handler = sub_mode_handler_table[s]) handler();
    // The world draw clears these sub-modes' frames with its kept colour.
    if (clears_with_adv_colour(s)) draw_clear_color_kept = adv_clear_colour << 8 | 0xff;
}

// --- The lead-in and the logos -------------------------------------------------------

void adv_first_logo_init() {
    if (adv_paused()) return;
    adv_set_title_wide();
    stop_sounds();
    adv_one_player_setup();
    adv_clear_colour = ORANGE;
    mode.flag = 0;
    window_clear_text();
    light_reset(0);
    // Events end before the bitmap groups are freed, so no running sprite is left with a picture
    // that is gone. Only then are the needed events started and the new group requested.
    event_dest_all();
    bitmap_free_all_groups();
    event_init(EVENT_SPRITE);
    event_init(EVENT_SOUND);
    bitmap_request_group(BITMAP_GROUP_ATTRACT);
    // Starts the demo's loading now, so that the lead-in hides some of the wait; adv_demo_init
    // holds until the stage is ready.
    demo_preload();
    fe_sound_request(SOUND_LEAD_IN);
    fade_screen(FADE_OUT, BLACK, LEAD_IN_TICKS);
    mode.timer = LEAD_IN_TICKS;
    mode.flag &= ~M_MODE_READY;
    sub_mode_request = SMD_ADV_FIRST_LOGO_MAIN;
}

void adv_first_logo_main() {
    if (adv_paused()) return;
    adv_debug_skip();
    if (adv_check_start(41)) fe_music(MUSIC_TITLE, FE_MUSIC_PLAY);
    adv_closing_fade();
    if (--mode.timer <= 0) {
        sprite_kill(TITLE_SPRITE_LOGO);
        sub_mode_request = SMD_ADV_DEMO_INIT;
    }
}

void adv_logo_init() {
    if (adv_paused()) return;
    adv_set_title_wide();
    stop_sounds();
    adv_one_player_setup();
    adv_clear_colour = WHITE;
    mode.timer = LOGO_TICKS;
    mode.flag = 0;
    // Runs beside mode.timer from the same start, but as a counter of its own that
    // adv_attract_timer lowers, so a skip of the page's timer does not move the sound cues.
    adv_attract_counter = LOGO_TICKS;
    window_clear_text();
    light_reset(0);
    player_ape_kind[0] = 0;
    event_dest_all();
    bitmap_free_all_groups();
    event_init(EVENT_CAMERA);
    event_init(EVENT_SPRITE);
    event_init(EVENT_SOUND);
    camera_enable_for_players();
    camera_set_mode_all(CAMERA_MODE_STILL);
    free_stage();
    bitmap_request_group(BITMAP_GROUP_ATTRACT);
    screen_logo();
    fe_sound_request(SOUND_LEAD_IN);
    demo_preload();
    light_reset(0);
    fade_screen(FADE_IN, BLACK, 30);
    sub_mode_request = SMD_ADV_LOGO_MAIN;
}

void adv_logo_main() {
    if (adv_paused()) return;
    adv_debug_skip();
    adv_attract_timer();
    if (mode.timer < LOGO_START_BEFORE && adv_check_start(61)) fe_music(MUSIC_TITLE, FE_MUSIC_PLAY);
    adv_closing_fade();
    if (--mode.timer < LOGO_END_BELOW) {
        sprite_kill(TITLE_SPRITE_LOGO);
        sub_mode_request = SMD_ADV_DEMO_INIT;
    }
}

// --- The demo and the attract movie -----------------------------------------------

void adv_demo_init() {
    // Returns without a request until the demo's stage has loaded, so this handler is simply
    // called again on the next tick.
    if (adv_paused() || !demo_stage_ready()) return;
    adv_one_player_setup();
    adv_demo_end_countdown = 0;
    adv_demo_left_alone = false;
    demo_init();
    adv_movie_index = 0;
    // The hook closes the demo however the sub-mode is left, also when the title countdown cuts
    // in.
    set_sub_mode_dest(demo_exit_dest);
    sub_mode_request = SMD_ADV_DEMO_MAIN;
}

void adv_demo_main() {
    // Called even while paused; only the end countdown below stands still then.
    const bool ended = demo_main() != 0;
    if (adv_paused()) return;
    if (adv_demo_end_countdown > 0) {
        // A demo nobody cut short goes on to the attract movie page; one
        // ended by Start or A goes straight to the title.
        if (--adv_demo_end_countdown == 0)
            sub_mode_request = adv_demo_left_alone ? SMD_ADV_MOVIE_INIT : SMD_ADV_MOVIE_RETURN;
    } else if (ended) {
        adv_demo_end_countdown = DEMO_END_TICKS;
        // Read in the tick that reports the end, because a press shows for one tick only and would
        // be gone when the countdown of 60 runs out.
        adv_demo_left_alone = !any_pad_pressed(PAD_BTN_START | PAD_BTN_A);
    }
}

void adv_movie_init() {
    event_dest_all();
    // adv_movie_return does its work only while this bit is clear, so it has to be dropped before
    // either way there.
    mode.flag &= ~M_MODE_READY;
    // This one pointer stands for the whole set: the others are called without a test, so all of
    // them must be installed together.
    if (!adv_author.state_clear) {
        sub_mode_request = SMD_ADV_MOVIE_RETURN;
        return;
    }
    adv_author.state_clear();
    adv_author.set_scene(adv_movie_list[adv_movie_index & 3]);
    adv_author.set_next_mode(MD_ADV, SMD_ADV_MOVIE_RETURN);
    adv_author.set_start_hook(adv_movie_start_hook);
    adv_author.set_frame_hook(adv_movie_frame_hook);
    adv_author.set_end_hook(adv_movie_end_hook);
    adv_author.set_draw_hook(adv_movie_draw_hook);
    main_mode_request = MD_AUTHOR;
    sub_mode_request = AUTHOR_MOVIE_SUB_MODE;
}

void adv_movie_start_hook() {
    fade_screen(FADE_IN, BLACK, 30);
    mode.timer = 60;
    mode.sub_state = 0;
    event_init(EVENT_SPRITE);
    screen_press_start(3);
    screen_legal_line(0);
}

void adv_movie_frame_hook(u32) {
    // State 0 plays, state 1 waits out the fade after a press, and state 2 has nothing left to do.
    switch (mode.sub_state) {
    case 0: {
        const s32 frame = adv_author.get_scene_frame(), length = adv_author.get_scene_length();
        // Steps count from 0, so with five steps the last is number 4. If that scene is 300 frames
        // long, the fade starts at frame 270.
        const bool last_step = adv_author.get_step_count() - adv_author.get_step() == 1;
        // The last step fades over its last 30 ticks, as the story's scenes
        // do: its words stand whole and read until then.
        if (last_step && frame >= length - 30) {
            fade_screen(FADE_OUT, BLACK, 30);
            // Goes straight to state 2 because the scene runs out by itself. A press goes through
            // state 1, which has to end the playback after 30 ticks.
            mode.sub_state = 2;
        } else if (!(mode.flag & ADV_FLAG_TITLE_TRANSITION) && mode.timer >= 1 &&
                   adv_title_countdown == 0 && any_pad_pressed(PAD_BTN_START | PAD_BTN_A)) {
            mode.timer = 30;
            fade_screen(FADE_OUT, BLACK, 30);
            mode.sub_state = 1;
        }
        break;
    }
    case 1:
        if (--mode.timer <= 0) {
            adv_author.end();
            mode.sub_state = 2;
        }
        break;
    default:
        break;
    }
}

void adv_movie_end_hook(u32) {
    ++adv_movie_index;
}

void adv_movie_draw_hook() {}

void adv_movie_return() {
    // The bit is set at the end, so later calls made before the title is requested do not start
    // the transition again.
    if (mode.flag & M_MODE_READY) return;
    event_dest_all();
    event_init(EVENT_SPRITE);
    bitmap_request_group(BITMAP_GROUP_ATTRACT);
    fade_screen(FADE_IN, BLACK, 30);
    adv_title_transition(1);
    mode.flag |= M_MODE_READY;
}

// --- The title --------------------------------------------------------------------

void adv_title_init() {
    if (adv_paused()) return;
    demo_exit();
    mode.timer = TITLE_TICKS;
    adv_title_countdown = 0;
    mode.cursor = 0;
    adv_set_title_wide();
    mode.flag |= M_MODE_READY;
    // The sprite event is not in this list, so the title sprites that adv_title_transition put up
    // stay on screen.
    for (s32 e : {EVENT_BALL, EVENT_STAGE, EVENT_STOBJ, EVENT_ITEM, EVENT_OBJ_COLLISION,
                  EVENT_CAMERA, EVENT_EFFECT, EVENT_SOUND, EVENT_REND_EFC, EVENT_BACKGROUND})
        event_dest(e);
    sprite_kill(TITLE_SPRITE_LEGAL_MARK);
    sprite_kill(TITLE_SPRITE_LEGAL_TEXT);
    font_cache_release(FONT_ASC_72x64);
    camera_enable_for_players();
    screen_press_start(2);
    // No fade-in is started when the type is -1.
    if (fade_get_type() != -1) fade_screen(FADE_IN, BLACK, 30);
    file_request_by_path("bmp/bmp_sel.tpl");
    sub_mode_request = SMD_ADV_TITLE_MAIN;
}

void adv_title_main() {
    if (adv_paused()) return;
    adv_debug_skip();
    // Starts with the closing fade at the same timer value and lasts the same 30 ticks, so sound
    // and picture go out together.
    if (mode.timer == CLOSING_FADE_AT) fe_music(MUSIC_TITLE, FE_MUSIC_FADE, 30);
    adv_closing_fade();
    if (--mode.timer <= 0) sub_mode_request = SMD_ADV_INFO_INIT;
}

// Builds the title from nothing, where adv_title_init relies on what adv_title_transition has
// prepared. It therefore clears events, bitmaps and stage, and makes the title sprites, backdrop
// and music itself.
void adv_title_reinit() {
    if (adv_paused()) return;
    adv_one_player_setup();
    adv_title_countdown = 0;
    adv_clear_colour = WHITE;
    mode.timer = TITLE_TICKS;
    mode.cursor = 0;
    // A plain assignment drops all other mode bits, while adv_title_init only adds one. With the
    // transition bit set, adv_check_start stays at rest.
    mode.flag = M_MODE_READY | ADV_FLAG_TITLE_TRANSITION;
    adv_set_title_wide();
    window_clear_text();
    light_reset(0);
    player_ape_kind[0] = 0;
    event_dest_all();
    bitmap_free_all_groups();
    event_init(EVENT_SPRITE);
    event_init(EVENT_SOUND);
    camera_set_mode_all(CAMERA_MODE_STILL);
    free_stage();
    sprite_kill(TITLE_SPRITE_LEGAL_MARK);
    sprite_kill(TITLE_SPRITE_LEGAL_TEXT);
    bitmap_request_group(BITMAP_GROUP_ATTRACT);
    screen_title(1);
    screen_press_start(2);
    load_stage(STAGE_TITLE_BACKDROP, 1);
    light_reset(0);
    fe_sound_request(SOUND_TITLE_CALL, 20);
    fe_music(MUSIC_TITLE, FE_MUSIC_PLAY);
    fade_screen(FADE_IN, BLACK, 30);
    sub_mode_request = SMD_ADV_TITLE_MAIN;
}
