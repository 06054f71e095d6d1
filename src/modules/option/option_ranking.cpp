// The rankings as the selection menu's RANKING shows them: the courses'
// challenge boards first, then one page for each of the party games'
// courses and modes, each on its game's picture; Left and Right turn the
// pages. Opened in the option mode, a board's rows come at once.
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/name_entry_work.h"
#include "frontend/preview.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "frontend/ranking.h"
#include "frontend/ranking_board_paint.h"
#include "frontend/ranking_paint.h"
#include "modules/option/option_menu.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "render/text.h"
#include "screens/pause.h"
#include "screens/screen_menu_text.h"
#include "screens/screen_quad.h"

namespace {

constexpr s8 RANK_SPRITE_ID = 101;
constexpr s8 HELP_SPRITE_ID = 7;

constexpr s32 CHALLENGE_PAGES = 3;
constexpr s32 RACE_COURSES = 12;
constexpr s32 FIRST_AFTER_RACE = 24;
constexpr s32 PARTY_PAGES = RACE_COURSES + RANKING_CATEGORIES - FIRST_AFTER_RACE;
constexpr s32 RECORD_PAGES = CHALLENGE_PAGES + PARTY_PAGES;

// The game's picture a family's board stands on (shot and dogfight have
// none on the disc: their boards stand on black).
constexpr s32 picture_kinds[RANKING_FAMILIES] = {RANK_KIND_RACE_FIRST,
                                                 RANK_KIND_TARGET_FIRST,
                                                 RANK_KIND_BOWLING,
                                                 RANK_KIND_GOLF_FIRST,
                                                 RANK_KIND_BOAT_FIRST,
                                                 -1,
                                                 -1};

struct ranking_visit {
    s32 page;
    const char* picture;
};
ranking_visit visit;

s32 category_of(s32 page) {
    const s32 party = page - CHALLENGE_PAGES;
    if (party < 0 || party >= PARTY_PAGES) return -1;
    return party < RACE_COURSES ? party : party - RACE_COURSES + FIRST_AFTER_RACE;
}

void picture(const char* file) {
    if (file && file == visit.picture && rank_screen_state.background) return;
    ranking_background_close();
    visit.picture = file;
    if (file) ranking_background_open(file);
}

void page_open(s32 page) {
    bitmap_group_request(BMP_RNK);
    sprite_kill(RANK_SPRITE_ID);
    ranking_face_sprites_kill();
    if (page < CHALLENGE_PAGES) {
        // A challenge board at rest: no row new.
        picture(nullptr);
        name_entry_work_record& w = name_entry_work;
        w.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
        w.name_entry_state = 0;
        w.name_entry_new_rank = 0;
        ranking_board_sprite(page);
        for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
            w.ranking_board_rows[r].mark = -1;
        return;
    }
    const s32 category = category_of(page);
    const s32 kind = picture_kinds[ranking_family_of(category)];
    picture(kind >= 0 ? rank_screen_pages[kind].picture_file : nullptr);
    ranking_board_flags = 0;
    ranking_extra_pulse = 0;
    ranking_show(category, 0);
}

void help_draw(sprite* s) {
    screen_menu_text_begin(s);
    if (preview_pic* bg = rank_screen_state.background; bg && bg->state == PREVIEW_READY)
        preview_draw(bg, 0xffffff, 0xffffff, 0, 0, 10.0f, 640, 480);
    screen_say_centred(452.0f, 0xffffff, option_text(OPT_TEXT_RANKING_HELP));
}

s32 page_turn() {
    const u16 dirs = pad_merged_dirs.pressed;
    const u16 buttons = pad_merged.pressed;
    if ((dirs & PAD_DIR_LEFT) || (buttons & PAD_BTN_LEFT)) return -1;
    if ((dirs & PAD_DIR_RIGHT) || (buttons & PAD_BTN_RIGHT)) return 1;
    return 0;
}

} // namespace

void option_ranking_init() {
    visit = {};
    screen_menu_sprite(HELP_SPRITE_ID, help_draw, FONT_ASC_24x24, 0.02f, "rankings");
    page_open(0);
    sub_mode_request = SMD_OPTION_RANKING_MAIN;
}

void option_ranking_main() {
    if (pad_merged.pressed & PAD_BTN_B) {
        fe_sound_request(OPTION_SOUND_BACK);
        sprite_kill(RANK_SPRITE_ID);
        sprite_kill(HELP_SPRITE_ID);
        ranking_face_sprites_kill();
        picture(nullptr);
        // The board forbade the pause as it opened; the options have none.
        pause_state.flags &= ~PAUSE_FLAG_FORBIDDEN;
        option_back_to_menu();
        return;
    }
    if (const s32 d = page_turn()) {
        visit.page = (visit.page + d + RECORD_PAGES) % RECORD_PAGES;
        fe_sound_request(OPTION_SOUND_MOVE);
        page_open(visit.page);
    }
}
