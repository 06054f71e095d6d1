// The controls-description screen: the tutorial of the attract loop, played
// on stage 70 with one ball while the script below shows its lines.
#include "frontend/adv_info.h"

#include "ball/ape_in_ball.h"
#include "ball/ball.h"
#include "world/ball_record.h"
#include "world/ball_services.h"
#include "ball/camera.h"
#include "core/debug/debug_text.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "frontend/adv_mode.h"
#include "render/bitmap.h"
#include "render/light.h"
#include "render/msgwin.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/world_draw.h"
#include "screens/minimap.h"
#include "screens/title_sprites.h"
#include "sound/sound_request.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/world.h"

#include <cstdio>
#include <cstring>

const adv_info_row adv_info_script[ADV_INFO_ROWS + 1] = {
    {5160, ADV_INFO_GUIDE, 0},
    {5160, ADV_INFO_CAMERA_FLAGS_ON, 2},
    {5100, 0, 0},
    {4920, ADV_INFO_BALL_MODE, 4},
    {4920, ADV_INFO_TILT_STATE, 1},
    {4920, ADV_INFO_CAMERA_FLAGS_ON, 2},
    {4920, 1, 0},
    {4620, 2, 0},
    {4380, 3, 0},
    {4200, ADV_INFO_CAMERA_FLAGS_ON, 2},
    {4080, ADV_INFO_GUIDE, 1},
    {4020, 4, 0},
    {3780, 5, 0},
    {3750, ADV_INFO_MINIMAP_ZOOM, 0},
    {3750, ADV_INFO_GUIDE, 2},
    {3735, ADV_INFO_GUIDE, 1},
    {3540, 6, 0},
    {3510, ADV_INFO_MINIMAP_ZOOM, 0},
    {3510, ADV_INFO_GUIDE, 2},
    {3495, ADV_INFO_GUIDE, 1},
    {3300, 7, 0},
    {3270, ADV_INFO_MINIMAP_ZOOM, 0},
    {3270, ADV_INFO_GUIDE, 2},
    {3255, ADV_INFO_GUIDE, 1},
    {3030, ADV_INFO_GUIDE, 0},
    {3000, 8, 0},
    {2760, 9, 0},
    {2520, 10, 0},
    {2330, 11, 0},
    {2160, 12, 0},
    {2020, 13, 0},
    {1880, 14, 0},
    {1740, 15, 1},
    {1380, ADV_INFO_FADE_OUT, 16},
    {1365, ADV_INFO_FADE_IN, 15},
    {1365, ADV_INFO_BALL_MODE, 16},
    {1365, ADV_INFO_CAMERA_MODE, 43},
    {1364, ADV_INFO_BALL_MODE, 4},
    {1364, ADV_INFO_CAMERA_FLAGS_ON, 2},
    {1380, 16, 0},
    {1170, 17, 0},
    {870, 18, 0},
    {690, 19, 0},
    {510, 20, 0},
    {330, 21, 0},
    {90, ADV_INFO_BALL_FLAGS_OFF, 0x100},
    {90, ADV_INFO_BALL_FLAGS_OFF, 0x400},
    {90, ADV_INFO_BALL_FLAGS_ON, 0x200},
    {90, ADV_INFO_CLOSE_WINDOW, 0},
    {90, ADV_INFO_SOUND, 294},
    {0, 0, 0},
};

const char* const adv_info_line[ADV_INFO_LINES * 6] = {
#include "frontend/data/adv_info_lines.inc"
};

namespace {

constexpr s32 INFO_STAGE = 70;
constexpr s32 INFO_BALL_MODE = 16;
constexpr u8 INFO_CAMERA_MODE = 43;
constexpr u8 CAMERA_MODE_TIME_OVER = 4;
constexpr u8 CAMERA_MODE_GOAL = 14;
constexpr u8 BALL_MODE_GOAL = 5;
constexpr u32 BLACK = 0x000000;
constexpr s32 LINE_WINDOW = 1;
constexpr s32 TITLE_WINDOW = 2;
constexpr u8 LINE_STYLE = 11;
constexpr u32 MUSIC_JUNGLE = 7;
constexpr u32 SOUND_TIME_OVER = 29;
// This and CLOSE_AT are plain ticks, not 60-Hz times, and are compared with mode.timer without
// going through ticks().
constexpr s32 START_CHECK = 61;
constexpr s32 CLOSE_AT = 30;

const s32 info_events[] = {
    EVENT_STAGE, EVENT_WORLD,  EVENT_BALL,   EVENT_APE,   EVENT_STOBJ,
    EVENT_INFO,  EVENT_ITEM,   EVENT_OBJ_COLLISION, EVENT_MINIMAP, EVENT_CAMERA,
    EVENT_SPRITE, EVENT_SOUND, EVENT_EFFECT, EVENT_BACKGROUND,
};

const char* const title_lines[6] = {
    "Controls description!", "Steuerungsfunktionen!", "Les commandes",
    game_text<"Descripción controles">, "Descrizione comandi!", game_text<"あそびかた">,
};

// A 60-Hz time in ticks.
s32 ticks(s32 time60) {
    // Multiplies before dividing, so only the final result is truncated: at a tick rate of 120,
    // 5160 becomes 10320. The timer tests compare for equality, so each script time must be
    // converted by this same function.
    return time60 * tick_rate / 60;
}

s32 lang() {
    // An unknown language falls back to column 0, which keeps the index inside the tables of six
    // columns.
    const s32 l = language_index;
    return l >= 0 && l < 6 ? l : 0;
}

void open_window(s32 w, s16 x, s16 y, u8 style_mode, u32 colour) {
    msgwin d{};
    d.x = x;
    d.y = y;
    d.lines = 2;
    d.style[1] = style_mode;
    d.text_colour = colour;
    msgwin_set_state(w, MSGWIN_OPEN_NEW, &d);
}

// A change scrolls out as many lines as the window has: every text fills
// both, so that the change takes the old text out and leaves the new.
void add_two_lines(const char* text) {
    msgwin_add_text(LINE_WINDOW, text);
    if (!std::strchr(text, '\n')) msgwin_add_line(LINE_WINDOW, "");
}

// Each text sizes the window to itself: kept at the columns of the first
// text, the window was narrower than most lines and the longer ones ran past
// its edge and off the screen.
void show_line(s32 kind, s32 arg) {
    // Starts from the live window record, so whatever is not set below, such as x and the text
    // colour, carries over.
    msgwin d = msgwins[LINE_WINDOW];
    d.columns = 0;
    d.y = kind == 16 ? 200 : kind == 17 ? 180 : d.y;
    d.style[0] = LINE_STYLE;
    d.flags = u32(MSGWIN_TYPEWRITER) | (arg ? u32(MSGWIN_FRAME2) : 0u);
    msgwin_set_state(LINE_WINDOW, MSGWIN_CHANGING, &d);
    add_two_lines(adv_info_line[kind * 6 + lang()]);
}

ball* info_ball() {
    return &ball_pool[0];
}

} // namespace

void adv_info_run_row(const adv_info_row& row) {
    const s32 a = row.arg;
    if (row.kind >= 0) {
        // A text row is swallowed during a title transition, which closes this window. Action rows
        // still run, so the ball and cameras keep following the script.
        if (row.kind < ADV_INFO_LINES && !(mode.flag & ADV_FLAG_TITLE_TRANSITION))
            show_line(row.kind, a);
        return;
    }
    switch (row.kind) {
    case ADV_INFO_CAMERA_FLAGS_ON:
        camera_flags_set_all(u16(a), 1);
        break;
    case ADV_INFO_CAMERA_FLAGS_OFF:
        camera_flags_set_all(u16(a), 0);
        break;
    case ADV_INFO_MINIMAP_ZOOM:
        minimap_zoom_change();
        break;
    case ADV_INFO_BALL_MODE:
        info_ball()->mode = u8(a);
        break;
    case ADV_INFO_TILT_STATE:
        world_records[0].state = u8(a);
        break;
    case ADV_INFO_FADE_IN:
        fade_screen(FADE_IN, BLACK, a);
        break;
    case ADV_INFO_FADE_OUT:
        fade_screen(FADE_OUT, BLACK, a);
        break;
    case ADV_INFO_CAMERA_MODE:
        camera_set_mode_all(u8(a));
        break;
    case ADV_INFO_BALL_FLAGS_ON:
        info_ball()->flags |= u64(u32(a));
        break;
    case ADV_INFO_BALL_FLAGS_OFF:
        // The argument is widened before it is inverted. Inverting it as 32 bits would leave the
        // upper half zero and clear the ball's high flags as well.
        info_ball()->flags &= ~u64(u32(a));
        break;
    case ADV_INFO_CLOSE_WINDOW:
        msgwin_set_state(LINE_WINDOW, MSGWIN_CLOSING, nullptr);
        break;
    case ADV_INFO_GUIDE:
        draw_adv_indicator.show = a;
        break;
    case ADV_INFO_SOUND:
        SoundReqID(u32(a));
        break;
    default:
        break;
    }
}

// Runs when the sub-mode changes. A step from init to main sets the hook again, because the models
// are still needed; a change to another sub-mode frees what adv_info_init loaded.
void adv_info_dest(const char*, s32 new_sub_mode) {
    if (new_sub_mode == SMD_ADV_INFO_INIT || new_sub_mode == SMD_ADV_INFO_MAIN) {
        set_sub_mode_dest(adv_info_dest);
        return;
    }
    minigame_model_free();
}

void adv_info_init() {
    // No request has been made at this point, so while paused the sub-mode stays in init and the
    // whole setup waits.
    if (adv_paused()) return;
    adv_one_player_setup();
    mode.timer = ticks(ADV_INFO_START);
    mode.player_count = 1;
    player_ape_kind[0] = 0;
    mode.flag &= ~(0x4u | ADV_FLAG_TITLE_TRANSITION);
    window_clear_text();
    // The old events end before stage 70 is loaded, and the new ones start only after it, so no
    // old event runs on the new stage.
    event_dest_all();

    if (u8* status = pool_table[POOL_PLAYER].status) status[0] = 2;
    load_stage(INFO_STAGE, 0);
    minigame_model_load(0);
    for (s32 e : info_events)
        event_init(e);
    light_reset(INFO_STAGE);

    // The ball has to exist before nowball, the cameras and the ape are set from it.
    ball_create(0, INFO_BALL_MODE, 0, 255, 0, nullptr);
    nowball = info_ball();
    camera_enable_for_players();
    camera_set_mode_all(INFO_CAMERA_MODE);
    if (ape* a = info_ball()->ape_ptr) {
        const vec3 ahead{0.0f, 0.0f, 1.0f};
        ape_face_direction(a, &ahead);
    }

    bitmap_request_group(BMP_ADV);
    bitmap_request_group(BMP_NML);
    // Takes the screen's full length, so it must come after mode.timer is set.
    screen_stick_prompt(mode.timer);
    screen_press_start(0);
    screen_legal_line(0);

    open_window(LINE_WINDOW, 320, 210, 2, 0);
    // The empty text adds two blank lines, which fill the window so that the first script line has
    // something to scroll out.
    add_two_lines("");
    open_window(TITLE_WINDOW, 320, 60, 1, 0xFF5000);
    msgwin_printf(TITLE_WINDOW, "   %s   ", title_lines[lang()]);

    minimap_set_mode(MINIMAP_RESET);
    minimap_set_mode(MINIMAP_OPENING);
    fade_screen(FADE_IN, BLACK, 30);
    draw_adv_indicator.angles[0] = draw_adv_indicator.angles[1] = 0;
    draw_adv_indicator.visibility = 0.0f;
    // Two 16-bit halves in one word: the track in the low half and -10 in the high half, here
    // 0xFFF60007.
    bgm_ctrl(MUSIC_JUNGLE | u32(u16(-10)) << 16, 0);
    set_sub_mode_dest(adv_info_dest);
    sub_mode_request = SMD_ADV_INFO_MAIN;
}

void adv_info_main() {
    if (adv_paused()) return;
    adv_debug_skip();
    // Comes before the script scan, so the rows at 1380 run in the same tick as the jump, and the
    // fade-out starts at the cut.
    if (mode.timer == ticks(ADV_INFO_CUT_FROM)) mode.timer = ticks(ADV_INFO_CUT_TO);
    if (info.flags & INFO_FLAG_TIME_OVER) {
        // Cleared at once so that the camera change and the sound happen a single time. The goal
        // flag below is handled the same way.
        info.flags &= ~INFO_FLAG_TIME_OVER;
        camera_set_mode_all(CAMERA_MODE_TIME_OVER);
        SoundReqID(SOUND_TIME_OVER);
    }
    // One 60-Hz frame after the rows at 1364 have put the ball back in mode 4.
    if (mode.timer == ticks(1363)) {
        info_ball()->flags &= ~u64(0x800);
        info.flags &= ~INFO_FLAG_TIMER_STOP;
    }
    if (info.flags & INFO_FLAG_GOAL) {
        info.flags &= ~INFO_FLAG_GOAL;
        info_ball()->mode = BALL_MODE_GOAL;
        // Sets 0x100 and 0x400, the same two bits that the script's rows at 90 take off again.
        info_ball()->flags |= 0x500;
        camera_set_mode_all(CAMERA_MODE_GOAL);
    }
    if (mode.timer > ticks(3540) && mode.timer < ticks(4140)) {
        const vec3 look{1.15f, 0.5f, 3.8f};
        ape_look_target_offer(5, &look, 1.0f);
    }
    if (!(mode.flag & ADV_FLAG_TITLE_TRANSITION)) {
        if (mode.timer == ticks(5100)) screen_controls();
        adv_check_start(START_CHECK);
    }
    // The timer drops by one per unpaused tick and a pause returns before this loop, so a row is
    // not repeated while its time is held.
    for (const adv_info_row* row = adv_info_script; row->time != 0; ++row)
        if (ticks(row->time) == mode.timer) adv_info_run_row(*row);
    // adv_debug_skip sets the timer to exactly this value, so a skipped screen still fades, closes
    // its windows and lets the music go. The fade of 31 ticks outlasts the 30 that remain, so the
    // screen does not clear before the next sub-mode is requested.
    if (mode.timer == CLOSE_AT) {
        fade_screen(FADE_OUT, BLACK, 31);
        for (s32 w : {0, 1, 2})
            msgwin_set_state(w, MSGWIN_CLOSING, nullptr);
        bgm_ctrl(30, 2);
        if (sprite* s = sprite_find(TITLE_SPRITE_CONTROLS)) s->owner.words[TITLE_WORD_PARAM] = 1;
    }
    if (--mode.timer <= 0) sub_mode_request = SMD_ADV_GAME_READY_INIT;
}
