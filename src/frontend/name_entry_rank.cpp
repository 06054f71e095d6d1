// The name entry's ranking steps: the working board filled from the store,
// new results ranked into it, the entered name written into the rows it
// belongs to, and the rows committed back into the store.
#include "ball/ape.h"
#include "world/ball_record.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "frontend/ranking.h"
#include "save/sysdata.h"
#include "world/ball_services.h"

#include <algorithm>
#include <cstring>

// Ranks a player's new results against the stored rows, puts the entered name on them and saves
// the outcome. The steps share name_entry_work and run in order: name_entry_board_prepare loads
// the rows and inserts the results, name_entry_name_write fills in the name, and name_entry_commit
// copies the rows back. A rank counts from 1 with 0 for not placed, and a row's mark holds the
// number of the player who earned it, or -1. The board and player are worked out anew in each
// step, so the mode's flags, course and current player must not change between prepare and commit.
name_entry_work_record name_entry_work;
name_entry_story_queries name_entry_story;
// Optional: a null hook is skipped. The commit calls it with "story" and index -1, or with "board"
// and the board's number; the row it passes counts from 0, unlike name_entry_new_rank.
void (*ranking_trace_hook)(const char* where, s32 index, s32 row, const char* name, s32 value);

namespace {

constexpr s32 TICK_RATE = 50;
constexpr s8 STATE_BOARD_ONLY = 6;
// Each name is padded to exactly six characters, because callers copy six or seven bytes without
// checking the length.
const char* const default_names[4] = {" KOLO ", "NUUNUU", " VEVI ", "RAKRAK"};
const char BLANK_NAME[7] = "      ";

// Clamped so that it can index the per-player tables; a current player of -1 reads as player 0.
s32 current_player() {
    return std::clamp(mode.current_player, 0, RANKING_PLAYERS - 1);
}

// Once the run's floor is taken down the ball has no ape: the character
// the player chose.
s32 player_character(s32 player) {
    const ball& b = ball_pool[player];
    return std::clamp(b.ape_ptr ? b.ape_ptr->kind : player_ape_kind[player], 0, 3);
}

// Moves rows p..3 one down and puts the template into row p.
s32 take_row(s32 p, const ranking_board_row* tmpl) {
    ranking_board_row* rows = name_entry_work.ranking_board_rows;
    if (p >= RANKING_BOARD_ROWS) {
        name_entry_work.new_record = 0;
        return 0;
    }
    // Copied from the bottom up so that no row is overwritten before it has moved. The last row
    // drops off the board. The returned place counts from 1, leaving 0 free to mean that the
    // result did not place.
    for (s32 r = RANKING_BOARD_ROWS - 1; r > p; --r)
        rows[r] = rows[r - 1];
    rows[p] = *tmpl;
    name_entry_work.new_record = 1;
    return p + 1;
}

void row_from_entry(ranking_board_row* row, const ranking_entry& e) {
    std::memset(row, 0, sizeof *row);
    std::memcpy(row->name, e.name, sizeof e.name);
    row->name[7] = 0;
    row->score = s32(e.score);
    row->character = s32(e.character);
    row->floor_code = e.floor_code;
    row->course_kind = e.course_kind;
    row->time = RANKING_TIME_WORD_DISPLAY;
    // Stored rows belong to nobody in this entry, so a later search by mark finds just the rows
    // inserted for the player.
    row->mark = -1;
}

// Clears 16 bytes and copies six, so dst needs room for 16 and the name always ends in a zero,
// even when the source has none after its sixth character.
void set_name(char* dst, const char* name) {
    std::memset(dst, 0, 16);
    std::memcpy(dst, name, 6);
}

bool all_spaces(const char* name) {
    for (s32 i = 0; i < 6; ++i)
        if (name[i] != ' ') return false;
    return true;
}

void trace(const char* where, s32 index, s32 row, const char* name, s32 value) {
    if (ranking_trace_hook) ranking_trace_hook(where, index, row, name, value);
}

void prepare_challenge() {
    name_entry_work_record& w = name_entry_work;
    const s32 board = name_entry_board_choose();
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        row_from_entry(&w.ranking_board_rows[r], ranking_boards[board][r]);
    const s32 player = current_player();
    const s32 character = player_character(player);
    w.course_kind = name_entry_course_kind();
    ranking_board_row& t = w.template_row;
    if (sub_mode == SMD_MINI_S_ROLL_INIT || sub_mode == SMD_MINI_S_ROLL_MAIN) {
        // The launcher's test: a random result of the player's, which is
        // named when it places.
        t = {};
        set_name(t.name, BLANK_NAME);
        // Gives 10000 to 59900 in steps of 100: a random value of 1234 leaves 234, plus 100 is
        // 334, so the score is 33400.
        t.score = ((game_rand() & 0x7fff) % 500 + 100) * 100;
        t.character = character;
        t.course_kind = w.course_kind;
        t.mark = s8(player);
        w.template_place = name_entry_rank_by_score(&t);
        w.name_entry_new_rank = s8(w.template_place);
        w.no_entry = w.template_place == 0;
        if (w.template_place) {
            w.score = t.score;
            w.course_kind = t.course_kind;
            w.floor_code = t.floor_code;
            std::memcpy(w.name_entry_name, BLANK_NAME, 7);
        } else {
            w.name_entry_state = STATE_BOARD_ONLY;
            // Nothing to name: the board alone is shown for 5 * 50 = 250 ticks.
            w.name_entry_timer = 5 * TICK_RATE;
        }
        return;
    }
    // A player may bring several results, and the first score of -1 ends the list. Each is ranked
    // against the board as the earlier ones left it, so they can push each other down and
    // template_place ends up describing just the last one.
    for (const ranking_recent_entry& e : ranking_recent_lists[player]) {
        if (e.score == -1) break;
        t = {};
        set_name(t.name, BLANK_NAME);
        t.score = e.score;
        t.floor_code = u16(e.floor_code);
        t.course_kind = e.course_kind;
        t.mark = s8(player);
        t.character = character;
        w.template_place = name_entry_rank_by_score(&t);
    }
    w.name_entry_new_rank = 0;
    w.no_entry = 1;
    // Searching from the top finds the player's best surviving row, whatever order the results
    // came in. If results landed in places 4 and then 2, the new rank is 2 and the other row is
    // still known by its mark.
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        if (w.ranking_board_rows[r].mark == player) {
            const ranking_board_row& row = w.ranking_board_rows[r];
            w.name_entry_new_rank = s8(r + 1);
            w.no_entry = 0;
            w.score = row.score;
            w.course_kind = row.course_kind;
            w.floor_code = row.floor_code;
            std::memcpy(w.name_entry_name, BLANK_NAME, 7);
            break;
        }
    w.course_kind = name_entry_course_kind();
}

void prepare_story() {
    name_entry_work_record& w = name_entry_work;
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r) {
        ranking_board_row& row = w.ranking_board_rows[r];
        row = {};
        std::memcpy(row.name, ranking_story_rows[r].name, sizeof ranking_story_rows[r].name);
        row.name[7] = 0;
        row.score = s32(ranking_story_rows[r].points);
        row.second_value = s32(ranking_story_rows[r].stages);
        row.time = s32(ranking_story_rows[r].play_time);
        row.mark = -1;
    }
    // A query that is not set counts as 0. The play time is divided by 60 in whole numbers, so
    // 3599 becomes 59 and the remainder is dropped.
    w.score = name_entry_story.points ? name_entry_story.points() : 0;
    w.stages = s16(name_entry_story.stages ? name_entry_story.stages() : 0);
    w.play_time = name_entry_story.play_time ? name_entry_story.play_time() / 60 : 0;
    ranking_board_row& t = w.template_row;
    t = {};
    set_name(t.name, BLANK_NAME);
    t.score = w.score;
    t.second_value = w.stages;
    t.time = w.play_time;
    t.mark = s8(current_player());
    w.template_place = name_entry_rank_by_score_time(&t);
    w.name_entry_new_rank = s8(w.template_place);
    w.no_entry = w.template_place == 0;
    std::memcpy(w.name_entry_name, BLANK_NAME, 7);
    if (!w.template_place) {
        w.name_entry_state = STATE_BOARD_ONLY;
        w.name_entry_timer = 5 * TICK_RATE;
    }
}

} // namespace

const char* name_entry_default_name(s32 character) {
    return default_names[std::clamp(character, 0, 3)];
}

// Besides choosing, this raises the master and ultimate bits in record_flags, even when the caller
// just asks a question, and it never clears them. Ultimate wins over the rest and gives 4; board 3
// needs both the master and the board 3 flag; otherwise the course picks 0 to 2.
s32 name_entry_board_choose() {
    const u32 f = mode.flag;
    if (f & RANKING_MODE_MASTER) record_flags |= RECORD_FLAG_MASTER_BOARD;
    if (f & RANKING_MODE_ULTIMATE) {
        record_flags |= RECORD_FLAG_ULTIMATE_BOARD;
        return 4;
    }
    if ((f & RANKING_MODE_MASTER) && (f & RANKING_MODE_BOARD_3)) return 3;
    return std::clamp(mode.course, 0, 2);
}

// The most specific flag is tested first: with both the master and master extra flags set, the
// result is 3, not 2.
u8 name_entry_course_kind() {
    const u32 f = mode.flag;
    if (f & RANKING_MODE_MASTER_EXTRA) return 3;
    if (f & RANKING_MODE_MASTER) return 2;
    if (f & RANKING_MODE_EXTRA) return 1;
    return 0;
}

// An equal score stays above the new one, so a tie never displaces an older record. With rows of
// 900, 700 and 500, a new 700 passes the first two, stops at 500 and takes place 3.
s32 name_entry_rank_by_score(ranking_board_row* tmpl) {
    const ranking_board_row* rows = name_entry_work.ranking_board_rows;
    s32 p = 0;
    while (p < RANKING_BOARD_ROWS && rows[p].score >= tmpl->score)
        ++p;
    return take_row(p, tmpl);
}

// Higher score wins, then higher second value, then shorter time. Here a full tie goes to the new
// result, the reverse of name_entry_rank_by_score: against a row of 50, 10 and time 300, a new 50,
// 10 with time 300 or less goes above it.
s32 name_entry_rank_by_score_time(ranking_board_row* tmpl) {
    const ranking_board_row* rows = name_entry_work.ranking_board_rows;
    s32 p = 0;
    for (; p < RANKING_BOARD_ROWS; ++p) {
        const ranking_board_row& r = rows[p];
        if (r.score < tmpl->score) break;
        if (r.score == tmpl->score && r.second_value < tmpl->second_value) break;
        if (r.score == tmpl->score && r.second_value == tmpl->second_value &&
            r.time >= tmpl->time)
            break;
    }
    return take_row(p, tmpl);
}

bool name_entry_player_places(s32 player) {
    if (player < 0 || player >= RANKING_PLAYERS) return false;
    const s32 lowest = s32(ranking_boards[name_entry_board_choose()][RANKING_ROWS - 1].score);
    // The comparison is strict because ranking puts an equal score below the stored one, so
    // matching the lowest row would not place.
    for (const ranking_recent_entry& e : ranking_recent_lists[player])
        if (e.score != -1 && e.score > lowest) return true;
    return false;
}

// A story board is reloaded and ranked again on every call. A challenge board is left alone once
// board_prepared is set, which keeps the rows already inserted and named.
void name_entry_board_prepare() {
    name_entry_work_record& w = name_entry_work;
    if (w.name_entry_mode == NAME_ENTRY_MODE_STORY) {
        prepare_story();
        return;
    }
    if (w.name_entry_mode == NAME_ENTRY_MODE_CHALLENGE && !w.board_prepared) prepare_challenge();
}

// A board row as its display copy keeps it (the mark stays the copy's own).
static void copy_board_row(ranking_board_row& dst, const ranking_board_row& src) {
    std::memcpy(dst.name, src.name, sizeof dst.name);
    dst.character = src.character;
    dst.score = src.score;
    dst.floor_code = src.floor_code;
    dst.course_kind = src.course_kind;
}

void name_entry_name_write() {
    name_entry_work_record& w = name_entry_work;
    const s32 player = current_player();
    // A name left blank becomes the character's default in the work record itself, before any row
    // takes it, so all the rows below get the same name.
    if (all_spaces(w.name_entry_name))
        std::memcpy(w.name_entry_name, name_entry_default_name(w.character), 7);
    const s32 rank = w.name_entry_new_rank;
    const bool placed = rank >= 1 && rank <= RANKING_BOARD_ROWS;
    if (w.name_entry_mode == NAME_ENTRY_MODE_STORY) {
        if (!placed) return;
        ranking_board_row& row = w.ranking_board_rows[rank - 1];
        set_name(row.name, w.name_entry_name);
        row.score = w.score;
        row.second_value = w.stages;
        row.time = w.play_time;
        return;
    }
    if (w.name_entry_mode != NAME_ENTRY_MODE_CHALLENGE) return;
    if (placed) {
        ranking_board_row& row = w.ranking_board_rows[rank - 1];
        set_name(row.name, w.name_entry_name);
        row.score = w.score;
        row.floor_code = w.floor_code;
        row.course_kind = w.course_kind;
        row.character = w.character;
    }
    // The rank covers just the best row; the player's other placed results are found by mark and
    // get the same name.
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        if (w.ranking_board_rows[r].mark == player) set_name(w.ranking_board_rows[r].name, w.name_entry_name);
    const s32 board = name_entry_board_choose();
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r) {
        copy_board_row(ranking_board_copies[board][r], w.ranking_board_rows[r]);
    }
}

void name_entry_commit() {
    name_entry_work_record& w = name_entry_work;
    if (w.name_entry_mode == NAME_ENTRY_MODE_STORY) {
        for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r) {
            const ranking_board_row& src = w.ranking_board_rows[r];
            ranking_story_row& row = ranking_story_rows[r];
            std::memcpy(row.name, src.name, sizeof row.name);
            row.name[7] = 0;
            row.points = u32(src.score);
            row.stages = u32(src.second_value);
            row.play_time = u32(src.time);
            story_rank_entry& e = ranking_story_board[r];
            std::memset(&e, 0, sizeof e);
            // The name is copied from the row just terminated above, so both story tables hold the
            // same text.
            std::memcpy(e.name, row.name, sizeof e.name);
            e.points = row.points;
            e.stages = row.stages;
            e.play_time = row.play_time;
        }
        const s32 rank = w.name_entry_new_rank;
        if (rank >= 1 && rank <= RANKING_BOARD_ROWS) {
            trace("story", -1, rank - 1, ranking_story_rows[rank - 1].name,
                  s32(ranking_story_rows[rank - 1].points));
            // A save is owed just when a result placed; otherwise the rows go back as they were
            // loaded.
            sysdata_owe_save();
        }
        return;
    }
    if (w.name_entry_mode != NAME_ENTRY_MODE_CHALLENGE) return;
    const s32 board = name_entry_board_choose();
    const s32 player = current_player();
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r) {
        const ranking_board_row& src = w.ranking_board_rows[r];
        ranking_board_row& dst = ranking_board_copies[board][r];
        copy_board_row(dst, src);
        // The mark is carried over separately since copy_board_row leaves it out.
        dst.mark = src.mark;
        if (src.mark != player) continue;
        trace("board", board, r, src.name, src.score);
        sysdata_owe_save();
    }
    // All boards are wiped and rebuilt from the display copies, not just the chosen one. The
    // copies of the other boards must therefore be current before a commit, or their stored
    // records are replaced by whatever the copies hold.
    std::memset(ranking_boards, 0, sizeof ranking_boards);
    for (s32 b = 0; b < RANKING_BOARDS; ++b)
        for (s32 r = 0; r < RANKING_ROWS; ++r) {
            const ranking_board_row& src = ranking_board_copies[b][r];
            ranking_entry& e = ranking_boards[b][r];
            std::memcpy(e.name, src.name, sizeof e.name);
            e.name[sizeof e.name - 1] = 0;
            e.score = u32(src.score);
            e.character = u32(src.character);
            e.floor_code = src.floor_code;
            e.course_kind = src.course_kind;
            // The working row's time is a display word, so it is not written back; the stored mark
            // is reset to belong to no player.
            e.time = 0;
            e.mark = 0xff;
        }
}

// Forgets who earned what but keeps the stored names and scores. A first score of -1 makes each
// recent list read as empty, and clearing board_prepared lets the next challenge entry load its
// rows afresh.
void name_entry_rankings_reset() {
    for (auto& board : ranking_boards)
        for (ranking_entry& e : board)
            e.mark = 0xff;
    for (auto& list : ranking_recent_lists)
        for (ranking_recent_entry& e : list) {
            e = {};
            e.score = -1;
            e.floor_code = 0xffff;
            e.course_kind = 0xff;
        }
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        name_entry_work.ranking_board_rows[r].mark = -1;
    name_entry_work.board_prepared = 0;
    ranking_copies_rebuild();
}
