// The pause menu's logic: when it may open, who owns it, the item list of the
// game kind, the cursor, the countdown before a chosen item runs, and the
// actions that keep the game held until the player or the card ends them.
#include "screens/pause.h"

#include "ball/commend.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "save/creplay.h"
#include "save/memcard.h"
#include "save/replay_title.h"
#include "save/sysdata.h"
#include "sound/sound_request.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/settings_record.h"

pause_record pause_state = {0, 0, 0, 0, 0, 0, 0, 0, PAUSE_ACTION_NONE, 0, 0, 0, 0};
void (*pause_story_exit_hook)(s32 how) = nullptr;
bool (*pause_turned_away_hook)() = nullptr;
pause_howto_client pause_howto;
pause_scenario_checks pause_scenario;
pause_front_call_hooks pause_front_calls;

namespace {

constexpr s32 SOUND_CONFIRM = 110;
constexpr s32 SOUND_CURSOR = 111;
constexpr s32 SOUND_OPEN_CLOSE = 112;
constexpr s32 SOUND_GUIDE = 361;

constexpr s32 INPUT_LOCK_TICKS = 30;
constexpr s32 CURSOR_LOCK_TICKS = 10;
constexpr s32 CONFIRM_TICKS = 2;
constexpr s32 LEAVE_TICKS = 60;
constexpr s32 LEAVE_PICTURE_AT = 40; // the picture starts fading out
constexpr s32 LEAVE_FADE_AT = 20;    // the screen fade starts
constexpr s32 LEAVE_FADE_FRAMES = 18;

constexpr u32 FADE_COLOUR_BLACK = 0x000000;
constexpr u32 FADE_COLOUR_WHITE = 0xffffff;
constexpr u32 FADE_OUT_NEAR = FADE_OUT | FADE_NEAR;

constexpr u32 INFO_FLAG_COUNTDOWN = 0x100;
constexpr u32 INFO_FLAGS_FLOOR_ENDED = 0x10 | 0x20 | 0x40;
constexpr u32 INFO_FLAG_REPLAY_CLOCK = 0x10;
constexpr u64 BALL_FLAG_RETRY = 0x8000000000ull;

constexpr u32 MODE_FLAG_STAGE_SELECT = 0x8000;
constexpr u32 MODE_FLAG_STORY_EXIT = 0x8000000;

constexpr s32 MUSIC_FULL = 100;
constexpr s32 MUSIC_PAUSED = 25;

constexpr u16 DIR_LEFT = 0x1, DIR_RIGHT = 0x2, DIR_DOWN = 0x4, DIR_UP = 0x8;

void sound(s32 label) {
    sound_req_id_direct(u32(label));
}

bool paused() {
    return (debug_flags & DEBUG_FLAG_HOLD) != 0;
}

sprite* menu_sprite() {
    return sprite_find(SPRITE_ID_PAUSE);
}

s32& menu_state(sprite* menu) {
    return menu->owner.words[0];
}

void music_volume(s32 percent) {
    bgm_ctrl(u32(percent), BGM_CTRL_SCALE);
}

bool pad_present(const pad_status& p) {
    return p.err != PAD_ERR_NO_PAD;
}

bool pulled_out(s32 pad) {
    const pad_record& r = pad_records[pad];
    return r.current.err == PAD_ERR_NO_PAD && r.previous.err != PAD_ERR_NO_PAD;
}

bool newly_pressed(s32 pad, u16 buttons) {
    return (pad_records[pad].pressed.button & buttons) != 0;
}

bool in_range(s32 v, s32 lo, s32 hi) {
    return v >= lo && v <= hi;
}

// The sub-modes in which no pause may open (start-up, game over, name entry,
// continue, ending, extra, results, selection return, retry, save offers).
bool no_pause_sub_mode(s32 s) {
    return in_range(s, 59, 68) || in_range(s, 71, 81) || s == 84 || s == 85 || s == 89 ||
           s == 90 || in_range(s, 96, 99);
}

// A pending change to a sub-mode in which the menu must not open.
bool no_pause_request(s32 s) {
    return in_range(s, 59, 68) || in_range(s, 71, 81) || s == 84 || s == 85 ||
           in_range(s, 89, 92) || s == 96 || s == 97;
}

bool goal_or_fall_out(s32 s) {
    return s == 53 || s == 54 || s == 57 || s == 58;
}

bool roll(s32 s) {
    return s == 82 || s == 83;
}

// The story scenario while its module says the menu must wait.
bool scenario_held(s32 s) {
    if (s != SMD_GAME_SCENARIO_MAIN) return false;
    const bool busy = pause_scenario.busy && pause_scenario.busy() != 0;
    const bool unready = pause_scenario.ready && pause_scenario.ready() == 0;
    return busy || unready;
}

s32 menu_kind() {
    const s32 s = sub_mode;
    s32 kind = 0;
    switch (mode.game_kind) {
    case GAME_KIND_STORY:
        kind = (in_range(s, 86, 88) || s == 93) ? 5 : 6;
        break;
    case GAME_KIND_BOAT: {
        const u16 w = settings_boat_word();
        kind = ((w & 0x1) || !(w & 0x10)) ? 3 : 0;
        break;
    }
    case GAME_KIND_BOWLING:
        kind = settings_bowling() == 1 ? 3 : 0;
        break;
    case GAME_KIND_BILLIARDS:
        kind = pause_state.shooter_pad == pause_state.owner_pad ? 4 : 0;
        break;
    case GAME_KIND_RACE: {
        const u32 w = settings_race_word();
        kind = ((w & 0x8) && !(w & 0x10)) ? 0 : 3;
        break;
    }
    case GAME_KIND_PRACTICE:
        kind = 2;
        break;
    case GAME_KIND_COMPETITION:
        kind = 1;
        break;
    case GAME_KIND_CHALLENGE:
        kind = roll(s) ? 7 : 1;
        break;
    default:
        break;
    }
    if (roll(s) && (pause_state.roll_word == 0 || pause_state.roll_word == 1)) kind = 7;
    return kind;
}

// The player the picture shows as the menu's owner.
s32 menu_player() {
    if (mode.pad_map == 1) {
        for (s32 p = 0; p < PAD_COUNT; ++p)
            if (player_pad_map[p] == pause_state.owner_pad) return p;
        return 0;
    }
    return mode.current_player;
}

// Ends a stage view or how-to screen that the reopened menu interrupts.
void end_running_action(sprite* menu) {
    if (pause_state.action == PAUSE_ACTION_VIEW) {
        event_dest(EVENT_VIEW);
        sound(SOUND_OPEN_CLOSE);
        pause_state.flags &= ~PAUSE_FLAG_ACTION;
        if (menu) menu->hidden &= ~SPRITE_HIDDEN;
        pause_state.action = PAUSE_ACTION_NONE;
    } else if (pause_state.action == PAUSE_ACTION_HOWTO) {
        if (sprite* howto = sprite_find(SPRITE_ID_HOW_TO); howto && pause_howto.step) {
            u8 status = 2;
            pause_howto.step(&status, howto);
        }
        sound(SOUND_OPEN_CLOSE);
        pause_state.flags &= ~PAUSE_FLAG_ACTION;
        sprite_kill(SPRITE_ID_HOW_TO);
        bitmap_release_group(BMP_HOW);
        if (menu) menu_state(menu) = PAUSE_MENU_SHOWN;
        pause_state.action = PAUSE_ACTION_NONE;
    }
}

void close_menu() {
    pause_state.action = PAUSE_ACTION_CONTINUE;
    sprite_kill(SPRITE_ID_PAUSE);
    music_volume(MUSIC_FULL);
}

void retry_floor() {
    ++info.attempt;
    for (ball& b : ball_pool)
        if (b.status == 2) b.flags |= BALL_FLAG_RETRY;
    sub_mode_request = SMD_GAME_READY_INIT;
    music_volume(MUSIC_FULL);
}

void view_stage(sprite* menu) {
    pause_state.action = PAUSE_ACTION_VIEW;
    debug_flags |= DEBUG_FLAG_HOLD;
    event_init(EVENT_VIEW);
    if (menu) menu->hidden |= SPRITE_HIDDEN;
}

// Steps of the save after the news.
enum : s8 { NEWS_STEP_OPEN = 1, NEWS_STEP_WAIT = 2, NEWS_STEP_SAVE = 3 };
constexpr s32 NEWS_WINDOW_MODE = 3;

// Save Game Data: the last game's news first (action 8), then the save (7);
// the game stays paused and the card's screens show while it runs.
void save_game_data(sprite* menu) {
    pause_state.action = PAUSE_ACTION_SAVE_AFTER_NEWS;
    pause_state.news_step = NEWS_STEP_OPEN;
    pause_state.flags |= PAUSE_FLAG_ACTION;
    debug_flags |= DEBUG_FLAG_HOLD;
    if (menu) menu->hidden |= SPRITE_HIDDEN;
}

void start_card_save() {
    sysdata_save_start(MC_OPT_PAUSE_SAVE);
    pause_state.action = PAUSE_ACTION_CARD_SAVE;
}

// Save replay: the floor's compact replay packed into the save buffer and
// written as a replay folder; the game stays paused under the card's screens.
void save_replay(sprite* menu) {
    pause_state.action = PAUSE_ACTION_SAVE_REPLAY;
    pause_state.flags |= PAUSE_FLAG_ACTION;
    debug_flags |= DEBUG_FLAG_HOLD;
    if (menu) menu->hidden |= SPRITE_HIDDEN;
    u8* buffer = nullptr;
    u32 size = 0;
    if (!replay_title_build(&buffer, &size)) return;
    mc_request r{};
    r.kind = MC_KIND_REPLAY;
    r.flags = 0;
    r.data = buffer;
    r.size = size;
    memcard_start(MEMCARD_SAVE, 0, &r);
}

// A floor that has ended (by the goal, a fall or the time) in the games
// whose floors are recorded compactly, with a finished recording at hand.
bool replay_offered() {
    const bool kind = mode.game_kind == GAME_KIND_CHALLENGE || mode.game_kind == GAME_KIND_PRACTICE ||
                      mode.game_kind == GAME_KIND_STORY;
    return kind && !(info.flags & INFO_FLAG_COUNTDOWN) && (info.flags & INFO_FLAGS_FLOOR_ENDED) &&
           replay_has_compact();
}

void exit_to_selection() {
    pause_state.action = PAUSE_ACTION_EXIT;
    if (pause_front_calls.sel_exit) pause_front_calls.sel_exit(-1);
}

void exit_through_main_game() {
    pause_state.action = PAUSE_ACTION_EXIT_MODULE;
    sub_mode_request = SMD_GAME_INTR_SEL_INIT;
}

void exit_through_module() {
    if (pause_story_exit_hook) pause_story_exit_hook(0);
    sub_mode_request = SMD_GAME_INTR_SEL_INIT;
    pause_state.action = PAUSE_ACTION_EXIT_MODULE;
    mode.flag |= MODE_FLAG_STORY_EXIT;
}

// Kind 7's retry: the roll sub-mode restarts itself when it sees the word.
void retry_by_word() {
    sprite_kill(SPRITE_ID_PAUSE);
    pause_state.roll_word = 1;
    music_volume(MUSIC_FULL);
}

void retry_by_flag() {
    sprite_kill(SPRITE_ID_PAUSE);
    mode.flag |= M_MODE_RETRY;
    music_volume(MUSIC_FULL);
}

void story_stage_select() {
    pause_state.action = PAUSE_ACTION_STAGE_SELECT;
    info.flags &= ~INFO_FLAG_REPLAY_CLOCK;
    main_mode_request = MD_GAME;
    sub_mode_request = SMD_GAME_SCENARIO_RETURN;
    bgm_crossfade_default(0, 60, 100);
}

} // namespace

void pause_reset() {
    pause_state.action = PAUSE_ACTION_CONTINUE;
    sprite_kill(SPRITE_ID_PAUSE);
    music_volume(MUSIC_FULL);
    pause_state.action = PAUSE_ACTION_NONE;
}

bool pause_allowed() {
    if (fade_state.timer > 0 || (pause_state.flags & PAUSE_FLAG_FORBIDDEN)) return false;
    const bool card_busy = memcard_is_busy();
    const bool option_mode = (mode.flag & M_MODE_OPTION_MODE) != 0;
    const s32 s = sub_mode;
    if (no_pause_sub_mode(s) || (goal_or_fall_out(s) && card_busy) || (roll(s) && !option_mode) ||
        scenario_held(s))
        return false;
    const s32 r = sub_mode_request;
    if (r != SMD_REQUEST_NONE && (no_pause_request(r) || (goal_or_fall_out(r) && card_busy) ||
                                  (roll(r) && !option_mode) || scenario_held(r)))
        return false;
    return !commend_active();
}

bool pause_pad_pulled_out(s32 pad) {
    return pulled_out(pad);
}

bool pause_pad_owner(s32 pad) {
    const s32 players = mode.player_count < PAD_COUNT ? mode.player_count : PAD_COUNT;
    for (s32 p = 0; p < players; ++p)
        if (player_pad_map[p] == pad) return true;
    return false;
}

namespace {

// A pad that went out before play could pause (between the players screen
// and the floor, or while a goal's banner stood) holds the game as soon as
// it may, as one pulled out in play does: a main game of players who each
// joined on their own pad never runs with one of them gone. The game already
// held, only a pad pulled out this tick counts.
bool pad_out_unheld(s32 pad) {
    return main_mode == MD_GAME && mode.player_count >= 2 && !paused() &&
           !pad_present(pad_records[pad].current) && pause_pad_owner(pad);
}

bool pad_gone_out(s32 pad) {
    return pulled_out(pad) || pad_out_unheld(pad);
}

} // namespace

bool pause_request() {
    if (!pause_allowed() || pause_state.input_lock != 0) return false;
    // A player who turned away finds the game held, as by Start on pad 0; a
    // turn away while it is held already needs nothing more.
    if (pause_turned_away_hook && pause_turned_away_hook() && !paused()) return true;
    if (!paused() && (pad_merged.pressed & PAD_BTN_START)) {
        if (!(dip_switch & DIP_DEBUG)) return true;
        const u16 held = pad_records[0].current.button;
        if (!(held & (PAD_BTN_A | PAD_BTN_B)) && debug_mode_timer == 0) return true;
    }
    bool open = false;
    for (s32 pad = 0; pad < PAD_COUNT; ++pad) {
        if (!pad_gone_out(pad)) continue;
        bgm_ctrl(60, BGM_CTRL_FADE_IN);
        if (!open && pause_pad_owner(pad)) {
            fade_screen(FADE_IN | FADE_NO_OVERLAY, FADE_COLOUR_BLACK, 1);
            open = true;
        }
    }
    return open;
}

void pause_open(sprite* menu) {
    // Which pads went out is judged on the game as it was before this hold.
    bool gone_out[PAD_COUNT];
    for (s32 pad = 0; pad < PAD_COUNT; ++pad)
        gone_out[pad] = pad_gone_out(pad);
    debug_flags |= DEBUG_FLAG_HOLD;
    end_running_action(menu);

    // The owner: pad 0 when it is out (no other pad reads without it),
    // else the last player's pad that went out, else pad 0; a pad on which
    // Start was pressed takes it and ends the scan.
    pause_state.owner_pad = 0;
    for (s32 pad = 0; pad < PAD_COUNT; ++pad) {
        const pad_record& r = pad_records[pad];
        if (pad == 0 && !pad_present(r.current)) break;
        if (gone_out[pad] && pause_pad_owner(pad)) pause_state.owner_pad = s8(pad);
        if ((pad_present(r.current) || pulled_out(pad)) && newly_pressed(pad, PAD_BTN_START)) {
            pause_state.owner_pad = s8(pad);
            break;
        }
    }
    pause_state.input_lock = INPUT_LOCK_TICKS;
    pause_state.cursor_lock = 0;
    pause_state.menu_player = s8(menu_player());
    pause_state.menu_kind = menu_kind();
    pause_state.news_step = 0;
    pause_state.cursor = 0;
    pause_state.flags &= ~PAUSE_FLAG_ACTION;
    pause_state.countdown = 0;
    pause_state.action = PAUSE_ACTION_NONE;
    pause_state.item_count = pause_item_counts[pause_state.menu_kind];

    if (!menu)
        screen_pause_menu();
    else
        menu_state(menu) = PAUSE_MENU_SHOWN;
    sound(SOUND_OPEN_CLOSE);
    music_volume(MUSIC_PAUSED);
}

void pause_cursor(sprite* menu) {
    pause_record& p = pause_state;
    const s32 pad = p.owner_pad & 3;
    if (p.cursor_lock > 0) --p.cursor_lock;
    // The pad's own direction buttons and its stick share the direction bits.
    const u16 steps = u16(pad_records[pad].repeat.button | pad_dirs[pad].repeat);
    const s32 before = p.cursor;
    if (p.cursor_lock == 0 && p.item_count > 0) {
        if (steps & DIR_UP) {
            p.cursor = p.cursor == 0 ? p.item_count - 1 : p.cursor - 1;
            p.cursor_lock = CURSOR_LOCK_TICKS;
        } else if (steps & DIR_DOWN) {
            p.cursor = p.cursor == p.item_count - 1 ? 0 : p.cursor + 1;
            p.cursor_lock = CURSOR_LOCK_TICKS;
        }
    }
    if (p.cursor != before) sound(SOUND_CURSOR);
    if (p.menu_kind == 4 && p.cursor == 1 && (steps & (DIR_LEFT | DIR_RIGHT))) {
        p.flags |= PAUSE_FLAG_GUIDE_SWITCH;
        sound(SOUND_GUIDE);
    }

    if (!newly_pressed(pad, PAD_BTN_A | PAD_BTN_B | PAD_BTN_START)) return;
    p.flags |= PAUSE_FLAG_ACTION;
    sound(SOUND_CONFIRM);
    p.countdown = CONFIRM_TICKS;
    if (newly_pressed(pad, PAD_BTN_B | PAD_BTN_START)) p.cursor = 0;
    if ((p.menu_kind == 2 || p.menu_kind == 6) && p.cursor == p.item_count - 2) {
        p.countdown = LEAVE_TICKS;
        if (menu) menu_state(menu) = PAUSE_MENU_TO_STAGE_SELECT;
        fade_state.colour = FADE_COLOUR_WHITE;
        bgm_ctrl(59, BGM_CTRL_FADE_OUT);
        if (p.menu_kind == 2 && pause_front_calls.sel_load_stage)
            pause_front_calls.sel_load_stage(-2, 1);
    } else if (p.item_count >= 2 && p.cursor == p.item_count - 1) {
        p.countdown = LEAVE_TICKS;
        if (menu) menu_state(menu) = PAUSE_MENU_LEAVING;
        bgm_ctrl(60, BGM_CTRL_FADE_OUT);
        if (pause_front_calls.sel_load_stage) pause_front_calls.sel_load_stage(-1, 1);
    }
}

void pause_menu_proc(sprite* menu) {
    debug_flags &= ~DEBUG_FLAG_HOLD;
    const s32 c = pause_state.cursor;
    const bool billiards = mode.game_kind == GAME_KIND_BILLIARDS;
    switch (pause_state.menu_kind) {
    case 0:
        if (c == 0) {
            if (billiards) pause_state.flags |= PAUSE_FLAG_CONTINUED;
            close_menu();
        } else if (c == 1) {
            pause_howto_open(menu);
        } else if (c == 2) {
            exit_to_selection();
        }
        break;
    case 1:
        if (c == 0)
            close_menu();
        else if (c == 1)
            view_stage(menu);
        else if (c == 2)
            pause_howto_open(menu);
        else if (c == 3) {
            if (mode.game_kind == GAME_KIND_CHALLENGE && mode.player_count == 1)
                exit_through_main_game();
            else
                exit_to_selection();
        }
        break;
    case 2:
        if (c == 0)
            close_menu();
        else if (c == 1)
            retry_floor();
        else if (c == 2) {
            if (pause_state.flags & PAUSE_FLAG_REPLAY)
                save_replay(menu);
            else
                view_stage(menu);
        } else if (c == 3)
            pause_howto_open(menu);
        else if (c == 4) {
            mode.flag |= MODE_FLAG_STAGE_SELECT;
            exit_to_selection();
        } else if (c == 5)
            exit_to_selection();
        break;
    case 3:
        if (c == 0)
            close_menu();
        else if (c == 1)
            retry_by_flag();
        else if (c == 2)
            pause_howto_open(menu);
        else if (c == 3)
            exit_to_selection();
        break;
    case 4:
        if (c <= 1) {
            pause_state.flags |= PAUSE_FLAG_CONTINUED;
            close_menu();
        } else if (c == 2)
            pause_howto_open(menu);
        else if (c == 3)
            exit_to_selection();
        break;
    case 5:
        if (c == 0)
            close_menu();
        else if (c == 1)
            save_game_data(menu);
        else if (c == 2)
            pause_howto_open(menu);
        else if (c == 3)
            exit_through_module();
        break;
    case 6:
        if (c == 0)
            close_menu();
        else if (c == 1)
            retry_floor();
        else if (c == 2)
            view_stage(menu);
        else if (c == 3)
            pause_howto_open(menu);
        else if (c == 4)
            story_stage_select();
        else if (c == 5)
            exit_through_module();
        break;
    case 7:
        if (c == 0)
            close_menu();
        else if (c == 1)
            retry_by_word();
        else if (c == 2)
            exit_to_selection();
        break;
    default:
        break;
    }
}

void pause_action(sprite* menu) {
    pause_record& p = pause_state;
    const s32 pad = p.owner_pad & 3;
    const bool leave = newly_pressed(pad, PAD_BTN_A | PAD_BTN_B | PAD_BTN_START);
    switch (p.action) {
    case PAUSE_ACTION_SAVE_AFTER_NEWS:
        // The last game's points and their news first; the save once the
        // news window has closed. The points are cleared as they are added:
        // a run that ends while the news is up must not count them again.
        if (p.news_step == NEWS_STEP_OPEN) {
            if (pause_front_calls.otakara_add_points) pause_front_calls.otakara_add_points();
            if (pause_front_calls.otakara_clear_last_points)
                pause_front_calls.otakara_clear_last_points();
            if (pause_front_calls.otakara_msg_open)
                pause_front_calls.otakara_msg_open(NEWS_WINDOW_MODE, 320, 400);
            p.news_step = NEWS_STEP_WAIT;
        } else if (p.news_step == NEWS_STEP_WAIT) {
            if (!pause_front_calls.otakara_msg_active || !pause_front_calls.otakara_msg_active())
                p.news_step = NEWS_STEP_SAVE;
        } else if (!memcard_is_busy()) {
            start_card_save();
        }
        break;
    case PAUSE_ACTION_CARD_SAVE:
    case PAUSE_ACTION_SAVE_REPLAY:
        if (!memcard_is_busy()) {
            if (p.action == PAUSE_ACTION_SAVE_REPLAY) memcard_rep_buffer_free();
            sound(SOUND_OPEN_CLOSE);
            p.action = PAUSE_ACTION_NONE;
            p.flags &= ~PAUSE_FLAG_ACTION;
            if (menu) menu->hidden &= ~SPRITE_HIDDEN;
        }
        break;
    case PAUSE_ACTION_HOWTO:
        if (sprite* howto = sprite_find(SPRITE_ID_HOW_TO); howto && pause_howto.step) {
            u8 status = 2;
            pause_howto.step(&status, howto);
        }
        if (leave) {
            sound(SOUND_OPEN_CLOSE);
            p.flags &= ~PAUSE_FLAG_ACTION;
            sprite_kill(SPRITE_ID_HOW_TO);
            bitmap_release_group(BMP_HOW);
            if (menu) menu_state(menu) = PAUSE_MENU_SHOWN;
            p.action = PAUSE_ACTION_NONE;
        }
        break;
    case PAUSE_ACTION_VIEW:
        if (leave) {
            event_dest(EVENT_VIEW);
            sound(SOUND_OPEN_CLOSE);
            p.flags &= ~PAUSE_FLAG_ACTION;
            if (menu) menu->hidden &= ~SPRITE_HIDDEN;
            p.action = PAUSE_ACTION_NONE;
        }
        break;
    default:
        break;
    }
}

void pause_howto_open(sprite* menu) {
    pause_state.action = PAUSE_ACTION_HOWTO;
    if (menu) menu_state(menu) = PAUSE_MENU_HOWTO;
    bitmap_request_group(BMP_HOW);
    if (pause_howto.create) pause_howto.create();
    debug_flags |= DEBUG_FLAG_HOLD;
}

void pause_main() {
    pause_record& p = pause_state;
    if (replay_offered())
        p.flags |= PAUSE_FLAG_REPLAY;
    else
        p.flags &= ~PAUSE_FLAG_REPLAY;

    if (p.input_lock > 0) --p.input_lock;
    sprite* menu = menu_sprite();
    if (pause_request()) {
        pause_open(menu);
        return;
    }
    if (!paused()) return;
    if (!(p.flags & PAUSE_FLAG_ACTION)) pause_cursor(menu);
    if (menu && p.item_count >= 2 && p.cursor == p.item_count - 1 &&
        p.countdown == LEAVE_PICTURE_AT)
        menu_state(menu) = PAUSE_MENU_FADING;
    if (p.countdown > 0) {
        if (--p.countdown == 0) pause_menu_proc(menu);
    } else {
        pause_action(menu);
    }
    // The menu sprite was killed by a continue: nothing more to step.
    menu = menu_sprite();
    if ((dip_switch & DIP_DEBUG) && (debug_flags & DEBUG_FLAG_PAUSE)) return;
    if (!menu) return;
    u8 status = 2;
    pause_menu_step(&status, menu);
    if (menu_state(menu) == PAUSE_MENU_FADING && p.countdown == LEAVE_FADE_AT) {
        // With unlock news to show, no overlay; outside the main game the
        // fade is drawn near as well.
        u32 type = FADE_OUT_NEAR;
        if (pause_front_calls.otakara_news && pause_front_calls.otakara_news() != 0)
            type = main_mode == MD_GAME ? FADE_OUT | FADE_NO_OVERLAY : FADE_OUT_NEAR | FADE_NO_OVERLAY;
        fade_screen(type, fade_state.colour, LEAVE_FADE_FRAMES);
    }
}
