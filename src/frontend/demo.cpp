/*
 * Plays the attract demo: a movie runs while scripted commands act on a stage with the players'
 * balls. A preload may queue the stage early; init then rebuilds heaps, events and players, and
 * main advances a clock of units and frames each tick and runs the table rows that have come due.
 * Main returns 1 on the single tick when the demo is told to end, by button, movie end or clock.
 * The preloaded and running flags in demo_state tell demo_exit how much there is to undo.
 */
#include "frontend/demo.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/disc/file.h"
#include "core/disc/file_request.h"
#include "core/memory/pool.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/mode/sub_mode_list.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/adv_mode.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "screens/title_sprites.h"
#include "sound/movie.h"
#include "stage/stage_load.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"
#include "world/camera_record.h"

demo_state_record demo_state;
s32 demo_start_wait;
u8 demo_movie_ended;
bool (*demo_command_watch)(s32 command, s32 argument, s32 parameter);

namespace {

constexpr s32 HEAP_LAYOUT_DEMO = 18;
constexpr s32 OWNER_TAG_DEMO_STAGE = 7;
constexpr s32 OWNER_TAG_CHARACTERS = 1;
constexpr u8 BALL_MODE_DEMO = 21;
constexpr u8 CAMERA_MODE_DEMO_INIT = 29;
constexpr s32 FADE_FRAMES = 60;
// The demo's own message and everything it scheduled stop at unit 5.
constexpr s32 MESSAGE_LAST_UNIT = 5;
constexpr s32 END_UNIT_AT_60 = 117;
constexpr s32 NO_END_AFTER_UNIT = 111;

bool paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

s32 start_wait_ticks() {
    return tick_rate == 50 ? 50 : 30;
}

// The requests are tagged with the demo's own owner so that demo_exit can cancel them apart from
// others. The previous owner is restored so that later requests are not tagged by mistake.
void queue_stage(s32 stage) {
    file_request_cancel(OWNER_TAG_DEMO_STAGE);
    const s32 previous = file_request_set_owner(OWNER_TAG_DEMO_STAGE);
    preload_stage(stage);
    file_request_set_owner(previous);
}

void demo_dest(const char*, s32) {
    demo_exit();
}

void run_row(s32 unit_due, s32 command, s32 argument, s32 parameter) {
    if (unit_due >= MESSAGE_LAST_UNIT) sprite_kill(DEMO_MESSAGE_SPRITE);
    demo_command_run(command, argument, parameter);
}

// Every due row runs its own command once, in table order.
void run_timelines() {
    // Timer rows run only on the tick that equals their time. Clock rows run at or after theirs
    // and are marked done, so one that was passed over is still caught up.
    for (const demo_timer_event& e : demo_timer_events)
        if (e.time == mode.timer) run_row(demo_state.unit, e.command, e.argument, e.parameter);
    const s32 now = demo_clock();
    for (demo_clock_event& e : demo_clock_events) {
        if (e.done) continue;
        // Table times are written for 60 ticks a second and scaled to the real rate: a time of 600
        // falls due at 500 when tick_rate is 50.
        const s32 due = (DEMO_UNIT_TICKS * e.unit + e.frame) * tick_rate / 60;
        if (due > now) continue;
        e.done = 1;
        run_row(demo_state.unit, e.command, e.argument, e.parameter);
    }
}

void advance_clock() {
    if (demo_state.frame == DEMO_UNIT_TICKS - 1) {
        demo_state.previous_unit = demo_state.unit;
        ++demo_state.unit;
        demo_state.frame = 0;
    } else if (!(demo_movie_ended && demo_state.unit == 0)) {
        // If the movie ends during unit 0, the frame count is held instead of running on.
        ++demo_state.frame;
    }
}

bool start_pressed() {
    // A trigger held on pad 1 keeps Start from ending the demo.
    if (pad_dirs[0].current & (PAD_DIR_TRIGGER_L | PAD_DIR_TRIGGER_R)) return false;
    if (debug_mode_timer != 0) return false;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & (PAD_BTN_START | PAD_BTN_A)) return true;
    return false;
}

// A button ends the demo only before unit 111 and outside a title transition; the movie's end and
// the last unit are not bound by either.
bool should_end() {
    if (!(mode.flag & ADV_FLAG_TITLE_TRANSITION) && demo_state.unit < NO_END_AFTER_UNIT &&
        start_pressed())
        return true;
    if (demo_movie_ended) return true;
    // Multiplied before dividing, and rounded down: 117 at 60 ticks a second, 97 at 50.
    return demo_state.unit == END_UNIT_AT_60 * tick_rate / 60;
}

// demo_main calls this once, since end_requested blocks a second call until demo_init clears it.
// The caller has to act on that one returned 1.
s32 end_now() {
    demo_state.end_requested = 1;
    fade_screen(FADE_OUT, 0x000000, FADE_FRAMES);
    sprite_kill(DEMO_MESSAGE_SPRITE);
    MovieStop();
    return 1;
}

void free_characters() {
    for (demo_character& c : demo_state.characters) {
        if (c.a) ape_free(c.a);
        // Cleared so that a second pass cannot free the same ape twice.
        c.a = nullptr;
    }
}

} // namespace

void demo_preload() {
    demo_state.stage_id = DEMO_STAGE_FIRST;
    queue_stage(demo_state.stage_id);
    demo_state.pending_loads = u32(file_load_pending_count());
    // Set although nothing is running yet, so that demo_exit cancels the queued loads even if the
    // demo is never started.
    demo_state.preloaded = 1;
}

bool demo_stage_ready() {
    return stage_loaded_id == demo_state.stage_id || file_load_pending_count() == 0;
}

void demo_init() {
    demo_start_wait = 0;
    window_clear_text();
    // Events and bitmap groups go before the heaps are laid out anew; demo_exit keeps the same
    // order.
    event_dest_all();
    bitmap_free_all_groups();
    heap_layout_change(HEAP_LAYOUT_DEMO);

    // The 60-Hz display shows the movie made for it; every other rate the
    // one in "25fps".
    demo_movie_ended = 0;
    MovieStart(tick_rate == 60 ? "KOVIR\\Data\\movies\\movie_de.sfd"
                               : "KOVIR\\Data\\movies\\25fps\\movie_de.sfd",
               0);

    // A stage chosen by demo_preload is kept; without a preload the first stage is loaded from
    // here.
    if (!demo_state.preloaded) demo_state.stage_id = DEMO_STAGE_FIRST;
    demo_state.preloaded = 1;
    load_stage(demo_state.stage_id, 1);
    aram_file_area_init();
    minigame_model_load(0);

    mode.timer = 0;
    mode.flag &= ~M_MODE_READY;
    for (s32 p = 0; p < BALL_PLAYERS; ++p) {
        ball_player_status[p] = 2;
        player_ape_kind[p] = p;
        player_chara_table[p] = p;
    }
    mode.players_in_play = BALL_PLAYERS;
    // The player pool's status bytes too: the WORLD event tilts only the
    // worlds of the players it finds there in play.
    if (u8* status = pool_table[POOL_PLAYER].status)
        for (s32 p = 0; p < pool_table[POOL_PLAYER].count && p < BALL_PLAYERS; ++p)
            status[p] = 2;

    for (s32 e : {EVENT_STAGE, EVENT_WORLD, EVENT_BALL, EVENT_APE, EVENT_STOBJ, EVENT_OBJ_COLLISION,
                  EVENT_CAMERA, EVENT_SPRITE, EVENT_EFFECT, EVENT_BACKGROUND})
        event_init(e);
    for (world& w : world_records)
        if (w.player >= 0 && w.player < BALL_PLAYERS && ball_player_status[w.player] == 2)
            w.state = 1;
    // The players' balls roll from the demo's own start points.
    for (s32 p = 0; p < BALL_PLAYERS; ++p)
        if (ball_pool[p].status != 0) ball_pool[p].mode = BALL_MODE_DEMO;

    camera_pool[0].viewport_x = camera_pool[0].viewport_y = 0.0f;
    camera_pool[0].viewport_w = camera_pool[0].viewport_h = 1.0f;
    camera_enable(0);
    camera_set_mode_mask(1, CAMERA_MODE_DEMO_INIT);
    screen_press_start(0);
    screen_legal_line(0);

    demo_state.end_requested = 0;
    demo_state.unit = demo_state.previous_unit = demo_state.frame = 0;
    // The done marks live in the table itself, so a second run would skip its rows if they were
    // not cleared.
    for (demo_clock_event& e : demo_clock_events)
        e.done = 0;
    demo_state.camera_selector = 0;
    demo_state.camera_record = {};
    demo_state.camera_flags = 0;
    demo_state.base_set = 0;

    fade_screen(FADE_IN, 0x000000, FADE_FRAMES);
    // From here on demo_exit also has events and bitmap groups to tear down.
    demo_state.running = 1;
}

s32 demo_main() {
    // The wait lets the movie and the fade-in get going; a Start pressed in
    // it is not kept for later.
    if (demo_start_wait < start_wait_ticks()) {
        ++demo_start_wait;
        return 0;
    }
    if (!paused()) {
        advance_clock();
        run_timelines();
        if (!demo_state.end_requested && should_end()) return end_now();
    }
    ++mode.timer;
    return 0;
}

// Does nothing unless a preload or an init came before, so repeated calls are harmless. While
// sub_mode is still one of the demo's own, it only registers the destructor again and frees
// nothing.
void demo_exit() {
    if (!demo_state.preloaded) return;
    if (sub_mode == SMD_ADV_DEMO_INIT || sub_mode == SMD_ADV_DEMO_MAIN) {
        set_sub_mode_dest(demo_dest);
        return;
    }
    MovieStop();
    if (demo_state.running) {
        event_dest_all();
        bitmap_free_all_groups();
    }
    free_characters();
    minigame_model_free();
    file_request_cancel(OWNER_TAG_CHARACTERS);
    file_request_cancel(OWNER_TAG_DEMO_STAGE);
    heap_layout_change(0);
    demo_state.running = 0;
    demo_state.preloaded = 0;
}

// The flag stays set once the movie has gone idle, until demo_init clears it.
s32 demo_movie_end() {
    if (MovieGetState() == MOVIE_IDLE) demo_movie_ended = 1;
    return demo_movie_ended;
}

void demo_command_run(s32 command, s32 argument, s32 parameter) {
    if (command < 0 || command >= DEMO_CMD_COUNT) return;
    // The watch sees a command before it runs and can swallow it by returning true. The range
    // check above comes first, so it is not shown numbers outside the table.
    if (demo_command_watch && demo_command_watch(command, argument, parameter)) return;
    demo_commands[command](argument, parameter);
}
