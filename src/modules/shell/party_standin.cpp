#include "modules/shell/party_standin.h"

#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/mini_mode.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "frontend/ranking.h"
#include "modules/shell/end_save.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/pause.h"
#include "sound/MusyXEmuSe.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 RESULT_BYTES = 16;
constexpr s32 SHOW_FLAG_ENTRY = 1;
constexpr u32 BLACK = 0x000000;
// The best-record page stands this long once its names are in.
constexpr f32 BEST_PAGE_SECONDS = 2.5f;
// A board, once A has taken it, and that page fade to black over these
// last ticks: the card's screens draw over that cover, and the menu the
// game goes back to lifts it.
constexpr f32 BOARD_FADE_SECONDS = 0.3f;
// The clocks reach their finishes this long before the play ends, so the
// time the board records is the last one shown.
constexpr f32 CLOCK_HOLD_SECONDS = 0.4f;
// The best-record page comes up out of the board's black.
constexpr f32 BEST_FADE_IN_SECONDS = 0.3f;

enum : s32 { STANDIN_NAME, STANDIN_BOARD, STANDIN_SAVE, STANDIN_DONE, STANDIN_BEST };

// The game's own screen while it "plays": its name at the top, a row per
// player below with the player's clock.
constexpr f32 PLAY_TITLE_Y = 120.0f;
constexpr f32 PLAY_TITLE_SCALE = 2.0f;
constexpr f32 PLAY_ROW_Y = 220.0f;
constexpr f32 PLAY_ROW_PITCH = 40.0f;
constexpr f32 PLAY_PLAYER_X = 200.0f;
constexpr f32 PLAY_CLOCK_X = 330.0f;
constexpr u32 WHITE = 0xFFFFFF;

struct standin_record {
    const party_standin_desc* desc;
    s32 state;
    s32 timer;      // ticks left of the play (the name state)
    s32 play_ticks; // the play's whole length
    u32 placed;     // the batch took a row or the extra row: the card keeps it
    u32 best;       // the batch beat a row of the best-record table
    u8 saving;      // the game-end save's card job runs
    s32 shown;      // ticks the best-record page has stood since its names
    u8 fading;      // the board's or the page's fade to black runs
    s32 fade_left;  // ticks of that fade still to run
    // Ticks of the play each player held forward (stick or pad up).
    s32 forward_ticks[RANKING_BATCH_MAX];
};
standin_record standin;

s32 plugged_pads() {
    s32 n = 0;
    for (s32 p = 0; p < RANKING_BATCH_MAX && p < PAD_COUNT; ++p)
        if (pad_records[p].current.err == PAD_ERR_NONE) n = p + 1;
    return std::max(n, 1);
}

// The board needs the stage, its sprite steps and the cameras running.
void board_events() {
    for (s32 e : {EVENT_STAGE, EVENT_BACKGROUND, EVENT_SPRITE, EVENT_SOUND, EVENT_CAMERA})
        if (event_get_state(e) != STAT_NORMAL) event_init(e);
}

// The same results for the best-record table: the character, then the
// values the board record holds after it; the extra records follow as the
// board's do.
u32 best_enter(const party_standin_desc& d, const u8* block, s32 count) {
    const u32 size = rank_record_size(d.best_kind);
    const s32 records = d.extra_records ? 2 * count : count;
    u8 best[2 * RANKING_BATCH_MAX * 8] = {};
    for (s32 i = 0; i < records; ++i) {
        const u8* rec = block + i * d.record_size;
        u8* b = best + i * size;
        b[3] = rec[7];
        std::memcpy(b + 4, rec + 8, size - 4);
    }
    return rank_record_insert(d.best_kind, best, count);
}

void results_enter() {
    const party_standin_desc& d = *standin.desc;
    const s32 count = plugged_pads();
    u8 records[2 * RANKING_BATCH_MAX][RESULT_BYTES] = {};
    u8* block = &records[0][0];
    std::memset(block, 0, sizeof records);
    for (s32 i = 0; i < count; ++i) {
        d.result(i, block + i * d.record_size);
        if (d.extra_records) d.extra_result(i, block + (count + i) * d.record_size);
    }
    // The first result is asked about first, as a game would before its
    // results screen.
    ranking_check(d.category, block);
    standin.placed = ranking_insert(d.category, block, count);
    standin.best = d.best_kind >= 0 ? best_enter(d, block, count) : 0;
    board_events();
    ranking_show(d.category, SHOW_FLAG_ENTRY);
}

// A player who leans forward through the play goes faster: the ticks each
// holds the stick or the pad's up are counted while the play runs.
void forward_count(standin_record& s) {
    for (s32 p = 0; p < plugged_pads(); ++p)
        if ((pad_records[p].current.button & PAD_BTN_UP) || (pad_dirs[p].current & PAD_DIR_UP))
            ++s.forward_ticks[p];
}

s32 ticks_of(f32 seconds) {
    return s32(seconds * f32(tick_rate));
}

bool any_pad_pressed_a() {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & PAD_BTN_A) return true;
    return false;
}

// The board stands until it asks for A (its caption up, four seconds into
// its last phase) and a player presses it, then fades to black; it is done
// once its fade has covered the screen (or another screen took the fade
// over), so no frame between it and the next screen shows an empty picture.
// A board that placed nobody waits for the press as one that took names.
// The board lets its game go (busy answers 0) a second in, before it asks.
bool board_done(standin_record& s) {
    if (!s.fading) {
        if (name_entry_party_busy() != 0) return false;
        if (!name_entry_party_asks_press() || !any_pad_pressed_a()) return false;
        s.fade_left = ticks_of(BOARD_FADE_SECONDS);
        fade_screen(FADE_OUT, BLACK, s.fade_left);
        s.fading = 1;
    }
    return --s.fade_left <= 0 && fade_get_type() != FADE_OUT;
}

// Past the board: the best-record page when the batch beat a row of its
// table, else the save or the menu.
void after_board(standin_record& s) {
    if (s.best) {
        ranking_screen_init(s.desc->best_kind, 1);
        ranking_screen_open(s.desc->best_kind, 1);
        fade_screen(FADE_IN, BLACK, ticks_of(BEST_FADE_IN_SECONDS));
        s.shown = 0;
        s.fading = 0;
        s.state = STANDIN_BEST;
        return;
    }
    // A record shown is a record kept: the names just entered go to the
    // card as the main game's do at its end, before the menu comes back.
    s.state = s.placed ? STANDIN_SAVE : STANDIN_DONE;
    if (s.state == STANDIN_DONE) mini_back_to_menu();
}

// The page stands while its names are typed, then as long as a board
// does once its panel has slid away, and fades to black.
bool best_done(standin_record& s) {
    if (rank_screen_state.flags & RANK_SCREEN_ENTRY_ON) return false;
    ++s.shown;
    const s32 left = ticks_of(BEST_PAGE_SECONDS) - s.shown;
    if (!s.fading && left <= ticks_of(BOARD_FADE_SECONDS)) {
        fade_screen(FADE_OUT, BLACK, std::max(left, 1));
        s.fading = 1;
    }
    return left <= 0 && fade_get_type() != FADE_OUT;
}

// The play's loop, while the play runs: taken on the play's first tick (the
// prolog only links the game; nothing of its play sounds yet), given back as
// the play ends or the game is left.
constexpr s32 PLAY_LOOP_VOLUME = 100;
s32 play_loop = MXE_SE_NONE;
bool play_loop_taken = false;

void play_loop_stop() {
    if (play_loop != MXE_SE_NONE) mxeStopSe(play_loop);
    play_loop = MXE_SE_NONE;
}

void standin_main() {
    standin_record& s = standin;
    switch (s.state) {
    case STANDIN_NAME:
        if (!play_loop_taken) {
            play_loop_taken = true;
            if (s.desc->play_loop)
                play_loop = mxeStartSeDefault(s.desc->play_loop, PLAY_LOOP_VOLUME, 0, 0);
        }
        window_set_cursor(16, 12);
        window_print(s.desc->title);
        // The pause menu holds the play, its clocks with it; its Retry
        // starts the play over.
        if (mode.flag & M_MODE_RETRY) {
            mode.flag &= ~M_MODE_RETRY;
            s.timer = s.play_ticks;
            std::fill(std::begin(s.forward_ticks), std::end(s.forward_ticks), 0);
        }
        if (debug_flags & DEBUG_FLAG_HOLD) break;
        forward_count(s);
        if (--s.timer > 0) break;
        play_loop_stop();
        results_enter();
        s.state = STANDIN_BOARD;
        break;
    case STANDIN_BOARD:
        if (!board_done(s)) break;
        sprite_kill(RANKING_SPRITE_ID);
        after_board(s);
        break;
    case STANDIN_BEST:
        if (!best_done(s)) break;
        ranking_screen_close();
        s.best = 0;
        after_board(s);
        break;
    case STANDIN_SAVE:
        if (!module_end_save(&s.saving)) break;
        mini_back_to_menu();
        s.state = STANDIN_DONE;
        break;
    default:
        break;
    }
}

// The clocks run so that the last player's reaches its finish a moment
// before the play ends; each stops at its own player's finish and stands
// there until the board.
s32 play_clock(const standin_record& s, s32 player) {
    const s32 finish = s.desc->finish(player);
    const s32 last = s.desc->finish(plugged_pads() - 1);
    const s32 run = std::max(s.play_ticks - ticks_of(CLOCK_HOLD_SECONDS), 1);
    const s32 elapsed = std::clamp(s.play_ticks - s.timer, 0, run);
    return std::min(finish, s32(s64(last) * elapsed / run));
}

void play_draw() {
    const standin_record& s = standin;
    const party_standin_desc& d = *s.desc;
    const s32 lang = language_index >= 0 && language_index < 6 ? language_index : 0;
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_color(WHITE);
    text_set_align(4);
    text_set_scale(PLAY_TITLE_SCALE, PLAY_TITLE_SCALE);
    text_set_pos(320.0f, PLAY_TITLE_Y);
    text_draw_string(d.names ? d.names[lang] : d.title);
    if (!d.finish) return;
    text_reset();
    text_set_font(FONT_ASC_24x24);
    text_set_color(WHITE);
    for (s32 p = 0; p < plugged_pads(); ++p) {
        const f32 y = PLAY_ROW_Y + PLAY_ROW_PITCH * f32(p);
        text_set_pos(PLAY_PLAYER_X, y);
        text_printf("%dP", p + 1);
        const s32 t = play_clock(s, p);
        text_set_pos(PLAY_CLOCK_X, y);
        text_printf("%d:%02d.%02d", t / 6000, t / 100 % 60, t % 100);
    }
}

void standin_draw() {
    if (standin.state == STANDIN_NAME) play_draw();
    if (standin.state == STANDIN_BOARD) name_entry_party_draw();
}

} // namespace

s32 party_standin_prolog(const party_standin_desc* desc) {
    standin = {};
    standin.desc = desc;
    standin.state = STANDIN_NAME;
    standin.timer = standin.play_ticks = 2 * tick_rate;
    // The pause menu is a sprite: it shows over the play only with the
    // sprites running.
    if (event_get_state(EVENT_SPRITE) != STAT_NORMAL) event_init(EVENT_SPRITE);
    mini_rel_set_hooks_no2d(standin_main, standin_draw, nullptr, nullptr);
    play_loop_stop();
    play_loop_taken = false;
    if (main_mode == MD_MINI) sub_mode_request = sub_mode + 1;
    return 0;
}

void party_standin_epilog() {
    play_loop_stop();
    play_loop_taken = false;
    mini_rel_set_hooks(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Nothing of the board outlives the game that showed it.
    sprite_kill(RANKING_SPRITE_ID);
    if (standin.state == STANDIN_BEST) ranking_screen_close();
    name_entry_apes_free();
    pause_state.flags &= ~PAUSE_FLAG_FORBIDDEN;
    standin = {};
}

s32 party_standin_state() {
    return standin.state;
}

s32 party_standin_players() {
    return plugged_pads();
}

s32 party_standin_forward_share(s32 player, s32 whole) {
    const standin_record& s = standin;
    if (player < 0 || player >= RANKING_BATCH_MAX || s.play_ticks <= 0) return 0;
    return s32(s64(whole) * std::min(s.forward_ticks[player], s.play_ticks) / s.play_ticks);
}
