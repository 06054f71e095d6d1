/*
 * Runs author scenes, a movie with stepped cut scenes played alongside, and holds the ways into
 * that playback: debug browser, story, movie viewer and ending. The way in leaves a scene, a next
 * mode and hooks in author_state, then requests SMD_AUTHOR_PLAY_INIT. author_play_init loads the
 * scene and registers author_dest; author_play_main then walks the steps until the flags ask for
 * an end, an advance or a repeat, and author_dest takes everything down again. Hooks and drawing
 * steer the playback through author_state.flags, which author_play_main reads on its next pass.
 */
#include "scene/author.h"

#include "ball/ape.h"
#include "ball/ball_draw.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/otakara.h"
#include "frontend/sel_mode.h"
#include "frontend/settings.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "save/mc_files.h"
#include "scene/author_view.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"
#include "scene/scene_fx_director.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "sound/sound_request.h"
#include "sound/soft_stream.h"
#include "screens/face_icon.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <cstdio>
#include <cstring>

author_state_record author_state;
// Passes of author_play_main spent waiting. Only author_play_init resets it, so the count carries
// over from one step to the next.
u8 author_play_counter;
author_seq_record author_seq_state;

namespace {

constexpr u32 AUTHOR_DEBUG_PAUSE = DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD;
constexpr u32 FADE_BLACK = 0x000000;
constexpr u32 FADE_WHITE = 0xFFFFFF;
constexpr s32 AUTHOR_FILE_OWNER = 4;

// Either debug flag is enough. Both init functions test this before changing anything, so a paused
// start leaves no half-made setup behind.
bool author_paused() {
    return debug_flags & AUTHOR_DEBUG_PAUSE;
}

// Any controller counts, unlike author_select_frame_hook, which reads pad 0 alone.
bool author_any_pressed(u16 buttons) {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & buttons) return true;
    return false;
}

const author_scene& author_row(s32 scene) {
    // The unsigned compare catches negatives too: -1 becomes 4294967295 and falls back to row 0,
    // so callers always get a valid row.
    return author_scene_table[u32(scene) < u32(AUTHOR_SCENES) ? scene : 0];
}

// Steps count from 0, so of AUTHOR_1A's 18 steps the last is 17. Once that step is over, step
// equals the count and this turns false.
bool author_last_step() {
    return author_get_step_count() - author_state.step == 1;
}

s32 author_ticks_left() {
    return author_get_scene_length() - author_get_scene_frame();
}

} // namespace

// --- Accessors --------------------------------------------------------------------

void author_state_clear() {
    // Also drops hooks and flags left by the previous playback. It has to come before the setters,
    // or it would wipe what they stored.
    author_state = {};
}
void author_set_scene(s32 n) {
    // A refused number leaves the old scene in place; after author_state_clear that is scene 0.
    if (n < 0 || n >= AUTHOR_SCENES) {
        std::fprintf(stderr, "author: scene %d is not an author scene (0-%d); kept %d\n", n,
                     AUTHOR_SCENES - 1, author_state.scene);
        return;
    }
    author_state.scene = n;
}
s32 author_get_scene() {
    return author_state.scene;
}
void author_set_next_mode(s32 main, s32 sub) {
    author_state.next_main_mode = main;
    author_state.next_sub_mode = sub;
    // Without this flag author_play_main ignores the two stored modes and goes to the debug
    // browser at the end.
    author_state.flags |= AUTHOR_NEXT_MODE;
}
void author_set_start_hook(author_hook fn) {
    author_state.start_hook = fn;
}
void author_set_frame_hook(author_flags_hook fn) {
    author_state.frame_hook = fn;
}
void author_set_end_hook(author_flags_hook fn) {
    author_state.end_hook = fn;
}
void author_set_draw_hook(author_hook fn) {
    author_state.draw_hook = fn;
}
s32 author_get_step() {
    return author_state.step;
}
s32 author_get_step_count() {
    return author_row(author_state.scene).step_count;
}
s32 author_get_scene_frame() {
    return scnplay_state.tick;
}
s32 author_get_scene_length() {
    return scnplay_state.length;
}
void author_end() {
    // Nothing is torn down here. author_play_main sees the flag on a later pass and requests the
    // mode change, and author_dest does the freeing.
    author_state.flags |= AUTHOR_END;
    MovieStop();
}

bool author_scene_on_disc(s32 scene) {
    if (scene < 0 || scene >= AUTHOR_SCENES) return false;
    const u32 category = author_scene_table[scene].category;
    // The category indexes scndat_file_table below, so it is checked against that table's size
    // first.
    if (category >= u32(SCNDAT_CATEGORIES)) return false;
    char path[64];
    std::snprintf(path, sizeof path, "/scnplay/%s", scndat_file_table[category]);
    return DVDEmuConvertPathToEntry(path) >= 0;
}

s32 author_step_scene(s32 scene, s32 step) {
    const author_scene& row = author_row(scene);
    // Scene 28 starts at 11 in its file, so its step 3 is scene 14. A step outside the row gives
    // 0.
    return step >= 0 && step < row.step_count ? row.first_scene + step : 0;
}

void author_step_start(s32 scene, s32 step) {
    scnplay_start(author_step_scene(scene, step), 0);
    if (step + 1 >= author_row(scene).step_count) scnplay_state.exit_ticks = AUTHOR_FADE_OUT_TICKS;
}

// The movie of each author scene, under the movies folder: the story's
// chapters, the attract movies, then the endings by group and character
// (endings 1U-3U show movies 1-3, 4U-6U the fourth).
const char* const author_movie_table[AUTHOR_SCENES] = {
    "movie_1a.sfd", "movie_1b.sfd", "movie_02.sfd", "movie_03.sfd", "movie_04.sfd",
    "movie_05.sfd", "movie_06.sfd", "movie_07.sfd", "movie_08.sfd", "movie_09.sfd",
    "movie_10.sfd", "movie_La.sfd", "mo_adv00.sfd", "mo_adv01.sfd", "mo_adv02.sfd",
    "ending\\mo_end1a.sfd", "ending\\mo_end1b.sfd", "ending\\mo_end1c.sfd", "ending\\mo_end1d.sfd",
    "ending\\mo_end2a.sfd", "ending\\mo_end2b.sfd", "ending\\mo_end2c.sfd", "ending\\mo_end2d.sfd",
    "ending\\mo_end3a.sfd", "ending\\mo_end3b.sfd", "ending\\mo_end3c.sfd", "ending\\mo_end3d.sfd",
    "ending\\mo_end4a.sfd", "ending\\mo_end4b.sfd", "ending\\mo_end4c.sfd", "ending\\mo_end4d.sfd",
    "ending\\mo_end1a.sfd", "ending\\mo_end1b.sfd", "ending\\mo_end1c.sfd", "ending\\mo_end1d.sfd",
    "ending\\mo_end2a.sfd", "ending\\mo_end2b.sfd", "ending\\mo_end2c.sfd", "ending\\mo_end2d.sfd",
    "ending\\mo_end3a.sfd", "ending\\mo_end3b.sfd", "ending\\mo_end3c.sfd", "ending\\mo_end3d.sfd",
    "ending\\mo_end4a.sfd", "ending\\mo_end4b.sfd", "ending\\mo_end4c.sfd", "ending\\mo_end4d.sfd",
    "ending\\mo_end4a.sfd", "ending\\mo_end4b.sfd", "ending\\mo_end4c.sfd", "ending\\mo_end4d.sfd",
    "ending\\mo_end4a.sfd", "ending\\mo_end4b.sfd", "ending\\mo_end4c.sfd", "ending\\mo_end4d.sfd",
};

void author_movie_path(s32 scene, bool fps25, char* out, u32 size) {
    // An out-of-range scene plays movie 0, matching author_row, so movie and cut scene still
    // belong together.
    if (scene < 0 || scene >= AUTHOR_SCENES) scene = 0;
    std::snprintf(out, size, "KOVIR\\Data\\movies\\%s%s", fps25 ? "25fps\\" : "",
                  author_movie_table[scene]);
}

// Picks a row from the flag bits, then a column from the character. With 0x20000001, course 1 and
// character 3, the row is E2U (5) and the result is scene 38. Scene 15 is the answer when bit 0x1
// is clear or the course is not 0 to 2 where the course decides.
s32 author_ending_scene(u32 F, s32 course, s32 character) {
    enum { E1, E2, E3, E4, E1U, E2U, E3U, E4U, E5U, E6U };
    if (!(F & 0x1)) return 15;
    s32 row = -1;
    // Bit 0x10000000 cancels 0x10, and the course then chooses the row as usual.
    const bool special = (F & 0x10) && !(F & 0x10000000);
    if (F & 0x20000000) {
        if (special) {
            if (!(F & 0x40)) row = E3U;
            else if (!(F & 0x800000)) row = E5U;
            else row = s32(scnplay_counter_c2) + s64(scnplay_counter_c3) != 0 ? E4U : E6U;
        } else {
            row = course == 0 ? E1U : course == 1 ? E2U : course == 2 ? E3U : -1;
        }
    } else if (special) {
        row = E4;
    } else {
        row = course == 0 ? E1 : course == 1 ? E2 : course == 2 ? E3 : -1;
    }
    if (row < 0) return 15;
    // The mask keeps the column within 0-3 whatever character is passed.
    return author_ending_scene_table[row][character & 3];
}

void author_asset_events_run(s32 scene, s32 key, s32 frame) {
    if (scene < 0 || scene >= AUTHOR_SCENES) return;
    const author_asset_row& row = author_asset_table[scene];
    // Only the low byte counts, as a signed count; never beyond the rows.
    s32 count = s8(u8(row.count));
    if (count < 0) count = 0;
    // Matters for a negative count: -200 has the low byte 56, which passes the test above, and is
    // brought back to -200 here so the loop does not run.
    if (count > row.count) count = row.count;
    for (s32 i = 0; i < count; ++i) {
        const author_asset_event& e = row.events[i];
        if (e.key != key) continue;
        // Selection and end events happen once, not at a point in time, so their frame is ignored;
        // other keys need both key and frame to match.
        if (key != AUTHOR_ASSET_SELECT && key != AUTHOR_ASSET_END && e.frame != frame) continue;
        switch (e.action) {
        case 1:
            if (e.path) file_request_by_path(e.path);
            break;
        case 2: ape_asset_preload(e.a, e.b, 0, e.c); break;
        case 3: ape_asset_acquire(e.a, e.b, 0, e.c); break;
        case 4: ape_asset_release(e.a, e.b, 0); break;
        case 7: file_request_cancel_owner(); break;
        case 8: {
            const u32 w = u32(e.a);
            // Swaps the lowest byte with the third and keeps the other two: 0x11223344 becomes
            // 0x11443322.
            ball_draw_set_color((w & 0xff00ff00u) | (w & 0xff) << 16 | (w >> 16 & 0xff));
            break;
        }
        default: break;
        }
    }
    // Runs for every valid scene, even when no event matched.
    efcmdl_preload();
}

// --- The mode ---------------------------------------------------------------------

void sub_mode_author() {
    switch (sub_mode) {
    case SMD_AUTHOR_SELECT_INIT: author_select_init(); break;
    case SMD_AUTHOR_SELECT_MAIN: author_select_main(); break;
    case SMD_AUTHOR_PLAY_INIT: author_play_init(); break;
    case SMD_AUTHOR_PLAY_MAIN: author_play_main(); break;
    case SMD_AUTHOR_PLAY_STORY_INIT: author_play_story_init(); break;
    case SMD_AUTHOR_PLAY_FROM_SEL: author_play_from_sel(); break;
    case SMD_AUTHOR_PLAY_RET_SEL: author_play_ret_sel(); break;
    case SMD_AUTHOR_PLAY_ENDING_INIT: author_play_ending_init(); break;
    case SMD_AUTHOR_DMY6:
    case SMD_AUTHOR_DMY7: break;
    default:
        window_set_cursor(10, 10);
        window_printf("sub_mode: error %d in Author", sub_mode);
        break;
    }
}

void author_play_init() {
    if (author_paused()) return;
    // Stays set until author_dest clears it at the end of the teardown.
    mode.flag |= M_MODE_AUTHOR_PLAYBACK;
    mxePauseAllStreams();
    const author_scene& row = author_row(author_state.scene);
    author_play_counter = 0;
    scnplay_cast_pending = 1;
    dialog_suppress = 0;
    author_category = s32(row.category);
    event_dest_all();
    heap_layout_change(8);
    char path[128];
    // The same fallback row serves the step data and the movie. At a tick rate of 50, scene 15
    // gives KOVIR\Data\movies\25fps\ending\mo_end1a.sfd.
    author_movie_path(author_state.scene, tick_rate != 60, path, sizeof path);
    MovieStart(path, 0);
    author_state.step = 0;
    scnplay_reset();
    scnplay_category_load(author_category);
    scnplay_clear();
    efcmdl_load();
    load_stage(0, 1);
    for (s32 id : {EVENT_EFFECT, EVENT_REND_EFC, EVENT_STAGE, EVENT_BACKGROUND, EVENT_SPRITE,
                   EVENT_CAMERA, EVENT_SOUND})
        event_init(id);
    camera_enable(0);
    camera_set_mode_all(84);
    file_request_flush();
    author_step_start(author_state.scene, 0);
    // Registered once everything is loaded, so that leaving the playback runs the teardown.
    set_sub_mode_dest(author_dest);
    sub_mode_request = SMD_AUTHOR_PLAY_MAIN;
    // The hook runs with step 0 already started, so the step count and scene length can be read
    // from it.
    if (author_state.start_hook) author_state.start_hook();
    // This first call only counts: the shortest wait is 36 passes and the counter has just been
    // set to 0.
    author_play_main();
}

void author_play_main() {
    const s32 scene = u32(author_state.scene) < u32(AUTHOR_SCENES) ? author_state.scene : 0;
    // Keeps the delay lookup inside its row even if step has run past the end.
    const s32 step = author_state.step < AUTHOR_MAX_STEPS ? author_state.step : AUTHOR_MAX_STEPS - 1;
    // A delay of 32 gives (32 + 18) * 2 = 100 passes, and a delay of 0 still gives 36. While
    // waiting, neither the cut scene nor the frame hook runs, so buttons are not read by the
    // hooks.
    const u32 wait = (u32(author_step_delay_table[scene][step]) + 18) * 2;
    if (author_play_counter < wait) {
        ++author_play_counter;
        return;
    }
    if (author_paused()) return;
    // A step ends when its ticks run out or when a skip was asked for; both go on to the next step
    // in the same way.
    if (scnplay_state.tick >= scnplay_state.length || (author_state.flags & AUTHOR_SKIP)) {
        author_state.step += 1;
        OSReport(">>>>>> STEP NUMBER: %d", author_state.step);
        if (author_state.step < author_get_step_count()) {
            // The old step's objects go before the next step starts. scnplay_main below then runs
            // the new step once before its own delay is looked at.
            scnplay_objects_free();
            author_step_start(scene, author_state.step);
        } else if (author_state.flags & AUTHOR_CONTINUOUS) {
            author_state.flags |= AUTHOR_ADVANCE;
        } else if (author_state.flags & AUTHOR_REPEAT) {
            author_state.flags |= AUTHOR_REPEAT_PENDING;
        } else {
            author_state.flags |= AUTHOR_END;
        }
        // Used up whichever branch ran; left set, it would end the next step at once as well.
        author_state.flags &= ~AUTHOR_SKIP;
    }
    scnplay_main();
    scene_fx_director_update();
    // Tested first, so an end wins over a pending advance or repeat.
    if (author_state.flags & AUTHOR_END) {
        if (author_state.flags & AUTHOR_NEXT_MODE) {
            if (author_category == 5) dialog_suppress = 1;
            main_mode_request = author_state.next_main_mode;
            sub_mode_request = author_state.next_sub_mode;
        } else {
            sub_mode_request = SMD_AUTHOR_SELECT_INIT;
        }
    } else if (author_state.flags & (AUTHOR_ADVANCE | AUTHOR_REPEAT_PENDING)) {
        sub_mode_request = SMD_AUTHOR_PLAY_INIT;
    }
    // Comes after the end test, so a flag the hook sets is acted on in the next pass. The argument
    // is a copy; hooks change author_state.flags itself.
    if (author_state.frame_hook) author_state.frame_hook(author_state.flags);
}

void author_dest(const char*, s32 new_sub_mode) {
    // Going from init to main is not the end of the playback: the function registers itself again
    // and keeps everything loaded.
    if (new_sub_mode == SMD_AUTHOR_PLAY_MAIN) {
        set_sub_mode_dest(author_dest);
        return;
    }
    bgm_stop_all();
    se_stream_stop_all();
    scnplay_objects_free();
    MovieStop();
    ape_free_all();
    for (ape*& a : scnplay_cast) a = nullptr;
    scnplay_free();
    // Must run before author_scene_after_playback, which may move on to the next scene; the end
    // events belong to the scene that just played.
    author_asset_events_run(author_state.scene, AUTHOR_ASSET_END, 0);
    author_scene_after_playback();
    // By now the advance and repeat-pending flags are cleared and scene already names the next one
    // to play.
    if (author_state.end_hook) author_state.end_hook(author_state.flags);
    event_dest_all();
    efcmdl_free();
    heap_layout_change(0);
    mode.flag &= ~M_MODE_AUTHOR_PLAYBACK;
}

void author_scene_after_playback() {
    // AUTHOR_CONTINUOUS and AUTHOR_REPEAT stay set, so the next playback carries on in the same
    // way.
    if (author_state.flags & AUTHOR_ADVANCE) {
        author_state.scene = author_state.scene >= AUTHOR_SCENES - 1 ? 0 : author_state.scene + 1;
        author_state.flags &= ~AUTHOR_ADVANCE;
    } else if (author_state.flags & AUTHOR_REPEAT_PENDING) {
        author_state.flags &= ~AUTHOR_REPEAT_PENDING;
    }
}

void author_draw() {
    if (sub_mode == SMD_AUTHOR_PLAY_INIT || sub_mode == SMD_AUTHOR_PLAY_MAIN) {
        // The movie bounds the playback.
        if (MovieGetState() == MOVIE_IDLE) author_state.flags |= AUTHOR_END;
        author_view_draw();
        if (author_state.draw_hook) author_state.draw_hook();
    } else if (sub_mode == SMD_AUTHOR_SELECT_INIT || sub_mode == SMD_AUTHOR_SELECT_MAIN) {
        author_select_draw();
    }
}

// --- The debug browser ------------------------------------------------------------

void author_select_init() {
    event_dest_all();
    bgm_stop_all();
    mode.cursor = 0;
    sub_mode_request = SMD_AUTHOR_SELECT_MAIN;
}

void author_select_main() {
    const bool fast = pad_records[0].current.button & PAD_BTN_B;
    u16 keys = pad_records[0].repeat.button | pad_records[player_pad_map[0] & 3].repeat.button;
    // With B held, held directions count as well as repeats, so the cursor moves on every pass. Up
    // and down together cancel out.
    if (fast) keys |= pad_records[0].current.button | pad_records[player_pad_map[0] & 3].current.button;
    s32 cursor = mode.cursor;
    if (keys & PAD_BTN_UP) cursor = cursor <= 0 ? AUTHOR_SCENES - 1 : cursor - 1;
    if (keys & PAD_BTN_DOWN) cursor = cursor >= AUTHOR_SCENES - 1 ? 0 : cursor + 1;
    if (cursor != mode.cursor) {
        // Drops requests still queued for the scene the cursor leaves before asking for the new
        // one's.
        file_request_cancel_owner();
        author_asset_events_run(cursor, AUTHOR_ASSET_SELECT, 0);
        mode.cursor = cursor;
    }
    const u16 press = pad_records[0].pressed.button;
    u32 flags = 0;
    if (press & PAD_BTN_A) flags = AUTHOR_NEXT_MODE;
    else if (press & PAD_BTN_Y) flags = AUTHOR_NEXT_MODE | AUTHOR_CONTINUOUS;
    else if (press & PAD_BTN_X) flags = AUTHOR_NEXT_MODE | AUTHOR_REPEAT;
    if (!flags) return;
    author_state_clear();
    author_state.scene = mode.cursor;
    author_set_next_mode(MD_AUTHOR, SMD_AUTHOR_SELECT_INIT);
    author_state.frame_hook = author_select_frame_hook;
    // Overwrites the flag author_set_next_mode just set, which is why each choice above includes
    // AUTHOR_NEXT_MODE itself.
    author_state.flags = flags;
    sub_mode_request = SMD_AUTHOR_PLAY_INIT;
}

void author_select_draw() {
    for (s32 i = 0; i < AUTHOR_SCENES; ++i) {
        window_set_cursor(10, 4 + i);
        window_print(author_scene_table[i].name);
    }
    window_set_cursor(8, 4 + mode.cursor);
    window_set_color(195);
    window_print("\x1c ");
    window_set_color(255);
    const s32 pending = file_request_left_count();
    if (pending > 0) {
        window_set_cursor(5, 4 + mode.cursor);
        window_printf("%2d   ", pending);
    }
}

void author_select_frame_hook(u32) {
    if (debug_flags & DEBUG_FLAG_DISP) {
        window_set_cursor(2, 2);
        window_printf("%s %d\n", author_row(author_state.scene).name, author_state.step);
        window_printf("Scene: %d\n", author_state.step);
        window_printf("  Max: %d\n", author_get_step_count());
        window_printf("Frame: %d\n", author_get_scene_frame());
        window_printf("  Max: %d\n", author_get_scene_length());
    }
    const u16 press = pad_records[0].pressed.button;
    if (press & PAD_BTN_A) author_state.flags |= AUTHOR_SKIP;
    if (press & (PAD_BTN_START | PAD_BTN_B)) author_end();
}

// --- The story --------------------------------------------------------------------

void author_play_story_init() {
    author_state.start_hook = author_seq_init;
    author_state.frame_hook = author_seq_main;
    author_state.end_hook = nullptr;
    author_state.draw_hook = nullptr;
    sub_mode_request = SMD_AUTHOR_PLAY_INIT;
}

void author_seq_init() {
    author_seq_state = {};
    // Asked before otakara_give_movie, so flag 2 holds the answer from before the movie was given.
    if (otakara_movie_open(author_state.scene)) author_seq_state.flags |= 2;
    otakara_give_movie(author_state.scene);
    fade_screen(FADE_IN | 0x100, FADE_BLACK, 30);
}

namespace {

void author_seq_read_ahead() {
    // Two places in author_seq_main ask for this, one of them on every pass of the last step; the
    // flag lets the requests go out once.
    if (author_seq_state.flags & 1) return;
    author_seq_state.flags |= 1;
    const s32 previous = file_request_set_owner(AUTHOR_FILE_OWNER);
    if (author_next_stage >= 0) preload_stage(author_next_stage);
    bitmap_group_preload(16);
    ape_asset_preload(0, 0, 0, 1);
    if (settings_icon_read_ahead()) memcard_icon_preload(0);
    // Puts the caller's owner back, so that requests made later are not counted as owner 4's.
    file_request_set_owner(previous);
}

} // namespace

void author_seq_main(u32) {
    const s32 r = author_get_step_count() - author_state.step;
    const s32 left = author_ticks_left();
    if (r == 1) author_seq_read_ahead();
    if (author_seq_state.fade == 0) {
        if (author_any_pressed(PAD_BTN_START)) author_seq_state.fade = 30;
        else if (r == 1 && left <= 30) author_seq_state.fade = left;
        if (author_seq_state.fade != 0) {
            fade_screen(FADE_OUT | 0x100, FADE_BLACK, author_seq_state.fade);
            // START can begin the fade before the last step is reached, when nothing has been read
            // ahead yet.
            author_seq_read_ahead();
        }
    } else if (--author_seq_state.fade == 0) {
        author_end();
    }
}

// --- The movie viewer -------------------------------------------------------------

void author_play_from_sel() {
    event_dest_all();
    bgm_stop_all();
    mode.timer = 0;
    fade_screen(FADE_IN, FADE_BLACK, 60);
    author_state_clear();
    author_set_scene(mode.cursor);
    author_set_next_mode(MD_AUTHOR, SMD_AUTHOR_PLAY_RET_SEL);
    author_state.frame_hook = author_sel_frame_hook;
    sub_mode_request = SMD_AUTHOR_PLAY_INIT;
}

void author_sel_frame_hook(u32) {
    // An exact match asks for the fade once; a range would ask again on each remaining tick.
    if (author_last_step() && author_ticks_left() == 30) fade_screen(FADE_OUT, FADE_BLACK, 30);
    if (mode.timer > 0) {
        // From 120 the picture fades for 60 passes, then the sound goes, and at 0 the playback
        // ends.
        if (mode.timer == 60) {
            bgm_ctrl(60, BGM_CTRL_FADE_OUT);
            se_stream_stop_all();
        }
        if (--mode.timer == 0) author_end();
    } else if (author_any_pressed(PAD_BTN_START | PAD_BTN_B)) {
        mode.timer = 120;
        fade_screen(FADE_OUT, FADE_BLACK, 60);
    }
}

void author_play_ret_sel() {
    sel_exit(-1);
}

// --- The ending -------------------------------------------------------------------

void author_play_ending_init() {
    if (author_paused()) return;
    const u32 F = mode.flag;
    const s32 scene = author_ending_scene(F, mode.course, face_player_character[mode.current_player & 3]);
    author_state_clear();
    author_set_scene(scene);
    // Order matters: 0x10000000 decides before 0x20000000 is looked at, and the roll takes
    // whatever remains.
    if (F & 0x10000000) author_set_next_mode(MD_GAME, SMD_GAME_READY_INIT);
    else if ((F & 0x20000000) && info.attempt != 128 && !(F & 0x100000))
        author_set_next_mode(MD_GAME, SMD_GAME_SAVE_UNTIMATE_INIT);
    else author_set_next_mode(MD_GAME, SMD_GAME_ROLL_INIT);
    author_state.frame_hook = author_ending_frame_hook;
    mode.timer = 0;
    mode.sub_state = 0;
    main_mode_request = MD_AUTHOR;
    sub_mode_request = SMD_AUTHOR_PLAY_INIT;
    fade_screen(FADE_IN, FADE_BLACK, 30);
}

void author_ending_frame_hook(u32) {
    switch (mode.sub_state) {
    case 0:
        // A range is fine here because sub_state moves to 2, where the hook does nothing more and
        // the last step runs out by itself.
        if (author_last_step() && author_ticks_left() <= 30) {
            fade_screen(FADE_OUT, FADE_WHITE, 30);
            mode.sub_state = 2;
        } else if (author_any_pressed(PAD_BTN_START)) {
            mode.timer = 60;
            fade_screen(FADE_OUT, FADE_WHITE, 60);
            mode.sub_state = 1;
        }
        break;
    case 1:
        // After START, 60 passes let the white fade finish before the movie is stopped.
        if (--mode.timer <= 0) {
            author_end();
            mode.sub_state = 2;
        }
        break;
    default: break;
    }
}
