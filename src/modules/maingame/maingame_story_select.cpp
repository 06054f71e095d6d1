// The story's world select (SMD_GAME_SCENARIO_MAIN): the open worlds, each
// a list of entries to choose from; five entries cleared complete a world.
#include "modules/maingame/maingame_story_select.h"

#include "core/disc/GCDVDEmu.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/sel_mode.h"
#include "frontend/stage_preview.h"
#include "frontend/story.h"
#include "modules/maingame/maingame.h"
#include "modules/shell/end_save.h"
#include "render/gs_texture.h"
#include "render/screen_fade.h"
#include "render/world_draw.h"
#include "save/memcard.h"
#include "save/sysdata.h"
#include "scene/scnplay.h"
#include "sound/sound_request.h"
#include "stage/stage_fog.h"
#include "world/ball_record.h"

#include <cstring>

story_select_work story_select;

namespace {

// A press that arrives while the screen fades in belongs to the screen before.
constexpr s32 select_SETTLE_TICKS = 10;
constexpr u32 select_FADE_COLOUR = 0x000000;
constexpr s32 select_FADE_TICKS = 20;
// The menus' sounds, and the tune the story's menus play.
constexpr u32 select_SOUND_CHOOSE = 110;
constexpr u32 select_SOUND_MOVE = 111;
constexpr u32 select_SOUND_CANCEL = 112;
constexpr s32 select_MUSIC_MENU = 0;
constexpr s32 select_MUSIC_FADE_TICKS = 60;
constexpr s32 select_MUSIC_VOLUME = 100;

constexpr u8 select_WAITING_PLAY = 1;
constexpr u8 select_WAITING_BACK = 2;

bool select_pressed(u16 buttons) {
    return (pad_merged.pressed & buttons) != 0;
}

s32 select_direction(u16 minus_btn, u16 plus_btn, u16 minus_dir, u16 plus_dir) {
    if ((pad_merged_dirs.repeat & minus_dir) || (pad_merged.repeat & minus_btn)) return -1;
    if ((pad_merged_dirs.repeat & plus_dir) || (pad_merged.repeat & plus_btn)) return 1;
    return 0;
}

s32 select_entries() {
    return story_world_stage_count(story_select.world);
}

// The first entry of the world not cleared from `from` on (wrapping), or
// `from` when all are.
s32 select_next_open_entry(s32 world, s32 from) {
    const s32 n = story_world_stage_count(world);
    for (s32 i = 0; i < n; ++i) {
        const s32 e = (from + i) % n;
        if (!story_stage_cleared(world, e)) return e;
    }
    return from < n ? from : 0;
}

void select_scroll() {
    if (story_select.entry < story_select.top) story_select.top = story_select.entry;
    if (story_select.entry >= story_select.top + STORY_SELECT_ROWS_SHOWN)
        story_select.top = story_select.entry - STORY_SELECT_ROWS_SHOWN + 1;
}

void select_open_world(s32 world, s32 entry) {
    story_select.world = world;
    story_select.entry = entry;
    story_select.top = 0;
    story_select.named_world = -1;
    select_scroll();
}

void select_name_rows() {
    if (story_select.named_top == story_select.top &&
        story_select.named_world == story_select.world)
        return;
    story_select.named_top = story_select.top;
    story_select.named_world = story_select.world;
    for (s32 i = 0; i < STORY_SELECT_ROWS_SHOWN; ++i) {
        const s32 e = story_select.top + i;
        story_select.names[i][0] = '\0';
        if (e < select_entries())
            stage_name_read(story_stage_id(story_select.world, e), story_select.names[i],
                            STORY_SELECT_NAME_BYTES);
    }
}

void select_preview_shut() {
    if (story_select.preview_opened) preview_close(&story_select.preview);
    story_select.preview_opened = 0;
}

// The cursor entry's picture follows the cursor (read at once: it is small);
// an entry whose picture the disc lacks shows none.
void select_preview_follow() {
    const s32 stage = story_stage_id(story_select.world, story_select.entry);
    if (stage == story_select.preview_stage) {
        if (story_select.preview_opened) preview_read(&story_select.preview);
        return;
    }
    select_preview_shut();
    story_select.preview_stage = stage;
    char path[32];
    stage_preview_path(path, sizeof path, stage);
    if (DVDEmuConvertPathToEntry(path) < 0) return;
    preview_open_alloc(&story_select.preview, path, 0, STAGE_PREVIEW_WIDTH, STAGE_PREVIEW_HEIGHT,
                       STAGE_PREVIEW_WIDTH * 2, STAGE_PREVIEW_HEIGHT * 2, TEX_FORMAT_C4);
    story_select.preview_opened = 1;
    preview_read(&story_select.preview);
}

void select_play() {
    sound_req_id_direct(select_SOUND_CHOOSE);
    story_select.chosen = 1;
    story_select_end();
    maingame_story_play(story_select.world, story_select.entry);
}

// Back to the selection menu. A story game that has played a floor ends as
// Exit game ends one: its points kept, what it earned settled, the card
// saved.
void select_back() {
    sound_req_id_direct(select_SOUND_CANCEL);
    story_select.chosen = 1;
    story_select_end();
    if (story_session.playing) {
        sub_mode_request = SMD_GAME_INTR_SEL_INIT;
        return;
    }
    maingame_story_over();
    maingame.started = 0;
    sel_exit(-1);
}

// The quiet save of what the last floor won; answers whether it still runs.
bool select_saving() {
    if (!story_select.saving) return false;
    if (!module_end_save(&story_select.save_job)) return true;
    story_select.saving = 0;
    return false;
}

} // namespace

bool story_select_world_listed(s32 world) {
    return !story_world_locked(world) || story_stage_marked(world, -1);
}

s32 story_select_card_busy() {
    return story_select.saving || memcard_is_busy() ? 1 : 0;
}

s32 story_select_waits_for_choice() {
    return story_select.chosen ? 0 : 1;
}

void story_select_end() {
    story_select_sprite_kill();
    select_preview_shut();
}

void maingame_story_select_init() {
    // What the floor left running stops; the screen has its sprite and
    // sound events alone.
    maingame_floor_stop();
    // What the ball carried is the game's (or the session's) now: the next
    // floor must not take it again from the ball of a floor left unfinished.
    maingame_ball()->status = 0;
    if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
    if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
    select_preview_shut();
    // Plain bytes: the picture was shut above, its file record is idle.
    std::memset(static_cast<void*>(&story_select), 0, sizeof story_select);
    story_select.preview_stage = -1;
    s32 world = story_session.world;
    if (!story_select_world_listed(world)) world = story_current_world;
    // Back from a floor the cursor stands on the next entry to win.
    const s32 from =
        story_session.playing && world == story_session.world ? story_session.entry : 0;
    select_open_world(world, select_next_open_entry(world, from));
    story_select_sprite_create();
    fade_screen(FADE_IN, select_FADE_COLOUR, select_FADE_TICKS);
    bgm_crossfade_default(select_MUSIC_MENU, select_MUSIC_FADE_TICKS, select_MUSIC_VOLUME);
    // What the floors won goes to the card before the next is chosen (with
    // autosave on; a card the game has not read is left alone).
    story_select.saving = sysdata_autosave && sysdata_card_behind();
    sub_mode_request = SMD_GAME_SCENARIO_MAIN;
}

void maingame_story_select_main() {
    if (story_select.chosen) return;
    ++story_select.timer;
    select_name_rows();
    select_preview_follow();
    const bool save_runs = select_saving();
    if (story_select.timer < select_SETTLE_TICKS) return;
    if (!save_runs && story_select.waiting) {
        if (story_select.waiting == select_WAITING_PLAY)
            select_play();
        else
            select_back();
        return;
    }
    if (story_select.waiting) return;
    if (save_runs) {
        // The card's own screens ("saved", a failure, a question) take the
        // presses that answer them; a choice made while the card works is
        // held until the save ends, and the list stays as it is meanwhile.
        // Start is the pause menu's, which stays shut until the card is
        // done: it chooses nothing here.
        if (memcard_save_waits_for_player()) return;
        if (select_pressed(PAD_BTN_B))
            story_select.waiting = select_WAITING_BACK;
        else if (select_pressed(PAD_BTN_A))
            story_select.waiting = select_WAITING_PLAY;
        return;
    }
    if (select_pressed(PAD_BTN_B)) {
        select_back();
        return;
    }
    if (const s32 d = select_direction(PAD_BTN_LEFT, PAD_BTN_RIGHT, PAD_DIR_LEFT, PAD_DIR_RIGHT)) {
        s32 world = story_select.world;
        for (s32 i = 0; i < STORY_WORLDS; ++i) {
            world = (world + d + STORY_WORLDS) % STORY_WORLDS;
            if (story_select_world_listed(world)) break;
        }
        if (world != story_select.world) {
            select_open_world(world, select_next_open_entry(world, 0));
            sound_req_id_direct(select_SOUND_MOVE);
        }
    }
    if (const s32 d = select_direction(PAD_BTN_UP, PAD_BTN_DOWN, PAD_DIR_UP, PAD_DIR_DOWN)) {
        story_select.entry = (story_select.entry + d + select_entries()) % select_entries();
        sound_req_id_direct(select_SOUND_MOVE);
    }
    select_scroll();
    select_name_rows();
    select_preview_follow();
    if (select_pressed(PAD_BTN_START | PAD_BTN_A)) select_play();
}

void maingame_story_scenario_draw() {
    if (story_road_place != STORY_STEP_SELECT) draw_game();
}
