// The Points screen's choices: the cursor over the movies and extras, the
// buying question, the purchase saved to the card, the theatre's showing of
// an owned movie through the author mode, and the sound test.
#include "modules/option/option_point.h"
#include "modules/option/option_input.h"
#include "modules/option/option_menu.h"

#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/otakara.h"
#include "modules/shell/end_save.h"
#include "platform/disc/disc.h"
#include "scene/author.h"
#include "sound/bgm_ctrl.h"
#include "sound/sound_request.h"
#include "sound/sound_tables_music.h"

option_point_work option_point;

// Named apart from the replay menu's helpers: the module builds as one unit.
namespace option_point_local {

constexpr s32 NOTE_TICKS = 150;
constexpr s32 SOUND_MOVE = 111;
constexpr s32 SOUND_PICK = 110;
constexpr s32 SOUND_BACK = 112;
constexpr s32 MUSIC_FADE_TICKS = 30;
constexpr s32 MUSIC_VOLUME = 100;

option_point_work& w() {
    return option_point;
}

bool is_movie(s32 row) {
    return row >= 0 && row < OTAKARA_MOVIES;
}

s32 extra_of(s32 row) {
    return row - OTAKARA_MOVIES;
}

// The movie's showing needs its file on this disc.
bool movie_on_disc(s32 movie) {
    char path[128];
    author_movie_path(movie, tick_rate != 60, path, sizeof path);
    disc_entry entry{};
    return disc_find_file(path, &entry);
}

// The story's next movie: the one after the last owned, passing over those
// this disc does not carry (they cannot be bought).
bool next_to_buy(s32 row) {
    for (s32 before = row - 1; before >= 0; --before) {
        if (otakara_has_movie(before)) return true;
        if (movie_on_disc(before)) return false;
    }
    return true;
}

void note(s32 which) {
    w().note = which;
    w().note_timer = NOTE_TICKS;
}

void refuse(s32 which) {
    fe_sound_request(SOUND_BACK);
    note(which);
}

// The sound test's tunes: the music rows this disc holds.
s32 next_tune(s32 from, s32 step) {
    for (s32 i = 1; i <= BGM_ROWS; ++i) {
        const s32 row = ((from + step * i) % BGM_ROWS + BGM_ROWS) % BGM_ROWS;
        if (bgm_row_has_file(row)) return row;
    }
    return -1;
}

void stop_tune() {
    if (w().playing >= 0) bgm_ctrl(MUSIC_FADE_TICKS, BGM_CTRL_FADE_OUT);
    w().playing = -1;
}

// The theatre: the author mode shows the movie with its scene and comes
// back to this screen; Start or B end it early.
void show_movie(s32 movie) {
    stop_tune();
    option_point_sprite_kill();
    mode.timer = 0;
    author_state_clear();
    author_set_scene(movie);
    author_set_next_mode(MD_OPTION, SMD_OPTION_POINT_INIT);
    author_state.frame_hook = author_sel_frame_hook;
    main_mode_request = MD_AUTHOR;
    sub_mode_request = SMD_AUTHOR_PLAY_INIT;
}

void choose() {
    const s32 row = w().cursor;
    switch (option_point_offer_of(row)) {
    case OPTION_POINT_LOCKED:
        refuse(OPTION_POINT_NOTE_LOCKED);
        break;
    case OPTION_POINT_ON_SALE: {
        const bool affordable = is_movie(row) ? otakara_can_buy_movie() : otakara_can_buy_extra();
        if (!affordable) {
            refuse(OPTION_POINT_NOTE_SHORT);
            break;
        }
        fe_sound_request(SOUND_PICK);
        w().answer = 1; // NO first: a slip of the thumb keeps the points
        w().step = OPTION_POINT_ASKING;
        break;
    }
    case OPTION_POINT_WATCH:
        fe_sound_request(SOUND_PICK);
        show_movie(row);
        break;
    case OPTION_POINT_ABSENT:
        refuse(OPTION_POINT_NOTE_ABSENT);
        break;
    case OPTION_POINT_PLAY:
        fe_sound_request(SOUND_PICK);
        if (w().tune < 0 || !bgm_row_has_file(w().tune)) w().tune = next_tune(-1, 1);
        w().step = OPTION_POINT_JUKEBOX;
        break;
    case OPTION_POINT_ON:
    case OPTION_POINT_OFF:
        fe_sound_request(SOUND_PICK);
        otakara_extra_switch(extra_of(row), !otakara_extra_in_use(extra_of(row)));
        // The choice is kept on the card as a purchase is.
        w().step = OPTION_POINT_SAVING;
        break;
    default:
        break;
    }
}

void leave() {
    fe_sound_request(SOUND_BACK);
    stop_tune();
    option_point_sprite_kill();
    sub_mode_request = SMD_OPTION_SELECT_INIT;
}

void picking() {
    if (option_pressed(PAD_BTN_B)) {
        leave();
        return;
    }
    if (const s32 d = option_moved()) {
        w().cursor = (w().cursor + d + OPTION_POINT_ROWS) % OPTION_POINT_ROWS;
        w().note = OPTION_POINT_NOTE_NONE;
        fe_sound_request(SOUND_MOVE);
    }
    if (option_pressed(PAD_BTN_A | PAD_BTN_START)) choose();
}

// The price is tested again as the purchase is made: the buying itself
// takes the points without asking.
void buy() {
    const s32 row = w().cursor;
    if (is_movie(row)) {
        if (!otakara_can_buy_movie()) return refuse(OPTION_POINT_NOTE_SHORT);
        otakara_buy_movie(row);
    } else {
        if (!otakara_can_buy_extra()) return refuse(OPTION_POINT_NOTE_SHORT);
        otakara_buy_extra(extra_of(row));
        // A new extra is ready to use at once.
        otakara_extra_switch(extra_of(row), 1);
    }
    note(OPTION_POINT_NOTE_BOUGHT);
    w().step = OPTION_POINT_SAVING;
}

void asking() {
    if (const s32 d = option_sideways()) {
        w().answer = d < 0 ? 0 : 1;
        fe_sound_request(SOUND_MOVE);
    }
    if (option_pressed(PAD_BTN_B)) {
        fe_sound_request(SOUND_BACK);
        w().step = OPTION_POINT_PICKING;
    } else if (option_pressed(PAD_BTN_A)) {
        w().step = OPTION_POINT_PICKING;
        if (w().answer == 0)
            buy();
        else
            fe_sound_request(SOUND_BACK);
    }
}

void jukebox() {
    if (const s32 d = option_sideways()) {
        w().tune = next_tune(w().tune, d);
        fe_sound_request(SOUND_MOVE);
    }
    if (option_pressed(PAD_BTN_A) && w().tune >= 0) {
        bgm_crossfade_default(w().tune, MUSIC_FADE_TICKS, MUSIC_VOLUME);
        w().playing = w().tune;
    } else if (option_pressed(PAD_BTN_B)) {
        fe_sound_request(SOUND_BACK);
        stop_tune();
        w().step = OPTION_POINT_PICKING;
    }
}

} // namespace option_point_local

namespace opl = option_point_local;

s32 option_point_price(s32 row) {
    return opl::is_movie(row) ? OTAKARA_MOVIE_PRICE : OTAKARA_EXTRA_PRICE;
}

s32 option_point_offer_of(s32 row) {
    if (opl::is_movie(row)) {
        // A movie this disc does not carry can be neither watched nor sold.
        if (!opl::movie_on_disc(row)) return OPTION_POINT_ABSENT;
        if (otakara_has_movie(row)) return OPTION_POINT_WATCH;
        // On sale: a movie opened for buying, and the story's next movie
        // after the last one owned (the story gives the movies it shows), so
        // that a player may see ahead of the story for points.
        return otakara_movie_open(row) || opl::next_to_buy(row) ? OPTION_POINT_ON_SALE
                                                                : OPTION_POINT_LOCKED;
    }
    const s32 extra = opl::extra_of(row);
    if (!otakara_extra_open(extra)) return OPTION_POINT_ON_SALE;
    if (extra == OTAKARA_EXTRA_SOUND_TEST) return OPTION_POINT_PLAY;
    return otakara_extra_in_use(extra) ? OPTION_POINT_ON : OPTION_POINT_OFF;
}

void option_point_init() {
    // The cursor is kept from before a movie's showing; the rest starts anew.
    const s32 cursor = opl::w().cursor;
    const s32 tune = opl::w().tune;
    opl::w() = {};
    opl::w().cursor = cursor >= 0 && cursor < OPTION_POINT_ROWS ? cursor : 0;
    opl::w().tune = tune;
    opl::w().playing = -1;
    // Back from a showing the options were loaded afresh and the screen is
    // still black from the showing's fade.
    option_menu_resume(SMD_OPTION_POINT_INIT);
    option_point_sprite_create();
    sub_mode_request = SMD_OPTION_POINT_MAIN;
}

void option_point_main() {
    if (opl::w().note_timer > 0 && --opl::w().note_timer == 0)
        opl::w().note = OPTION_POINT_NOTE_NONE;
    switch (opl::w().step) {
    case OPTION_POINT_PICKING:
        opl::picking();
        break;
    case OPTION_POINT_ASKING:
        opl::asking();
        break;
    case OPTION_POINT_SAVING:
        // What was bought is the player's from now on, on the card too.
        if (module_end_save(&opl::w().save_job)) opl::w().step = OPTION_POINT_PICKING;
        break;
    case OPTION_POINT_JUKEBOX:
        opl::jukebox();
        break;
    default:
        break;
    }
}

void option_point_draw() {}
