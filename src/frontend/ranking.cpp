/*
 * Keeps the stored challenge and story boards, moves them between memory and the system save
 * image, and feeds the name entry's working record. The stored boards are the source: loading
 * copies raw bytes in, clamps them and then rebuilds the display copies, while saving writes only
 * the stored data. At a run's end ranking_recent_add files the result in the player's recent list
 * and marks the working board unprepared. ranking_board_prepare then copies one stored board into
 * the working rows and ranks the recent results and the run's own among them. It changes only that
 * working record, so the stored boards stay as they were.
 */
#include "frontend/ranking.h"

#include "ball/ape.h"
#include "world/ball_record.h"
#include "core/mode/mode.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "stage/info.h"

#include <algorithm>
#include <cstring>

ranking_entry ranking_boards[RANKING_BOARDS][RANKING_ROWS];
ranking_board_row ranking_board_copies[RANKING_BOARDS][RANKING_ROWS];
story_rank_entry ranking_story_board[RANKING_ROWS];
u32 record_flags;
ranking_recent_entry ranking_recent_lists[RANKING_PLAYERS][RANKING_ROWS];

// The story board's defaults until a save image is loaded, then its display copy.
ranking_story_row ranking_story_rows[RANKING_ROWS] = {
    {" KOLO ", 50000, 50, 324000}, {" KOLO ", 40000, 40, 288000}, {" KOLO ", 30000, 30, 252000},
    {" KOLO ", 20000, 20, 216000}, {" KOLO ", 10000, 10, 180000},
};

namespace {

const char* const board_default_names[RANKING_ROWS] = {" KOLO ", "NUUNUU", " VEVI ", "RAKRAK",
                                                       "BANANA"};
// Split as ranking_story_time_of does it, 359999 gives 99 minutes, 59 seconds and 59 frames, one
// frame short of 100 minutes.
constexpr u32 DEFAULT_TIME_WORD = 359999;

// Clearing the field first and copying at most field - 1 characters leaves a terminator even when
// src is too long. The field must be at least one byte, because field - 1 is unsigned.
void copy_name(char* dst, const char* src, size_t field) {
    std::memset(dst, 0, field);
    std::strncpy(dst, src, field - 1);
}

// The floor code's adder in an Ultimate game, by the course state reached.
u16 section_adder(u32 state) {
    // The adder fills the top four bits of the code and leaves the floor number below it readable.
    // States are matched whole, not bit by bit, so a combined value such as 3 falls to the default
    // and adds nothing.
    switch (state) {
    case 0: return 0x1000;
    case 1: return 0x2000;
    case 2: return 0x3000;
    case 4: return 0x4000;
    case 8: return 0x5000;
    case 16: return 0x6000;
    case 32: return 0x7000;
    case 64: return 0x8000;
    case 128: return 0x9000;
    default: return 0;
    }
}

// Only the fields assigned here change; others, such as second_value, keep their old contents. The
// entry's own time and mark are not carried over: each row gets the default time and mark -1,
// which belongs to no player until ranking_board_prepare ranks a result with its player number.
void board_row_from_entry(ranking_board_row* row, const ranking_entry& e) {
    std::memset(row->name, 0, sizeof row->name);
    std::memcpy(row->name, e.name, sizeof e.name);
    row->score = s32(e.score);
    row->character = s32(e.character);
    row->floor_code = e.floor_code;
    row->course_kind = e.course_kind;
    row->time = s32(DEFAULT_TIME_WORD);
    row->mark = -1;
}

// Card bytes are outside input: names end inside their fields, kinds stay
// within what the boards can draw.
void sanitise_loaded() {
    for (auto& board : ranking_boards)
        for (ranking_entry& e : board) {
            e.name[sizeof e.name - 1] = 0;
            // The character picks one of the four rows of ranking_face_pictures, so 3 is the
            // highest usable value.
            e.character = std::min<u32>(e.character, 3);
            e.course_kind = std::min<u8>(e.course_kind, 4);
        }
    for (story_rank_entry& e : ranking_story_board)
        e.name[sizeof e.name - 1] = 0;
    for (s32 c = 0; c < RANKING_CATEGORIES; ++c) {
        const rank_category_row& cat = rank_category[c];
        // These categories have a sixth record, the extra row, straight after their five table
        // rows, and it needs the same clamping.
        const s32 rows = (c <= 23 || (c >= 41 && c <= 43)) ? RANKING_ROWS + 1 : RANKING_ROWS;
        for (s32 r = 0; r < rows; ++r) {
            u8* rec = cat.table + r * cat.record_size;
            // Every party record starts with a seven-byte name and then the character, so bytes 6
            // and 7 can be fixed without knowing the record's family.
            rec[6] = 0;
            rec[7] = std::min<u8>(rec[7], 3);
        }
    }
}

} // namespace

void ranking_init() {
    ranking_init_default();
}

void ranking_init_default() {
    // The story board is seeded from ranking_story_rows, which ranking_copies_rebuild overwrites.
    // It therefore gets the built-in defaults only when this runs before the first load. The party
    // block and record_flags are not touched here.
    std::memset(ranking_boards, 0, sizeof ranking_boards);
    for (s32 b = 0; b < RANKING_BOARDS; ++b)
        for (s32 r = 0; r < RANKING_ROWS; ++r) {
            ranking_entry& e = ranking_boards[b][r];
            copy_name(e.name, board_default_names[r], sizeof e.name);
            e.score = u32(50000 - 10000 * r);
            // Rows 0 to 3 take characters 0 to 3, and the fifth wraps to 0 to stay in range.
            e.character = u32(r == 4 ? 0 : r);
            // This code makes ranking_floor_draw show two dashes in place of a floor number.
            e.floor_code = 0xffff;
            e.course_kind = 0;
            e.time = DEFAULT_TIME_WORD;
            e.mark = 255;
            ranking_board_row& row = ranking_board_copies[b][r];
            std::memset(&row, 0, sizeof row);
            board_row_from_entry(&row, e);
        }
    std::memset(ranking_story_board, 0, sizeof ranking_story_board);
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        story_rank_entry& e = ranking_story_board[r];
        std::memcpy(e.name, ranking_story_rows[r].name, sizeof e.name);
        e.points = ranking_story_rows[r].points;
        e.stages = ranking_story_rows[r].stages;
        e.play_time = ranking_story_rows[r].play_time;
    }
}

void ranking_load() {
    ranking_load_from(sysdata);
}

void ranking_save() {
    ranking_save_to(sysdata);
}

void ranking_load_from(const u8* image) {
    std::memcpy(ranking_story_board, image + RANKING_SAVE_STORY, sizeof ranking_story_board);
    std::memcpy(&record_flags, image + RANKING_SAVE_FLAGS, sizeof record_flags);
    std::memcpy(ranking_boards, image + RANKING_SAVE_BOARDS, sizeof ranking_boards);
    std::memcpy(ranking_party_block, image + RANKING_SAVE_PARTY, sizeof ranking_party_block);
    // Clamping has to come before the rebuild, or the display copies would take over unchecked
    // names and kinds.
    sanitise_loaded();
    ranking_copies_rebuild();
}

// The regions are raw struct bytes, so changing the size or field order of a saved struct changes
// the save format, and ranking_load_from must change with it.
void ranking_save_to(u8* image) {
    std::memcpy(image + RANKING_SAVE_STORY, ranking_story_board, sizeof ranking_story_board);
    std::memcpy(image + RANKING_SAVE_FLAGS, &record_flags, sizeof record_flags);
    std::memcpy(image + RANKING_SAVE_BOARDS, ranking_boards, sizeof ranking_boards);
    std::memcpy(image + RANKING_SAVE_PARTY, ranking_party_block, sizeof ranking_party_block);
}

// Display copies do not follow the stored boards by themselves; code that edits the stored boards
// has to call this before the change shows in them.
void ranking_copies_rebuild() {
    for (s32 r = 0; r < RANKING_ROWS; ++r) {
        ranking_story_row& row = ranking_story_rows[r];
        std::memcpy(row.name, ranking_story_board[r].name, sizeof row.name);
        row.points = ranking_story_board[r].points;
        row.stages = ranking_story_board[r].stages;
        row.play_time = ranking_story_board[r].play_time;
    }
    for (s32 b = 0; b < RANKING_BOARDS; ++b)
        for (s32 r = 0; r < RANKING_ROWS; ++r)
            board_row_from_entry(&ranking_board_copies[b][r], ranking_boards[b][r]);
}

const ranking_entry* ranking_get(s32 board, ranking_entry* out) {
    // An out-of-range board falls back to board 0. With a null out the caller gets the live rows
    // themselves; otherwise out needs room for all five entries.
    if (board < 0 || board >= RANKING_BOARDS) board = 0;
    if (!out) return ranking_boards[board];
    std::memcpy(out, ranking_boards[board], sizeof ranking_boards[board]);
    return out;
}

u16 ranking_floor_code() {
    u16 code = u16(info.floor);
    // Floor 12 at course state 4 becomes 0x4000 + 12 = 0x400c. ranking_floor_label_of reads the
    // top digit back, and ranking_floor_draw the low ten bits.
    if (mode.flag & RANKING_MODE_ULTIMATE) code = u16(code + section_adder(ultimate_record.state));
    return code;
}

void ranking_board_prepare() {
    name_entry_work_record& w = name_entry_work;
    w.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
    const s32 board = name_entry_board_choose();
    for (s32 r = 0; r < RANKING_ROWS; ++r)
        board_row_from_entry(&w.ranking_board_rows[r], ranking_boards[board][r]);
    std::memcpy(w.name_entry_name, "      ", 7);
    const s32 player = std::clamp(mode.current_player, 0, RANKING_PLAYERS - 1);
    const ball& b = ball_pool[player];
    w.score = b.score;
    w.floor_code = ranking_floor_code();
    w.character = b.ape_ptr ? b.ape_ptr->kind : 0;
    const u32 f = mode.flag;
    // The order decides when several flags are set: a game with both the master and the extra flag
    // is kind 2, not 1.
    w.course_kind = (f & RANKING_MODE_MASTER_EXTRA) ? 3
                    : (f & RANKING_MODE_MASTER)     ? 2
                    : (f & RANKING_MODE_ULTIMATE)   ? 4
                    : (f & RANKING_MODE_EXTRA)      ? 1
                                                    : 0;
    ranking_board_row tmpl{};
    s32 recent_place = 0;
    // The run's own result is in the recent list already (the module enters
    // it first): offered twice it would stand on the board twice.
    bool current_offered = false;
    for (const ranking_recent_entry& e : ranking_recent_lists[player]) {
        if (e.score == -1) continue;
        // Only the first match is skipped, so an earlier run with the same score and floor code is
        // still offered.
        if (!current_offered && e.score == w.score && u16(e.floor_code) == w.floor_code) {
            current_offered = true;
            continue;
        }
        tmpl = {};
        tmpl.score = e.score;
        tmpl.floor_code = u16(e.floor_code);
        tmpl.course_kind = e.course_kind;
        tmpl.mark = s8(player);
        tmpl.character = w.character;
        const s32 place = name_entry_rank_by_score(&tmpl);
        // The recent list runs from high to low, so the first entry to place is the best one, and
        // later entries do not push it down.
        if (place && !recent_place) recent_place = place;
    }
    // The run's result goes in after the earlier ones, as a new result goes
    // below stored results of equal score.
    tmpl = {};
    tmpl.score = w.score;
    tmpl.floor_code = w.floor_code;
    tmpl.course_kind = w.course_kind;
    tmpl.mark = s8(player);
    tmpl.character = w.character;
    w.name_entry_new_rank = s8(name_entry_rank_by_score(&tmpl));
    // When the run itself misses the board but an earlier result placed, the name entry serves
    // that earlier result. If it took place 2, the score, floor code and kind are read back from
    // working row 1.
    if (w.name_entry_new_rank == 0 && recent_place) {
        w.name_entry_new_rank = s8(recent_place);
        const ranking_board_row& row = w.ranking_board_rows[recent_place - 1];
        w.score = row.score;
        w.floor_code = row.floor_code;
        w.course_kind = row.course_kind;
    }
    w.no_place = w.name_entry_new_rank == 0;
    w.board_prepared = 1;
}

void ranking_recent_add() {
    name_entry_work_record& w = name_entry_work;
    const s32 player = std::clamp(mode.current_player, 0, RANKING_PLAYERS - 1);
    const ball& b = ball_pool[player];
    ranking_recent_entry entry{};
    entry.score = b.score;
    entry.floor_code = ranking_floor_code();
    entry.course_kind = name_entry_course_kind();
    ranking_recent_entry* list = ranking_recent_lists[player];
    s32 place = 0;
    for (s32 i = 0; i < RANKING_ROWS; ++i)
        if (list[i].score < entry.score) {
            // Moving from the bottom up keeps rows from being overwritten before they are copied;
            // the last one falls off.
            for (s32 j = RANKING_ROWS - 1; j > i; --j)
                list[j] = list[j - 1];
            list[i] = entry;
            place = i + 1;
            break;
        }
    w.score = entry.score;
    w.floor_code = u16(entry.floor_code);
    w.course_kind = entry.course_kind;
    std::memcpy(w.name_entry_name, "      ", 7);
    w.character = b.ape_ptr ? b.ape_ptr->kind : 0;
    // This is the place in the player's own recent list; ranking_board_prepare replaces it with
    // the place on the board.
    w.name_entry_new_rank = s8(place);
    w.board_prepared = 0;
}
