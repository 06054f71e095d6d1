/*
 * Runs the replay part of the attract loop as a chain of sub-modes: an init step sets things up
 * and requests its main step, which counts mode.timer down until the next init is due. Ready loads
 * a stored replay's stage and holds the world still, play lets the replay run, and ranking shows
 * the boards over further replays before requesting the logos. The two pickers walk the replay
 * slots and leave their place in globals, so successive showings move on to other slots where they
 * can. The pending flag ties a slot picked ahead, whose stage is already being preloaded, to the
 * showing that will use it.
 */
#include "frontend/adv_replay.h"

#include "background/background.h"
#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/debug/debug_text.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "frontend/adv_mode.h"
#include "frontend/fe_sound.h"
#include "render/bitmap.h"
#include "render/camera_select.h"
#include "render/font_sys.h"
#include "render/light.h"
#include "render/msgwin.h"
#include "render/rend_efc.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "save/recplay.h"
#include "sound/sound_request.h"
#include "sound/sound_surround.h"
#include "save/replay_demo.h"
#include "screens/banner.h"
#include "screens/minimap.h"
#include "screens/ranking_board.h"
#include "screens/replay_banner.h"
#include "screens/title_sprites.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

// The search starts one slot after this value, so with 12 the first slot tried is 13 if the range
// reaches that far, and slot 0 otherwise.
s32 adv_replay_shown = 12;
s32 adv_replay_next = 12;
u8 adv_replay_pick_pending;

namespace {

constexpr s32 LAST_SLOT = REPLAY_DEMO_SLOTS - 1;
constexpr u16 HEAD_WHOLE = 0x10;
constexpr u16 HEAD_ENDED = 0x83; // goal, fall-out, bonus end
constexpr u16 HEAD_BONUS_END = 0x80;
constexpr f32 SHOWING_MIN_FRAMES = 300.0f;
constexpr u32 SOUND_FINISH_FLIGHT = 294;

constexpr s32 BITMAP_GROUP_BOARDS = 4;
constexpr s32 BITMAP_GROUP_ATTRACT = 2;
constexpr s32 BITMAP_GROUP_PROMPTS = 6;
constexpr s32 READY_TICKS = 120;
constexpr s32 BOARD_TICKS = 2520;
constexpr u8 BALL_MODE_ROLLING = 4;
constexpr u8 BALL_MODE_GOAL = 5;
constexpr u8 BALL_MODE_STOPPED = 6;
constexpr u8 BALL_MODE_PLAYBACK = 9;
constexpr u8 BALL_MODE_HELD = 10;
constexpr u8 CAMERA_MODE_READY = 10;
constexpr u8 CAMERA_MODE_GOAL = 14;
constexpr u8 CAMERA_MODE_SHOWING = 44;
constexpr u8 CAMERA_MODE_PLAYBACK = 75;
constexpr s32 MUSIC_STAGE_ARG = 90;

bool head_empty(const replay_info& h) {
    return (h.flags & REPLAY_INFO_EMPTY) != 0;
}

replay_info head_of(s32 slot) {
    replay_info h;
    replay_get_info(slot, &h);
    return h;
}

bool showable_first(s32 slot) {
    const replay_info h = head_of(slot);
    return !head_empty(h) && (h.flags & HEAD_WHOLE) && (h.flags & REPLAY_INFO_GOAL);
}

// Looser than showable_first: HEAD_WHOLE is not asked for, and one bit of HEAD_ENDED is enough, so
// a fall-out or a bonus end qualifies as well as a goal.
bool showable_behind(s32 slot) {
    const replay_info h = head_of(slot);
    return !head_empty(h) && replay_frame_count(slot) >= SHOWING_MIN_FRAMES &&
           (h.flags & HEAD_ENDED);
}

// The pick is left in adv_replay_next with its pending mark, so next_showing plays the very slot
// whose stage and ape were preloaded here. An empty head loads nothing but leaves the pick
// standing.
void preload_next() {
    const replay_info h = head_of(adv_demo_pick_replay());
    if (head_empty(h)) return;
    preload_stage(h.stage_id);
    ape_asset_preload(h.character, 0, 0, 1);
}

void create_showing_ball() {
    ball_create(0, 2, player_ape_kind[0], 0, 0, ape_control_default);
}

bool title_counting() {
    return adv_title_countdown != 0;
}

void legal_line(s32 arg) {
    sprite_kill(TITLE_SPRITE_LEGAL_MARK);
    sprite_kill(TITLE_SPRITE_LEGAL_TEXT);
    screen_legal_line(arg);
}

} // namespace

// Searches from the slot after the last one shown to the end, then from 0 up to the last one
// shown. With 12 shown and only slot 3 fit, the first loop finds nothing and the second returns 3.
// If no other slot fits, the last one comes back untested, which is why the caller still checks
// for an empty head.
s32 adv_ready_pick_replay() {
    s32 found = -1;
    for (s32 s = adv_replay_shown + 1; s <= LAST_SLOT && found < 0; ++s)
        if (s >= 0 && showable_first(s)) found = s;
    for (s32 s = 0; s < adv_replay_shown && found < 0; ++s)
        if (showable_first(s)) found = s;
    if (found < 0) found = adv_replay_shown > 0 ? adv_replay_shown : 0;
    adv_replay_shown = found;
    return found;
}

// Works like adv_ready_pick_replay but passes over the slot that the READY showing used. The
// wrapped search includes adv_replay_next itself, so a lone candidate is picked again and again;
// with no candidate the READY slot is reused. Each call moves the position on, so call it once per
// showing.
s32 adv_demo_pick_replay() {
    s32 found = -1;
    for (s32 s = adv_replay_next + 1; s <= LAST_SLOT && found < 0; ++s)
        if (s >= 0 && s != adv_replay_shown && showable_behind(s)) found = s;
    if (found < 0 && adv_replay_next >= 0)
        for (s32 s = 0; s <= adv_replay_next && found < 0; ++s)
            if (s != adv_replay_shown && showable_behind(s)) found = s;
    if (found < 0) found = adv_replay_shown;
    adv_replay_next = found;
    adv_replay_pick_pending = 1;
    return found;
}

// Registers itself again while the new sub-mode lies between ready init and play main, so the
// model loaded for the showing outlives those steps and is freed on leaving them. The range test
// relies on these sub-modes being numbered consecutively.
void adv_game_dest(const char*, s32 new_sub_mode) {
    if (new_sub_mode >= SMD_ADV_GAME_READY_INIT && new_sub_mode <= SMD_ADV_GAME_PLAY_MAIN) {
        set_sub_mode_dest(adv_game_dest);
        return;
    }
    minigame_model_free();
}

void adv_game_ready_init() {
    // These flags are cleared even on a paused tick; everything below waits for a tick that is not
    // paused.
    mode.flag &= ~(M_MODE_READY | ADV_FLAG_TITLE_TRANSITION);
    if (adv_paused()) return;
    if (!replay_demo_update()) {
        sub_mode_request = SMD_ADV_LOGO_INIT;
        return;
    }
    // The showing's READY and GO come in the big font: their Japanese glyphs
    // are brought into its cache afresh.
    font_cache_release(9);
    font_cache_preload(9, banner_ready_text[5]);
    font_cache_preload(9, banner_go_text[5]);
    adv_replay_pick_pending = 0;
    replay_playback.player = 0;
    const s32 slot = adv_ready_pick_replay();
    const replay_info h = head_of(slot);
    // An empty slot is never shown: the loop goes on to the logos.
    if (head_empty(h)) {
        sub_mode_request = SMD_ADV_LOGO_INIT;
        return;
    }
    replay_playback.slot[0] = slot;
    replay_priority_halve(slot);
    // The full frame count is the position a showing starts from; adv_game_play_init sets it again
    // when playback begins.
    replay_playback.position = replay_frame_count(slot);
    stage_id = s16(h.stage_id);

    event_dest_all();
    bitmap_request_group(BITMAP_GROUP_BOARDS);
    adv_one_player_setup();
    // Player 0 alone is in play: INFO examines its ball, so a replay's goal
    // ends the showing (and the boards' replays are judged as well).
    if (u8* status = pool_table[POOL_PLAYER].status)
        for (s32 p = 0; p < pool_table[POOL_PLAYER].count; ++p)
            status[p] = p == 0 ? 2 : 0;
    window_clear_text();
    event_init(EVENT_INFO);
    replay_apply_setup(slot);
    load_stage(stage_id, 0);
    minigame_model_load(0);
    for (s32 e : {EVENT_STAGE, EVENT_WORLD, EVENT_BALL, EVENT_APE, EVENT_STOBJ, EVENT_ITEM,
                  EVENT_OBJ_COLLISION, EVENT_MINIMAP, EVENT_CAMERA, EVENT_SPRITE, EVENT_SOUND,
                  EVENT_EFFECT, EVENT_REND_EFC, EVENT_BACKGROUND})
        event_init(e);
    // The ball is made after the ball and ape events are set up. The world event is then frozen
    // until adv_game_play_init resumes it, so it does not run during the READY count.
    create_showing_ball();
    event_freeze(EVENT_WORLD);
    light_reset(stage_id);

    minimap_set_mode(4);
    bitmap_request_group(BITMAP_GROUP_ATTRACT);
    screen_stick_prompt_main();
    bitmap_request_group(BITMAP_GROUP_PROMPTS);
    mode.timer = READY_TICKS;
    info.flags |= 0x100 | INFO_FLAG_TIMER_STOP;
    camera_enable_for_players();
    camera_set_mode_all(CAMERA_MODE_READY);
    ranking_board_reset();
    replay_banner_reset();
    screen_press_start(0);
    screen_legal_line(0);
    fe_music(MUSIC_STAGE_ARG, FE_MUSIC_PLAY);
    fade_screen(FADE_IN, 0x000000, 30);
    set_sub_mode_dest(adv_game_dest);
    sub_mode_request = SMD_ADV_GAME_READY_MAIN;
}

// The timer is tested before it is decremented, so the first call sees 120 and the last sees 1:
// the phase lasts 120 unpaused ticks, and the block for READY_TICKS runs once. The ball's mode
// changes at 24, after 96 ticks.
void adv_game_ready_main() {
    if (adv_paused()) return;
    if (mode.timer == READY_TICKS) {
        if (sprite* s = sprite_find(15)) s->owner.words[0] = 15;
        screen_ready(READY_TICKS);
        minimap_set_mode(3);
    }
    if (mode.timer == 24) ball_pool[0].mode = 3;
    adv_check_start(31);
    if (--mode.timer <= 0) {
        // Picked and queued on the last READY tick, so loading can go on while the current replay
        // plays.
        preload_next();
        sub_mode_request = SMD_ADV_GAME_PLAY_INIT;
    }
}

void adv_game_play_init() {
    if (adv_paused()) return;
    const s32 slot = replay_playback.slot[0];
    // Leaves 30 ticks beyond the recording: a replay of 600 frames sets 630. If no goal is
    // reported by then, adv_game_play_main moves on by the timer alone.
    mode.timer = s32(replay_frame_count(slot) + 30.0f);
    event_resume(EVENT_WORLD);
    screen_go(60);
    ball_pool[0].mode = BALL_MODE_PLAYBACK;
    world_records[0].state = 9;
    info.flags = (info.flags | 0x810) & ~u32(0x108);
    camera_set_mode_all(CAMERA_MODE_PLAYBACK);
    info.flags |= 0x810;
    replay_playback.position = replay_frame_count(slot);
    stage_anim_update();
    sub_mode_request = SMD_ADV_GAME_PLAY_MAIN;
    bitmap_request_group(BITMAP_GROUP_ATTRACT);
    screen_stick_prompt_main();
}

void adv_game_play_main() {
    if (adv_paused()) return;
    if (info.flags & INFO_FLAG_GOAL) {
        // The goal flag is consumed here so that it is acted on once. The 180 ticks in timer2
        // carry over into adv_ranking_main, where they hold back the next showing while the goal
        // scene plays out.
        info.flags &= ~u32(INFO_FLAG_GOAL);
        mode.timer2 = 180;
        sub_mode_request = SMD_ADV_RANKING_INIT;
        world_records[0].state = 6;
        camera_set_mode_all(CAMERA_MODE_GOAL);
        minimap_set_mode(1);
    }
    adv_check_start(31);
    if (--mode.timer < 0) {
        sub_mode_request = SMD_ADV_RANKING_INIT;
        minimap_set_mode(1);
    }
}

void adv_ranking_init() {
    if (adv_paused()) return;
    mode.timer = BOARD_TICKS;
    sprite_kill(2);
    sprite_kill(18);
    // Lets go of the big font that adv_game_ready_init cached for READY and GO.
    font_cache_release(9);
    sub_mode_request = SMD_ADV_RANKING_MAIN;
}

namespace {

// Steps are matched on exact timer values, so this must run once for each value, before
// adv_ranking_main decrements it. A board stays for 360 ticks, slides out for 60 and leaves 480
// without a board: 2520, 2160, 2100, then 1620 for the second. While the title countdown runs, the
// second and third boards are not brought up.
void board_timeline() {
    switch (mode.timer) {
    case 2520:
        sprite_kill(0);
        sprite_kill(TITLE_SPRITE_LEGAL_MARK);
        sprite_kill(TITLE_SPRITE_LEGAL_TEXT);
        screen_legal_line(0);
        ranking_board_show(0);
        if (sprite* s = sprite_find(TITLE_SPRITE_CONTROLS)) s->owner.words[TITLE_WORD_PARAM] = 1;
        break;
    case 2160:
        ranking_board_slide_out();
        if (!title_counting()) screen_replay_banner();
        break;
    case 2100:
    case 1200:
    case 300:
        ranking_board_hide(0);
        legal_line(2);
        break;
    case 1620:
    case 720:
        if (!title_counting()) {
            ranking_board_show(mode.timer == 1620 ? 1 : 2);
            // Restarts the wait for the next showing, so the replay is not switched just as a
            // board comes in.
            mode.timer2 = 180;
        }
        legal_line(0);
        break;
    case 1260:
    case 360:
        ranking_board_slide_out();
        break;
    case 90:
        replay_banner_set(0);
        break;
    default:
        break;
    }
}

// Render effect 2 in slot 3, drawn in every view.
void showing_render_effect() {
    rend_efc_slot rec{};
    rec.unused2 = 0xFFFF;
    rend_efc_set(3, 2, &rec);
}

// A ball whose ape spins at the goal plays the finish flight's sound once.
void finish_sounds() {
    // nowball is shared state: each ball is made current while it is handled, and the caller's
    // ball is put back at the end. Flag 0x200 marks a ball whose sound has been requested, so
    // later ticks skip it.
    ball* const kept = nowball;
    for (ball& b : ball_pool) {
        if (b.status != BALL_ACTIVE) continue;
        nowball = &b;
        if (!(b.flags & 0x200) && b.ape_ptr && (b.ape_ptr->flags & APE_FLAG_GOAL_SPIN)) {
            b.flags &= ~u64(0x500);
            b.flags |= 0x200;
            SoundReqID(SOUND_FINISH_FLIGHT);
        }
    }
    nowball = kept;
}

// Swaps the replay under the boards. Only the listed events are torn down and set up again;
// camera, sprite, minimap and world events keep running, so the boards stay up through the change.
void next_showing() {
    mode.timer2 = 150;
    for (s32 e : {EVENT_STAGE, EVENT_STOBJ, EVENT_ITEM, EVENT_EFFECT, EVENT_REND_EFC,
                  EVENT_BACKGROUND, EVENT_BALL, EVENT_APE, EVENT_SOUND})
        event_dest(e);
    const s32 slot = adv_replay_pick_pending ? adv_replay_next : adv_demo_pick_replay();
    replay_playback.slot[0] = slot;
    // Cleared after the pick, because adv_demo_pick_replay sets it, and before preload_next below,
    // which sets it again for the following showing.
    adv_replay_pick_pending = 0;
    const replay_info h = head_of(slot);
    if (!head_empty(h)) stage_id = s16(h.stage_id);
    replay_priority_halve(slot);
    replay_apply_setup(slot);
    info.flags |= INFO_FLAG_REPLAY_CLOCK;
    load_stage(stage_id, 0);
    for (s32 e : {EVENT_STAGE, EVENT_STOBJ, EVENT_ITEM, EVENT_EFFECT, EVENT_REND_EFC,
                  EVENT_BACKGROUND, EVENT_BALL, EVENT_APE, EVENT_SOUND})
        event_init(e);
    create_showing_ball();
    showing_render_effect();
    // Behind the boards no player steers: the showing's sounds are placed
    // for the one camera that follows the ball.
    sound_surround_single_set(1);
    light_reset(stage_id);
    ball_pool[0].mode = BALL_MODE_PLAYBACK;
    if (mode.timer > BOARD_TICKS) {
        world_records[0].state = 9;
        camera_set_mode_all(CAMERA_MODE_PLAYBACK);
    } else {
        world_records[0].state = 6;
        camera_set_mode_all(CAMERA_MODE_SHOWING);
        info.flags &= ~u32(INFO_FLAG_FROZEN);
    }
    // The position is capped by the time left on the boards. At timer 992 a whole replay of 1200
    // frames gives 1170, then 872 from the first cap and 496 from the second. Below 240 ticks the
    // first cap is the tighter one; the caller's limit of more than 180 keeps it above 60.
    f32 position = replay_frame_count(slot);
    if (h.flags & HEAD_WHOLE) position -= 30.0f;
    if (position > f32(mode.timer - 120)) position = f32(mode.timer - 120);
    if (position > f32(mode.timer / 2)) position = f32(mode.timer / 2);
    replay_playback.position = position;
    stage_anim_update();
    preload_next();
}

} // namespace

void adv_ranking_main() {
    if (adv_paused()) return;
    board_timeline();
    ball& b = ball_pool[0];
    const replay_info shown = head_of(replay_playback.slot[0]);
    // A bonus-end replay whose ball is back in rolling mode is turned to goal mode. This comes
    // before the stopped test, so such a ball does not count as stopped on this tick.
    if (b.mode == BALL_MODE_ROLLING && (shown.flags & HEAD_BONUS_END)) {
        b.mode = BALL_MODE_GOAL;
        b.flags |= 0x3500;
    }
    const bool stopped = b.mode == BALL_MODE_ROLLING || b.mode == BALL_MODE_STOPPED;
    if (stopped) info.flags &= ~u32(0x810);
    if (b.mode != BALL_MODE_HELD) --mode.timer2;
    // A switch needs the wait run out, a stopped ball and more than 180 ticks left. Once the
    // result is decided it also waits for a multiple of 32: ready at 1000, it switches at 992.
    if (mode.timer2 < 0 && stopped && mode.timer > 180 &&
        (mode.timer % 32 == 0 || !(info.flags & INFO_FLAG_DECIDED)))
        next_showing();
    if (adv_check_start(61)) {
        ranking_board_hide(0);
        replay_banner_set(0);
    }
    // No showing starts from this tick on, so the preloads for what follows the boards are not
    // mixed with another replay's stage.
    if (mode.timer == 180) {
        bg_preload(2);
        preload_stage(1);
    }
    // Screen and music fades both take 30 ticks, ending as the timer reaches zero and the logos
    // are requested.
    if (mode.timer == 30) {
        fade_screen(FADE_OUT | FADE_NEAR, 0xFFFFFF, 30);
        msgwin_set_state(0, MSGWIN_CLOSING, nullptr);
        fe_music(0, FE_MUSIC_FADE, 30);
    }
    finish_sounds();
    if (--mode.timer <= 0) {
        info.flags &= ~u32(INFO_FLAG_FROZEN);
        ranking_board_hide(1);
        replay_banner_set(1);
        sprite_kill(3);
        bitmap_release_group(BITMAP_GROUP_BOARDS);
        camera_reset_viewports();
        sub_mode_request = SMD_ADV_LOGO_INIT;
    }
}
