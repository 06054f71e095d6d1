// The main game's sub-modes: a floor is READY, then PLAY until INFO marks a
// goal, a fall-out or the time running out; a goal moves on to the floor the
// course script chose, a lost attempt costs a life and retries the floor,
// and the last life lost offers a continue before the game is over. A bonus
// floor ends as a bonus floor: every banana taken (PERFECT), the time run
// out or a fall (BONUS FINISH) all move on as a goal does, never costing a
// life.
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/name_entry.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/score_rank.h"
#include "frontend/sel_mode.h"
#include "modules/maingame/maingame.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "render/sprite.h"
#include "screens/banner.h"
#include "screens/disp_nml.h"
#include "screens/minimap.h"
#include "screens/screen_bonus.h"
#include "screens/stage_title.h"
#include "sound/sound_request.h"
#include "stage/course.h"
#include "stage/goal_score.h"
#include "stage/info.h"
#include "stage/play_stats.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <array>
#include <cstring>

namespace {

// How long each step lasts, in ticks at 60 a second (rescaled to the tick
// rate where they are used).
constexpr s32 READY_TIME = 180;
constexpr s32 GOAL_TIME = 180;
constexpr s32 RINGOUT_TIME = 150;
constexpr s32 TIMEOVER_TIME = 150;
constexpr s32 OVER_TIME = 240;
// The bonus floor's end word stands this long: it shrinks into place in half
// a second and its sound comes as it lands.
constexpr s32 BONUS_END_TIME = 150;
// The stage title stands this long, in its own ticks (holding A hastens
// them), before READY comes: its letters are in and its name has popped in.
constexpr s32 TITLE_SHOWN = 201;
// The course announcement of a run beyond a course's floors: its second
// line has waved in by then (logic ticks, as its letters count them); A
// moves on once the first line is in.
constexpr s32 ANNOUNCE_TICKS = 320;
constexpr s32 ANNOUNCE_SKIP_AFTER = 120;
// The fade-out count the title and its lines are given by their owner.
constexpr s32 TITLE_FADE = 15;

// The unlock news window under the GAME OVER letters: its mode (closes by
// itself, A moves it on) and place.
constexpr s32 NEWS_WINDOW_MODE = 3;
constexpr s32 NEWS_X = 320;
constexpr s32 NEWS_Y = 400;

// The menus' cursor sound, for the continue offer's YES and NO.
constexpr u32 SOUND_CURSOR = 111;

// The continue offer's and the game over's tunes ("CONTINUE", "OVER"), each
// taking over from the music before it. The game over's row passes music
// commands to the continue's, so it is started by the cross-fade, which
// takes its row as it is.
constexpr s32 MUSIC_CONTINUE = 12;
constexpr s32 MUSIC_OVER = 13;
constexpr s32 MUSIC_FADE_OUT_TICKS = 30;
constexpr s32 MUSIC_VOLUME = 100;

// Ball modes the sub-modes hand the ball to.
constexpr u8 BALL_MODE_READY = 3; // drops onto the start, then play
// The goal's shot choice: a drift past the ball, the goal's side against the
// travel, a random point about the goal, or a chase while the ball is far.
constexpr u8 CAMERA_MODE_GOAL = 16;

s32 ticks(s32 time60) {
    return time60 * tick_rate / 60;
}

// The ball is released this many ticks before play: the time its drop from
// above the start takes.
s32 ball_drop_ticks() {
    return s32(0.4f * f32(tick_rate));
}

void request(s32 next) {
    sub_mode_request = next;
}

bool counted_down() {
    if (mode.timer > 0) --mode.timer;
    return mode.timer <= 0;
}

bool pressed(u16 buttons) {
    return (pad_merged.pressed & buttons) != 0;
}

void back_to_title() {
    maingame_back_to_title();
}

// The end of a player's run: the result goes into the recent results and
// the board, and the name-entry scene takes the player's name (with the
// name-entry switch on, the ring floor does).
void run_end() {
    // A story game is named on the story board (its points, floors won and
    // play time), never on a course's: the course lists and boards are left
    // alone.
    if (mode.game_kind == GAME_KIND_STORY) {
        maingame_earned_settle();
        record_flags |= RECORD_FLAG_STORY_ENTRY;
        request(SMD_GAME_NAMEENTRY_INIT);
        return;
    }
    score_rank_insert();
    ranking_recent_add();
    // In turns the others play on; the name entry follows the last one.
    if (maingame_turn_leave()) {
        request(SMD_GAME_READY_INIT);
        return;
    }
    // The game is over for everybody: what it earned is settled while every
    // player's score is still where the turns keep it.
    maingame_earned_settle();
    if (dip_switch & DIP_NAMEENTRY) {
        request(SMD_GAME_NAMEENTRY_READY_INIT);
        return;
    }
    // In turns every player whose results reach the board names them; when
    // nobody's do, the last player is shown the board.
    if (!maingame_turn_name_next()) ranking_board_prepare();
    request(SMD_GAME_NAMEENTRY_INIT);
}

// A lost attempt: one life less, then the floor again, the continue offer
// while the game has continues left, or the game over.
void lose_life() {
    play_stats_ball_lost();
    ball* b = maingame_ball();
    if (b->lives > 0 && sel_developer_stage < 0) --b->lives;
    if (b->lives == 0) {
        request(otakara_left_of_5() > 0 ? SMD_GAME_CONTINUE_INIT : SMD_GAME_OVER_INIT);
        return;
    }
    // In turns the next player's READY follows; alone the floor again.
    request(maingame_turn_pass() ? SMD_GAME_READY_INIT : SMD_GAME_RETRY_INIT);
}

// READY is up (the stage title has had its time).
bool ready_shown;
// The floor the title last named for each player: a floor a player tries
// again (after a fall, the time running out, a continue or the pause menu's
// Retry; in turns, when the turn comes back) is not named again, and its
// READY comes at once.
s32 titled_stage[4];

void titles_reset() {
    for (s32& stage : titled_stage)
        stage = -1;
}

// The floor is named by its stage title when it is first played; the bonus
// or final line the title brings takes the place of the display's corner
// copy.
void floor_title() {
    s32& titled = titled_stage[mode.current_player & 3];
    if (maingame.stage == titled) {
        screen_ready(mode.timer);
        ready_shown = true;
        return;
    }
    titled = maingame.stage;
    sprite_kill(SCREEN_ID_FLOOR_LINE);
    screen_stage_title();
    ready_shown = false;
    // The camera flies in over the floor while its title stands.
    maingame_fly_in_start();
}

// The runs beyond a course's floors (extra, master, master extra) are
// announced before their first floor.
bool announced_run() {
    return mode.game_kind == GAME_KIND_CHALLENGE &&
           (mode.flag & (COURSE_FLAG_EXTRA | COURSE_FLAG_MASTER | COURSE_FLAG_TEN)) != 0;
}

void ready_init() {
    if (!maingame.started) {
        maingame_game_start();
        titles_reset();
    }
    maingame_floor_start();
    mode.timer = ticks(READY_TIME);
    if (maingame.announce && announced_run()) {
        maingame.announce = 0;
        // The announcement stands alone over the darkened picture: the
        // display comes with the floor's title.
        sprite_kill_all();
        screen_extra_mask();
        mode.timer = ANNOUNCE_TICKS;
        request(SMD_GAME_EXTRA_WAIT);
        return;
    }
    maingame.announce = 0;
    floor_title();
    request(SMD_GAME_READY_MAIN);
}

// The announcement over the new run's first floor; then its title.
void extra_wait() {
    const bool skipped = mode.timer <= ANNOUNCE_TICKS - ANNOUNCE_SKIP_AFTER && pressed(PAD_BTN_A);
    if (!counted_down() && !skipped) return;
    screen_extra_mask_kill();
    disp_nml_init();
    mode.timer = ticks(READY_TIME);
    floor_title();
    request(SMD_GAME_READY_MAIN);
}

// READY waits for the stage title, then fades it out as it comes; the bonus
// or final line stays in its corner.
bool title_holds() {
    if (ready_shown) return false;
    sprite* title = sprite_find(SCREEN_ID_STAGE_TITLE);
    if (title && title->owner.words[0] == 0 && title->owner_counter < TITLE_SHOWN) return true;
    if (title && title->owner.words[0] == 0) title->owner.words[0] = TITLE_FADE;
    screen_ready(mode.timer);
    ready_shown = true;
    return false;
}

void ready_main() {
    if (title_holds()) return;
    if (mode.timer > 0) --mode.timer;
    if (mode.timer == ball_drop_ticks()) {
        if (maingame_in_competition())
            for (s32 p = 0; p < mode.player_count && p < 4; ++p)
                ball_pool[p].mode = BALL_MODE_READY;
        else
            maingame_ball()->mode = BALL_MODE_READY;
    }
    if (mode.timer <= 0) request(SMD_GAME_PLAY_INIT);
}

void play_init() {
    info.flags &= ~INFO_FLAG_TIMER_STOP;
    // The fly-in's last pose is the play camera's behind the landed ball.
    maingame_fly_in_land();
    // From now on the stick tilts the player's world (every player's in the
    // competition, each from its own pad).
    if (maingame_in_competition())
        for (s32 p = 0; p < mode.player_count && p < 4; ++p)
            world_records[p].state = WORLD_START;
    else
        world_records[mode.current_player & 3].state = WORLD_START;
    // The player's floor is recorded into the attract pool's weakest slot,
    // for the replay after a goal.
    maingame_goal_replay_record();
    replay_rec_start();
    screen_go();
    // The map opens afresh on every floor, back in its first zoom.
    minimap_set_mode(MINIMAP_RESET);
    minimap_set_mode(MINIMAP_OPENING);
    request(SMD_GAME_PLAY_MAIN);
}

// A bonus floor's end other than a goal: every banana taken, or (on a
// special floor, where the course script counts them as finishing it) the
// time run out or a fall.
bool bonus_floor_ended() {
    if (info.flags & INFO_FLAG_BONUS_CLEAR) return true;
    return (info.flags & INFO_FLAG_SPECIAL) && !(info.flags & INFO_FLAG_GOAL) &&
           (info.flags & (INFO_FLAG_TIME_OVER | INFO_FLAG_FALL_OUT));
}

void play_main() {
    // The competition's floor ends once the places are decided, the time is
    // up or a bonus floor's bananas are all taken; a fallen ball starts
    // again by itself.
    if (maingame_in_competition()) {
        if (info.flags & (INFO_FLAG_GOAL | INFO_FLAG_TIME_OVER | INFO_FLAG_BONUS_CLEAR)) {
            // The course script has chosen the next floor on this floor's
            // end: run again before the results, it would take the same end
            // for the next floor's and skip a floor.
            event_freeze(EVENT_COURSE);
            request(bonus_floor_ended() ? SMD_GAME_BONUS_CLEAR_INIT : SMD_GAME_RESULT_INIT);
        }
        return;
    }
    // The course script has judged the floor by now; it must not judge the
    // next floor's rules on this floor's result.
    if (info.flags &
        (INFO_FLAG_GOAL | INFO_FLAG_FALL_OUT | INFO_FLAG_TIME_OVER | INFO_FLAG_BONUS_CLEAR)) {
        event_freeze(EVENT_COURSE);
        minimap_set_mode(MINIMAP_CLOSING);
    } else if (pressed(PAD_BTN_A)) {
        minimap_zoom_change();
    }
    if (info.flags & INFO_FLAG_GOAL)
        request(SMD_GAME_GOAL_INIT);
    else if (bonus_floor_ended())
        request(SMD_GAME_BONUS_CLEAR_INIT);
    else if (info.flags & INFO_FLAG_FALL_OUT)
        request(SMD_GAME_RINGOUT_INIT);
    else if (info.flags & INFO_FLAG_TIME_OVER)
        request(SMD_GAME_TIMEOVER_INIT);
}

// The course script chose the next floor as the floor ended (a goal or a
// bonus floor's end); practice and the developer start play their floor
// again.
void floor_next_chosen() {
    maingame.next_stage = sel_developer_stage >= 0 ? sel_developer_stage : info.next_stage_id;
    if (mode.game_kind == GAME_KIND_PRACTICE) maingame.next_stage = maingame.stage;
}

void goal_init() {
    // The goal's score lines count it up on the left, then it is added.
    goal_score_add(SCORE_KIND_GOAL_SHOW, 0);
    goal_score_add(SCORE_KIND_GOAL, 0);
    // The floor's replay keeps what the floor brought in: now it may be saved.
    creplay_set_score_gain();
    play_stats_floor_cleared();
    floor_next_chosen();
    maingame_goal_replay_keep_camera();
    camera_pool[mode.current_player & 3].mode = CAMERA_MODE_GOAL;
    mode.timer = ticks(GOAL_TIME);
    screen_goal(mode.timer);
    maingame.goal_road = 1;
    request(SMD_GAME_GOAL_MAIN);
}

// The goal's road left before it ran out (the run's end, Exit game): what
// goal_next would have counted is counted, once. A story floor is won; a
// course's last floor is cleared and recorded.
void goal_road_settle() {
    maingame.goal_road = 0;
    if (maingame_story_floor_cleared()) return;
    if (mode.game_kind != GAME_KIND_CHALLENGE || maingame.next_stage >= 0 ||
        maingame_ultimate_run() || maingame.course_cleared)
        return;
    maingame_course_cleared();
    maingame_cleared_record();
}

// After the goal (and its replay): the story's road goes on, the course
// ends, or the next floor is made ready.
void goal_next() {
    maingame.goal_road = 0;
    if (maingame_story_floor_cleared()) return;
    if (maingame.next_stage < 0) {
        // The end of the course (of an Ultimate section: the next follows);
        // the normal game says it is cleared first.
        if (maingame_ultimate_section_end()) return;
        maingame_course_cleared();
        if (mode.game_kind != GAME_KIND_CHALLENGE) {
            run_end();
        } else if (maingame_course_ending()) {
            // The clear is recorded and what the game earned settled before
            // the ending, whose talk tells the points.
            maingame_cleared_record();
            request(SMD_GAME_ENDING_INIT);
        } else {
            request(SMD_GAME_OVER_POINT_INIT);
        }
        return;
    }
    maingame.stage = maingame.next_stage;
    maingame_turn_pass();
    request(SMD_GAME_READY_INIT);
}

void goal_main() {
    if (!counted_down()) return;
    if (maingame_goal_replay_ready())
        request(SMD_GAME_GOAL_REPLAY_INIT);
    else
        goal_next();
}

void goal_replay_init() {
    maingame_goal_replay_init();
    request(SMD_GAME_GOAL_REPLAY_MAIN);
}

void goal_replay_main() {
    if (maingame_goal_replay_main()) goal_next();
}

void timeover_init() {
    creplay_set_score_gain();
    mode.timer = ticks(TIMEOVER_TIME);
    screen_time_over(mode.timer);
    request(SMD_GAME_TIMEOVER_MAIN);
}

// A floor ended without a goal: practice asks whether to play it again; a
// game loses a life.
void attempt_lost() {
    if (maingame_retry_asked() && sel_developer_stage < 0) {
        play_stats_ball_lost();
        maingame_retry_open();
        return;
    }
    lose_life();
}

void timeover_main() {
    if (counted_down()) attempt_lost();
}

void ringout_init() {
    creplay_set_score_gain();
    camera_pool[mode.current_player & 3].mode = CAMERA_MODE_FALL_OUT;
    mode.timer = ticks(RINGOUT_TIME);
    screen_fall_out(mode.timer);
    request(SMD_GAME_RINGOUT_MAIN);
}

void ringout_main() {
    if (counted_down()) attempt_lost();
}

// A bonus floor's end: PERFECT when every banana was taken, else BONUS
// FINISH. The floor counts as a goal would for the course: the bananas and
// points it brought are kept, no life is lost, and the course goes on (the
// competition to its results first).
void bonus_clear_init() {
    creplay_set_score_gain();
    if (info.flags & INFO_FLAG_BONUS_CLEAR) {
        screen_perfect();
    } else {
        screen_bonus_finish();
        if (!maingame_in_competition() && (info.flags & INFO_FLAG_FALL_OUT))
            camera_pool[mode.current_player & 3].mode = CAMERA_MODE_FALL_OUT;
    }
    if (!maingame_in_competition()) {
        play_stats_floor_cleared();
        floor_next_chosen();
    }
    mode.timer = ticks(BONUS_END_TIME);
    request(SMD_GAME_BONUS_CLEAR_MAIN);
}

// The end word stands until its owner ends it: what follows (the results,
// the next floor's READY) comes without it.
void bonus_word_end() {
    const s32 lang = banner_language();
    for (sprite& s : sprites)
        if (sprite_live(&s) && (std::strcmp(s.text, banner_perfect_text[lang]) == 0 ||
                                std::strcmp(s.text, banner_bonus_finish_text[lang]) == 0))
            sprite_free(&s);
}

void bonus_clear_main() {
    if (!counted_down()) return;
    bonus_word_end();
    if (maingame_in_competition())
        request(SMD_GAME_RESULT_INIT);
    else
        goal_next();
}

// A floor played again after a fall or the time running out is no retry of
// the pause menu's: the try counter stays, so a trigger held over the next
// floor's fly-in still hurries it.
void retry_init() {
    request(SMD_GAME_READY_INIT);
}

// The continue offer and the game over stand alone on the screen: the
// play screen's sprites (its display, the banners) would lie under their
// words. A continued game's floor builds its display again.
void continue_init() {
    mode.timer = maingame_continue_ticks();
    // The offer opens on YES.
    mode.cursor = 1;
    sprite_kill_all();
    screen_continue();
    bgm_crossfade_default(MUSIC_CONTINUE, MUSIC_FADE_OUT_TICKS, MUSIC_VOLUME);
    request(SMD_GAME_CONTINUE_MAIN);
}

// The pad of the player whose game it is is out: play would stand in the
// pause menu until it is back.
bool owner_pad_out() {
    const s32 pad = player_pad_map[mode.current_player & 3];
    return pad >= 0 && pad < PAD_COUNT && pad_records[pad].current.err == PAD_ERR_NO_PAD;
}

// The choice is the player's whose game it is: in turns the pads that count
// are that player's alone, so a waiting player can neither take nor refuse
// it. Left and right move between YES and NO, A or Start take the one lit,
// B or the time running out end the game. While its owner's pad is out the
// offer waits, its seconds held, and goes on when the pad is back.
void continue_main() {
    if (owner_pad_out()) return;
    if ((pad_merged.repeat & (PAD_BTN_LEFT | PAD_BTN_RIGHT)) ||
        (pad_merged_dirs.repeat & (PAD_DIR_LEFT | PAD_DIR_RIGHT))) {
        mode.cursor = mode.cursor ? 0 : 1;
        sound_req_id_direct(SOUND_CURSOR);
    }
    const bool taken = pressed(PAD_BTN_A | PAD_BTN_START);
    if (taken && mode.cursor == 1) {
        ++info.continues;
        ++play_stats.continues;
        maingame_ball()->lives = u8(ball_lives_option);
        request(maingame_turn_pass() ? SMD_GAME_READY_INIT : SMD_GAME_RETRY_INIT);
    } else if (taken || pressed(PAD_BTN_B) || counted_down()) {
        request(SMD_GAME_OVER_INIT);
    } else {
        return;
    }
    // The cursor word is the title's too: it is left at rest.
    mode.cursor = 0;
}

void over_init() {
    if (maingame_in_competition()) {
        maingame_lineup_init();
        return;
    }
    mode.timer = ticks(OVER_TIME);
    sprite_kill_all();
    // The letters live as long as the screen does.
    screen_game_over(OVER_TIME);
    bgm_crossfade_default(MUSIC_OVER, MUSIC_FADE_OUT_TICKS, MUSIC_VOLUME);
    // A player alone has ended the game: what it earned is settled now, and
    // any news of it (more apes) is read under the letters.
    if (!maingame_in_turns()) {
        maingame_earned_settle();
        otakara_msg_open(NEWS_WINDOW_MODE, NEWS_X, NEWS_Y);
    }
    request(SMD_GAME_OVER_MAIN);
}

void over_main() {
    if (maingame_in_competition()) {
        maingame_lineup_main();
        return;
    }
    if (counted_down() && !otakara_msg_active()) run_end();
}

void cleared_init() {
    maingame_cleared_init();
    request(SMD_GAME_OVER_POINT_MAIN);
}

void cleared_main() {
    if (maingame_cleared_main()) run_end();
}

void nameentry_init() {
    name_entry_init();
    request(SMD_GAME_NAMEENTRY_MAIN);
}

// The scene sets the frame timer to 0 when it is done; the next player's
// scene or the game's save follows before the title comes back.
void nameentry_main() {
    if (!maingame.end_saving && !maingame.end_asking) {
        name_entry_main();
        if (mode.timer != 0) return;
        if (maingame_turn_name_next()) {
            name_entry_dest();
            request(SMD_GAME_NAMEENTRY_INIT);
            return;
        }
    }
    if (maingame_end_save()) back_to_title();
}

// The pause menu's Exit: the game is saved, then back to the selection menu.
// Left on a goal's road (its banner or replay), the floor counts first as
// the road would have counted it; the exit stays the next step.
void intr_sel_init() {
    if (!maingame.end_saving && !maingame.end_asking && maingame.goal_road) {
        const s32 next = sub_mode_request;
        goal_road_settle();
        sub_mode_request = next;
    }
    if (!maingame_end_save()) return;
    maingame.started = 0;
    maingame_story_over();
    sel_exit(-1);
}

struct mode_row {
    s32 sub_mode;
    maingame_mode_fn handler;
};

constexpr mode_row rows[] = {
    {SMD_GAME_READY_INIT, ready_init},       {SMD_GAME_READY_MAIN, ready_main},
    {SMD_GAME_EXTRA_WAIT, extra_wait},
    {SMD_GAME_PLAY_INIT, play_init},         {SMD_GAME_PLAY_MAIN, play_main},
    {SMD_GAME_GOAL_INIT, goal_init},         {SMD_GAME_GOAL_MAIN, goal_main},
    {SMD_GAME_GOAL_REPLAY_INIT, goal_replay_init}, {SMD_GAME_GOAL_REPLAY_MAIN, goal_replay_main},
    {SMD_GAME_TIMEOVER_INIT, timeover_init}, {SMD_GAME_TIMEOVER_MAIN, timeover_main},
    {SMD_GAME_RINGOUT_INIT, ringout_init},   {SMD_GAME_RINGOUT_MAIN, ringout_main},
    {SMD_GAME_BONUS_CLEAR_INIT, bonus_clear_init}, {SMD_GAME_BONUS_CLEAR_MAIN, bonus_clear_main},
    {SMD_GAME_OVER_INIT, over_init},         {SMD_GAME_OVER_MAIN, over_main},
    {SMD_GAME_CONTINUE_INIT, continue_init}, {SMD_GAME_CONTINUE_MAIN, continue_main},
    {SMD_GAME_INTR_SEL_INIT, intr_sel_init}, {SMD_GAME_RETRY_INIT, retry_init},
    {SMD_GAME_RETRY_MAIN, maingame_retry_main},
    {SMD_GAME_NAMEENTRY_INIT, nameentry_init}, {SMD_GAME_NAMEENTRY_MAIN, nameentry_main},
    {SMD_GAME_NAMEENTRY_READY_INIT, maingame_ring_init},
    {SMD_GAME_NAMEENTRY_READY_MAIN, maingame_ring_main},
    {SMD_GAME_RESULT_INIT, maingame_result_init}, {SMD_GAME_RESULT_MAIN, maingame_result_main},
    {SMD_GAME_OVER_POINT_INIT, cleared_init},     {SMD_GAME_OVER_POINT_MAIN, cleared_main},
    {SMD_GAME_SCENARIO_INIT, maingame_scenario_init},
    {SMD_GAME_SCENARIO_MAIN, maingame_story_select_main},
    {SMD_GAME_SCENARIO_RETURN, maingame_scenario_return},
    {SMD_GAME_ENDING_INIT, maingame_ending_init}, {SMD_GAME_ENDING_MAIN, maingame_ending_main},
    {SMD_GAME_ROLL_INIT, maingame_roll_init},     {SMD_GAME_ROLL_MAIN, maingame_roll_main},
    {SMD_GAME_LOAD_UNTIMATE_INIT, maingame_ultimate_load_init},
    {SMD_GAME_LOAD_ULTIMATE_MAIN, maingame_ultimate_load_main},
    {SMD_GAME_SAVE_UNTIMATE_INIT, maingame_ultimate_save_init},
    {SMD_GAME_SAVE_ULTIMATE_MAIN, maingame_ultimate_save_main},
};

constexpr s32 MODE_ROWS = SMD_GAME_BOTTOM - SMD_GAME_TOP + 1;

constexpr std::array<maingame_mode_fn, MODE_ROWS> build_table() {
    std::array<maingame_mode_fn, MODE_ROWS> table{};
    for (const mode_row& row : rows)
        table[row.sub_mode - SMD_GAME_TOP] = row.handler;
    return table;
}

constexpr std::array<maingame_mode_fn, MODE_ROWS> mode_table = build_table();

} // namespace

void maingame_back_to_title() {
    maingame.started = 0;
    maingame_story_over();
    main_mode_request = MD_ADV;
    request(SMD_ADV_TITLE_REINIT);
}

namespace {

bool on_the_goals_road(s32 sub) {
    return sub >= SMD_GAME_GOAL_INIT && sub <= SMD_GAME_GOAL_REPLAY_MAIN;
}

} // namespace

void maingame_goal_run_end() {
    if (main_mode != MD_GAME) return;
    if (sub_mode_request == SMD_GAME_GOAL_INIT) {
        // Crossed on the tick before: the goal's own score and next floor first.
        goal_init();
    } else if (sub_mode_request == SMD_GAME_OVER_POINT_INIT && on_the_goals_road(sub_mode)) {
        // The course's end was just reached; its screen would record it.
        if (!maingame.course_cleared) maingame_cleared_record();
        return;
    } else if (!on_the_goals_road(sub_mode) ||
               (sub_mode_request != SMD_REQUEST_NONE && !on_the_goals_road(sub_mode_request))) {
        // No goal, or its road has gone on already and settled what it had to.
        return;
    }
    if (maingame.goal_road) goal_road_settle();
}

const maingame_mode_fn* const maingame_modes = mode_table.data();
const s32 maingame_mode_count = MODE_ROWS;
