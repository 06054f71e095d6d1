// The records' pages as a player turns them: the normal game's boards and
// the story board on the board sprite, the party games' ranking boards on
// their game's picture, and the best-record tables on the rank screens with
// their page arrows and backdrop.
#include "frontend/ranking_pages.h"

#include "core/mode/mode.h"
#include "frontend/fe_sound.h"
#include "frontend/name_entry_work.h"
#include "frontend/preview.h"
#include "frontend/rank_screen.h"
#include "frontend/ranking_board_paint.h"
#include "frontend/ranking_paint.h"
#include "frontend/ranking_party_board.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/pause.h"

namespace {

constexpr s32 PAGES_RACE_COURSES = 12;
constexpr s32 PAGES_FIRST_AFTER_RACE = 24;
constexpr u32 PAGES_MUSIC_FADE_TICKS = 30;

// The game's picture a family's board stands on (shot and dogfight have
// none on the disc: their boards stand on black).
constexpr s32 pages_picture_kinds[RANKING_FAMILIES] = {
    RANK_KIND_RACE_FIRST, RANK_KIND_TARGET_FIRST, RANK_KIND_BOWLING, RANK_KIND_GOLF_FIRST,
    RANK_KIND_BOAT_FIRST, -1, -1};

struct ranking_pages_record {
    const char* picture; // the party board's picture file open, null none
    bool rank_screens;   // the rank screens were set up: closed with the records
    bool best_page;      // a best-record page is up: its screen draws its picture
    bool rank_music;     // the rank screens started their tune
};
ranking_pages_record pages;

void pages_picture(const char* file) {
    if (file && file == pages.picture && rank_screen_state.background) return;
    ranking_background_close();
    pages.picture = file;
    if (file) ranking_background_open(file);
}

// Leaving a best-record page for a board: the rank screen's picture goes,
// their bitmap group stays until the records close.
void pages_best_page_leave() {
    if (!pages.best_page) return;
    pages_picture(nullptr);
    pages.best_page = false;
}

// A board of the normal game at rest: no entry made, no row new.
void pages_at_rest(s32 entry_mode) {
    name_entry_work_record& w = name_entry_work;
    w.name_entry_mode = entry_mode;
    w.name_entry_state = 0;
    w.name_entry_new_rank = 0;
}

void pages_course_board(s32 page) {
    pages_picture(nullptr);
    pages_at_rest(NAME_ENTRY_MODE_CHALLENGE);
    ranking_board_sprite(page);
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        name_entry_work.ranking_board_rows[r].mark = -1;
}

void pages_story_board() {
    pages_picture(nullptr);
    pages_at_rest(NAME_ENTRY_MODE_STORY);
    ranking_story_board_sprite();
}

// A party board stands on its game's picture, read as the page opens (and
// kept while the next board shares it). No batch of a game played before
// marks a row.
void pages_party_board(s32 category) {
    const s32 kind = pages_picture_kinds[ranking_family_of(category)];
    pages_picture(kind >= 0 ? rank_screen_pages[kind].picture_file : nullptr);
    ranking_board_flags = 0;
    ranking_extra_pulse = 0;
    // Outside the selection the board keeps the rows it is given: a page
    // gives it the stored records, never what the last game's batch left.
    ranking_board_rows_load(category);
    ranking_show(category, 0);
}

// A best-record table on its rank screen, the name entry off; a batch the
// table took before is not shown as new. The first of these pages sets the
// screens up (and, outside the options, their tune); each page then opens
// with its game's picture and gets the backdrop and the arrows that say
// Left and Right turn on.
void pages_best_records(s32 kind) {
    ranking_marks_clear();
    if (!pages.best_page) pages_picture(nullptr);
    if (!pages.rank_screens) {
        ranking_screen_init(kind, 0);
        pages.rank_screens = true;
        if (main_mode != MD_OPTION) pages.rank_music = true;
    }
    ranking_screen_open(kind, 0);
    ranking_bg_create();
    ranking_arrow_create_left();
    ranking_arrow_create();
    pages.best_page = true;
}

} // namespace

s32 ranking_page_category(s32 page) {
    const s32 party = page - RANKING_PAGE_FIRST_PARTY;
    if (party < 0 || party >= RANKING_PAGE_PARTY_COUNT) return -1;
    return party < PAGES_RACE_COURSES ? party : party - PAGES_RACE_COURSES + PAGES_FIRST_AFTER_RACE;
}

s32 ranking_page_best_kind(s32 page) {
    const s32 kind = page - RANKING_PAGE_FIRST_BEST;
    return kind >= 0 && kind < RANK_RECORD_KINDS ? kind : -1;
}

s32 ranking_page_turn(s32 page, s32 d) {
    return ((page + d) % RANKING_PAGES + RANKING_PAGES) % RANKING_PAGES;
}

void ranking_pages_open(s32 page) {
    if (page < 0 || page >= RANKING_PAGES) page = 0;
    sprite_kill(RANKING_SPRITE_ID);
    ranking_face_sprites_kill();
    if (const s32 kind = ranking_page_best_kind(page); kind >= 0) {
        pages_best_records(kind);
        return;
    }
    pages_best_page_leave();
    bitmap_group_request(BMP_RNK);
    if (page < RANKING_BOARDS)
        pages_course_board(page);
    else if (page == RANKING_PAGE_STORY)
        pages_story_board();
    else
        pages_party_board(ranking_page_category(page));
}

void ranking_pages_close() {
    sprite_kill(RANKING_SPRITE_ID);
    ranking_face_sprites_kill();
    if (pages.rank_screens) ranking_screen_close();
    pages_picture(nullptr);
    if (pages.rank_music) fe_music(0, FE_MUSIC_FADE, PAGES_MUSIC_FADE_TICKS);
    pages = {};
    // A party board forbade the pause as it opened; the menus have none.
    pause_state.flags &= ~PAUSE_FLAG_FORBIDDEN;
}

void ranking_pages_background_draw() {
    if (pages.best_page) return;
    if (preview_pic* bg = rank_screen_state.background; bg && bg->state == PREVIEW_READY)
        preview_draw(bg, 0xffffff, 0xffffff, 0, 0, 10.0f, 640, 480);
}
